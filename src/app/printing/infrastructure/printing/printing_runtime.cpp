/*
 * Drives the print queue: checks the routes, recovers interrupted work, then drains the enabled
 * devices on a timer or on request. start sets this up, processNow runs one pass at a time, and
 * drainDevice handles one device within that pass. State changes and errors reach listeners as
 * snapshots through publishSnapshot. The coroutines call shared_from_this, so the object must be
 * owned by a shared_ptr before start or processNow is called.
 */
#include "infrastructure/printing/printing_runtime.h"

#include <QDebug>

#include "infrastructure/printing/print_time_limit.h"

namespace korvala {

PrintingRuntime::PrintingRuntime(std::shared_ptr<PrintingRepository> repository,
                                 std::shared_ptr<PrintQueueCoordinator> coordinator, Limits limits)
    : repository_(std::move(repository)), coordinator_(std::move(coordinator)), limits_(limits) {
    qRegisterMetaType<PrintingRuntimeSnapshot>();
}

PrintingRuntime::~PrintingRuntime() { QObject::disconnect(eventSubscription_); }

PrintingRuntimeSnapshot PrintingRuntime::snapshot() const {
    // The values are matched by position, so their order must follow the fields of
    // PrintingRuntimeSnapshot.
    return {started_, processing_, lastRecovery_, lastEvent_, lastError_};
}

// Calling it without an error keeps the last one; only a new start clears it.
void PrintingRuntime::publishSnapshot(const std::optional<QString>& error) {
    if (disposed_) return;
    if (error) lastError_ = error;
    emit snapshotPublished(snapshot());
}

QCoro::Task<PrintRecoverySummary> PrintingRuntime::start() {
    const auto self = shared_from_this();
    if (started_) co_return lastRecovery_.value_or(PrintRecoverySummary{});
    lastError_.reset();
    started_ = true;
    // A failed start leaves its subscription connected. Dropping it first keeps a second attempt
    // from receiving each event twice.
    QObject::disconnect(eventSubscription_);
    eventSubscription_ = connect(coordinator_.get(), &PrintQueueCoordinator::eventPublished, this,
                                 [this](const PrintCoordinatorEvent& event) {
                                     lastEvent_ = event;
                                     publishSnapshot();
                                 });
    std::optional<QString> failure;
    try {
        // Routes are checked before recovery and before the first pass, so a route that can't be
        // repaired stops the start before any job is processed.
        validateRoutes();
        lastRecovery_ = coordinator_->recoverOnStartup();
        publishSnapshot();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        started_ = false;
        publishSnapshot(failure);
        throw StateError(*failure);
    }
    co_await processNow();
    // stop may have run while the first pass was awaited, so started_ is checked again; otherwise
    // a stopped runtime would get a live timer.
    if (started_ && !timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(limits_.interval);
        connect(timer_.get(), &QTimer::timeout, this, [this] { processNow(); });
        timer_->start();
    }
    co_return *lastRecovery_;
}

// Repairs are saved kind by kind, so a throw for a later kind comes after earlier routes were
// already changed. Kinds without a route are left alone.
void PrintingRuntime::validateRoutes() {
    for (PrintDocumentKind kind : allPrintDocumentKinds()) {
        const auto route = repository_->getRoute(kind);
        if (!route) continue;
        const auto profiles = repository_->getDesignProfiles(kind);
        const auto routed = std::find_if(profiles.begin(), profiles.end(),
                                         [&](const PrintDesignProfile& p) { return p.id == route->designProfileId; });
        if (routed == profiles.end()) {
            if (profiles.empty()) {
                throw StateError(printingName(kind) + QStringLiteral(" rotasının tasarım profili bulunamadı."));
            }
            repository_->saveRoute(route->copyWith(std::nullopt, profiles.front().id));
            continue;
        }
        if (coordinator_->supportsRenderer(kind, routed->rendererVersion)) continue;
        const auto supported = std::find_if(profiles.begin(), profiles.end(), [&](const PrintDesignProfile& p) {
            return coordinator_->supportsRenderer(kind, p.rendererVersion);
        });
        if (supported == profiles.end()) {
            throw StateError(QStringLiteral("%1 rotası için %2 renderer kayıtlı değil.")
                                 .arg(printingName(kind), routed->rendererVersion));
        }
        repository_->saveRoute(route->copyWith(std::nullopt, supported->id));
    }
}

QCoro::Task<void> PrintingRuntime::processNow() {
    const auto self = shared_from_this();
    // Passes never overlap. A call during a running pass only sets runAgain_ and returns at once,
    // so its caller doesn't wait for the work; the running pass then makes another round.
    if (processing_) {
        runAgain_ = true;
        co_return;
    }
    processing_ = true;
    publishSnapshot();
    std::optional<QString> failure;
    try {
        do {
            // Cleared before the devices are read, so a request that arrives during the round is
            // kept for the next.
            runAgain_ = false;
            std::vector<QCoro::Task<void>> drains;
            if (disposed_) break;
            for (const PrinterDeviceProfile& device : repository_->getDevices()) {
                // QCoro tasks start on creation, so the devices drain side by side and the loop
                // below only waits for them to finish.
                if (device.enabled) drains.push_back(drainDevice(device.id));
            }
            for (auto& drain : drains) co_await std::move(drain);
        } while (runAgain_ && !disposed_);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) publishSnapshot(failure);
    processing_ = false;
    publishSnapshot();
}

// The id is taken by value because the coroutine outlives the device list it came from. Errors are
// caught here, so one failing device doesn't end the drains of the others.
QCoro::Task<void> PrintingRuntime::drainDevice(QString deviceId) {
    std::optional<QString> failure;
    try {
        // A drain in flight when the runtime is disposed stops at its next step: what it reads
        // may already be gone.
        for (int call = 0; call < limits_.jobsPerDevicePass && !disposed_; ++call) {
            const auto handled = co_await awaitWithin(coordinator_->processNext(deviceId), limits_.drainCall);
            if (!handled || !*handled) break;
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        qDebug().noquote() << "[PrintingRuntime]" << "drain of" << deviceId << "stopped:" << *failure;
        publishSnapshot(failure);
    }
}

// Doesn't interrupt a pass in flight: the loops look at disposed_, not started_.
void PrintingRuntime::stop() {
    started_ = false;
    timer_.reset();
    QObject::disconnect(eventSubscription_);
    publishSnapshot();
}

void PrintingRuntime::dispose() {
    // Stopping comes first because publishSnapshot is silent once disposed_ is set; in this order
    // the final snapshot still goes out.
    stop();
    disposed_ = true;
}

}  // namespace korvala
