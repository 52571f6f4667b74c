#pragma once

#include <QCoro/QCoroTask>
#include <memory>

#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "core_next/infrastructure/sync/sync_v4_pull_worker.h"

namespace korvala {
class CoreAppDatabase;
}

namespace korvala::core_next {

class SyncV4HttpClient;

// One core sync pass: push cycles, the pull, a second push, then the unresolved checks. A
// failing pass throws one StateError listing every problem, joined by "; ".
class CoreNextSyncCoordinator {
public:
    static constexpr int kMaxPushCycles = 50;

    CoreNextSyncCoordinator(std::shared_ptr<CoreAppDatabase> database, SyncV4HttpClient& client,
                            const PullIngestorTable& ingestors = PullIngestorTable::standard());

    QCoro::Task<PullWorkerResult> synchronize();

private:
    std::shared_ptr<CoreAppDatabase> database_;
    SyncV4HttpClient& client_;
    const PullIngestorTable& ingestors_;
};

// Loads the whole server state once per database, after the outbox has drained.
class CoreNextBootstrapRepair {
public:
    static inline const QString kMarkerKey = QStringLiteral("sync_v4_full_bootstrap_repair_v1");
    // True when a bootstrap ran and brought at least one change.
    static QCoro::Task<bool> runIfNeeded(std::shared_ptr<CoreAppDatabase> database, SyncV4PullWorker& worker);
};

}  // namespace korvala::core_next
