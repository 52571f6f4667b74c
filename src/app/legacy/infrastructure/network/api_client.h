#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "infrastructure/network/api_exception.h"
#include "infrastructure/network/api_response.h"
#include "platform/json.h"

class QNetworkAccessManager;

namespace korvala {

class SharedRefresh;

using ApiHeaders = QList<QPair<QByteArray, QByteArray>>;

// The one REST client of the cloud. Every failure of a request is an ApiException; the
// session rules (one refresh and one retry on 401, the invalidated state) live here.
//
// Contract: main thread only; the client outlives every request it started. Several
// requests may be in flight; those meeting a 401 together share one refresh.
class ApiClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{20'000};
    // The largest answer of a sync path ("/api/v4/sync/..."), of the bootstrap (the whole shop
    // at once); any other answer gets 1 MB. A larger one is refused with a Turkish message.
    static constexpr qint64 kSyncAnswerBytes = 32 * 1024 * 1024;
    static constexpr qint64 kBootstrapAnswerBytes = 256 * 1024 * 1024;

    using TokenRefresh = std::function<QCoro::Task<bool>()>;
    using SessionExpired = std::function<void(const QString& reason)>;
    // The application version text, empty while none is known.
    using VersionSource = std::function<QString()>;

    // `timeLimit` bounds each send up to the reply's head, and a whole logo upload.
    explicit ApiClient(QString baseUrl = defaultBaseUrl(), std::chrono::milliseconds timeLimit = kDefaultTimeLimit,
                       QObject* parent = nullptr);
    ~ApiClient() override;

    // EnvironmentConfig::current()'s address.
    static QString defaultBaseUrl();
    const QString& baseUrl() const { return baseUrl_; }
    // From the next send on; a test of a time-out shortens it where one of a success lengthened it.
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }

    // A non-empty token revives an invalidated session.
    void setJwtToken(const std::optional<QString>& token);
    const std::optional<QString>& jwtToken() const { return token_; }
    bool isSessionInvalidated() const { return isSessionInvalidated_; }
    void setOnTokenRefresh(TokenRefresh callback) { onTokenRefresh_ = std::move(callback); }
    const TokenRefresh& onTokenRefresh() const { return onTokenRefresh_; }
    void setOnSessionExpired(SessionExpired callback) { onSessionExpired_ = std::move(callback); }
    void setVersionSource(VersionSource source) { versionSource_ = std::move(source); }

    // `method` is "GET", "POST", "PUT", "PATCH" or "DELETE"; `path` begins with "/". A caller
    // that creates something passes the key of its user action, kept across retries and
    // restarts; without one a POST, PUT or DELETE gets a fresh UUID, a GET or PATCH none.
    // A GET is sent without a body.
    QCoro::Task<ApiResponse> send(QByteArray method, QString path, std::optional<Json> body = std::nullopt,
                                  std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<ApiResponse> get(QString path);
    QCoro::Task<ApiResponse> post(QString path, std::optional<Json> body,
                                  std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<ApiResponse> put(QString path, std::optional<Json> body);
    // The company logo as a multipart PNG part; no 401 handling, no session check.
    QCoro::Task<ApiResponse> uploadImage(QByteArray bytes);

    QUrl resolveUri(const QString& path) const;
    ApiHeaders buildHeaders(const std::optional<QString>& idempotencyKey) const;
    static bool isAllowedWhileInvalidated(const QString& path);

    // Drops the pooled connections.
    void dispose();

    // Sends begun and not yet answered (or failed): what a shutdown waits for before it ends
    // the event loop, since a send cut off there never resumes its caller.
    int sendsInFlight() const { return sendsInFlight_; }

private:
    struct Exchange {
        QByteArray method;
        QUrl url;
        QByteArray body;
        std::optional<QString> idempotencyKey;
    };
    QCoro::Task<ApiResponse> transmit(Exchange exchange, ApiHeaders headers);
    QCoro::Task<ApiResponse> refreshAndRetry(Exchange exchange, std::optional<QString> tokenUsed);
    void invalidateSession(const QString& reason);

    const QString baseUrl_;
    std::chrono::milliseconds timeLimit_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::optional<QString> token_;
    bool isSessionInvalidated_ = false;
    TokenRefresh onTokenRefresh_;
    SessionExpired onSessionExpired_;
    VersionSource versionSource_;
    std::shared_ptr<SharedRefresh> refreshInFlight_;
    int sendsInFlight_ = 0;
};

}  // namespace korvala
