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

void clearColumn(SqliteConnection& db) {
    const auto columns = db.columnNames(QStringLiteral("settings"));
    if (std::find(columns.begin(), columns.end(), QStringLiteral("sms_api_key")) != columns.end()) {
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

// The gate takes a snapshot without a manifest as it is, so that one is cleared in place; one
// with a manifest must still match it afterwards.
void clearInCutoverSnapshots(const QString& databasePath) {
    const QDir folder(QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("core_cutover")));
    if (!folder.exists()) return;
    for (const QString& name : folder.entryList({QStringLiteral("legacy_*.db")}, QDir::Files, QDir::Name)) {
        const QString snapshot = folder.filePath(name);
        if (!QFileInfo::exists(SqliteSnapshot::manifestPath(snapshot))) {
            clearInCopy(snapshot);
            continue;
        }
        try {
            if (!SqliteSnapshot::rewrite(snapshot, databasePath, clearColumn)) {
                qDebug().noquote() << "[DatabaseManager] ⚠️ Cut-over snapshot does not verify, secret left in" << snapshot;
            }
        } catch (const std::exception& error) {
            qDebug().noquote() << "[DatabaseManager] ⚠️ Secret not cleared in" << snapshot << ":" << error.what();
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
    clearInCutoverSnapshots(databasePath);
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
