#include "core_next/infrastructure/migration/migration_bridge_worker.h"

#include <QDebug>
#include <QThread>

#include "core_next/infrastructure/database/core_app_database.h"
#include "platform/errors.h"
#include "platform/sqlite.h"

namespace korvala {

MigrationBridgeWorker::MigrationBridgeWorker(QObject* parent) : QObject(parent) {}

MigrationBridgeWorker::~MigrationBridgeWorker() {
    if (thread_) thread_->wait();
}

MigrationReport MigrationBridgeWorker::runWithOwnConnections(const MigrationJob& job, MigrationBridgeOptions options) {
    try {
        SqliteConnection legacy(job.legacyDatabasePath, SqliteConnection::OpenMode::ReadOnly);
        legacy.setBusyTimeout(30000);
        auto core = std::make_shared<SqliteConnection>(job.coreDatabasePath, SqliteConnection::OpenMode::ReadWrite);
        core->exec(QStringLiteral("PRAGMA foreign_keys = ON;"));
        core->setBusyTimeout(30000);
        // Creating or upgrading the schema is the main thread's open; this side only writes rows.
        if (core->userVersion() != CoreAppDatabase::schemaVersion) throw StateError(QStringLiteral("core_database_not_ready"));
        if (!options.afterRowWritten) options.afterRowWritten = job.afterRowWritten;
        MigrationBridgeEngine engine(CoreAppDatabase::wrap(core), std::move(options));
        return engine.migrateFromLegacy(legacy, job.fullScope, job.legacyFilePath, job.tenantId);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[MigrationBridgeWorker] migration could not run:" << error.what();
        MigrationReport report;
        report.errorMessage = QString::fromUtf8(error.what());
        return report;
    }
}

void MigrationBridgeWorker::start(MigrationJob job) {
    if (running_) throw StateError(QStringLiteral("migration_busy"));
    if (thread_) thread_->wait();
    running_ = true;
    // The destructor waits for the thread, so `this` outlives it; a queued call to a destroyed
    // object is dropped by Qt.
    thread_.reset(QThread::create([this, job = std::move(job)] {
        MigrationBridgeOptions options;
        options.onStage = [this](MigrationStage stage) {
            QMetaObject::invokeMethod(this, [this, stage] { emit stageStarted(stage); }, Qt::QueuedConnection);
        };
        const MigrationReport report = runWithOwnConnections(job, std::move(options));
        QMetaObject::invokeMethod(
            this,
            [this, report] {
                running_ = false;
                emit finished(report);
            },
            Qt::QueuedConnection);
    }));
    thread_->start();
}

}  // namespace korvala
