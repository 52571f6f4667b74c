/*
 * Posts crash events as JSON over HTTP, one at a time and in the order they were queued. capture()
 * and captureAndWait() append to the queue, and the one that finds it empty schedules sendNext().
 * The front event stays queued while its request runs; finishCurrent() removes it and starts the
 * next, so a queue longer than one means the chain is already going. An event the server does not
 * accept is dropped, not retried. A waiting caller shares a Delivery with its queue entry and
 * learns the outcome through it.
 */
#include "platform/crash_reporter.h"
#include "platform/tls_roots.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "platform/guarded_task_runner.h"

namespace korvala {

namespace {

// Built on first use, so a call made during static initialisation still finds it constructed.
std::unique_ptr<CrashReporter>& installedInstance() {
    static std::unique_ptr<CrashReporter> reporter;
    return reporter;
}

}  // namespace

// One awaited event's outcome; the first of the answer, the wait's limit and the reporter's end
// settles it, and the waiter resumes from the event loop, never inside the reply's signal.
struct CrashReporter::Delivery {
    // Empty until settled. Keeping the outcome here lets a waiter that comes after the settling go
    // on without suspending.
    std::optional<bool> isAccepted;
    std::coroutine_handle<> waiter;
    std::unique_ptr<QTimer> limit;

    void settle(bool accepted) {
        if (isAccepted) return;
        isAccepted = accepted;
        if (limit) limit->stop();
        if (auto handle = std::exchange(waiter, {})) {
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [resume = std::make_shared<detail::ResumeOnce>(handle)] { resume->now(); });
        }
    }
};

namespace {

// The raw pointer is enough because the awaiting frame in captureAndWait() holds a shared_ptr to
// the same Delivery.
struct DeliveryAwaiter {
    CrashReporter::Delivery* delivery;
    bool await_ready() const noexcept { return delivery->isAccepted.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { delivery->waiter = handle; }
    bool await_resume() const noexcept { return delivery->isAccepted.value_or(false); }
};

}  // namespace

CrashReporter::CrashReporter(const QString& dsn, std::chrono::milliseconds timeLimit, QObject* parent)
    : QObject(parent), timeLimit_(timeLimit) {
    const QString trimmed = dsn.trimmed();
    // Leaves the reporter without endpoint and network manager; instance() builds its default
    // reporter this way.
    if (trimmed.isEmpty()) return;
    const QUrl url(trimmed, QUrl::StrictMode);
    // Slashes at either end are dropped, so the path "/42/" gives project "42" and the endpoint
    // path "/api/42/events". A slash left inside, as in "/a/42", makes the DSN unusable.
    QString project = url.path();
    while (project.startsWith(QLatin1Char('/'))) project.remove(0, 1);
    while (project.endsWith(QLatin1Char('/'))) project.chop(1);
    const bool isHttp = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (!url.isValid() || !isHttp || url.host().isEmpty() || url.userName().isEmpty() || project.isEmpty() ||
        project.contains(QLatin1Char('/'))) {
        // The DSN itself is not logged because it carries the key.
        qDebug().noquote() << "[CrashReporter] unusable DSN; reporting is off";
        return;
    }
    // The key is kept apart and the endpoint is rebuilt from single parts, so neither the user
    // name nor a query of the DSN ends up in the request URL.
    key_ = url.userName(QUrl::FullyDecoded).toUtf8();
    QUrl endpoint;
    endpoint.setScheme(url.scheme());
    endpoint.setHost(url.host());
    // port() is -1 when the DSN names none, and setPort() takes -1 as the scheme's default.
    endpoint.setPort(url.port());
    endpoint.setPath(QStringLiteral("/api/%1/events").arg(project));
    endpoint_ = endpoint;
    network_ = std::make_unique<QNetworkAccessManager>();
}

CrashReporter::~CrashReporter() {
    // settle() schedules the resume on the application object, not on this one, so waiters still
    // wake up after the reporter is gone.
    for (Queued& queued : queue_) {
        if (queued.delivery) queued.delivery->settle(false);
    }
    if (current_) {
        // Disconnected first because abort() emits finished(), which would run finishCurrent() on
        // a reporter under destruction.
        current_->disconnect(this);
        current_->abort();
        current_->deleteLater();
    }
}

CrashReporter& CrashReporter::instance() {
    auto& reporter = installedInstance();
    if (!reporter) reporter = std::make_unique<CrashReporter>(QString());
    return *reporter;
}

// Destroys the reporter installed before, so references taken earlier from instance() must not be
// used afterwards. After a null pointer, the next instance() call creates the default reporter
// again.
void CrashReporter::setInstance(std::unique_ptr<CrashReporter> reporter) { installedInstance() = std::move(reporter); }

void CrashReporter::capture(Json event) noexcept {
    try {
        if (!isEnabled()) return;
        // The event being sent is still in the queue and counts towards the limit.
        if (queue_.size() >= static_cast<size_t>(maxQueued)) {
            qDebug().noquote() << "[CrashReporter] queue full; event dropped";
            return;
        }
        queue_.push_back(Queued{std::move(event), nullptr});
        // Sent from the event loop: the caller may be inside a transaction or a destructor.
        if (queue_.size() == 1) QTimer::singleShot(0, this, [this] { sendNext(); });
    } catch (...) {
        qDebug().noquote() << "[CrashReporter] event dropped";
    }
}

QCoro::Task<bool> CrashReporter::captureAndWait(Json event) {
    if (!isEnabled()) co_return false;
    if (queue_.size() >= static_cast<size_t>(maxQueued)) {
        qDebug().noquote() << "[CrashReporter] queue full; event dropped";
        co_return false;
    }
    // Held by this frame as well: the settle from the destructor or the limit must find it.
    const auto delivery = std::make_shared<Delivery>();
    delivery->limit = std::make_unique<QTimer>();
    delivery->limit->setSingleShot(true);
    // The Delivery owns this timer, so a shared_ptr in the lambda would form a cycle and keep both
    // alive.
    QObject::connect(delivery->limit.get(), &QTimer::timeout, delivery->limit.get(),
                     [weak = std::weak_ptr(delivery)] {
                         if (const auto alive = weak.lock()) alive->settle(false);
                     });
    // Runs from the moment of queueing, so it includes the time spent behind other events. When it
    // expires the caller gets false, but the event stays queued and is still sent.
    delivery->limit->start(timeLimit_);
    queue_.push_back(Queued{std::move(event), delivery});
    // With `this` as context, the pending call is dropped if the reporter is destroyed first.
    if (queue_.size() == 1) QTimer::singleShot(0, this, [this] { sendNext(); });
    // The reporter may be gone when this resumes, so nothing after it may use a member.
    const bool isAccepted = co_await DeliveryAwaiter{delivery.get()};
    co_return isAccepted;
}

void CrashReporter::sendNext() {
    if (current_ || queue_.empty()) return;
    TlsRoots::ensureInstalled();
    QNetworkRequest request(endpoint_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Crash-Report-Key", key_);
    // The entry is not popped yet: finishCurrent() needs its delivery, and its presence keeps new
    // events from scheduling a second send.
    current_ = network_->post(request, dumpJsonBytes(queue_.front().event));
    connect(current_, &QNetworkReply::finished, this, [this] { finishCurrent(); });
    // A child of the reply, deleted along with it. Its abort() also ends in finished(), so a
    // timeout takes the same path through finishCurrent() as an answer.
    limit_ = new QTimer(current_);
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, current_, &QNetworkReply::abort);
    limit_->start(timeLimit_);
}

void CrashReporter::finishCurrent() {
    // Cleared up front because sendNext() returns at once while a request is current.
    QNetworkReply* reply = std::exchange(current_, nullptr);
    limit_ = nullptr;
    // Without an HTTP answer the attribute is empty and reads as 0, which falls outside the
    // accepted range.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool isAccepted = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    if (!isAccepted) {
        // Host and status only: the DSN's key stays out of the log.
        qDebug().noquote() << "[CrashReporter] event not accepted by" << endpoint_.host() << "status" << status;
    }
    // Deferred because this runs inside the reply's own signal.
    reply->deleteLater();
    if (!queue_.empty()) {
        // Moved out before pop_front() destroys the entry. If the waiter's limit has already
        // expired, settling again changes nothing.
        const std::shared_ptr<Delivery> delivery = std::move(queue_.front().delivery);
        queue_.pop_front();
        if (delivery) delivery->settle(isAccepted);
    }
    sendNext();
}

}  // namespace korvala
