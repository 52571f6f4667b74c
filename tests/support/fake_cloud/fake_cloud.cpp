#include "support/fake_cloud/fake_cloud.h"

#include <QDateTime>
#include <algorithm>

#include "platform/crypto.h"

namespace korvala::testing {

namespace {

ScriptedResponse jsonAnswer(int status, const Json& body) { return ScriptedResponse::json(status, dumpJsonBytes(body)); }

bool isOpenPath(const QString& path) {
    return path.startsWith(QLatin1String("/api/v1/auth/")) || path == QLatin1String("/api/v1/releases/history") ||
           path == QLatin1String("/api/v1/updates/latest-metadata") || path.startsWith(QLatin1String("/uploads/product-images/"));
}

QString nowUtc() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

constexpr int kPasswordRounds = 10000;

bool isUnreadableBody(const HttpRequestRecord& request) {
    if (request.body.isEmpty() || request.header("content-type").startsWith("multipart/")) return false;
    return !tryParseJson(request.body).has_value();
}

Json mapToJson(const std::map<QString, QString>& map) {
    Json object = Json::object();
    for (const auto& [key, value] : map) object[toStd(key)] = toStd(value);
    return object;
}

std::map<QString, QString> mapFromJson(const Json& object) {
    std::map<QString, QString> map;
    if (!object.is_object()) return map;
    for (const auto& [key, value] : object.items()) {
        if (value.is_string()) map[fromStd(key)] = fromStd(value.get<std::string>());
    }
    return map;
}

Json keysToJson(const QSet<QByteArray>& keys) {
    Json list = Json::array();
    for (const QByteArray& key : keys) list.push_back(key.toStdString());
    return list;
}

QSet<QByteArray> keysFromJson(const Json& list) {
    QSet<QByteArray> keys;
    if (!list.is_array()) return keys;
    for (const Json& key : list) {
        if (key.is_string()) keys.insert(QByteArray::fromStdString(key.get<std::string>()));
    }
    return keys;
}

Json listToJson(const QList<Json>& list) {
    Json array = Json::array();
    for (const Json& item : list) array.push_back(item);
    return array;
}

QList<Json> listFromJson(const Json& array) {
    QList<Json> list;
    if (!array.is_array()) return list;
    for (const Json& item : array) list.append(item);
    return list;
}

}  // namespace

FakeCloud::FakeCloud(QObject* parent) : QObject(parent) {
    company_ = Json{{"id", toStd(kCompanyId)}, {"name", "Bulut Bakkal"},   {"phone", "0212 000 00 00"},
                    {"address", "Kadıköy"},    {"tax_number", "1111111111"}, {"logo_url", nullptr},
                    {"owner_name", "Ayşe"},    {"email", "bakkal@example.test"}, {"city", "İstanbul"},
                    {"district", "Kadıköy"},   {"type", "market"},        {"currency", "₺"},
                    {"version", 1},            {"updated_at", "2026-01-01T09:00:00.000Z"}};
    whatsAppStatus_ = jsonAnswer(200, Json{{"status", "close"}});
    notificationsQueue_ = jsonAnswer(200, Json::array());
    whatsAppDisconnect_ = jsonAnswer(200, Json{{"ok", true}});
    server_.setFallback([this](const HttpRequestRecord& request) {
        ScriptedResponse response = dispatch(request);
        if (answered_) answered_(request, response);
        return response;
    });
}

QString FakeCloud::baseUrl() const { return server_.url(QStringLiteral("/api/v1")).toString(); }

void FakeCloud::route(const QByteArray& method, const QString& path, Route route) {
    routes_[{method.toUpper(), path}] = std::move(route);
}

QString FakeCloud::issueToken(const QString& companyId) {
    const QString token = QStringLiteral("access-%1-%2").arg(companyId).arg(++tokenSerial_);
    tokens_[token] = companyId;
    return token;
}

QString FakeCloud::issueRefreshToken(const QString& companyId) {
    const QString token = QStringLiteral("refresh-%1-%2").arg(companyId).arg(++tokenSerial_);
    refreshTokens_[token] = companyId;
    return token;
}

std::optional<QString> FakeCloud::companyOf(const HttpRequestRecord& request) const {
    if (!isAuthRequired_) return kCompanyId;
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer ")) return std::nullopt;
    const auto found = tokens_.find(QString::fromUtf8(authorization.mid(7)));
    if (found == tokens_.end()) return std::nullopt;
    return found->second;
}

ScriptedResponse FakeCloud::dispatch(const HttpRequestRecord& request) {
    const bool isOpen = isOpenPath(request.path);
    if (!isOpen && !companyOf(request)) return jsonAnswer(401, Json{{"error", "unauthorized"}});
    if (isUnreadableBody(request) && !FakePictureStore::isPicturePath(request.path)) {
        return jsonAnswer(400, Json{{"error", "invalid_json"}});
    }
    if (const auto found = routes_.find({request.method, request.path}); found != routes_.end()) {
        if (std::optional<ScriptedResponse> answer = found->second(request)) return *answer;
    }
    if (request.method == "POST" && request.path == QLatin1String("/api/v1/auth/refresh")) return refresh(request);
    if (request.method == "POST" && request.path == QLatin1String("/api/v1/auth/login")) return login(request);
    if (request.method == "POST" && request.path == QLatin1String("/api/v1/auth/logout")) return logout(request);
    if (request.method == "POST" && request.path == QLatin1String("/api/v1/auth/change-password")) {
        return changePassword(request);
    }
    const std::optional<QString> company = companyOf(request);
    if (std::optional<ScriptedResponse> picture = pictures_.answer(company, request)) return *picture;
    if (isOpen) return jsonAnswer(404, Json{{"error", "not_found"}});
    if (std::optional<ScriptedResponse> synced = sync_.answer(*company, request)) return *synced;
    const QString& path = request.path;
    if (path.startsWith(QLatin1String("/api/v1/portal/users"))) return portal(request);
    if (request.method == "POST" && path.startsWith(QLatin1String("/api/v1/portal/customers/"))) {
        return statementLink(request);
    }
    if (request.method == "GET" && path == QLatin1String("/api/v1/users/me")) {
        if (const std::optional<QString> email = accountOf(request)) return jsonAnswer(200, accounts_.at(*email).user);
        return jsonAnswer(200, Json{{"id", "user-1"}, {"email", "kasa@example.test"}, {"company_id", toStd(*company)},
                                    {"role", "admin"}});
    }
    if (path == QLatin1String("/api/v1/company")) return companyAnswer(request);
    if (request.method == "POST" && path == QLatin1String("/api/v1/company/logo")) return uploadLogo(request);
    if (request.method == "POST" && path == QLatin1String("/api/v1/whatsapp/events"))
        return storeOnce(whatsappEvents_, whatsappKeys_, request, "queued");
    if (request.method == "GET" && path == QLatin1String("/api/v1/whatsapp/evolution/status")) return whatsAppStatus_;
    if (request.method == "GET" && path == QLatin1String("/api/v1/whatsapp/evolution/qr")) {
        if (whatsAppQr_.isEmpty()) return jsonAnswer(202, Json::object());
        return whatsAppQr_.at(std::min(whatsAppQrServed_++, whatsAppQr_.size() - 1));
    }
    if (request.method == "POST" && path == QLatin1String("/api/v1/whatsapp/evolution/disconnect")) {
        if (whatsAppDisconnect_.status >= 200 && whatsAppDisconnect_.status <= 299 && !whatsAppDisconnect_.dropConnection) {
            whatsAppStatus_ = jsonAnswer(200, Json{{"status", "close"}});
        }
        return whatsAppDisconnect_;
    }
    if (request.method == "GET" && path == QLatin1String("/api/v1/notifications/queue")) return notificationsQueue_;
    if (request.method == "POST" && path == QLatin1String("/api/v1/notifications/sync-local"))
        return storeOnce(smsReports_, smsKeys_, request, "stored");
    return jsonAnswer(404, Json{{"error", "not_found"}});
}

ScriptedResponse FakeCloud::statementLink(const HttpRequestRecord& request) const {
    // The raw target, so that an id which was not encoded as one segment finds nothing.
    QByteArray target = request.target;
    if (const qsizetype query = target.indexOf('?'); query >= 0) target.truncate(query);
    const QList<QByteArray> segments = target.split('/');
    // "", "api", "v1", "portal", "customers", <id>, "statement-link"
    if (segments.size() != 7 || segments[6] != "statement-link") return jsonAnswer(404, Json{{"error", "not_found"}});
    const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(segments[5]));
    const auto found = statementLinks_.find(id);
    if (found == statementLinks_.end()) return jsonAnswer(404, Json{{"error", "not_found"}});
    return found->second;
}

void FakeCloud::addAccount(const Json& user, const QString& password) {
    Json stored = user;
    if (!stored.contains("company_id")) stored["company_id"] = toStd(kCompanyId);
    const QString email = jsonString(stored, "email");
    accounts_[email] = makeAccount(std::move(stored), password);
}

std::optional<QString> FakeCloud::companyOfAccount(const QString& email) const {
    const auto found = accounts_.find(email);
    if (found == accounts_.end()) return std::nullopt;
    return jsonString(found->second.user, "company_id", kCompanyId);
}

FakeCloud::Account FakeCloud::makeAccount(Json user, const QString& password) {
    const QByteArray salt = crypto::randomBytes(16);
    return Account{std::move(user), password, salt, crypto::pbkdf2Sha256(password.toUtf8(), salt, kPasswordRounds, 32)};
}

bool FakeCloud::passwordMatches(const Account& account, const QString& password) {
    if (!account.password.isEmpty()) return account.password == password;
    return crypto::constantTimeEquals(crypto::pbkdf2Sha256(password.toUtf8(), account.salt, kPasswordRounds, 32), account.hash);
}

Json FakeCloud::state() const {
    Json accounts = Json::object();
    for (const auto& [email, account] : accounts_) {
        accounts[toStd(email)] = Json{{"user", account.user},
                                      {"salt", account.salt.toHex().toStdString()},
                                      {"hash", account.hash.toHex().toStdString()}};
    }
    return Json{{"tokens", mapToJson(tokens_)},
                {"refresh_tokens", mapToJson(refreshTokens_)},
                {"token_accounts", mapToJson(tokenAccounts_)},
                {"token_serial", tokenSerial_},
                {"accounts", accounts},
                {"company", company_},
                {"portal_users", portalUsers_},
                {"portal_serial", portalSerial_},
                {"whatsapp_events", listToJson(whatsappEvents_)},
                {"whatsapp_keys", keysToJson(whatsappKeys_)},
                {"sms_reports", listToJson(smsReports_)},
                {"sms_keys", keysToJson(smsKeys_)},
                {"pictures", pictures_.state()}};
}

void FakeCloud::restoreState(const Json& state) {
    if (!state.is_object()) return;
    tokens_ = mapFromJson(state.value("tokens", Json::object()));
    refreshTokens_ = mapFromJson(state.value("refresh_tokens", Json::object()));
    tokenAccounts_ = mapFromJson(state.value("token_accounts", Json::object()));
    tokenSerial_ = state.value("token_serial", 0);
    accounts_.clear();
    if (const Json accounts = state.value("accounts", Json::object()); accounts.is_object()) {
        for (const auto& [email, account] : accounts.items()) {
            accounts_[fromStd(email)] =
                Account{account.value("user", Json::object()), {},
                        QByteArray::fromHex(QByteArray::fromStdString(account.value("salt", std::string()))),
                        QByteArray::fromHex(QByteArray::fromStdString(account.value("hash", std::string())))};
        }
    }
    if (state.contains("company") && state["company"].is_object()) company_ = state["company"];
    portalUsers_ = state.value("portal_users", Json::array());
    portalSerial_ = state.value("portal_serial", 0);
    whatsappEvents_ = listFromJson(state.value("whatsapp_events", Json::array()));
    whatsappKeys_ = keysFromJson(state.value("whatsapp_keys", Json::array()));
    smsReports_ = listFromJson(state.value("sms_reports", Json::array()));
    smsKeys_ = keysFromJson(state.value("sms_keys", Json::array()));
    pictures_.restoreState(state.value("pictures", Json::object()));
}

std::optional<QString> FakeCloud::accountOf(const HttpRequestRecord& request) const {
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer ")) return std::nullopt;
    const auto found = tokenAccounts_.find(QString::fromUtf8(authorization.mid(7)));
    if (found == tokenAccounts_.end() || !accounts_.contains(found->second)) return std::nullopt;
    return found->second;
}

ScriptedResponse FakeCloud::login(const HttpRequestRecord& request) {
    const Json body = tryParseJson(request.body).value_or(Json::object());
    const QString email = jsonString(body, "email");
    const auto found = accounts_.find(email);
    if (found == accounts_.end() || !passwordMatches(found->second, jsonString(body, "password"))) {
        return jsonAnswer(401, Json{{"message", "E-posta veya şifre hatalı."}});
    }
    const QString company = jsonString(found->second.user, "company_id", kCompanyId);
    const QString access = issueToken(company);
    tokenAccounts_[access] = email;
    return jsonAnswer(200, Json{{"access_token", toStd(access)},
                                {"refresh_token", toStd(issueRefreshToken(company))},
                                {"user", found->second.user}});
}

ScriptedResponse FakeCloud::logout(const HttpRequestRecord& request) {
    const QString presented = jsonString(tryParseJson(request.body).value_or(Json::object()), "refresh_token");
    refreshTokens_.erase(presented);
    revokedRefreshTokens_.append(presented);
    return jsonAnswer(200, Json{{"revoked", true}});
}

ScriptedResponse FakeCloud::changePassword(const HttpRequestRecord& request) {
    const std::optional<QString> email = accountOf(request);
    if (!email) return jsonAnswer(401, Json{{"error", "unauthorized"}});
    const Json body = tryParseJson(request.body).value_or(Json::object());
    Account& account = accounts_.at(*email);
    if (!passwordMatches(account, jsonString(body, "old_password"))) {
        return jsonAnswer(400, Json{{"error", {{"message", "Mevcut şifre yanlış."}}}});
    }
    account = makeAccount(account.user, jsonString(body, "new_password"));
    return jsonAnswer(200, Json{{"changed", true}});
}

ScriptedResponse FakeCloud::portal(const HttpRequestRecord& request) {
    const QString base = QStringLiteral("/api/v1/portal/users");
    const std::optional<Json> body = tryParseJson(request.body);
    if (request.path == base) {
        if (request.method == "GET") return jsonAnswer(200, Json{{"users", portalUsers_}});
        if (request.method != "POST" || !body || !body->is_object()) return jsonAnswer(400, Json{{"error", "invalid_body"}});
        // A retried create names the account it made the first time.
        const QByteArray key = request.header("idempotency-key");
        if (const auto made = portalKeys_.find(key); !key.isEmpty() && made != portalKeys_.end()) {
            return jsonAnswer(201, Json{{"user_id", toStd(made->second)}});
        }
        Json user = *body;
        user["id"] = toStd(QStringLiteral("portal-%1").arg(++portalSerial_));
        // The list answers each account's role by name, as the sign-in reads it.
        if (body->contains("role_id")) user["role"] = (*body)["role_id"];
        portalUsers_.push_back(user);
        if (!key.isEmpty()) portalKeys_[key] = jsonString(user, "id");
        return jsonAnswer(201, Json{{"user_id", user["id"]}});
    }
    const QString id = request.path.mid(base.size() + 1);
    for (auto it = portalUsers_.begin(); it != portalUsers_.end(); ++it) {
        if (jsonString(*it, "id") != id) continue;
        if (request.method == "DELETE") {
            portalUsers_.erase(it);
            return jsonAnswer(200, Json{{"deleted", true}});
        }
        if (request.method == "PATCH" && body && body->is_object()) {
            for (const auto& [key, value] : body->items()) (*it)[key] = value;
            if (body->contains("role_id")) (*it)["role"] = (*body)["role_id"];
            return jsonAnswer(200, *it);
        }
        return jsonAnswer(405, Json{{"error", "method_not_allowed"}});
    }
    return jsonAnswer(404, Json{{"error", "not_found"}});
}

ScriptedResponse FakeCloud::refresh(const HttpRequestRecord& request) {
    ++refreshCount_;
    if (refreshFailure_) return jsonAnswer(*refreshFailure_, Json{{"error", "refresh_failed"}});
    const Json body = tryParseJson(request.body).value_or(Json::object());
    const QString presented = jsonString(body, "refresh_token");
    const auto found = refreshTokens_.find(presented);
    if (found == refreshTokens_.end()) return jsonAnswer(401, Json{{"error", "invalid_refresh_token"}});
    const QString companyId = found->second;
    refreshTokens_.erase(found);
    return jsonAnswer(200, Json{{"access_token", toStd(issueToken(companyId))},
                                {"refresh_token", toStd(issueRefreshToken(companyId))}});
}

ScriptedResponse FakeCloud::companyAnswer(const HttpRequestRecord& request) {
    if (request.method == "GET") return jsonAnswer(200, isCompanyNull_ ? Json(nullptr) : company_);
    if (request.method != "PATCH") return jsonAnswer(405, Json{{"error", "method_not_allowed"}});
    const std::optional<Json> body = tryParseJson(request.body);
    if (!body || !body->is_object()) return jsonAnswer(400, Json{{"error", "invalid_body"}});
    return patchCompany(*body);
}

ScriptedResponse FakeCloud::patchCompany(const Json& body) {
    if (!pendingConflicts_.isEmpty()) {
        return ScriptedResponse::json(409, pendingConflicts_.takeFirst());
    }
    if (!foreignTaxNumber_.isEmpty() && jsonString(body, "tax_number") == foreignTaxNumber_) {
        return jsonAnswer(409, Json{{"code", "TAX_NUMBER_CONFLICT"}});
    }
    const bool isForced = body.value("force", false);
    if (!isForced && body.value("expected_version", Json()) != company_["version"]) {
        return jsonAnswer(409, Json{{"code", "VERSION_CONFLICT"}, {"version", company_["version"]}});
    }
    for (const auto& [key, value] : body.items()) {
        if (key == "expected_version" || key == "force") continue;
        company_[key] = value;
    }
    company_["version"] = company_["version"].get<std::int64_t>() + 1;
    company_["updated_at"] = toStd(nowUtc());
    return jsonAnswer(200, company_);
}

ScriptedResponse FakeCloud::uploadLogo(const HttpRequestRecord& request) {
    const auto parts = multipartParts(request);
    const auto logo = parts.find("logo");
    if (logo == parts.end()) return jsonAnswer(400, Json{{"error", "logo_missing"}});
    uploadedLogos_.append(logo->second);
    const QString address = QStringLiteral("https://cdn.example.test/logos/%1.png").arg(uploadedLogos_.size());
    return jsonAnswer(200, Json{{"display_url", toStd(address)}});
}

ScriptedResponse FakeCloud::storeOnce(QList<Json>& store, QSet<QByteArray>& keys, const HttpRequestRecord& request,
                                      const char* acceptedFlag) {
    const QByteArray key = request.header("idempotency-key");
    if (!key.isEmpty() && keys.contains(key)) return jsonAnswer(200, Json{{"duplicate", true}});
    const std::optional<Json> body = tryParseJson(request.body);
    if (!body || !body->is_object()) return jsonAnswer(400, Json{{"error", "invalid_body"}});
    if (!key.isEmpty()) keys.insert(key);
    store.append(*body);
    return jsonAnswer(200, Json{{acceptedFlag, true}});
}

std::map<QByteArray, QByteArray> multipartParts(const HttpRequestRecord& request) {
    std::map<QByteArray, QByteArray> parts;
    const QByteArray contentType = request.header("content-type");
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0) return parts;
    QByteArray boundary = contentType.mid(at + 9).trimmed();
    if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype position = request.body.indexOf(delimiter);
    while (position >= 0) {
        const qsizetype start = position + delimiter.size();
        if (request.body.mid(start, 2) == "--") break;
        const qsizetype next = request.body.indexOf(delimiter, start);
        if (next < 0) break;
        const QByteArray part = request.body.mid(start + 2, next - start - 4);  // CRLF after the delimiter and before the next
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const QByteArray head = part.left(headEnd);
            const qsizetype nameAt = head.indexOf("name=\"");
            if (nameAt >= 0) {
                const qsizetype nameEnd = head.indexOf('"', nameAt + 6);
                parts[head.mid(nameAt + 6, nameEnd - nameAt - 6)] = part.mid(headEnd + 4);
            }
        }
        position = next;
    }
    return parts;
}

}  // namespace korvala::testing
