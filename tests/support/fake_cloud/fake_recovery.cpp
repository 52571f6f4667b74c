/*
 * Plays the password recovery endpoints as a small chain: a registered code or claim is exchanged
 * for a reset token, and the token is exchanged for one password change. Each of the three can be
 * used once, and used entries stay in their maps marked as spent. serve() wraps each endpoint, so
 * a scripted answer is looked up before the endpoint's own logic runs. Tests register codes and
 * claims first, then read the outcome from newPasswords() and bodiesTo().
 */
#include "support/fake_cloud/fake_recovery.h"

namespace korvala::testing {

namespace {

// Joins the four values so that one lookup compares them all: a, b, 12 and K1 give a|b|12|K1. A
// single differing value misses the entry and ends in 401.
QString codeKey(const QString& identifier, const QString& companyName, const QString& taxNumber, const QString& code) {
    return identifier + QLatin1Char('|') + companyName + QLatin1Char('|') + taxNumber + QLatin1Char('|') + code;
}

QString member(const Json& body, const char* key) { return jsonString(body, key); }

ScriptedResponse answer(int status, const Json& body) { return ScriptedResponse::json(status, dumpJsonBytes(body)); }

}  // namespace

FakeRecovery::FakeRecovery(FakeCloud& cloud) : cloud_(cloud) {
    serve(QStringLiteral("/auth/forgot-password"), [](const Json&) {
        return answer(200, Json{{"message", "Bağlantı gönderildi; gelen kutunuzu kontrol edin."}});
    });
    serve(QStringLiteral("/auth/recovery/authorize-code"), [this](const Json& body) {
        const QString key = codeKey(member(body, "identifier"), member(body, "company_name"), member(body, "tax_number"),
                                    member(body, "recovery_code"));
        const auto found = codes_.find(key);
        if (found == codes_.end() || !found->second.isEmpty()) {
            return answer(401, Json{{"message", "Kurtarma kodu geçersiz."}});
        }
        // Marked and not erased; a second use gets the same 401 as an unknown code. Registering
        // the same four values again makes the code usable once more.
        found->second = QStringLiteral("spent");
        return answer(200, Json{{"reset_token", toStd(issueToken())}});
    });
    serve(QStringLiteral("/auth/recovery/claim"), [this](const Json& body) {
        const QString key = member(body, "request_id") + QLatin1Char('|') + member(body, "claim_code");
        const auto found = claims_.find(key);
        if (found == claims_.end() || found->second) return answer(410, Json{{"message", "Talep geçersiz."}});
        found->second = true;
        return answer(200, Json{{"reset_token", toStd(issueToken())}});
    });
    serve(QStringLiteral("/auth/reset-password"), [this](const Json& body) {
        const QString token = member(body, "token");
        const auto found = tokens_.find(token);
        if (found == tokens_.end() || found->second) {
            // A refused token is still a 200, so the client has to read success in the body and
            // cannot go by the status.
            return answer(200, Json{{"success", false}, {"message", "Bağlantının süresi dolmuş."}});
        }
        found->second = true;
        newPasswords_[token] = member(body, "newPassword");
        return answer(200, Json{{"success", true}});
    });
    serve(QStringLiteral("/api/v1/auth/resend-verification"), [](const Json&) {
        return answer(200, Json{{"message", "Yeni bağlantı gönderildi."}});
    });
}

// /auth/reset-password becomes /api/v1/auth/reset-password, and a path that already has the prefix
// is returned unchanged. Routes, scripted answers and bodiesTo() all use this form, so either
// spelling reaches the same endpoint.
QString FakeRecovery::wirePath(const QString& path) {
    return path.startsWith(QLatin1String("/api/v1/")) ? path : QStringLiteral("/api/v1") + path;
}

void FakeRecovery::serve(const QString& path, std::function<ScriptedResponse(const Json&)> answerOf) {
    const QString wire = wirePath(path);
    // wire and answerOf are captured by value because the handler runs after serve() has returned.
    cloud_.route("POST", wire, [this, wire, answerOf](const HttpRequestRecord& request) -> std::optional<ScriptedResponse> {
        if (const auto scripted = scripted_.find(wire); scripted != scripted_.end()) {
            // Copied out before the erase, which destroys the stored answer. The endpoint's own
            // logic is skipped, so a scripted answer spends no code, claim or token.
            ScriptedResponse next = scripted->second;
            scripted_.erase(scripted);
            return next;
        }
        const Json body = tryParseJson(request.body).value_or(Json::object());
        return answerOf(body);
    });
}

void FakeRecovery::addRecoveryCode(const QString& identifier, const QString& companyName, const QString& taxNumber,
                                   const QString& code) {
    codes_[codeKey(identifier, companyName, taxNumber, code)] = QString();
}

void FakeRecovery::addClaim(const QString& requestId, const QString& claimCode) {
    claims_[requestId + QLatin1Char('|') + claimCode] = false;
}

// One answer is held per path: scripting the same path again before it is asked replaces the
// first.
void FakeRecovery::scriptNext(const QString& path, ScriptedResponse next) { scripted_[wirePath(path)] = std::move(next); }

QList<Json> FakeRecovery::bodiesTo(const QString& path) const {
    QList<Json> bodies;
    for (const HttpRequestRecord& request : cloud_.requestsTo("POST", wirePath(path))) {
        // A body that does not parse is listed as null, so the list keeps one entry per request
        // and positions still match.
        bodies << tryParseJson(request.body).value_or(Json());
    }
    return bodies;
}

// Codes and claims share one serial, so tokens run reset-1, reset-2 in order of issue, whichever
// endpoint gave them. Each starts unspent.
QString FakeRecovery::issueToken() {
    const QString token = QStringLiteral("reset-%1").arg(++serial_);
    tokens_[token] = false;
    return token;
}

}  // namespace korvala::testing
