/*
 * Sends the push, pull and bootstrap calls of the sync protocol and turns the JSON answers into
 * DTOs or typed exceptions. A public call builds a request and hands it to run(), which owns the
 * single repeat after a 401; attempt() maps failures to exception types, and exchange() does one
 * round trip on the wire. The token is read from the provider inside exchange(), so a repeat picks
 * up a renewed token without the request being rebuilt. The network manager is the only state that
 * changes after construction: once close() drops it, later exchanges stop with an error.
 */
#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "platform/capped_reply.h"
#include "platform/tls_roots.h"

#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace korvala::core_next {

namespace {

// A page carries up to kPullLimit whole records, the bootstrap the whole shop.
constexpr qint64 kPageBytes = 32 * 1024 * 1024;
constexpr qint64 kBootstrapBytes = 256 * 1024 * 1024;

const QString kTimeoutMessage = QStringLiteral("Sunucu bağlantısı zaman aşımına uğradı.");

// Percent-encoding leaves pure ASCII, so the Latin-1 conversion loses nothing even for ids with
// non-Latin letters.
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// A token of blanks counts as no token: no Authorization header is sent for it, and run() does not
// treat it as a renewed one.
bool isPresent(const std::optional<QString>& token) { return token && !token->trimmed().isEmpty(); }

// Reads an answer by its status; a 2xx body that is no JSON is a format failure.
Json readAnswer(int status, const QByteArray& body) {
    const std::optional<Json> decoded = tryParseJson(body);
    // A 204 carries no body by definition; it fails below as an unexpected status.
    if (!decoded && status >= 200 && status <= 299 && status != 204) {
        throw SyncFormatException(QStringLiteral("Geçersiz JSON yanıtı: ") + QString::fromUtf8(body), std::nullopt);
    }
    // The dereference holds because a 200 or 201 without JSON has already thrown above. Other 2xx
    // codes, such as 202 with valid JSON, go on to the switch and end as a server error.
    if (status == 200 || status == 201) return *decoded;
    // An error page that is no JSON, such as a proxy's HTML, is read as a null value here, so a
    // 502 can still be reported as "HTTP 502". The text of "error" goes before that of "message".
    const Json object = decoded.value_or(Json());
    const std::optional<QString> error = syncTextOf(object, "error");
    const QString message =
        error.value_or(syncTextOf(object, "message").value_or(QStringLiteral("HTTP ") + QString::number(status)));
    switch (status) {
    case 400: throw SyncBadRequestException(message, status);
    case 401: throw SyncUnauthorizedException(message, status);
    case 403: throw SyncForbiddenException(message, status);
    // A conflict carries the raw "error" text next to the message, because the outbox compares
    // that code with its validation codes to tell a final refusal from a conflict worth repeating.
    case 409: throw SyncConflictException(message, error);
    case 426: throw SyncProtocolUpgradeRequiredException(message, status);
    default: throw SyncServerException(message, status);
    }
}

// Runs a DTO parser and translates what it throws, so that a bad field inside valid JSON reaches
// the caller as a sync exception. It wraps only the parsing; transport failures have been mapped
// in attempt() by then.
template <class Read>
auto readRecord(Read read) {
    try {
        return read();
    } catch (const SyncAnswerFormatError& error) {
        // Asking again brings the same answer: the page fails as malformed, not as a network blip.
        throw SyncFormatException(QStringLiteral("Veri format hatası: ") + error.message(), std::nullopt);
    } catch (const AppError& error) {
        throw SyncNetworkException(QStringLiteral("Bilinmeyen istemci hatası: ") + error.message(), std::nullopt);
    }
}

}  // namespace

// The timeout applies to one exchange, not to a whole call: a call repeated after a 401 can take
// up to twice as long, plus the time spent on renewing the token.
SyncV4HttpClient::SyncV4HttpClient(QString baseUrl, QString deviceId, UnauthorizedHandler onUnauthorized,
                                   TokenProvider tokenProvider, std::chrono::milliseconds timeout)
    : baseUrl_(std::move(baseUrl)),
      deviceId_(std::move(deviceId)),
      onUnauthorized_(std::move(onUnauthorized)),
      tokenProvider_(std::move(tokenProvider)),
      timeout_(timeout),
      network_(std::make_unique<QNetworkAccessManager>()) {}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to delete it.
SyncV4HttpClient::~SyncV4HttpClient() = default;

void SyncV4HttpClient::close() { network_.reset(); }

// The size check runs inside a coroutine, so its ArgumentError reaches the caller when the task is
// awaited. The message spells out the number 100 and has to change together with
// kMaxPushMutations.
QCoro::Task<SyncPushResponseDto> SyncV4HttpClient::push(std::vector<SyncMutation> mutations) {
    if (mutations.size() > static_cast<std::size_t>(kMaxPushMutations)) {
        throw ArgumentError(QStringLiteral("Tek seferde en fazla 100 mutasyon push edilebilir."));
    }
    // Nothing to send means no token lookup and no request; the caller gets a default answer.
    if (mutations.empty()) co_return SyncPushResponseDto{};
    Json list = Json::array();
    for (const SyncMutation& mutation : mutations) list.push_back(mutation.toServerMutationDto());
    const Json body{{"device_id", toStd(deviceId_)}, {"mutations", list}};
    // Named first: a braced temporary inside co_await is destroyed twice by this compiler.
    Request request{"POST", QStringLiteral("/push"), dumpJsonBytes(body), "Push yanıtı geçerli bir JSON nesnesi olmalıdır."};
    const Json answer = co_await run(std::move(request));
    co_return readRecord([&] { return SyncPushResponseDto::fromJson(answer); });
}

QCoro::Task<SyncPullResponseDto> SyncV4HttpClient::pull(std::int64_t cursor) {
    // The three-argument arg() fills all markers in one pass. A device id encoded as "a%20b"
    // therefore stays as it is, while with chained calls its "%20" could be taken for another
    // marker.
    const QString path = QStringLiteral("/pull?cursor=%1&limit=%2&device_id=%3")
                             .arg(QString::number(cursor), QString::number(kPullLimit), encoded(deviceId_));
    Request request{"GET", path, {}, "Pull yanıtı geçerli bir JSON nesnesi olmalıdır."};
    const Json answer = co_await run(std::move(request));
    // An answer without a cursor leaves it where it was.
    co_return readRecord([&] { return SyncPullResponseDto::fromJson(answer, cursor); });
}

QCoro::Task<SyncBootstrapResponseDto> SyncV4HttpClient::bootstrap() {
    const QString path = QStringLiteral("/bootstrap?device_id=") + encoded(deviceId_);
    Request request{"GET", path, {}, "Bootstrap yanıtı geçerli bir JSON nesnesi olmalıdır."};
    const Json answer = co_await run(std::move(request));
    co_return readRecord([&] { return SyncBootstrapResponseDto::fromJson(answer); });
}

// Runs one request with at most one repeat. On a 401 it first looks whether the token changed
// while the request was out, and only then asks the handler to renew it.
QCoro::Task<Json> SyncV4HttpClient::run(Request request) {
    const std::optional<QString> tokenBefore = co_await tokenProvider_();
    std::exception_ptr unauthorized;
    try {
        co_return co_await attempt(request);
    } catch (const SyncUnauthorizedException&) {
        // The exception is stored because C++ forbids co_await inside a catch handler, and both
        // ways of renewing the token have to await.
        unauthorized = std::current_exception();
    }
    // Only one repeat per call, whichever way the token was renewed.
    const std::optional<QString> tokenNow = co_await tokenProvider_();
    // If the token went from "A" to "B" during the request, somebody else has renewed it, and a
    // second renewal would be wasted. Both values must be present: a token that vanished or has
    // only now appeared goes to the handler instead.
    if (isPresent(tokenBefore) && isPresent(tokenNow) && *tokenBefore != *tokenNow) co_return co_await attempt(request);
    if (onUnauthorized_) {
        QString failure;
        try {
            if (co_await onUnauthorized_()) co_return co_await attempt(request);
        } catch (const std::exception& error) {
            failure = failureText(error);
        }
        if (!failure.isEmpty()) qDebug().noquote() << "[SyncHttpClient] Token refresh failed: " + failure;
    }
    // With no handler, or one that returns false or throws, the caller sees the first 401 and not
    // the reason why the renewal failed.
    std::rethrow_exception(unauthorized);
}

// One try, with its failures sorted into the sync exception types. The order of the handlers
// matters: sync exceptions pass through unchanged so that run() can still recognise a 401, and the
// JSON library's exceptions derive from std::exception, so they must be caught before it.
QCoro::Task<Json> SyncV4HttpClient::attempt(const Request& request) {
    try {
        Json answer = co_await exchange(request);
        // Valid JSON of another shape, such as a bare array, is refused here with the text the
        // calling method supplied.
        if (!answer.is_object()) throw SyncFormatException(QString::fromUtf8(request.shapeError), std::nullopt);
        co_return answer;
    } catch (const SyncException&) {
        throw;
    } catch (const nlohmann::json::exception& error) {
        throw SyncFormatException(QStringLiteral("Veri format hatası: ") + QString::fromUtf8(error.what()), std::nullopt);
    } catch (const std::exception& error) {
        throw SyncNetworkException(QStringLiteral("Bilinmeyen istemci hatası: ") + failureText(error), std::nullopt);
    }
}

QCoro::Task<Json> SyncV4HttpClient::exchange(const Request& request) {
    if (!network_) throw StateError(QStringLiteral("sync_client_closed"));
    TlsRoots::ensureInstalled();
    QNetworkRequest wire(QUrl(baseUrl_ + request.pathAndQuery));
    wire.setRawHeader("Content-Type", "application/json; charset=utf-8");
    wire.setRawHeader("Accept", "application/json");
    wire.setRawHeader("x-sync-protocol-version", "6");
    wire.setRawHeader("x-device-id", deviceId_.toUtf8());
    const std::optional<QString> token = co_await tokenProvider_();
    if (isPresent(token)) wire.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    // Checked a second time because close() may have run while the token was being awaited, and
    // network_ would then be null.
    if (!network_) throw StateError(QStringLiteral("sync_client_closed"));
    // Declared before the cap and the timer, so it is destroyed after them; both work on the raw
    // reply pointer.
    std::unique_ptr<QNetworkReply> reply(request.method == "GET" ? network_->get(wire)
                                                                  : network_->post(wire, request.body));
    const bool isBootstrap = request.pathAndQuery.startsWith(QLatin1String("/bootstrap"));
    CappedReply capped(reply.get(), isBootstrap ? kBootstrapBytes : kPageBytes);
    bool isTimedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // The reply is the context object, so the connection ends with it. Aborting makes the reply
    // finish, which wakes the wait below, and the flag then tells a timeout from other failures.
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&isTimedOut, raw = reply.get()] {
        isTimedOut = true;
        raw->abort();
    });
    timer.start(timeout_);
    co_await qCoro(reply.get()).waitForFinished();
    timer.stop();
    // The cap and the timeout are looked at before the status, since an aborted reply may have
    // none and would otherwise be reported as a plain connection error.
    if (capped.isOverCap()) throw SyncNetworkException(CappedReply::tooLargeMessage(capped.cap()), std::nullopt);
    if (isTimedOut) throw SyncTimeoutException(kTimeoutMessage, std::nullopt);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer came at all, as with a refused connection or a failed name
    // lookup. An answer such as 500 does have one and is sorted by readAnswer().
    if (!status.isValid()) {
        throw SyncNetworkException(QStringLiteral("Ağ bağlantı hatası: ") + reply->errorString(), std::nullopt);
    }
    const QByteArray body = capped.takeBody();
    // The body is taken after the first check, so the cap is looked at once more before anything
    // is parsed.
    if (capped.isOverCap()) throw SyncNetworkException(CappedReply::tooLargeMessage(capped.cap()), std::nullopt);
    co_return readAnswer(status.toInt(), body);
}

}  // namespace korvala::core_next
