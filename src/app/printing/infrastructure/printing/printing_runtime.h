#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <qcorotask.h>

#include "domain/printing/print_values.h"
#include "domain/printing/printing_repository.h"
#include "infrastructure/printing/print_queue_coordinator.h"

namespace korvala {

// A read-only view of the runtime, published after every change.
struct PrintingRuntimeSnapshot {
    bool isStarted = false;
    bool isProcessing = false;
    std::optional<PrintRecoverySummary> lastRecovery;
    std::optional<PrintCoordinatorEvent> lastEvent;
    std::optional<QString> lastError;
    bool operator==(const PrintingRuntimeSnapshot&) const = default;
};

struct PrintingRuntimeLimits {
    std::chrono::milliseconds interval{2000};
    // One processNext call of a drain; an expired call ends that printer's drain for the pass.
    std::chrono::milliseconds drainCall{20000};
    int jobsPerDevicePass = 20;
};

// Drives the coordinator: at start it checks the routes, recovers interrupted jobs and
// drains every enabled printer; then it drains again on its timer and whenever asked. One
// pass runs at a time; asking during a pass makes it run once more. Main thread only; hold
// it in a shared_ptr.
class PrintingRuntime final : public QObject, public std::enable_shared_from_this<PrintingRuntime> {
    Q_OBJECT
public:
    using Limits = PrintingRuntimeLimits;

    PrintingRuntime(std::shared_ptr<PrintingRepository> repository, std::shared_ptr<PrintQueueCoordinator> coordinator,
                    Limits limits = {});
    ~PrintingRuntime() override;

    // Idempotent: a started runtime answers its earlier summary. Errors clear `started` and
    // propagate.
    QCoro::Task<PrintRecoverySummary> start();
    // Never throws: a pass's error becomes the last error.
    QCoro::Task<void> processNow();
    void stop();
    void dispose();
    bool isStarted() const { return started_; }
    PrintingRuntimeSnapshot snapshot() const;

signals:
    void snapshotPublished(korvala::PrintingRuntimeSnapshot snapshot);

private:
    void validateRoutes();
    QCoro::Task<void> drainDevice(QString deviceId);
    void publishSnapshot(const std::optional<QString>& error = std::nullopt);

    const std::shared_ptr<PrintingRepository> repository_;
    const std::shared_ptr<PrintQueueCoordinator> coordinator_;
    const Limits limits_;
    std::unique_ptr<QTimer> timer_;
    QMetaObject::Connection eventSubscription_;
    bool started_ = false;
    bool processing_ = false;
    bool runAgain_ = false;
    bool disposed_ = false;
    std::optional<PrintRecoverySummary> lastRecovery_;
    std::optional<PrintCoordinatorEvent> lastEvent_;
    std::optional<QString> lastError_;
};

}  // namespace korvala

Q_DECLARE_METATYPE(korvala::PrintingRuntimeSnapshot)
