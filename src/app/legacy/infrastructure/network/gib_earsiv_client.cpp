/*
 * Talks to the portal's login and dispatch paths with form posts and turns the JSON answers into
 * tokens, invoice ids and success flags. Requests go through post, which applies a size cap and a
 * time limit; login uses it directly, while commands go through sendCommand and mostly runCommand,
 * which checks the status and the "error" member before the command reads its own data. The caller
 * passes the token to each command, while login keeps a copy for reuse. Signing depends on order:
 * requestSmsCode stores the id that verifySmsCodeAndSignBatch sends back with the code.
 */
#include "infrastructure/network/gib_earsiv_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "config/environment_config.h"
#include "domain/repositories/base_repository.h"
#include "infrastructure/network/gib_earsiv_payloads.h"
#include "platform/capped_reply.h"
#include "platform/tls_roots.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

const char* const kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/125.0.0.0 "
    "Safari/537.36";

// Name and value are encoded separately, so an "&" or "=" inside a password cannot split the form:
// "a&b" goes out as "a%26b". The fields keep the order in which they are given.
QByteArray formBody(const GibFormFields& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) body.append('&');
        body.append(QUrl::toPercentEncoding(name)).append('=').append(QUrl::toPercentEncoding(value));
    }
    return body;
}

// Anything but a JSON object, such as an HTML page or an array, is a failure here, so callers can
// look up members without checking the type first.
Json answerObject(const QByteArray& body) {
    std::optional<Json> answer = tryParseJson(body);
    if (!answer || !answer->is_object()) {
        throw ArgumentError(AppErrorCode::unknown, QStringLiteral("invalid_json"),
                            QStringLiteral("GİB portalının yanıtı okunamadı."));
    }
    return std::move(*answer);
}

// The error's own text, never more: the login form is not part of any failure.
QString failureText(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const AppError*>(&failure)) return error->userMessage();
    return QString::fromUtf8(failure.what());
}

// The body read once and never rewound: Qt's HTTP stack silently sends a request again when a
// reused connection closes before the answer, and a portal command must never run twice
// unasked (a draft, a signing). With nothing to rewind, such a request fails instead.
class OneShotBody : public QIODevice {
public:
    // Opened at once, since a QIODevice gives no data until it is open.
    explicit OneShotBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Adds the base class's count, because QIODevice may already hold bytes it fetched through
    // readData and has not handed out yet.
    qint64 bytesAvailable() const override { return bytes_.size() - position_ + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Limits the copy to what is left: with 150 bytes, position 100 and a request for 4096, it
        // copies 50 and moves the position to 150.
        const qint64 count = std::min<qint64>(maxSize, bytes_.size() - position_);
        std::memcpy(data, bytes_.constData() + position_, static_cast<size_t>(count));
        position_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray bytes_;
    qint64 position_ = 0;
};

// Adds the closing bracket that the texts passed in leave open: one ending in "(HTTP " with 503
// becomes "(HTTP 503)". A new status text has to end the same way.
QString withStatus(const QString& text, int status) { return text + QString::number(status) + QLatin1Char(')'); }

}  // namespace

QString GibEArsivClient::portalBaseUrl(bool isTestMode) {
    const EnvironmentConfig& config = EnvironmentConfig::current();
    return isTestMode ? config.earsivTestPortalUrl : config.earsivPortalUrl;
}

GibEArsivClient::GibEArsivClient(bool isTestMode, QString baseUrl, std::chrono::milliseconds timeLimit,
                                 const Clock& clock, QObject* parent)
    : QObject(parent),
      isTestMode_(isTestMode),
      baseUrl_(std::move(baseUrl)),
      timeLimit_(timeLimit),
      clock_(clock),
      network_(std::make_unique<QNetworkAccessManager>()) {}

// Defined here because deleting network_ needs the full QNetworkAccessManager type, which this
// file includes.
GibEArsivClient::~GibEArsivClient() = default;

// The Referer is built from baseUrl_, so it follows the portal in use.
GibHeaders GibEArsivClient::headers() const {
    return {
        {"Accept", "*/*"},
        {"Accept-Language", "tr,en-US;q=0.9,en;q=0.8"},
        {"Cache-Control", "no-cache"},
        {"Content-Type", "application/x-www-form-urlencoded; charset=UTF-8"},
        {"Pragma", "no-cache"},
        {"Referer", (baseUrl_ + QLatin1Char('/')).toUtf8()},
        {"User-Agent", kUserAgent},
    };
}

void GibEArsivClient::close() { network_->clearConnectionCache(); }

namespace {

AppError tooLarge(qint64 cap) {
    return AppError(AppErrorCode::network, QStringLiteral("GİB portalı: ") + CappedReply::tooLargeMessage(cap));
}

}  // namespace

QCoro::Task<GibEArsivClient::Reply> GibEArsivClient::post(QString path, GibFormFields fields, qint64 cap) {
    // Stops before any network work. From login this comes out as a GibAuthException, since login
    // wraps it; a command passes it on as it is.
    if (baseUrl_.isEmpty()) {
        throw UnsupportedError(QStringLiteral("GİB portal adresi tanımlı değil; e-Arşiv işlemleri kapalı."));
    }
    TlsRoots::ensureInstalled();
    QNetworkRequest request(QUrl(baseUrl_ + path));
    for (const auto& [name, value] : headers()) request.setRawHeader(name, value);
    const QByteArray body = formBody(fields);
    // A sequential device cannot state its size and buffering is switched off below, so the length
    // has to be given here.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Without this attribute Qt would buffer the sequential body itself and could then send it a
    // second time, which is what OneShotBody is there to prevent.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // Declared before the reply so that it is destroyed after it; the reply reads from this device
    // while the request is being sent.
    auto upload = std::make_unique<OneShotBody>(body);
    std::unique_ptr<QNetworkReply> reply(network_->post(request, upload.get()));
    CappedReply capped(reply.get(), cap);
    bool isTimedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply.get(), [&isTimedOut, raw = reply.get()] {
        isTimedOut = true;
        raw->abort();
    });
    // The limit covers head and body together, since nothing stops the timer before the reply
    // finishes. A limit of zero or less switches it off.
    if (timeLimit_.count() > 0 && !reply->isFinished()) limit.start(timeLimit_);
    co_await qCoro(reply.get()).waitForFinished();
    // The order matters: a reply aborted for size or time may also lack a status, and would then
    // be reported as an unreachable portal instead of by its real cause.
    if (capped.isOverCap()) throw tooLarge(cap);
    if (isTimedOut) {
        throw AppError(AppErrorCode::timeout,
                       QStringLiteral("GİB portalı %1 sn içinde yanıt vermedi.").arg(timeLimit_.count() / 1000.0));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw AppError(AppErrorCode::network, QStringLiteral("GİB portalına ulaşılamadı: ") + reply->errorString());
    }
    QByteArray answer = capped.takeBody();
    if (capped.isOverCap()) throw tooLarge(cap);
    // Any HTTP status is returned, a 500 included; comparing it with 200 is left to the callers.
    co_return Reply{status.toInt(), std::move(answer)};
}

QCoro::Task<QString> GibEArsivClient::login(QString userCode, QString password) {
    const Timestamp now = clock_.now();
    const QString key = userCode.trimmed() + QLatin1Char(':') + password.trimmed();
    // The kept token serves only the same trimmed user code and password, and only while more than
    // the margin of its life is left, so that it does not run out during the commands that follow.
    // Any other case logs in again.
    if (token_ && tokenKey_ == key && tokenExpiry_ &&
        *tokenExpiry_ > now.plusMilliseconds(kTokenMarginSeconds * 1000)) {
        co_return QString(*token_);
    }
    try {
        co_return co_await loginAtPortal(userCode.trimmed(), password.trimmed(), key);
    } catch (const GibAuthException&) {
        // Already worded for the user by loginAtPortal; the handler below would put the text of a
        // connection failure in front of it.
        throw;
    } catch (const std::exception& failure) {
        qDebug().noquote() << "[GibEArsivClient] GİB girişi başarısız:" << failureText(failure);
        // The code of the original failure is carried over, so a caller can still tell a time-out
        // from other causes after the wrapping.
        throw GibAuthException(QStringLiteral("GİB portalına bağlanılamadı: ") + failureText(failure),
                               errorCodeOf(failure));
    }
}

QCoro::Task<QString> GibEArsivClient::loginAtPortal(QString userCode, QString password, QString key) {
    // The login command differs between the test and the live portal. isTestMode_ and baseUrl_ are
    // separate constructor arguments and have to name the same portal.
    const GibFormFields fields{
        {QStringLiteral("assoscmd"), isTestMode_ ? QStringLiteral("login") : QStringLiteral("anologin")},
        {QStringLiteral("rtype"), QStringLiteral("json")},
        {QStringLiteral("userid"), userCode},
        {QStringLiteral("sifre"), password},
        {QStringLiteral("sifre2"), password},
        {QStringLiteral("parola"), QStringLiteral("1")},
    };
    const Reply reply = co_await post(kLoginPath, fields);
    if (reply.status != 200) {
        throw GibAuthException(withStatus(QStringLiteral("Sunucu yanıt vermedi (HTTP "), reply.status),
                               AppErrorCode::network);
    }
    const Json answer = answerObject(reply.body);
    // A refusal can come with HTTP 200, so this is checked before a token is looked for. The
    // portal's messages are preferred, and the raw error value is used only when there are none.
    if (const Json* error = map_read::present(answer, "error")) {
        throw GibAuthException(gib_earsiv::messagesText(answer).value_or(map_read::textOf(*error)));
    }
    QString token;
    // The top level is asked first and "data" only when no token is present there, so an empty
    // token at the top is not replaced by one in "data". A "data" that is no object throws, and
    // login turns that into a GibAuthException.
    if (const Json* top = map_read::present(answer, "token")) {
        token = map_read::textOf(*top);
    } else if (const Json* data = map_read::present(answer, "data")) {
        if (!data->is_object()) throw ArgumentError(QStringLiteral("GİB giriş yanıtı beklenmeyen biçimde."));
        token = map_read::text(*data, "token");
    }
    if (token.isEmpty()) {
        throw GibAuthException(gib_earsiv::messagesText(answer).value_or(
            QStringLiteral("Giriş yapılamadı. Kullanıcı kodu veya şifre hatalı.")));
    }
    if (token.size() > kTokenCharacters) {
        throw GibAuthException(QStringLiteral("GİB portalının verdiği oturum anahtarı geçersiz (çok uzun); giriş yapılmadı."));
    }
    // The three values are set together and only after all checks, so a failed login leaves the
    // earlier ones as they were. The lifetime is counted on the local clock from the moment the
    // answer was read, not taken from the portal.
    token_ = token;
    tokenKey_ = key;
    tokenExpiry_ = clock_.now().plusMilliseconds(kTokenLifetimeSeconds * 1000);
    qDebug().noquote() << "[GibEArsivClient] GİB Girişi Başarılı.";
    co_return token;
}

// A kept token satisfies this too, so repeating the test with the same credentials may not contact
// the portal at all. A failed login comes out as an exception, not as false.
QCoro::Task<bool> GibEArsivClient::testConnection(QString userCode, QString password) {
    const QString token = co_await login(std::move(userCode), std::move(password));
    co_return !token.isEmpty();
}

QCoro::Task<GibEArsivClient::Reply> GibEArsivClient::sendCommand(QString command, QString pageName, QString token,
                                                                 QString jp) {
    const GibFormFields fields{
        {QStringLiteral("cmd"), command},
        {QStringLiteral("callid"), uuidV4().remove(QLatin1Char('-'))},
        {QStringLiteral("pageName"), pageName},
        {QStringLiteral("token"), token},
        {QStringLiteral("jp"), jp},
    };
    // This command returns a whole invoice page inside its JSON and therefore has a cap of its
    // own.
    const qint64 cap = command == QLatin1String("EARSIV_PORTAL_FATURA_GOSTER") ? kInvoiceHtmlBytes : kAnswerBytes;
    co_return co_await post(kDispatchPath, fields, cap);
}

// Checks from the outside in: the HTTP status, then that the body is an object, then the "error"
// member. The object returned may still hold a refusal put into words, so each caller has to read
// it before reporting success.
QCoro::Task<Json> GibEArsivClient::runCommand(QString command, QString pageName, QString token, Json argument,
                                              QString statusText) {
    const Reply reply =
        co_await sendCommand(std::move(command), std::move(pageName), std::move(token), dumpJson(argument));
    if (reply.status != 200) throw GibInvoiceException(withStatus(statusText, reply.status));
    Json answer = answerObject(reply.body);
    if (const Json* error = map_read::present(answer, "error")) {
        // The portal's own words; its `error` is often a bare flag.
        throw GibInvoiceException(gib_earsiv::messagesText(answer).value_or(map_read::textOf(*error)));
    }
    co_return answer;
}

QCoro::Task<QString> GibEArsivClient::createDraftInvoice(GibInvoiceType type, std::vector<GibInvoiceItem> items,
                                                         std::optional<QString> note, QString ettn,
                                                         GibInvoiceRecipient recipient, double totalVat,
                                                         double totalAmount, double totalWithoutVat, QString token) {
    // The ettn is copied while the larger arguments are moved, because it is needed again below as
    // the fallback id.
    const gib_earsiv::DraftInvoiceInput input{type,     std::move(items), std::move(note), ettn, std::move(recipient),
                                              totalVat, totalAmount,      totalWithoutVat};
    const Json answer = co_await runCommand(
        QStringLiteral("EARSIV_PORTAL_FATURA_OLUSTUR"), QStringLiteral("RG_BASITFATURA"), std::move(token),
        gib_earsiv::draftInvoiceObject(input, clock_.now()), QStringLiteral("Fatura oluşturulamadı (HTTP "));
    const QString text = gib_earsiv::dataText(answer);
    // An answer without an "error" member does not yet prove that a draft exists; its data text
    // has to read as created.
    if (!gib_earsiv::readsAsCreated(text))
        throw GibInvoiceException(QStringLiteral("GİB Fatura Taslak Yanıtı: ") + gib_earsiv::shownDataText(answer));
    QString created = ettn;
    const Json* data = map_read::present(answer, "data");
    const Json* metadata = map_read::present(answer, "metadata");
    std::optional<QString> answered;
    // The portal may answer with an id other than the one sent, and that id is then the one
    // returned. "data" goes before "metadata": once "data" contains the member, "metadata" is not
    // consulted even if the value is blank, and a blank value falls back to ettn.
    if (data && data->is_object() && data->contains("faturaUuid")) {
        answered = map_read::text(*data, "faturaUuid");
    } else if (metadata && metadata->is_object() && metadata->contains("faturaUuid")) {
        answered = map_read::text(*metadata, "faturaUuid");
    }
    if (answered && !answered->trimmed().isEmpty()) created = answered->trimmed();
    qDebug().noquote() << "[GibEArsivClient] Fatura Taslağı Oluşturuldu: " + created;
    co_return created;
}

QCoro::Task<QString> GibEArsivClient::requestSmsCode(QString token) {
    QString phone;
    try {
        // Goes through sendCommand and not runCommand, so a status other than 200 simply leaves
        // the phone empty. The token is copied, since the second command needs it too.
        const Reply lookup = co_await sendCommand(QStringLiteral("EARSIV_PORTAL_TELEFONNO_SORGULA"),
                                                  QStringLiteral("RG_BASITTASLAKLAR"), token, QStringLiteral("{}"));
        if (lookup.status == 200) {
            const Json answer = answerObject(lookup.body);
            const Json* data = map_read::present(answer, "data");
            if (data && data->is_object()) phone = map_read::text(*data, "telefon").trimmed();
        }
    } catch (const std::exception& failure) {
        // The code request itself says where the code went when the lookup cannot.
        qDebug().noquote() << "[GibEArsivClient] Telefon no sorgulama atlandı: " + failureText(failure);
    }
    Json argument = Json::object();
    argument["CEPTEL"] = toStd(phone);
    argument["KCEPTEL"] = false;
    argument["TIP"] = std::string();
    const Json answer =
        co_await runCommand(QStringLiteral("EARSIV_PORTAL_SMSSIFRE_GONDER"), QStringLiteral("RG_SMSONAY"),
                            std::move(token), argument, QStringLiteral("SMS kodu istenemedi (HTTP "));
    const Json* data = map_read::present(answer, "data");
    // A missing "data" is accepted, but one that is no object, such as a plain sentence, is
    // treated as a refusal and its text is shown.
    if (data && !data->is_object()) {
        throw GibInvoiceException(QStringLiteral("GİB SMS yanıtı beklenmeyen biçimde: ") +
                                  gib_earsiv::dataText(answer));
    }
    // Overwritten even when the answer has no id, so that the id of an earlier SMS is not sent
    // with the new code.
    smsOid_ = data ? map_read::optionalText(*data, "oid") : std::nullopt;
    // The number in this answer is used only when the lookup gave none. The result can still be
    // empty, so a caller must be ready to show no number.
    if (phone.isEmpty() && data) phone = map_read::text(*data, "ceptel");
    qDebug().noquote() << "[GibEArsivClient] GİB SMS Şifresi Gönderildi (" + phone + ")";
    co_return phone;
}

QCoro::Task<bool> GibEArsivClient::verifySmsCodeAndSignBatch(std::map<QString, QString> kinds, QStringList ettns,
                                                             QString smsCode, QString token) {
    // An empty list counts as done and sends nothing, so no code is used up.
    if (ettns.isEmpty()) co_return true;
    Json documents = Json::array();
    for (const QString& ettn : ettns) {
        const auto kind = kinds.find(ettn);
        // An ettn missing from the map goes out as "FATURA". With one entry for A and the list A,
        // B, document A gets its own kind and B the default.
        documents.push_back({{"belgeTuru", toStd(kind == kinds.end() ? QStringLiteral("FATURA") : kind->second)},
                             {"ettn", toStd(ettn)}});
    }
    Json argument = Json::object();
    argument["SIFRE"] = toStd(smsCode.trimmed());
    // Comes from the last requestSmsCode on this object; without one it goes out as empty text,
    // and the answer decides.
    argument["OID"] = toStd(smsOid_.value_or(QString()));
    argument["OPR"] = 1;
    argument["DATA"] = std::move(documents);
    const Json answer = co_await runCommand(QStringLiteral("0lhozfib5410mp"), QStringLiteral("RG_SMSONAY"),
                                            std::move(token), argument, QStringLiteral("SMS doğrulanamadı (HTTP "));
    // One answer stands for the whole batch: either all the ettns are reported as signed or the
    // call throws.
    if (!gib_earsiv::readsAsSigned(answer)) {
        const QString text = gib_earsiv::dataText(answer);
        const QString shown = gib_earsiv::shownDataText(answer);
        // The portal's own sentence ("SMS onay kodu geçersiz.") is what the person can act on.
        QString fallback = shown;
        // The fallback is a fixed sentence when the data is empty, the data behind a prefix when
        // it can be shown unchanged, and otherwise the shown form alone. It is used only if the
        // portal sent no messages.
        if (text.isEmpty()) fallback = QStringLiteral("GİB SMS onay yanıtı başarısız oldu.");
        else if (shown == text) fallback = QStringLiteral("GİB SMS onay yanıtı doğrulanamadı: ") + text;
        throw GibInvoiceException(gib_earsiv::messagesText(answer).value_or(fallback));
    }
    qDebug().noquote()
        << QStringLiteral("[GibEArsivClient] Belge(ler) Resmi Olarak İmzalandı: %1 adet").arg(ettns.size());
    co_return true;
}

QCoro::Task<bool> GibEArsivClient::verifySmsCodeAndSign(std::optional<QString> kind, QString ettn, QString smsCode,
                                                        QString token) {
    std::map<QString, QString> kinds;
    // Without a kind the map stays empty, and the batch applies its "FATURA" default.
    if (kind) kinds.emplace(ettn, *kind);
    QStringList ettns;
    ettns.append(ettn);
    co_return co_await verifySmsCodeAndSignBatch(std::move(kinds), std::move(ettns), std::move(smsCode),
                                                 std::move(token));
}

QCoro::Task<QString> GibEArsivClient::getInvoiceHtml(QString ettn, QString token) {
    Json argument = Json::object();
    argument["ettn"] = toStd(ettn);
    argument["onayDurumu"] = std::string("Onaylandı");
    const Json answer =
        co_await runCommand(QStringLiteral("EARSIV_PORTAL_FATURA_GOSTER"), QStringLiteral("RG_TASLAKLAR"),
                            std::move(token), argument, QStringLiteral("Fatura HTML içeriği alınamadı (HTTP "));
    // The page is passed on as the portal sent it; nothing here checks that the text is HTML.
    co_return gib_earsiv::dataText(answer);
}

QCoro::Task<bool> GibEArsivClient::cancelInvoice(std::optional<QString> kind, QString ettn, bool isSigned,
                                                 QString reason, QString token) {
    Json argument = Json::object();
    // A draft is deleted through a list of records, while a signed invoice gets a cancellation
    // request with its fields at the top level. The same flag picks the command below, and payload
    // and command have to match. A missing kind becomes "FATURA" for a draft and is left out for a
    // signed invoice.
    if (!isSigned) {
        argument["silinecekler"] = Json::array({{{"faturaUuid", toStd(ettn)},
                                                 {"ettn", toStd(ettn)},
                                                 {"belgeTuru", toStd(kind.value_or(QStringLiteral("FATURA")))}}});
        argument["aciklama"] = toStd(reason.trimmed());
    } else {
        argument["ettn"] = toStd(ettn);
        argument["aciklama"] = toStd(reason.trimmed());
        if (kind) argument["belgeTuru"] = toStd(*kind);
    }
    const QString command =
        isSigned ? QStringLiteral("EARSIV_PORTAL_IPTAL_TALEBI_OLUSTUR") : QStringLiteral("EARSIV_PORTAL_FATURA_SIL");
    const Json answer = co_await runCommand(command, QStringLiteral("RG_TASLAKLAR"), std::move(token), argument,
                                            QStringLiteral("Fatura iptal edilemedi (HTTP "));
    // Messages may also accompany a success, so their presence alone is no failure. Only "hata" or
    // "error" in them throws, and lower case is compared so that "HATA" counts too.
    if (const std::optional<QString> messages = gib_earsiv::messagesText(answer)) {
        const QString folded = messages->toLower();
        if (folded.contains(QLatin1String("hata")) || folded.contains(QLatin1String("error"))) {
            throw GibInvoiceException(*messages);
        }
    }
    const QString text = gib_earsiv::dataText(answer);
    // Failure words are looked for before the success test, so an answer that holds both kinds of
    // wording is refused.
    if (gib_earsiv::hasCancelFailureWord(text)) {
        throw GibInvoiceException(QStringLiteral("GİB iptal yanıtı: ") + gib_earsiv::shownDataText(answer));
    }
    // Taking an answer that says nothing as done would mark a live document cancelled.
    if (!gib_earsiv::readsAsCancelled(answer)) {
        throw GibInvoiceException(QStringLiteral("GİB iptal yanıtı belirsiz: ") + gib_earsiv::shownDataText(answer));
    }
    co_return true;
}

}  // namespace korvala
