/*
 * Sets up a shop without earlier business data on the core database in one pass: test the
 * preferences, inspect the legacy file, open the core file, write a baseline, then record the
 * result. Each refusal comes before the core file is opened; past that point trouble is thrown,
 * not returned. The stamping of the company is tied to the setup through the preferences: it acts
 * when the recorded backup bears the baseline's name and the migration state reads completed.
 */
#include "infrastructure/bootstrap/core_next_fresh_install_initializer.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/file_operations.h"
#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "infrastructure/bootstrap/cloud_core_cutover.h"
#include "infrastructure/bootstrap/pilot_cutover_gate.h"
#include "platform/errors.h"
#include "platform/private_files.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {
// What the gate asks the routing with while no company is known.
const QString kPlaceholderTenant = QStringLiteral("default_tenant");
constexpr int kLegacyBusyTimeoutMs = 5000;
}  // namespace

const QString CoreNextFreshInstallInitializer::kBaselineFileName = QStringLiteral("core_next_fresh_baseline.db");

bool CoreNextFreshInstallInitializer::ensureCoreNextForFreshInstall(const QString& coreDbPath, const QString& legacyDbPath,
                                                                    SharedPreferences& preferences) {
    namespace keys = cutover_keys;
    // Any trace of an earlier cut-over stops the setup. The last two tests differ: the first
    // catches a non-empty state, the second a key that is present but yields no string. A stored
    // empty string passes both and counts as no state.
    if (readFlag(preferences, keys::killSwitch) || isUnfinishedRollback(preferences) ||
        preferences.contains(keys::cloudCutoverPath) ||
        !preferences.getString(keys::migrationState).value_or(QString()).isEmpty() ||
        (preferences.contains(keys::migrationState) && !preferences.getString(keys::migrationState))) {
        return false;
    }
    const QFileInfo legacyInfo(legacyDbPath);
    // A missing file, an empty one or one of 511 bytes counts as no legacy database, so it is
    // neither inspected nor used for the baseline.
    const bool hasLegacy = !legacyDbPath.isEmpty() && legacyInfo.isFile() && legacyInfo.size() >= 512;
    if (hasLegacy) {
        try {
            SqliteConnection legacy(legacyDbPath, SqliteConnection::OpenMode::ReadOnly);
            // The start's own writer may hold the file a moment: a lock is waited for, not taken
            // for a file that cannot be read (which would keep a new shop off the core engine).
            legacy.setBusyTimeout(kLegacyBusyTimeoutMs);
            if (CloudCoreCutover::hasLegacyBusinessData(legacy)) return false;
        } catch (const std::exception& error) {
            qDebug().noquote() << "[CoreNextFreshInstall] Legacy inspection warning: " + QString::fromUtf8(error.what());
            // A legacy file that could not be inspected may still hold business data, so it is not
            // treated as empty.
            return false;
        }
    }

    {
        const auto core = CoreAppDatabase::open(coreDbPath);
        try {
            // Moves the write-ahead log into the main file. The branch without a legacy file
            // copies just that file, so pages left in the log would be missing from the baseline.
            core->targetDb()->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (...) {
            core->close();
            throw;
        }
        core->close();
    }
    const QString backups = QFileInfo(coreDbPath).absoluteDir().filePath(QStringLiteral("KorvalaBackups"));
    if (!PrivateFiles::makeOwnFolder(backups)) throw StateError(QStringLiteral("Yedek klasörü oluşturulamadı: ") + backups);
    const QString baseline = QDir(backups).filePath(kBaselineFileName);
    if (hasLegacy) {
        SqliteConnection legacy(legacyDbPath, SqliteConnection::OpenMode::ReadOnly);
        legacy.setBusyTimeout(kLegacyBusyTimeoutMs);
        SqliteSnapshot::create(legacy, baseline);
    } else {
        // A manifest left by an earlier snapshot would describe other content than the copy about
        // to take this name.
        QFile::remove(SqliteSnapshot::manifestPath(baseline));
        try {
            copyFileReplacing(coreDbPath, baseline);
        } catch (const std::exception&) {
            throw StateError(QStringLiteral("Başlangıç yedeği kopyalanamadı: ") + baseline);
        }
    }
    CoreAppDatabase::setCoreDatabasePathOverride(coreDbPath);

    Json values = Json::object();
    values[keys::backupPath.toStdString()] = baseline.toStdString();
    values[keys::migrationState.toStdString()] = "completed";
    values[keys::killSwitch.toStdString()] = false;
    values[keys::salesEngineEnabled.toStdString()] = true;
    values[keys::pilotEnabled.toStdString()] = true;
    // The five values go in with one update, after the baseline exists. A start that threw earlier
    // has recorded no migration state here, so the next one can pass the opening tests and try
    // again.
    if (!preferences.update(values)) throw StateError(preferences.lastError());
    return true;
}

void CoreNextFreshInstallInitializer::adoptTenant(const QString& coreDbPath, const std::optional<QString>& companyId,
                                                  const SharedPreferences& preferences) {
    const QString backup = preferences.getString(cutover_keys::backupPath).value_or(QString());
    if (QFileInfo(backup).fileName() != kBaselineFileName || !QFileInfo(coreDbPath).isFile()) return;
    if (preferences.getString(cutover_keys::migrationState) != QStringLiteral("completed")) return;
    // A missing or blank company falls back to the placeholder, and " c7 " is trimmed to "c7".
    const QString wanted = companyId && !companyId->trimmed().isEmpty() ? companyId->trimmed() : kPlaceholderTenant;
    SqliteConnection core(coreDbPath, SqliteConnection::OpenMode::ReadWrite);
    if (!core.tableExists(QStringLiteral("app_settings"))) return;
    // With "c7" wanted, a missing row, a blank value or the placeholder is replaced by "c7"; a
    // stored "c8" stays, and a stored "c7" causes no write.
    const auto row = core.queryOne(QStringLiteral("SELECT value FROM app_settings WHERE key = 'tenant_id'"));
    const QString stored = row ? row->textOr(QStringLiteral("value")).trimmed() : QString();
    // A file stamped for a company keeps it; a second company is the gate's to refuse.
    if (row && !stored.isEmpty() && stored != kPlaceholderTenant) return;
    if (stored == wanted) return;
    core.execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES ('tenant_id', ?, ?)"),
                 {wanted, static_cast<std::int64_t>(QDateTime::currentMSecsSinceEpoch())});
}

}  // namespace korvala
