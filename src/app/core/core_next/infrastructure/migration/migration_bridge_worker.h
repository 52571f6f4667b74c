#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core_next/infrastructure/migration/migration_bridge_engine.h"

class QThread;

namespace korvala {

// What a background run needs, copied into the worker: file paths, never connections.
struct MigrationJob {
    QString legacyDatabasePath;
    QString coreDatabasePath;  // an existing core file the main thread has already opened once
    bool fullScope = true;
    std::optional<QString> legacyFilePath;  // the file to snapshot beside, as migrateFromLegacy takes it
    QString tenantId;
    std::function<void(std::int64_t rowsWritten)> afterRowWritten;  // runs on the worker thread
};

// Runs the migration copy of a large file on a worker thread with its own connections, so the
// start-up screen stays live. Results and stages arrive on this object's thread by queued
// calls. One run at a time; the destructor waits for a running copy to end.
class MigrationBridgeWorker : public QObject {
    Q_OBJECT
public:
    explicit MigrationBridgeWorker(QObject* parent = nullptr);
    ~MigrationBridgeWorker() override;

    // StateError("migration_busy") while a run is going on.
    void start(MigrationJob job);
    bool isRunning() const { return running_; }

    // The worker's body, on the calling thread: a read-only legacy connection and a core
    // connection of its own. A failure, even of the snapshot, becomes a failed report.
    static MigrationReport runWithOwnConnections(const MigrationJob& job, MigrationBridgeOptions options = {});

signals:
    void stageStarted(korvala::MigrationStage stage);
    void finished(const korvala::MigrationReport& report);

private:
    std::unique_ptr<QThread> thread_;
    bool running_ = false;
};

}  // namespace korvala
