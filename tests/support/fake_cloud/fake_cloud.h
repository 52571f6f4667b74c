#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "platform/json.h"
#include "support/fake_cloud/fake_picture_store.h"
#include "support/fake_cloud/fake_sync_service.h"
#include "support/fake_http_server.h"

namespace korvala::testing {

// The maker's cloud on 127.0.0.1 and a free port, over FakeHttpServer's fallback. Every
// request is recorded with its headers. Tests add routes of their own (checked first, by
// method and wire path; a route answering nullopt passes to the built-in answer).
//
// Built in (paths as on the wire):
//   POST /api/v1/auth/refresh {refresh_token} -> {access_token, refresh_token}; 401 for an
//        unknown refresh token, failRefreshWith() for other answers
//   POST /api/v1/auth/login {email, password} -> {access_token, refresh_token, user} for an
//        account added with addAccount; 401 {"message"} otherwise
//   POST /api/v1/auth/logout {refresh_token}: the refresh token stops working
//   POST /api/v1/auth/change-password {old_password, new_password} for the token's account
//   GET  /api/v1/users/me -> the token's account user, else {id, email, company_id, role}
//   GET/POST /api/v1/portal/users, PATCH/DELETE /api/v1/portal/users/<id>: portalUsers()
//   GET/PATCH /api/v1/company: the record with `version` and `updated_at`; a PATCH without
//        `force` must carry the current `expected_version`; 409 {"code": ...} on demand
//   POST /api/v1/company/logo (multipart part "logo") -> {display_url}
//   POST /api/v1/whatsapp/events -> {queued} or {duplicate} by Idempotency-Key
//   GET  /api/v1/whatsapp/evolution/status -> whatsAppStatus(), {"status": "close"} unless set
//   GET  /api/v1/whatsapp/evolution/qr -> whatsAppQrAnswers() in turn, the last one again once
//        they run out; 202 {} while there are none
//   POST /api/v1/whatsapp/evolution/disconnect -> whatsAppDisconnect(), {"ok": true} unless set;
//        a 2xx answer turns the status to "close"
//   POST /api/v1/notifications/sync-local -> {stored} or {duplicate}
//   GET  /api/v1/notifications/queue -> notificationsQueue(), 200 [] unless set, whatever the query
//   POST /api/v1/portal/customers/<id>/statement-link -> statementLinks()[id], the id read from
//        its one percent-encoded segment of the wire target; 404 for any other id
//   /api/v4/sync/...: see FakeSyncService
//   /api/v4/sync/shared-hardware/..., /api/v4/sync/hardware-jobs...: see FakeSharedHardware,
//        which a test installs
//   POST /api/v1/products/image, GET /uploads/product-images/<id> (open),
//        GET /api/v1/companies/<id>/lan-secret: see FakePictureStore
//   telemetry, remote configuration, releases, support tickets: see FakeUpkeepService
// Any other request bearing a valid token is answered 404; one without, 401 {"error"}, before
// any route is asked (paths under /api/v1/auth/, the release answers and the picture downloads
// are open). A body that is neither JSON, multipart nor a picture upload is answered 400
// {"error": "invalid_json"}.
class FakeCloud : public QObject {
public:
    using Route = std::function<std::optional<ScriptedResponse>(const HttpRequestRecord&)>;
    static inline const QString kCompanyId = QStringLiteral("company-1");

    explicit FakeCloud(QObject* parent = nullptr);

    bool listen() { return server_.listen(); }
    // http://127.0.0.1:<port>/api/v1
    QString baseUrl() const;
    FakeHttpServer& server() { return server_; }
    const QList<HttpRequestRecord>& requests() const { return server_.requests(); }
    QList<HttpRequestRecord> requestsTo(const QByteArray& method, const QString& path) const {
        return server_.requestsTo(method, path);
    }

    void route(const QByteArray& method, const QString& path, Route route);
    // Told of every answer before it is sent, and may replace it (a keeper of the cloud's
    // state saves it then, and answers a failure when it cannot).
    void setAnswered(std::function<void(const HttpRequestRecord&, ScriptedResponse&)> answered) {
        answered_ = std::move(answered);
    }

    // Accounts, tokens, the company, portal users and stored events, as JSON; passwords only
    // as salted hashes. The sync log is the sync service's.
    Json state() const;
    void restoreState(const Json& state);

    // Auth: without requireAuth every request counts as kCompanyId's.
    void setRequireAuth(bool required) { isAuthRequired_ = required; }
    QString issueToken(const QString& companyId = kCompanyId);
    QString issueRefreshToken(const QString& companyId = kCompanyId);
    // Requests bearing this token are answered 401 from now on.
    void expireToken(const QString& token) { tokens_.erase(token); }
    // The refresh endpoint answers this status instead of a new token (nullopt: normal).
    void failRefreshWith(std::optional<int> status) { refreshFailure_ = status; }
    int refreshCount() const { return refreshCount_; }

    // The company record of kCompanyId, including `version` and `updated_at`.
    Json& company() { return company_; }
    // GET answers JSON null instead of the record.
    void setCompanyNull(bool isNull) { isCompanyNull_ = isNull; }
    // The next PATCH is answered 409 with this body and changes nothing.
    void conflictNextPatch(QByteArray body) { pendingConflicts_.append(std::move(body)); }
    // A PATCH carrying this tax number is answered 409 "TAX_NUMBER_CONFLICT".
    void setForeignTaxNumber(QString taxNumber) { foreignTaxNumber_ = std::move(taxNumber); }
    const QList<QByteArray>& uploadedLogos() const { return uploadedLogos_; }

    // Accepted WhatsApp events and SMS reports, each stored once per idempotency key.
    const QList<Json>& whatsappEvents() const { return whatsappEvents_; }
    const QList<Json>& smsReports() const { return smsReports_; }

    // The link status answer of the shop's WhatsApp number.
    ScriptedResponse& whatsAppStatus() { return whatsAppStatus_; }
    // The QR answers, served in turn from the first.
    void setWhatsAppQrAnswers(QList<ScriptedResponse> answers) {
        whatsAppQr_ = std::move(answers);
        whatsAppQrServed_ = 0;
    }
    ScriptedResponse& whatsAppDisconnect() { return whatsAppDisconnect_; }
    // The outgoing messages' list answer.
    ScriptedResponse& notificationsQueue() { return notificationsQueue_; }

    FakeSyncService& sync() { return sync_; }
    FakePictureStore& pictures() { return pictures_; }
    // Answers of the statement-link request by customer id.
    std::map<QString, ScriptedResponse>& statementLinks() { return statementLinks_; }

    // An account the sign-in accepts; `user` is the "user" object answered (its "email" and
    // "company_id" are the account's). Tokens it is given lead /users/me to `user`.
    void addAccount(const Json& user, const QString& password);
    Json& account(const QString& email) { return accounts_[email].user; }
    QString accountPassword(const QString& email) const { return accounts_.at(email).password; }
    // Revoked at /auth/logout.
    const QStringList& revokedRefreshTokens() const { return revokedRefreshTokens_; }
    // The portal's user list; POST appends {id: "portal-<n>", ...body}, once per
    // Idempotency-Key (a repeated key answers the first account's id).
    Json& portalUsers() { return portalUsers_; }
    // The company of the account with this address; none when it has no account.
    std::optional<QString> companyOfAccount(const QString& email) const;
    // The company whose token the request bears; none without a valid one.
    std::optional<QString> companyOf(const HttpRequestRecord& request) const;

private:
    ScriptedResponse dispatch(const HttpRequestRecord& request);
    ScriptedResponse refresh(const HttpRequestRecord& request);
    ScriptedResponse companyAnswer(const HttpRequestRecord& request);
    ScriptedResponse patchCompany(const Json& body);
    ScriptedResponse uploadLogo(const HttpRequestRecord& request);
    ScriptedResponse login(const HttpRequestRecord& request);
    ScriptedResponse logout(const HttpRequestRecord& request);
    ScriptedResponse changePassword(const HttpRequestRecord& request);
    ScriptedResponse portal(const HttpRequestRecord& request);
    ScriptedResponse statementLink(const HttpRequestRecord& request) const;
    std::optional<QString> accountOf(const HttpRequestRecord& request) const;
    ScriptedResponse storeOnce(QList<Json>& store, QSet<QByteArray>& keys, const HttpRequestRecord& request,
                               const char* acceptedFlag);

    FakeHttpServer server_;
    std::map<std::pair<QByteArray, QString>, Route> routes_;
    bool isAuthRequired_ = true;
    std::map<QString, QString> tokens_;
    std::map<QString, QString> refreshTokens_;
    std::optional<int> refreshFailure_;
    int refreshCount_ = 0;
    int tokenSerial_ = 0;
    Json company_;
    bool isCompanyNull_ = false;
    QList<QByteArray> pendingConflicts_;
    QString foreignTaxNumber_;
    QList<QByteArray> uploadedLogos_;
    QList<Json> whatsappEvents_;
    QSet<QByteArray> whatsappKeys_;
    QList<Json> smsReports_;
    QSet<QByteArray> smsKeys_;
    FakeSyncService sync_;
    FakePictureStore pictures_;
    std::map<QString, ScriptedResponse> statementLinks_;
    ScriptedResponse whatsAppStatus_;
    QList<ScriptedResponse> whatsAppQr_;
    qsizetype whatsAppQrServed_ = 0;
    ScriptedResponse whatsAppDisconnect_;
    ScriptedResponse notificationsQueue_;
    struct Account {
        Json user;
        QString password;  // empty once restored: only the hash is kept
        QByteArray salt;
        QByteArray hash;
    };
    static Account makeAccount(Json user, const QString& password);
    static bool passwordMatches(const Account& account, const QString& password);
    std::function<void(const HttpRequestRecord&, ScriptedResponse&)> answered_;
    std::map<QString, Account> accounts_;
    std::map<QString, QString> tokenAccounts_;
    QStringList revokedRefreshTokens_;
    Json portalUsers_ = Json::array();
    int portalSerial_ = 0;
    std::map<QByteArray, QString> portalKeys_;
};

// The parts of a multipart/form-data body: name -> bytes.
std::map<QByteArray, QByteArray> multipartParts(const HttpRequestRecord& request);

}  // namespace korvala::testing
