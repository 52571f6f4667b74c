#include "infrastructure/database/legacy_secret_scrub.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core_next/infrastructure/database/sqlite_snapshot.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_storage_support.h"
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

// The copies the cut-overs keep beside the file as their proof: the cloud cut-over's legacy
// snapshots and the fresh install's baseline.
QStringList sealedCopies(const QString& databasePath) {
    const QDir databases = QFileInfo(databasePath).absoluteDir();
    QStringList copies;
    const QDir cutover(databases.filePath(QStringLiteral("core_cutover")));
    for (const QString& name : cutover.entryList({QStringLiteral("legacy_*.db")}, QDir::Files, QDir::Name)) {
        copies << cutover.filePath(name);
    }
    const QString baseline = databases.filePath(QStringLiteral("KorvalaBackups/core_next_fresh_baseline.db"));
    if (QFileInfo(baseline).isFile()) copies << baseline;
    return copies;
}

// The gate takes a copy without a manifest as it is, so that one is cleared in place; one with
// a manifest must still match it afterwards.
void clearInSealedCopies(const QString& databasePath) {
    for (const QString& copy : sealedCopies(databasePath)) {
        if (!QFileInfo::exists(SqliteSnapshot::manifestPath(copy))) {
            clearInCopy(copy);
            continue;
        }
        try {
            if (!SqliteSnapshot::rewrite(copy, databasePath, clearColumn)) {
                qDebug().noquote() << "[DatabaseManager] ⚠️ Copy does not match its manifest, secret left in" << copy;
            }
        } catch (const std::exception& error) {
            qDebug().noquote() << "[DatabaseManager] ⚠️ Secret not cleared in" << copy << ":" << error.what();
        }
    }
}

}  // namespace

bool LegacySecretScrub::clearSmsApiKey(SqliteConnection& live, const QString& databasePath) {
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

bool LegacySecretScrub::clearSmsApiKeyInFiles(const QString& databasePath) {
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
