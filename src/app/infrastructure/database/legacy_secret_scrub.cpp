#include "infrastructure/database/legacy_secret_scrub.h"

#include <QDebug>
#include <QFileInfo>
#include <algorithm>

#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_storage_support.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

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
        const auto columns = copy.columnNames(QStringLiteral("settings"));
        if (std::find(columns.begin(), columns.end(), QStringLiteral("sms_api_key")) != columns.end()) {
            copy.exec(QStringLiteral("UPDATE settings SET sms_api_key = NULL WHERE sms_api_key IS NOT NULL"));
        }
        rebuild(copy);
        copy.close();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] ⚠️ Secret not cleared in" << copyPath << ":" << error.what();
    }
}

}  // namespace

bool LegacySecretScrub::clearSmsApiKey(SqliteConnection& live, const QString& databasePath) {
    for (const QString& copy :
         {DatabaseFileRecovery::upgradeBackupPath(databasePath), DatabaseFileRecovery::safeSnapshotPath(databasePath)}) {
        clearInCopy(copy);
    }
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

}  // namespace korvala
