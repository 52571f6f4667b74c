/*
 * Clears a shop's local data at several depths: rows of the sales tables, the product catalogue,
 * the product pictures, or the database files as a whole. The table methods each work in one
 * transaction on the caller's connection, and the picture methods touch just the picture folder.
 * The full reset closes both databases, deletes their files with the side files, and then drops
 * the chosen core paths so that the default applies again.
 */
#include "infrastructure/services/data_reset_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/services/product_picture_id.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/schema/database_triggers.h"
#include "platform/errors.h"
#include "platform/known_folders.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

// Rows that belong to others go first, such as refund_items before refunds and sale_items before
// sales, with products last; in another order, enforced foreign keys could refuse a delete.
const char* const operationalTables[] = {
    "refund_items", "refunds",  "inventory_movements", "sale_items", "sales", "customer_order_items",
    "order_items",  "orders",   "financial_transactions", "products",
};

// A file that is not there counts as deleted, so a list naming it twice or a repeated reset does
// no harm.
void deleteFile(const QString& path) {
    if (QFile::exists(path) && !QFile::remove(path)) {
        throw StateError(QStringLiteral("Dosya silinemedi: ") + QFileInfo(path).fileName());
    }
}

}  // namespace

DataResetService::DataResetService(DatabaseManager& legacy, std::function<QString()> coreDatabasePath,
                                   const Clock& clock)
    : legacy_(legacy), coreDatabasePath_(std::move(coreDatabasePath)), clock_(clock) {}

void DataResetService::clearOperationalTables(SqliteConnection& db) {
    SqliteTransaction transaction(db);
    // Keeps the deletes below from firing triggers. SQLite's schema changes belong to the
    // transaction, and both ways out of the try block create the triggers again.
    DatabaseTriggers::dropTriggers(db);
    try {
        for (const char* table : operationalTables) {
            const QString name = QString::fromLatin1(table);
            // A table that this database does not have is skipped, not an error.
            if (db.tableExists(name)) db.exec(QStringLiteral("DELETE FROM ") + name);
        }
        // The 'default' customer stays, and so do rows whose id is null or empty. Unlike the
        // others, this table has to exist.
        db.exec(QStringLiteral("DELETE FROM customers WHERE id IS NOT NULL AND id <> '' AND id <> 'default'"));
        for (const char* table : {"sync_outbox_v4", "sync_conflicts_v4"}) {
            const QString name = QString::fromLatin1(table);
            if (db.tableExists(name)) db.exec(QStringLiteral("DELETE FROM ") + name);
        }
    } catch (...) {
        DatabaseTriggers::createTriggers(db);
        throw;
    }
    DatabaseTriggers::createTriggers(db);
    transaction.commit();
}

// Marks products as deleted but keeps their rows, so records that refer to a product still find
// it. COALESCE preserves the time of an earlier deletion: a product already deleted keeps its
// deleted_at, and just updated_at moves to now.
void DataResetService::clearProductCatalog(SqliteConnection& db) const {
    SqliteTransaction transaction(db);
    const QString now = clock_.now().toUtcIso();
    db.execute(QStringLiteral("UPDATE products SET is_active = 0, is_deleted = 1, deleted_at = COALESCE(deleted_at, ?), "
                              "updated_at = ?, is_synced = 1"),
               {now, now});
    // Comes after the update, so product entries that a trigger might add during it are removed as
    // well. Entries for other kinds of record stay.
    for (const char* table : {"sync_outbox_v4", "sync_conflicts_v4"}) {
        const QString name = QString::fromLatin1(table);
        if (db.tableExists(name)) db.execute(QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE entity_type = 'product'"));
    }
    transaction.commit();
}

void DataResetService::clearProductImages(const std::optional<QString>& supportDirectory) {
    QDir folder(QDir(supportDirectory.value_or(KnownFolders::applicationSupport())).filePath(QStringLiteral("product_images")));
    if (folder.exists() && !folder.removeRecursively()) {
        throw StateError(QStringLiteral("Ürün görselleri silinemedi."));
    }
}

void DataResetService::clearSharedProductImages(const std::optional<QString>& supportDirectory, const QStringList& keep) {
    const QDir folder(QDir(supportDirectory.value_or(KnownFolders::applicationSupport())).filePath(QStringLiteral("product_images")));
    if (!folder.exists()) return;
    bool isCleared = true;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        // Files whose names are not valid picture ids are left alone, as are the names in `keep`.
        if (!product_picture_id::isValid(name) || keep.contains(name)) continue;
        // The removal stands before the &&, so one failure does not stop the rest from being
        // tried; the error follows after the loop.
        isCleared = QFile::remove(folder.filePath(name)) && isCleared;
    }
    if (!isCleared) throw StateError(QStringLiteral("Ürün görselleri silinemedi."));
}

QStringList DataResetService::databaseFiles(const QString& databasePath) {
    QStringList candidates;
    // SQLite finds a log by its name, so a -wal left behind could be taken for the log of the next
    // database created at this path.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral(".bak"),
                                  QStringLiteral("-wal.bak"), QStringLiteral("-shm.bak")}) {
        candidates << databasePath + suffix;
    }
    for (const QString& side : {DatabaseFileRecovery::safeSnapshotPath(databasePath),
                                DatabaseFileRecovery::upgradeBackupPath(databasePath)}) {
        candidates << side << side + QStringLiteral("-wal") << side + QStringLiteral("-shm");
    }
    const QFileInfo info(databasePath);
    const QDir folder = info.absoluteDir();
    // These names have changing endings, so the folder is searched for them by prefix.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith(info.fileName() + QStringLiteral(".pre_upgrade_")) ||
            name.startsWith(info.fileName() + QStringLiteral(".corrupted_"))) {
            candidates << folder.filePath(name);
        }
    }
    QStringList existing;
    for (const QString& path : candidates) {
        // Keeps files that exist and drops a path listed twice.
        if (QFile::exists(path) && !existing.contains(path)) existing << path;
    }
    return existing;
}

void DataResetService::resetLocalDatabase() {
    // Both databases are closed before any file is deleted, since an open connection could hold a
    // file or write to it again.
    CoreAppDatabase::closeAllActiveConnections();
    legacy_.close();
    QStringList databases{legacy_.getLegacyDatabasePath()};
    // The core path can be chosen in two places, so both are collected. If they agree, the second
    // pass finds no files left.
    if (const auto chosen = DatabaseManager::coreNextDatabasePathOverride();
        chosen && !chosen->isEmpty() && *chosen != CoreAppDatabase::inMemoryPath) {
        databases << *chosen;
    }
    const QString core = coreDatabasePath_ ? coreDatabasePath_()
                                           : CoreAppDatabase::coreDatabasePathOverride().value_or(
                                                 CoreAppDatabase::resolveDefaultDatabasePath());
    if (!core.isEmpty() && core != CoreAppDatabase::inMemoryPath) databases << core;
    for (const QString& database : databases) {
        for (const QString& path : databaseFiles(database)) deleteFile(path);
    }
    // Cleared last, because the paths above are read from these overrides. If a file cannot be
    // deleted, the exception leaves them set and another attempt reaches the same files.
    DatabaseManager::setCoreNextDatabasePathOverride(std::nullopt);
    CoreAppDatabase::setCoreDatabasePathOverride(std::nullopt);
}

}  // namespace korvala
