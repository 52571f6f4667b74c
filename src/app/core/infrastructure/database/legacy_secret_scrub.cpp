#include "infrastructure/database/legacy_secret_scrub.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_storage_support.h"
#include "platform/known_folders.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

bool hasSmsKeyColumn(SqliteConnection& db) {
    if (!db.tableExists(QStringLiteral("settings"))) return false;
    const auto columns = db.columnNames(QStringLiteral("settings"));
    return std::find(columns.begin(), columns.end(), QStringLiteral("sms_api_key")) != columns.end();
}

void clearColumn(SqliteConnection& db) {
    if (hasSmsKeyColumn(db)) {
        db.exec(QStringLiteral("UPDATE settings SET sms_api_key = NULL WHERE sms_api_key IS NOT NULL"));
    }
}

// Rewrites every page and leaves nothing in the log: a freed cell or a log frame could still
// hold the bytes an UPDATE replaced.
void rebuild(SqliteConnection& db) {
    db.exec(QStringLiteral("VACUUM"));
    db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void clearInCopy(const QString& copyPath) {
    if (!QFileInfo::exists(copyPath) || !DatabaseStorageSupport::isDatabaseFile(copyPath)) return;
    try {
        SqliteConnection copy(copyPath, SqliteConnection::OpenMode::ReadWrite);
        // Not a copy of the legacy file (a baseline made of the core file): nothing to clear.
        if (!hasSmsKeyColumn(copy)) return;
        clearColumn(copy);
        rebuild(copy);
        copy.close();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] ⚠️ Secret not cleared in" << copyPath << ":" << error.what();
    }
}

void clearInCopies(const QString& databasePath) {
    for (const QString& copy :
         {DatabaseFileRecovery::upgradeBackupPath(databasePath), DatabaseFileRecovery::safeSnapshotPath(databasePath)}) {
        clearInCopy(copy);
    }
}

struct SealedCopy {
    QString path;
    // What its manifest names as the file it was taken from.
    QString source;
};

// The copies the app keeps of the file as proof: the cloud cut-over's legacy snapshots, the
// fresh install's baseline, and the start-up migration's backups with the bridge's copy of each.
std::vector<SealedCopy> sealedCopies(const QString& databasePath) {
    const QDir databases = QFileInfo(databasePath).absoluteDir();
    std::vector<SealedCopy> copies;
    const QDir cutover(databases.filePath(QStringLiteral("core_cutover")));
    for (const QString& name : cutover.entryList({QStringLiteral("legacy_*.db")}, QDir::Files, QDir::Name)) {
        copies.push_back({cutover.filePath(name), databasePath});
    }
    const QString baseline = databases.filePath(QStringLiteral("KorvalaBackups/core_next_fresh_baseline.db"));
    if (QFileInfo(baseline).isFile()) copies.push_back({baseline, databasePath});
    const QDir migration(QDir(KnownFolders::documents()).filePath(QStringLiteral("KorvalaBackups")));
    for (const QString& name :
         migration.entryList({QStringLiteral("korvala_pos_migration_backup_*.db")}, QDir::Files, QDir::Name)) {
        const QString backup = migration.filePath(name);
        copies.push_back({backup, databasePath});
        const QString bridgeCopy = backup + QStringLiteral(".backup");
        if (QFileInfo(bridgeCopy).isFile()) copies.push_back({bridgeCopy, backup});
    }
    return copies;
}

// The gate takes a copy without a manifest as it is, so that one is cleared in place; one with
// a manifest must still match it afterwards.
void clearInSealedCopies(const QString& databasePath) {
    for (const SealedCopy& copy : sealedCopies(databasePath)) {
        if (!QFileInfo::exists(SqliteSnapshot::manifestPath(copy.path))) {
            clearInCopy(copy.path);
            continue;
        }
        try {
            if (!SqliteSnapshot::rewrite(copy.path, copy.source, clearColumn)) {
                qDebug().noquote() << "[DatabaseManager] ⚠️ Copy does not match its manifest, secret left in" << copy.path;
            }
        } catch (const std::exception& error) {
            qDebug().noquote() << "[DatabaseManager] ⚠️ Secret not cleared in" << copy.path << ":" << error.what();
        }
    }
}

}  // namespace

bool LegacySecretScrub::clearSmsApiKey(SqliteConnection& live, const QString& databasePath) {
    const DatabaseFileRecovery::SnapshotHold held(databasePath);
    clearInCopies(databasePath);
    // A backup copying the files meanwhile must not see them rewritten under it.
    if (live.inTransaction() || DatabaseManager::isBackupInProgress()) return false;
    try {
        rebuild(live);
        return true;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] ⚠️ Live file not rebuilt after a secret moved:" << error.what();
        return false;
    }
}

QString LegacySecretScrub::owedMarkerPath(const QString& databasePath) {
    return databasePath + QStringLiteral(".secret_scrub_owed");
}

bool LegacySecretScrub::clearSmsApiKeyInFiles(const QString& databasePath) {
    const DatabaseFileRecovery::SnapshotHold held(databasePath);
    clearInCopies(databasePath);
    clearInSealedCopies(databasePath);
    if (DatabaseManager::isBackupInProgress() || !DatabaseStorageSupport::isDatabaseFile(databasePath)) return false;
    try {
        SqliteConnection live(databasePath, SqliteConnection::OpenMode::ReadWrite);
        // The application's own connection may be writing; it finishes first.
        live.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(DatabaseManager::kBusyTimeoutMs));
        clearColumn(live);
        rebuild(live);
        live.close();
        return true;
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] ⚠️ Live file not rebuilt after a secret moved:" << error.what();
        return false;
    }
}

}  // namespace korvala
