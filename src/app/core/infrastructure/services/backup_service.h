#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QThread>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/i_backup_service.h"
#include "infrastructure/services/backup_restore_steps.h"
#include "platform/timestamp.h"

namespace korvala {

class AuditService;
class DatabaseManager;
class SharedPreferences;

struct BackupServiceOptions {
    // Default: "KorvalaBackups" in the user's documents.
    std::function<QString()> backupFolder;
    // Default: the core file the process has chosen, else the default core path.
    std::function<QString()> coreDatabasePath;
    const Clock* clock = &SystemClock::instance();
    // Receives "system_backup" and "system_restore"; none writes no audit entry.
    AuditService* audit = nullptr;
    // Holds the day of the last automatic backup; none makes every automatic run due.
    SharedPreferences* preferences = nullptr;
    // Shows a backup file to the user; default reveals its folder in the file manager.
    std::function<void(const QString& path, const QString& subject, const QString& text)> share;
};

// What one backup run wrote.
struct DualBackupResult {
    std::optional<QString> legacyPath;
    std::optional<QString> corePath;
    std::optional<QString> manifestPath;  // only when both files were written
};

// Snapshots of the legacy and the core database in the backup folder:
//   korvala_pos_backup_<yyyyMMdd_HHmmss>.db, korvala_core_v2_backup_<stamp>.db (each with the
//   snapshot's own "<file>.manifest.json") and korvala_dual_backup_manifest_<stamp>.json =
//   {"version", "created_at", "stamp", "legacy": {"file","sha256","size"}, "core": {...}}.
// A backup is a snapshot read beside the writers and never stops them; only a restore, which
// replaces the live files, holds the process-wide backup flag (cleared on every path). Called
// on the main thread; the manager, the option targets and the service outlive every task.
class BackupService final : public IBackupService {
public:
    static constexpr const char* lastAutomaticBackupKey = "korvala_last_auto_backup_date";

    explicit BackupService(DatabaseManager& legacy, BackupServiceOptions options = {});
    ~BackupService() override;

    QString backupDatabase() override;
    DualBackupResult backupDualDatabases();
    // The same, with the copying, checking and hashing on a worker thread.
    QCoro::Task<DualBackupResult> backupDualDatabasesInBackground();
    QStringList getBackupFiles() override;
    // Only files inside the backup folder; anything else is an ArgumentError.
    void deleteBackup(const QString& path) override;
    void clearAllBackups() override;
    void shareBackup(const QString& path) override;
    // The backup (and its partner of the same stamp) is checked before anything live is
    // touched: schema, integrity and the recorded digests. The live files are moved aside,
    // replaced, checked, and put back if anything fails. The legacy database is opened again
    // afterwards (the audit entry lives there); the core one is left for its owner to open.
    bool restoreDatabase(const QString& path) override;
    // The same, with the checks and the copies on worker threads; `progress` hears fractions
    // on this thread. Only the swap holds the backup flag. Await it to its end: the flag is
    // the frame's.
    QCoro::Task<bool> restoreDatabaseInBackground(QString path, RestoreProgress progress = {});
    // One automatic backup per local calendar day; the new legacy (or core) path, or none
    // when today's is already done. Errors reach the caller.
    std::optional<QString> runAutomaticBackupIfDue();
    QCoro::Task<std::optional<QString>> runAutomaticBackupIfDueInBackground();

    QString backupFolder() const;
    QString coreDatabasePath() const;

private:
    // What a backup run copies, taken on the main thread so the worker reads nothing shared.
    struct SnapshotPlan {
        QString folder;
        QString stamp;
        Timestamp now;
        std::optional<QString> legacySource;
        std::optional<QString> coreSource;
    };
    SnapshotPlan snapshotPlan() const;
    // Any thread: opens its own connections.
    static DualBackupResult writeSnapshots(const SnapshotPlan& plan);
    DualBackupResult finishBackup(DualBackupResult result) noexcept;
    bool isAutomaticBackupDue() const;
    void markAutomaticBackupDone(const Timestamp& startedAt);

    RestorePlan restorePlan(const QString& path) const;
    void closeLiveDatabases();
    bool finishRestore(const QString& path, BackupSchema schema, std::exception_ptr failure);
    void logAudit(const QString& eventType, const QString& notes) noexcept;

    // Removes the files a restore replaced, after the restore; waited for at the end.
    void sweepAfterRestore(std::vector<QString> discarded);

    DatabaseManager& legacy_;
    BackupServiceOptions options_;
    std::unique_ptr<QThread> sweeper_;
};

}  // namespace korvala
