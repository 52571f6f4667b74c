#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core_next/infrastructure/migration/migration_bridge_models.h"
#include "infrastructure/bootstrap/legacy_migration_figures.h"
#include "platform/errors.h"
#include "platform/json.h"

namespace korvala {

class DatabaseManager;
class SharedPreferences;
class SqliteConnection;

enum class CoreNextMigrationState {
    notStarted,
    backupInProgress,
    migrationInProgress,
    verificationInProgress,
    completed,
    failedRecoverable,
    failedBlocked,
};

// The name stored under "core_next_bootstrap_migration_state".
QString storedName(CoreNextMigrationState state);
// Exact stored names only; anything else is notStarted.
CoreNextMigrationState migrationStateFromString(const std::optional<QString>& text);
// "CoreNextMigrationState." + the member name.
QString toString(CoreNextMigrationState state);

// The migration bridge has stages of its own under the plain name; these are the start-up's.
namespace startup_migration {

enum class MigrationStage { sourceVerifying, backupPreparing, dataMigrating, reconciliation, integrityChecking, completed, failed };

QString toString(MigrationStage stage);

struct MigrationProgress {
    MigrationStage stage = MigrationStage::sourceVerifying;
    QString title;
    QString detail;
    double progress = 0.0;

    QString toString() const;
    bool operator==(const MigrationProgress&) const = default;
};

}  // namespace startup_migration

using startup_migration::MigrationProgress;

struct BootstrapCoordinatorResult {
    bool isSuccess = false;
    CoreNextMigrationState state = CoreNextMigrationState::notStarted;
    std::optional<QString> backupPath;
    std::optional<MigrationReport> report;
    std::optional<QString> error;
    std::optional<QString> errorReference;
    bool skipped = false;

    QString toString() const;
};

class ReconciliationException : public AppError {
public:
    explicit ReconciliationException(QString message) : AppError(std::move(message)) {}
    // "ReconciliationException: " + message.
    QString toString() const;
};

// What the runner gets: files, so the copy can run on a worker with connections of its own.
struct MigrationRunnerArguments {
    QString legacyDbPath;
    QString targetDbPath;
    std::optional<QString> legacyFilePath;
    bool fullScope = true;
};
using MigrationRunner = std::function<QCoro::Task<MigrationReport>(MigrationRunnerArguments arguments)>;

struct CatchUpArguments {
    QString legacyDbPath;
    QString targetDbPath;
    std::optional<std::int64_t> cutoffTimestamp;
};
using CatchUpRunner = std::function<QCoro::Task<bool>(CatchUpArguments arguments)>;

// Checks the core copy against the legacy file figure by figure; throws ReconciliationException
// at the first difference. Returns the legacy figures it compared.
LegacyMigrationFigures verifyReconciliation(SqliteConnection& legacy, SqliteConnection& core,
                                            const std::function<void(const MigrationProgress&)>& onProgress = {});

// What the coordinator keeps of its own attempts, beside the shared cut-over keys.
namespace cutover_keys {
// The failure of the last attempts, without the parts that change from one attempt to the
// next, how many attempts in a row failed with it, and the application version they ran.
inline const QString failureReason = QStringLiteral("core_next_migration_failure_reason");
inline const QString failureCount = QStringLiteral("core_next_migration_failure_count");
inline const QString failedAppVersion = QStringLiteral("core_next_migration_failed_app_version");
// Set to true (by support) to try a migration that stopped being retried once more.
inline const QString retryRequested = QStringLiteral("core_next_migration_retry_requested");
// The backup of the last completed migration, which pruning never removes.
inline const QString completedBackupPath = QStringLiteral("core_next_migration_completed_backup_path");
}  // namespace cutover_keys

struct CoreNextBootstrapCoordinatorOptions {
    MigrationRunner runner;
    CatchUpRunner catchUpRunner;
    // Unset: "KorvalaBackups" in the user's documents folder.
    QString backupsFolder;
    // Failures go here as (error text, reference); unset: the telemetry log.
    std::function<void(const QString& error, const QString& reference)> onFailureLogged;
    // The running application's version; unset: the build's.
    QString appVersion;
};

// Converts an existing shop's legacy file into the core file at start-up, keeping its state in
// the preferences so an interrupted run is retried cleanly and a damaged source stays blocked.
// One run at a time in the process.
class CoreNextBootstrapCoordinator {
public:
    CoreNextBootstrapCoordinator(DatabaseManager& legacy, std::shared_ptr<SharedPreferences> preferences,
                                 CoreNextBootstrapCoordinatorOptions options);

    QCoro::Task<BootstrapCoordinatorResult> coordinate(std::function<void(const MigrationProgress&)> onProgress = {});
    CoreNextMigrationState getPersistentState() const;
    bool hasRunner() const { return static_cast<bool>(options_.runner); }

    static bool isRunning();
    // A migration that failed the same way twice is not tried again by the same version; this
    // asks for one more attempt at the next call.
    static bool requestRetry(SharedPreferences& preferences);
    // Removes the copies of all but the newest `keep` attempts in `folder`, never those of
    // `protectedPaths`. Returns the removed files.
    static QStringList pruneAttemptCopies(const QString& folder, const QStringList& protectedPaths, int keep = 2);
    // Completed and sound: integrity "ok" and the bridge's completion mark.
    static bool isCompletedOnTarget(SqliteConnection& target);

private:
    struct Run;
    QCoro::Task<BootstrapCoordinatorResult> run(std::shared_ptr<Run> state);
    void setPersistentState(CoreNextMigrationState state, const std::optional<QString>& error = std::nullopt,
                            Json extra = Json::object(), const QStringList& removedKeys = {}) const;
    // True when the last attempts of this version failed the same way twice and nobody asked
    // for another.
    bool isRetryHeld() const;
    BootstrapCoordinatorResult fail(const Run& state, CoreNextMigrationState to, const QString& error) const;
    void logFailure(const QString& error) const;

    DatabaseManager* legacy_;
    std::shared_ptr<SharedPreferences> preferences_;
    CoreNextBootstrapCoordinatorOptions options_;
};

// The start-up's runner: the migration bridge on a worker thread, for this company.
MigrationRunner makeMigrationBridgeRunner(QString tenantId);

}  // namespace korvala
