#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <deque>
#include <memory>

#include "platform/json.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace korvala {

// Sends crash and error events to the crash-report service named by a DSN
// "<scheme>://<key>@<host>[:<port>]/<project>": each event is POSTed as JSON to
// "<scheme>://<host>[:<port>]/api/<project>/events" with the key in the header
// "X-Crash-Report-Key". An empty or unusable DSN turns reporting off.
//
// Contract: `capture` never fails or blocks its caller; events go one at a time, each within
// `timeLimit`, and one that fails is dropped with a debug line. At most `maxQueued` wait; later
// ones are dropped. The caller masks the event's fields; the key never appears in a log line.
// Main thread only.
class CrashReporter : public QObject {
public:
    static constexpr int maxQueued = 50;
    static constexpr std::chrono::milliseconds defaultTimeLimit{10'000};

    explicit CrashReporter(const QString& dsn, std::chrono::milliseconds timeLimit = defaultTimeLimit,
                           QObject* parent = nullptr);
    ~CrashReporter() override;

    // The process-wide reporter; off until the start-up installs one.
    static CrashReporter& instance();
    static void setInstance(std::unique_ptr<CrashReporter> reporter);

    bool isEnabled() const { return endpoint_.isValid(); }
    // The address events go to, without the key; empty when off.
    const QUrl& endpoint() const { return endpoint_; }

    void capture(Json event) noexcept;
    // The same event, awaited: true once the service accepted it (a 2xx answer) within
    // `timeLimit` of this call; false when reporting is off, the queue is full, the send
    // fails or takes longer, or the reporter goes away first. Never throws.
    QCoro::Task<bool> captureAndWait(Json event);
    // Events waiting or on their way.
    int pendingCount() const { return static_cast<int>(queue_.size()); }

    struct Delivery;

private:
    struct Queued {
        Json event;
        // Told of the outcome; none for a plain capture.
        std::shared_ptr<Delivery> delivery;
    };

    void sendNext();
    void finishCurrent();

    QUrl endpoint_;
    QByteArray key_;
    const std::chrono::milliseconds timeLimit_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::deque<Queued> queue_;
    QNetworkReply* current_ = nullptr;
    QTimer* limit_ = nullptr;
};

}  // namespace korvala
