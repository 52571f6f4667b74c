/*
 * Serves two POST routes from memory: form requests become EArsivPortalCall records, then a queued
 * script, login() or run() produces the answer. A login puts a token in tokens_, and run() refuses
 * any call without a known one. Documents live in documents_ under their lower-case ETTN and move
 * from draft to signed, after which they can be shown or get a cancellation request but not
 * deleted. Signing needs an earlier SMS request, because sign() compares against the oid_ that
 * request left behind.
 */
#include "support/fake_earsiv_portal/fake_earsiv_portal.h"

#include <QDate>
#include <QUrl>

namespace korvala::testing {

namespace {

// Pluses become spaces before percent-decoding, so an encoded plus survives: "a=1+2%2B3&b" gives a
// = "1 2+3" and b = "". The split is at the first '=', so further ones stay in the value. Repeated
// names are kept as separate entries.
QList<QPair<QString, QString>> decodeForm(const QByteArray& body) {
    QList<QPair<QString, QString>> fields;
    for (QByteArray pair : body.split('&')) {
        if (pair.isEmpty()) continue;
        pair.replace('+', ' ');
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        fields.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    return fields;
}

ScriptedResponse jsonAnswer(const Json& answer) { return ScriptedResponse::json(200, dumpJsonBytes(answer)); }

// Refusals travel as a body that jsonAnswer() sends with status 200, so a client has to look at
// "error" rather than at the HTTP status.
Json failure(const QString& text) {
    return Json{{"error", "1"}, {"messages", Json::array({Json{{"type", "2"}, {"text", toStd(text)}}})}};
}

// A missing key, or a jp that is no object, reads as an empty string, so the handlers need no
// check of their own before looking up a field.
QString textAt(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) ? jsonToQString(object.at(key)) : QString();
}

// Text in another format gives an invalid date, which draftList() tests for.
QDate dayOf(const QString& text) { return QDate::fromString(text, QStringLiteral("dd/MM/yyyy")); }

}  // namespace

// The first field of that name wins, and an absent field reads as empty just like one sent without
// a value.
QString EArsivPortalCall::field(const QString& name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return {};
}

QStringList EArsivPortalCall::fieldNames() const {
    QStringList names;
    for (const auto& field : fields) names.append(field.first);
    return names;
}

// Status stays unset: the body alone makes answer() skip the command, and 200 is filled in there.
EArsivPortalScript EArsivPortalScript::answering(const Json& data) {
    EArsivPortalScript script;
    script.body = dumpJsonBytes(Json{{"data", data}});
    return script;
}

// The server's own request log is off because calls_ holds the decoded record. Being the fallback,
// answer() sees only requests that have no script set directly on server().
FakeEArsivPortal::FakeEArsivPortal(QObject* parent) : QObject(parent) {
    server_.setRecording(false);
    server_.setFallback([this](const HttpRequestRecord& request) { return answer(request); });
}

FakeEArsivPortal::~FakeEArsivPortal() = default;

bool FakeEArsivPortal::listen(quint16 port) { return server_.listen(port); }

QString FakeEArsivPortal::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.port()); }

// The mode is part of the key, so one user can have a different password in each mode. Adding the
// same pair again replaces the password.
void FakeEArsivPortal::addAccount(const QString& user, const QString& password, bool isTestMode) {
    accounts_[{user, isTestMode}] = password;
}

// Scripts queue per command and each serves one call, in the order added. The login is scripted
// under "login".
void FakeEArsivPortal::script(const QString& command, EArsivPortalScript script) {
    scripts_[command].push_back(std::move(script));
}

QList<EArsivPortalCall> FakeEArsivPortal::callsTo(const QString& command) const {
    QList<EArsivPortalCall> matching;
    for (const EArsivPortalCall& call : calls_) {
        if (call.command == command) matching.append(call);
    }
    return matching;
}

// Hands out a copy, so a document fetched before signing doesn't show the signature later.
std::optional<EArsivPortalDocument> FakeEArsivPortal::document(const QString& ettn) const {
    const auto found = documents_.find(ettn.toLower());
    if (found == documents_.end()) return std::nullopt;
    return found->second;
}

ScriptedResponse FakeEArsivPortal::answer(const HttpRequestRecord& request) {
    const bool isLogin = request.path == QLatin1String("/earsiv-services/assos-login");
    // Requests turned away here are not recorded and use up no script.
    if (request.method != "POST" || (!isLogin && request.path != QLatin1String("/earsiv-services/dispatch"))) {
        return ScriptedResponse::json(404, R"({"error":"1","messages":[{"text":"not found"}]})");
    }
    EArsivPortalCall call;
    call.fields = decodeForm(request.body);
    call.headers = request.headers;
    call.command = isLogin ? QStringLiteral("login") : call.field(QStringLiteral("cmd"));
    call.pageName = call.field(QStringLiteral("pageName"));
    call.token = call.field(QStringLiteral("token"));
    // A jp that doesn't parse becomes null instead of failing the request; the handlers then see
    // empty fields.
    if (!isLogin) call.jp = tryParseJson(call.field(QStringLiteral("jp")).toUtf8()).value_or(Json());
    // Recorded before the script and the token check, so refused, scripted and dropped calls also
    // show up in callsTo().
    calls_.append(call);

    std::optional<EArsivPortalScript> script;
    auto& queue = scripts_[call.command];
    if (!queue.empty()) {
        script = std::move(queue.front());
        queue.pop_front();
    }
    // A scripted status or body replaces the command completely: no token is checked and no
    // document changes. A script with only a status sends an empty body.
    if (script && (script->status || script->body)) {
        ScriptedResponse scripted = ScriptedResponse::json(script->status.value_or(200), script->body.value_or(""));
        scripted.delay = script->delay;
        return scripted;
    }
    // The command finishes before the delay or drop is applied. A client that lost the answer and
    // repeats a create with the same ETTN therefore gets the duplicate refusal.
    ScriptedResponse response = isLogin ? login(call) : jsonAnswer(run(call));
    if (script) {
        response.delay = script->delay;
        response.dropConnection = script->dropAnswerAfterStoring;
    }
    return response;
}

ScriptedResponse FakeEArsivPortal::login(const EArsivPortalCall& call) {
    // Any assoscmd other than "login" is looked up among the accounts of the non-test mode.
    const bool isTestLogin = call.field(QStringLiteral("assoscmd")) == QLatin1String("login");
    const QString user = call.field(QStringLiteral("userid"));
    const auto account = accounts_.find({user, isTestLogin});
    if (account == accounts_.end() || account->second != call.field(QStringLiteral("sifre"))) {
        return jsonAnswer(failure(QStringLiteral("Kullanıcı adı veya şifre hatalı.")));
    }
    // The counter is shared with the SMS operation ids: a login, an SMS request and another login
    // give token-1, oid2 and token-3. Earlier tokens stay valid until expireTokens().
    const QString token = QStringLiteral("token-%1").arg(++issued_);
    tokens_[token] = user;
    return jsonAnswer(Json{{"token", toStd(token)}});
}

Json FakeEArsivPortal::run(const EArsivPortalCall& call) {
    // Comes before the command is looked at, so even an unknown command gets the session error
    // when the token is not valid.
    if (!tokens_.contains(call.token)) return failure(QStringLiteral("Oturum zamanaşımına uğradı."));
    const QString& command = call.command;
    const Json& jp = call.jp;
    if (command == u"EARSIV_PORTAL_FATURA_OLUSTUR") {
        return createDraft(call, textAt(jp, "faturaUuid"), QStringLiteral("FATURA"), textAt(jp, "faturaTarihi"),
                           textAt(jp, "vknTckn"));
    }
    if (command == u"EARSIV_PORTAL_MUSTAHSIL_OLUSTUR") {
        return createDraft(call, textAt(jp, "uuid"), QStringLiteral("MÜSTAHSİL MAKBUZU"), textAt(jp, "tarih"),
                           textAt(jp, "vknTckn"));
    }
    if (command == u"EARSIV_PORTAL_TELEFONNO_SORGULA") return Json{{"data", {{"telefon", toStd(phone_)}}}};
    if (command == u"EARSIV_PORTAL_SMSSIFRE_GONDER") {
        // Each SMS request replaces the operation id, so a signature that quotes an earlier one is
        // refused.
        oid_ = QStringLiteral("oid%1").arg(++issued_);
        return Json{{"data", {{"oid", toStd(oid_)}, {"ceptel", toStd(phone_)}}}};
    }
    if (command == u"0lhozfib5410mp") return sign(call);
    if (command == u"EARSIV_PORTAL_FATURA_GOSTER") {
        const std::optional<EArsivPortalDocument> found = document(textAt(jp, "ettn"));
        // A draft that exists but isn't signed gets the same answer as an unknown ETTN.
        if (!found || !found->isSigned) return failure(QStringLiteral("Belge bulunamadı."));
        return Json{{"data", toStd(QStringLiteral("<html><body><h1>e-Arşiv Fatura %1</h1><p>ETTN %2</p></body></html>")
                                       .arg(found->number, found->ettn))}};
    }
    if (command == u"EARSIV_PORTAL_FATURA_SIL") return remove(call);
    if (command == u"EARSIV_PORTAL_IPTAL_TALEBI_OLUSTUR") return requestCancellation(call);
    if (command == u"EARSIV_PORTAL_TASLAKLARI_GETIR") return draftList(call);
    return failure(QStringLiteral("Bilinmeyen komut."));
}

Json FakeEArsivPortal::createDraft(const EArsivPortalCall& call, const QString& ettn, const QString& kind,
                                   const QString& day, const QString& identifier) {
    // Trimmed and lower-cased so that spellings differing only in case count as the same document.
    // This form is also stored as the document's ettn.
    const QString key = ettn.trimmed().toLower();
    if (key.isEmpty()) return failure(QStringLiteral("ETTN boş olamaz."));
    if (documents_.contains(key)) return failure(QStringLiteral("Bu ETTN ile bir belge zaten var."));
    // Values follow the field order of EArsivPortalDocument: not signed, no number yet, no
    // cancellation requested. Reordering the struct means changing this line too.
    documents_[key] = EArsivPortalDocument{key, kind, day, identifier, call.jp, false, {}, false};
    return Json{{"data", kind == u"FATURA" ? "Faturanız başarıyla oluşturulmuştur."
                                           : "e-Müstahsil makbuzunuz başarıyla oluşturulmuştur."}};
}

Json FakeEArsivPortal::sign(const EArsivPortalCall& call) {
    const Json& jp = call.jp;
    // The empty check keeps a request without an OID from matching before any SMS was requested.
    // This refusal is reported as sonuc "0" inside data, not through failure().
    if (oid_.isEmpty() || textAt(jp, "OID") != oid_ || textAt(jp, "SIFRE") != smsCode_) {
        return Json{{"data", {{"sonuc", "0"}, {"mesaj", "SMS onay kodu geçersiz."}}}};
    }
    const Json documents = jp.is_object() && jp.contains("DATA") ? jp.at("DATA") : Json::array();
    // All documents are checked before the first is changed, so one unknown, already signed or
    // wrongly typed entry leaves the whole batch unsigned.
    for (const Json& wanted : documents) {
        const auto found = documents_.find(textAt(wanted, "ettn").toLower());
        if (found == documents_.end() || found->second.isSigned ||
            found->second.belgeTuru != textAt(wanted, "belgeTuru")) {
            return failure(QStringLiteral("İmzalanacak belge bulunamadı: ") + textAt(wanted, "ettn"));
        }
    }
    for (const Json& wanted : documents) {
        EArsivPortalDocument& document = documents_[textAt(wanted, "ettn").toLower()];
        document.isSigned = true;
        const QString year = document.day.right(4);
        // The year is the last four characters of the day, and the serial is padded to nine
        // digits: the first signature, on a document of 05/03/2024, gives GIB2024000000001. The
        // serial runs on across years.
        document.number = QStringLiteral("GIB%1%2").arg(year).arg(++numbered_, 9, 10, QLatin1Char('0'));
    }
    return Json{{"data", {{"sonuc", "1"}, {"mesaj", "İmzalama işlemi tamamlandı."}}}};
}

Json FakeEArsivPortal::remove(const EArsivPortalCall& call) {
    const Json listed = call.jp.is_object() && call.jp.contains("silinecekler") ? call.jp.at("silinecekler") : Json();
    if (!listed.is_array() || listed.empty()) return failure(QStringLiteral("Silinecek belge seçilmedi."));
    // As in sign(), the whole list is checked first, so a refusal deletes nothing.
    for (const Json& wanted : listed) {
        const std::optional<EArsivPortalDocument> found = document(textAt(wanted, "ettn"));
        if (!found) return failure(QStringLiteral("Silinecek belge bulunamadı."));
        if (found->isSigned) return failure(QStringLiteral("İmzalı belge silinemez."));
    }
    for (const Json& wanted : listed) documents_.erase(textAt(wanted, "ettn").toLower());
    return Json{{"data", toStd(QStringLiteral("%1 adet belge silindi.").arg(listed.size()))}};
}

Json FakeEArsivPortal::requestCancellation(const EArsivPortalCall& call) {
    const auto found = documents_.find(textAt(call.jp, "ettn").toLower());
    if (found == documents_.end() || !found->second.isSigned) {
        return failure(QStringLiteral("İptal talebi yalnızca imzalı belgeler için oluşturulabilir."));
    }
    // Only the flag changes; the document stays signed and keeps its number.
    found->second.isCancelRequested = true;
    return Json{{"data", "İptal talebiniz başarıyla oluşturuldu."}};
}

Json FakeEArsivPortal::draftList(const EArsivPortalCall& call) const {
    const QDate from = dayOf(textAt(call.jp, "baslangic"));
    const QDate to = dayOf(textAt(call.jp, "bitis"));
    Json rows = Json::array();
    for (const auto& [key, document] : documents_) {
        const QDate day = dayOf(document.day);
        // Both ends of the window are included: 01/03/2024 to 31/03/2024 keeps documents of either
        // day. Signed documents are listed too, told apart by onayDurumu, and rows come in ETTN
        // order because the map is sorted by it.
        if (!day.isValid() || day < from || day > to) continue;
        rows.push_back(Json{{"belgeNumarasi", toStd(document.number)},
                            {"aliciVknTckn", toStd(document.recipientIdentifier)},
                            {"belgeTarihi", toStd(document.day)},
                            {"belgeTuru", toStd(document.belgeTuru)},
                            {"onayDurumu", document.isSigned ? "Onaylandı" : "Onaylanmadı"},
                            {"ettn", toStd(document.ettn)}});
    }
    return Json{{"data", rows}};
}

}  // namespace korvala::testing
