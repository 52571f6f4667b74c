#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <memory>
#include <optional>

#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "core_next/infrastructure/sync/sync_v4_pull_worker.h"

namespace korvala {
class CoreAppDatabase;
class SqliteConnection;
}

namespace korvala::core_next {

class SyncV4HttpClient;

// One core sync pass: push cycles, the pull, a second push, then the unresolved checks. A
// failing pass throws one StateError listing every problem, joined by "; ". Changes parked in
// the inbox fail no pass; the result counts them by type.
class CoreNextSyncCoordinator {
public:
    static constexpr int kMaxPushCycles = 50;

    // `supportDirectory` holds "product_images", which a pulled reset empties; none: the
    // application-support folder.
    CoreNextSyncCoordinator(std::shared_ptr<CoreAppDatabase> database, SyncV4HttpClient& client,
                            const PullIngestorTable& ingestors = PullIngestorTable::standard(),
                            std::optional<QString> supportDirectory = std::nullopt);

    QCoro::Task<PullWorkerResult> synchronize();

    // The inbox by entity type.
    static QMap<QString, int> parkedChanges(SqliteConnection& connection);

private:
    std::shared_ptr<CoreAppDatabase> database_;
    SyncV4HttpClient& client_;
    const PullIngestorTable& ingestors_;
    std::optional<QString> supportDirectory_;
};

// Loads the whole server state once per database, after the outbox has drained.
class CoreNextBootstrapRepair {
public:
    static inline const QString kMarkerKey = QStringLiteral("sync_v4_full_bootstrap_repair_v1");
    // True when a bootstrap ran and brought at least one change. A reset it carries out empties
    // "product_images" under `supportDirectory` (none: the application-support folder).
    static QCoro::Task<bool> runIfNeeded(std::shared_ptr<CoreAppDatabase> database, SyncV4PullWorker& worker,
                                         std::optional<QString> supportDirectory = std::nullopt);
};

}  // namespace korvala::core_next
