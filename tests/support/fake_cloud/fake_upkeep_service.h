#pragma once

#include <QByteArray>
#include <QList>
#include <QSslServer>
#include <QString>
#include <chrono>
#include <map>
#include <optional>

#include "platform/json.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/test_certificates.h"

namespace korvala::testing {

// The upkeep endpoints on a FakeCloud; the routes need a valid token unless noted.
//   POST /api/v1/telemetry/metrics {metrics: [{id, metric_name, metric_value, timestamp,
//        metadata}]} -> {accepted: <count>}; batches() keeps each accepted body, once per
//        Idempotency-Key
//   GET  /api/v1/config/remote -> remoteConfig()
//   GET  /api/v1/updates/latest-metadata?channel=&current_version=&platform=&device_id=
//        (open, no token needed) -> latestRelease(): {version, notes, download_url, sha256,
//        signature, forced}
//   GET  /api/v1/support/tickets -> {tickets: [...]}
//   POST /api/v1/support/tickets {subject, body, priority, category} -> {ticket}; the same
//        Idempotency-Key answers the same ticket
//   GET/POST /api/v1/support/tickets/<id>/messages -> {messages} / {message}; the same
//        Idempotency-Key answers the same message
// Each route answers `failWith(...)`'s status or stays silent when told to.
class FakeUpkeepService {
public:
    enum class Endpoint { telemetry, remoteConfig, release, tickets };

    explicit FakeUpkeepService(FakeCloud& cloud);

    // Accepted telemetry bodies, in order.
    const QList<Json>& batches() const { return batches_; }
    Json& remoteConfig() { return remoteConfig_; }
    Json& latestRelease() { return latestRelease_; }
    // The ticket list answered; created tickets are appended.
    Json& tickets() { return tickets_; }
    // A ticket's thread, answered at ".../<id>/messages" (routed on first use; replies are appended).
    Json& messages(const QString& ticketId);
    // The raw body answered instead of the built-in one (any JSON text, or none).
    void answerRaw(Endpoint endpoint, std::optional<QByteArray> body) { rawBodies_[endpoint] = std::move(body); }
    // That endpoint answers this status with {"error"} (nullopt: normal).
    void failWith(Endpoint endpoint, std::optional<int> status) { failures_[endpoint] = status; }
    // That endpoint answers only after `delay`.
    void delay(Endpoint endpoint, std::chrono::milliseconds delay) { delays_[endpoint] = delay; }

private:
    std::optional<ScriptedResponse> guardedAnswer(Endpoint endpoint, const HttpRequestRecord& request, bool isOpen,
                                                  const std::function<ScriptedResponse()>& answer);
    ScriptedResponse acceptBatch(const HttpRequestRecord& request);
    ScriptedResponse createTicket(const HttpRequestRecord& request);
    void routeMessages(const QString& ticketId);

    FakeCloud& cloud_;
    QList<Json> batches_;
    QList<QByteArray> batchKeys_;
    Json remoteConfig_ = Json::object();
    Json latestRelease_ = Json::object();
    Json tickets_ = Json::array();
    std::map<QString, Json> messages_;
    std::map<QByteArray, Json> ticketsByKey_;
    std::map<QByteArray, Json> messagesByKey_;
    std::map<Endpoint, std::optional<QByteArray>> rawBodies_;
    std::map<Endpoint, std::optional<int>> failures_;
    std::map<Endpoint, std::chrono::milliseconds> delays_;
    int ticketSerial_ = 0;
};

// Installer downloads over HTTPS on 127.0.0.1, with a certificate that only `certificates()`'s
// root vouches for: GET <path> answers the file given to serve() with Content-Length, else 404.
class FakeReleaseDownloads {
public:
    FakeReleaseDownloads();
    bool listen();
    QString url(const QString& path) const;
    void serve(const QString& path, QByteArray bytes) { files_[path] = std::move(bytes); }
    const TestCertificates& certificates() const { return certificates_; }
    int requestCount() const { return requestCount_; }

private:
    void answer(QSslSocket* socket, QByteArray* received);

    TestCertificates certificates_;
    QSslServer server_;
    std::map<QString, QByteArray> files_;
    int requestCount_ = 0;
};

}  // namespace korvala::testing
