/*
 * Sends requests to the cloud as coroutines and hands back the answer of a 2xx status, throwing
 * for the rest. A send checks the session state, settles the idempotency key and packs an Exchange
 * for transmit, which does the network work. A 401 leads on to refreshAndRetry, which joins or
 * starts the shared refresh and transmits the same Exchange once more. The token and the
 * invalidated flag are shared by the sends in flight and may change during each wait, so the retry
 * path compares the token it used with the current one.
 */
#include "infrastructure/network/api_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include "config/environment_config.h"
#include "infrastructure/network/shared_refresh.h"
#include "platform/capped_reply.h"
#include "platform/uuid.h"
#include "platform/tls_roots.h"

namespace korvala {

namespace {

const QString kUpgradeRequired =
    QStringLiteral("Uygulama güncellemesi gerekli: sunucu daha yeni bir senkronizasyon protokolü istiyor.");
const QString kUnauthorizedReason = QStringLiteral("Yetkilendirme hatası (HTTP 401). Lütfen tekrar giriş yapın.");
const QString kRefreshFailedReason =
    QStringLiteral("Oturum yenilenemedi: Sunucudaki oturum süresi doldu veya oturum kapatıldı.");
const QString kRetryRefusedReason = QStringLiteral("Yenilenen oturum anahtarı sunucu tarafından reddedildi (HTTP 401).");

// Tests the path as the caller wrote it, before resolveUri. A 401 from these paths stays a plain
// status failure: if it started a refresh, a refresh callback that posts through this client could
// end up waiting for itself.
bool isAuthPath(const QString& path) {
    return path.startsWith(QLatin1String("/auth/")) || path.startsWith(QLatin1String("/api/v1/auth/"));
}

ApiException statusFailure(const ApiResponse& response) {
    return ApiException(QStringLiteral("HTTP Request failed with status code %1").arg(response.statusCode),
                        response.statusCode, response.body);
}

enum class LimitEnds { atHead, atEnd };

// Waits for the reply to finish; false when the limit ran out first and aborted it. With
// `atHead` the limit stops once the head has arrived and the body reads without one.
QCoro::Task<bool> finishWithin(QNetworkReply* reply, std::chrono::milliseconds limit, LimitEnds ends) {
    // Tells an abort by the timer from any other end of the reply, since both finish it. The
    // lambda may hold a reference because the flag lives in the coroutine frame and is declared
    // before the timer, so it goes after it.
    bool isTimedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    if (ends == LimitEnds::atHead) QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, &QTimer::stop);
    QObject::connect(&timer, &QTimer::timeout, reply, [&isTimedOut, reply] {
        isTimedOut = true;
        reply->abort();
    });
    // A limit of zero or less means waiting without one.
    if (limit.count() > 0 && !reply->isFinished()) timer.start(limit);
    co_await qCoro(reply).waitForFinished();
    co_return !isTimedOut;
}

// A sync page carries up to 200 whole records, the bootstrap the whole shop; every other
// answer is a small JSON object.
qint64 answerCapOf(const QUrl& url) {
    // The bootstrap path also contains "/api/v4/sync/", so it is tested first; in the other order
    // it would get 32 MB instead of 256 MB.
    const QString path = url.path();
    if (path.endsWith(QLatin1String("/api/v4/sync/bootstrap"))) return ApiClient::kBootstrapAnswerBytes;
    return path.contains(QLatin1String("/api/v4/sync/")) ? ApiClient::kSyncAnswerBytes : CappedReply::kJsonBytes;
}

// Asks about the cap first, so that a reply cut off for its size is reported as too large and not
// as a network error, and once more after takeBody, in case taking the body is what crosses the
// cap.
ApiResponse responseOf(QNetworkReply& reply, CappedReply& capped) {
    if (capped.isOverCap()) throw ApiException(CappedReply::tooLargeMessage(capped.cap()));
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP head came, as with a refused connection or an abort. A 404 or
    // 500 does have one and goes back as a normal response for the caller to judge.
    if (!status.isValid()) {
        throw ApiException(QStringLiteral("Network error during request: ") + reply.errorString());
    }
    const QByteArray bytes = capped.takeBody();
    if (capped.isOverCap()) throw ApiException(CappedReply::tooLargeMessage(capped.cap()));
    return ApiResponse{status.toInt(), ApiResponse::decodeBody(bytes, reply.rawHeader("Content-Type")), bytes};
}

}  // namespace

ApiClient::ApiClient(QString baseUrl, std::chrono::milliseconds timeLimit, QObject* parent)
    : QObject(parent),
      baseUrl_(std::move(baseUrl)),
      timeLimit_(timeLimit),
      network_(std::make_unique<QNetworkAccessManager>()) {}

ApiClient::~ApiClient() {
    // A send still waiting would never hear of its reply once the manager takes the reply with
    // it: aborted here, each ends with its network error while everything it reaches still
    // stands. Guarded, since a send that ends may delete its own reply or the next one.
    QList<QPointer<QNetworkReply>> waiting;
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) waiting.append(reply);
    for (const QPointer<QNetworkReply>& reply : waiting) {
        if (reply && reply->isRunning()) reply->abort();
    }
}

QString ApiClient::defaultBaseUrl() { return EnvironmentConfig::current().apiBaseUrl; }

void ApiClient::setJwtToken(const std::optional<QString>& token) {
    token_ = token;
    // A null or empty token is stored but leaves the flag alone, so clearing the token does not
    // reopen a session that has ended.
    if (token && !token->isEmpty()) isSessionInvalidated_ = false;
}

// The match is exact on the path as passed in, so "/auth/login?x=1" is refused. The login paths
// have to pass, because the invalidated state ends only with a new token.
bool ApiClient::isAllowedWhileInvalidated(const QString& path) {
    static const QStringList allowed{
        QStringLiteral("/auth/login"),          QStringLiteral("/auth/register"),
        QStringLiteral("/auth/refresh"),        QStringLiteral("/api/v1/auth/login"),
        QStringLiteral("/api/v1/auth/register"), QStringLiteral("/api/v1/auth/refresh"),
        QStringLiteral("/api/v1/releases/history"), QStringLiteral("/api/v1/updates/latest-metadata"),
    };
    return allowed.contains(path);
}

QUrl ApiClient::resolveUri(const QString& path) const {
    QString base = baseUrl_;
    QString rest = path;
    // With a base ending in "/api/v1", the path "/api/v1/releases/history" loses its first 7
    // characters and the base keeps its version. "/api/v4/sync/bootstrap" instead makes the base
    // drop its own version, and "/auth/login" is appended to the base unchanged. Each way the
    // version appears once.
    if (rest.startsWith(QLatin1String("/api/v1")) && base.endsWith(QLatin1String("/api/v1"))) rest = rest.mid(7);
    if (rest.startsWith(QLatin1String("/api/v"))) {
        static const QRegularExpression versionEnd(QStringLiteral("/api/v\\d+$"));
        base.remove(versionEnd);
    }
    return QUrl(base + rest);
}

// Reads the token and the version at the moment of the call, which is why the retry builds its
// headers again instead of reusing the first set.
ApiHeaders ApiClient::buildHeaders(const std::optional<QString>& idempotencyKey) const {
    ApiHeaders headers{{"Content-Type", "application/json; charset=utf-8"},
                       {"Accept", "application/json"},
                       {"x-sync-protocol-version", "6"}};
    const QString version = versionSource_ ? versionSource_() : QString();
    if (!version.isEmpty()) headers.append({"x-app-version", version.toUtf8()});
    if (token_) headers.append({"Authorization", "Bearer " + token_->toUtf8()});
    if (idempotencyKey) headers.append({"Idempotency-Key", idempotencyKey->toUtf8()});
    return headers;
}

QCoro::Task<ApiResponse> ApiClient::send(QByteArray method, QString path, std::optional<Json> body,
                                         std::optional<QString> idempotencyKey) {
    if (isSessionInvalidated_ && !isAllowedWhileInvalidated(path)) throw ApiException::sessionExpired();
    ++sendsInFlight_;
    // The guard sits in the coroutine frame, so the count falls on return and on throw alike, and
    // stays raised while a refresh and its retry are awaited.
    const auto answered = qScopeGuard([this] { --sendsInFlight_; });
    // Settled before the Exchange is built, so that the retry after a refresh carries the same
    // key; a new one there would make the repeat look like a second action.
    if (!idempotencyKey && (method == "POST" || method == "PUT" || method == "DELETE")) idempotencyKey = uuidV4();
    // A GET goes without a body: Qt's HTTP stack leaves such a request hanging.
    const bool hasBody = body.has_value() && method != "GET";
    Exchange exchange{method, resolveUri(path), hasBody ? dumpJsonBytes(*body) : QByteArray(), idempotencyKey};
    // Copied before the wait, because token_ may be replaced while the request is out and
    // refreshAndRetry must know which token was refused.
    const std::optional<QString> tokenUsed = token_;
    const ApiResponse response = co_await transmit(exchange, buildHeaders(idempotencyKey));

    if (response.statusCode == 401 && !isAuthPath(path)) {
        if (onTokenRefresh_) co_return co_await refreshAndRetry(std::move(exchange), tokenUsed);
        invalidateSession(kUnauthorizedReason);
        throw ApiException::sessionExpired();
    }
    if (response.isSuccess()) co_return response;
    if (response.statusCode == 426) throw ApiException(kUpgradeRequired, 426, response.body);
    throw statusFailure(response);
}

QCoro::Task<ApiResponse> ApiClient::get(QString path) { return send("GET", std::move(path)); }

QCoro::Task<ApiResponse> ApiClient::post(QString path, std::optional<Json> body,
                                         std::optional<QString> idempotencyKey) {
    return send("POST", std::move(path), std::move(body), std::move(idempotencyKey));
}

QCoro::Task<ApiResponse> ApiClient::put(QString path, std::optional<Json> body) {
    return send("PUT", std::move(path), std::move(body));
}

QCoro::Task<ApiResponse> ApiClient::transmit(Exchange exchange, ApiHeaders headers) {
    TlsRoots::ensureInstalled();
    QNetworkRequest request(exchange.url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // The reply is owned here and ends with this coroutine; left to the manager, it would stay
    // until the manager itself is destroyed.
    std::unique_ptr<QNetworkReply> reply(network_->sendCustomRequest(request, exchange.method, exchange.body));
    CappedReply capped(reply.get(), answerCapOf(exchange.url));
    // Being over the cap wins over the time-out, so responseOf can name the size as the cause.
    if (!co_await finishWithin(reply.get(), timeLimit_, LimitEnds::atHead) && !capped.isOverCap()) {
        throw ApiException::timeout();
    }
    co_return responseOf(*reply, capped);
}

QCoro::Task<ApiResponse> ApiClient::refreshAndRetry(Exchange exchange, std::optional<QString> tokenUsed) {
    // Example: two sends go out with token A, and the 401 of the first brings token B. When the
    // 401 of the second arrives, token_ is B and tokenUsed is A, so it skips the refresh and
    // retries with B at once.
    const bool isRefreshedMeanwhile = token_ && !token_->isEmpty() && token_ != tokenUsed;
    if (!isRefreshedMeanwhile) {
        // The local pointer keeps the refresh alive through the wait, whatever happens to the
        // member meanwhile. The member is set before run starts, so another 401 that arrives
        // during the refresh finds it and joins.
        std::shared_ptr<SharedRefresh> refresh = refreshInFlight_;
        if (!refresh) {
            refresh = std::make_shared<SharedRefresh>();
            refreshInFlight_ = refresh;
            SharedRefresh::run(refresh, onTokenRefresh_, &refreshInFlight_);
        }
        co_await SharedRefresh::waitFor(refresh);
        if (refresh->error()) {
            try {
                std::rethrow_exception(refresh->error());
            } catch (const ApiException& failure) {
                const std::optional<int> status = failure.statusCode();
                // Only a refresh refused with 400, 401 or 403 goes on to end the session. A 500, a
                // time-out (408) or a failure without a status, which equals none of the three, is
                // rethrown and leaves token and session as they were, so a later send can try
                // again.
                if (status != 400 && status != 401 && status != 403) throw;
            } catch (...) {
                // Any other kind of refresh failure ends the session, as a false result does.
            }
        }
        if (!refresh->result()) {
            invalidateSession(kRefreshFailedReason);
            throw ApiException::sessionExpired();
        }
    }
    // The headers are rebuilt to pick up the new token, while method, URL, body and key stay the
    // same. A second 401 ends the session instead of refreshing again, which keeps this from
    // looping.
    const ApiResponse retried = co_await transmit(exchange, buildHeaders(exchange.idempotencyKey));
    if (retried.isSuccess()) co_return retried;
    if (retried.statusCode == 401) {
        invalidateSession(kRetryRefusedReason);
        throw ApiException::sessionExpired();
    }
    throw statusFailure(retried);
}

void ApiClient::invalidateSession(const QString& reason) {
    // Several sends can fail together; this return lets only the first of them run the callback.
    // The flag is set and the token dropped before that call, so code it runs already sees the
    // ended session.
    if (isSessionInvalidated_) return;
    isSessionInvalidated_ = true;
    token_.reset();
    qDebug().noquote() << "[ApiClient] session invalidated:" << reason;
    if (onSessionExpired_) onSessionExpired_(reason);
}

QCoro::Task<ApiResponse> ApiClient::uploadImage(QByteArray bytes) {
    TlsRoots::ensureInstalled();
    // No Content-Type is set here, because Qt fills in the multipart type together with its
    // boundary.
    QNetworkRequest request(resolveUri(QStringLiteral("/api/v1/company/logo")));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("x-sync-protocol-version", "6");
    if (token_) request.setRawHeader("Authorization", "Bearer " + token_->toUtf8());

    // Declared before the reply and so destroyed after it, since the reply reads its upload from
    // this object while it is being sent.
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    QHttpPart logo;
    logo.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
    logo.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"logo\"; filename=\"company-logo.png\""));
    logo.setBody(bytes);
    multipart->append(logo);

    std::unique_ptr<QNetworkReply> reply(network_->post(request, multipart.get()));
    CappedReply capped(reply.get(), CappedReply::kJsonBytes);
    // A hung upload would hold up every later sync pass, so the whole upload has a limit.
    if (!co_await finishWithin(reply.get(), timeLimit_, LimitEnds::atEnd) && !capped.isOverCap()) {
        throw ApiException::timeout();
    }
    const ApiResponse response = responseOf(*reply, capped);
    if (response.isSuccess()) co_return response;
    throw ApiException(QStringLiteral("Logo upload failed with status code %1").arg(response.statusCode),
                       response.statusCode, response.body);
}

// The manager itself stays, so a later send still works and opens a new connection.
void ApiClient::dispose() { network_->clearConnectionCache(); }

}  // namespace korvala
