/*
 * Opens core database files, brings them to the current schema and shares one handle per file
 * across the process. A file is first judged by its header and then through a read-only pass; only
 * after that is an upgrade copy made and anything written. Schema work, repairs and derived tables
 * follow in a fixed order, and a failure closes the connection and puts the copy back if one was
 * made. Handles on disk files sit in a registry that open() searches and that closing clears.
 * In-memory databases skip the registry, the page check and the file handling.
 */
#include "core_next/infrastructure/database/core_app_database.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

#include "core_next/infrastructure/database/core_schema_definitions.h"
#include "core_next/infrastructure/database/customer_name_order_column.h"
#include "core_next/infrastructure/database/damaged_database_exception.h"
#include "core_next/infrastructure/database/database_path.h"
#include "core_next/infrastructure/database/file_operations.h"
#include "core_next/infrastructure/database/incompatible_database_schema_exception.h"
#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "infrastructure/database/durability_pragmas.h"
#include "infrastructure/database/customer_duplicate_keys.h"
#include "infrastructure/database/product_catalogue_columns.h"
#include "infrastructure/database/pending_sale_receipts.h"
#include "infrastructure/database/customer_ledger_figures.h"
#include "infrastructure/database/report_days.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"

#include <sqlite3.h>

namespace korvala {

namespace {

// The version field takes 4 bytes from offset 60, so a file shorter than 64 bytes cannot hold it.
constexpr qint64 kSmallestHeaderFile = 64;
constexpr qint64 kUserVersionOffset = 60;

// The entry owns a share of the handle, so a registered handle lives on after its callers let go,
// until it is unregistered.
struct ActiveHandle {
    QString pathKey;
    std::shared_ptr<CoreAppDatabase> handle;
};

// The process-wide state the handle is specified with: open shared handles, the chosen core
// path, and where the default file is looked for.
struct Registry {
    std::vector<ActiveHandle> activeInstances;
    std::optional<QString> pathOverride;
    CoreDatabaseFolders folders = CoreDatabaseFolders::platformDefaults();
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Matches by address and not by path. Erasing the entry can drop the last reference, so the handle
// must not be used afterwards unless the caller holds its own share.
void unregister(const CoreAppDatabase* handle) {
    auto& active = registry().activeInstances;
    active.erase(std::remove_if(active.begin(), active.end(),
                                [handle](const ActiveHandle& entry) { return entry.handle.get() == handle; }),
                 active.end());
}

QString headerRefusal(const QString& path, std::int64_t version) {
    return QStringLiteral("CoreAppDatabase şema sınırı ihlali: \"%1\" dosyasının legacy şemaya ait olduğu tespit "
                          "edildi (user_version: %2 > %3). CoreAppDatabase legacy veritabanlarını açamaz; bu dosya "
                          "DatabaseManager ile açılmalıdır.")
        // One pass: a "%2" inside the path must not be taken for a placeholder.
        .arg(path, QString::number(version), QString::number(CoreAppDatabase::schemaVersion));
}

// user_version straight from the header (4 bytes big-endian at offset 60); 0 when unreadable.
std::int64_t readUserVersion(const QString& path) {
    QFile file(path);
    if (!file.exists()) return 0;
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "[CoreAppDatabase] Could not read SQLite user_version header:" << file.errorString();
        return 0;
    }
    if (file.size() < kSmallestHeaderFile || !file.seek(kUserVersionOffset)) return 0;
    const QByteArray bytes = file.read(4);
    if (bytes.size() != 4) return 0;
    std::uint32_t value = 0;
    // The most significant byte comes first: 00 00 01 02 gives 1 * 256 + 2 = 258. The cast to
    // unsigned keeps a byte of 0x80 or more from spreading its sign bit over the result.
    for (const char byte : bytes) value = (value << 8) | static_cast<std::uint8_t>(byte);
    return value;
}

// Copies the file (and its write-ahead log) aside; the copy's path, or none when it failed.
std::optional<QString> makePreUpgradeCopy(const QString& path, std::int64_t version) {
    const QString backup = path + QStringLiteral(".pre_upgrade_v") + QString::number(version) + QStringLiteral(".bak");
    try {
        // Without a copy of the main file there is nothing to go back to, so a failure here yields
        // no path and the later rollback is skipped.
        copyFileReplacing(path, backup);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreAppDatabase] Pre-upgrade backup warning:" << error.what();
        return std::nullopt;
    }
    try {
        const QString wal = path + QStringLiteral("-wal");
        // A log left from an earlier copy must not be put back beside this one.
        if (QFileInfo::exists(wal)) {
            copyFileReplacing(wal, backup + QStringLiteral("-wal"));
        } else {
            removeFileIfExists(backup + QStringLiteral("-wal"));
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreAppDatabase] Pre-upgrade backup warning:" << error.what();
    }
    return backup;
}

// Runs while the open error is being handled, so it logs its own failure and does not throw;
// otherwise the caller would lose the original error. The connection must be closed by then,
// because the file is replaced.
void restorePreUpgradeCopy(const QString& path, const QString& backup) {
    try {
        // Checked before the removal, since deleting the database with no copy at hand would leave
        // nothing.
        if (!QFileInfo::exists(backup)) return;
        removeFileIfExists(path);
        copyFileReplacing(backup, path);
        // A log written by the failed upgrade belongs to the replaced file and must not be
        // replayed over the restored one.
        removeFileIfExists(path + QStringLiteral("-wal"));
        if (QFileInfo::exists(backup + QStringLiteral("-wal"))) {
            copyFileReplacing(backup + QStringLiteral("-wal"), path + QStringLiteral("-wal"));
        }
    } catch (const std::exception& error) {
        qCritical().noquote() << "Pre-upgrade rollback failed:" << error.what();
    }
}

void configure(SqliteConnection& connection) {
    // SQLite keeps this setting per connection and ignores a change inside a transaction, so it is
    // set before the schema work begins.
    connection.exec(QStringLiteral("PRAGMA foreign_keys = ON;"));
    // 32 MB: random row keys stay in memory as the file grows.
    connection.exec(QStringLiteral("PRAGMA cache_size = -32768;"));
    // Each statement of a write keeps its undo pages here; on disk that was a file write per
    // statement, several per order line.
    connection.exec(QStringLiteral("PRAGMA temp_store = MEMORY;"));
    applyDurabilityPragmas(connection);
    // Waits up to 30 seconds for another connection's lock before a statement fails as busy.
    connection.setBusyTimeout(30'000);
}

QString damagedRefusal(const QString& path, const QString& detail) {
    return QStringLiteral("CoreAppDatabase dosyası hasarlı: \"%1\" sayfa denetimini geçemedi (%2). Dosya değiştirilmeden "
                          "bırakıldı; kurtarma veya yedekten geri yükleme ekranından ilerleyin.")
        .arg(path, detail);
}

// Schema statements and the version stamp share one exclusive transaction, so a failure halfway
// leaves the old schema with its old version.
void createOrUpgradeSchema(SqliteConnection& connection) {
    SqliteTransaction transaction(connection, SqliteTransaction::Mode::Exclusive);
    const int version = connection.userVersion();
    // Version 0 is a file without a schema yet. Tables come before indexes in the batch because an
    // index needs its table.
    if (version == 0) {
        QStringList batch;
        for (const QString& sql : CoreSchemaDefinitions::creationStatements()) batch << sql;
        for (const QString& sql : CoreSchemaDefinitions::indexStatements()) batch << sql;
        connection.exec(batch.join(QLatin1Char('\n')));
    } else if (version >= 1 && version < CoreAppDatabase::schemaVersion) {
        CoreSchemaDefinitions::migrate(connection, version, CoreAppDatabase::schemaVersion);
    } else {
        // The header can be older than a write-ahead log that already holds a newer
        // version; such a file must never be stamped as version 9.
        throw core_next::IncompatibleDatabaseSchemaException(
            headerRefusal(connection.path(), static_cast<std::uint32_t>(version)));
    }
    // The version is part of the transaction in SQLite, so the stamp becomes visible only together
    // with the schema it describes.
    connection.setUserVersion(CoreAppDatabase::schemaVersion);
    transaction.commit();
}

// Catches a file whose version number is acceptable but whose contents belong to the other schema.
// One of the two tables is enough to refuse it, and the message lists those found.
void refuseLegacyTables(SqliteConnection& connection) {
    QStringList found;
    for (const SqliteRow& row : connection.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('financial_transactions', 'sms_logs')"))) {
        found << row.textOr(QStringLiteral("name"));
    }
    if (found.isEmpty()) return;
    throw core_next::IncompatibleDatabaseSchemaException(
        QStringLiteral("CoreAppDatabase şema sınırı ihlali: Veritabanında legacy tablolar (") +
        found.join(QStringLiteral(", ")) + QStringLiteral(") tespit edildi."));
}

// Turns products into piece goods when their unit or a package word in the name says so. Rows
// already marked 'piece' are left out, so a repeated run does not rewrite them. The spaces around
// "pk" make it match as a word: "cips pk" fits, "apkx" does not.
void repairSaleTypes(SqliteConnection& connection) {
    connection.exec(QStringLiteral(
        "UPDATE products SET sale_type = 'piece' WHERE sale_type <> 'piece' AND ("
        "unit IN ('adet', 'piece', 'paket', 'packet', 'liter', 'litre') "
        "OR LOWER(name) LIKE '% pk' OR LOWER(name) LIKE '% pk %' OR LOWER(name) LIKE 'pk %' "
        "OR LOWER(name) LIKE '%paket%' OR LOWER(name) LIKE '%koli%');"));
}

// Everything that can refuse the file, before anything writes to it: the journal-mode
// switch rewrites header bytes and the repairs write pages, so a refused file would no longer
// be the file the user had. Reads only.
void judgeBeforeWriting(SqliteConnection& connection, bool isDiskDb) {
    // Closing the last connection would copy a pending log into the file being refused.
    sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    try {
        // Another process may hold the file for a moment; waiting is not a write.
        connection.exec(QStringLiteral("PRAGMA busy_timeout = 30000;"));
        if (isDiskDb) {
            // The check answers "ok" for a sound file; other text describes the damage and goes
            // into the refusal. An in-memory database has no file pages to check.
            const QString check = connection.queryText(QStringLiteral("PRAGMA quick_check")).value_or(QString());
            if (check != QLatin1String("ok")) {
                throw core_next::DamagedDatabaseException(damagedRefusal(connection.path(), check), SQLITE_CORRUPT);
            }
        }
        const int version = connection.userVersion();
        // The header can be older than a write-ahead log that already holds a newer version.
        if (version > CoreAppDatabase::schemaVersion) {
            throw core_next::IncompatibleDatabaseSchemaException(
                headerRefusal(connection.path(), static_cast<std::uint32_t>(version)));
        }
        refuseLegacyTables(connection);
        // Reached only when the file is accepted, so normal closing merges the log again. After a
        // refusal the switch stays set until the connection is closed.
        sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    } catch (const core_next::DamagedDatabaseException&) {
        // Already carries the refusal text, so it goes on unchanged.
        throw;
    } catch (const SqliteError& error) {
        // Only errors that mean a damaged file are reworded; others reach the caller as they were,
        // so they are not mistaken for damage.
        if (!error.isDamagedFileError()) throw;
        throw core_next::DamagedDatabaseException(damagedRefusal(connection.path(), error.message()), error.code());
    }
}

// The write-ahead log holds database pages too, so it is restricted along with the main file.
void keepPrivate(const QString& path) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        PrivateFiles::restrict(path + suffix);
    }
}

// The caller's hook runs between the judging and the first write. A connection is returned only
// when every step has succeeded.
std::shared_ptr<SqliteConnection> openConnectionAtCurrentVersion(const QString& path, bool isDiskDb,
                                                                 const std::function<void()>& beforeFirstWrite) {
    // A new file is created owner-only; SQLite gives its -wal and -shm the same mode.
    if (isDiskDb && !QFileInfo::exists(path)) PrivateFiles::createEmptyFile(path);
    auto connection = std::make_shared<SqliteConnection>(path);
    try {
        judgeBeforeWriting(*connection, isDiskDb);
        // At this point the file is accepted but still unchanged, so a copy taken here shows it as
        // it was. A refused file never gets this far and is not copied.
        beforeFirstWrite();
        configure(*connection);
        // A file already at the current version skips the schema transaction, while the steps
        // below run on each open.
        if (connection->userVersion() != CoreAppDatabase::schemaVersion) createOrUpgradeSchema(*connection);
        // Before the first ledger write of the open: its triggers need their table.
        if (CustomerLedgerFigures::ensure(*connection)) qDebug().noquote() << "[CoreAppDatabase] customer ledger figures summed again";
        if (isDiskDb) {
            // Customer balances are brought in line with the ledger, which needs the figures table
            // ensured just above.
            LedgerBalanceRule::reconcileAllCustomerBalancesFromLedger(*connection);
            repairSaleTypes(*connection);
        }
        CoreSchemaDefinitions::ensureProjections(*connection);
        ProductCatalogueColumns::ensure(*connection, ProductCatalogueColumns::Engine::core);
        CustomerDuplicateKeys::ensure(*connection);
        CustomerNameOrderColumn::ensure(*connection);
        if (ReportDays::ensure(*connection)) qDebug().noquote() << "[CoreAppDatabase] report days marked for a rebuild";
        if (PendingSaleReceipts::ensure(*connection)) qDebug().noquote() << "[CoreAppDatabase] pending_sale_receipts added";
    } catch (...) {
        // Closing before the rethrow releases the file, which the caller may have to replace with
        // the copy.
        connection->close();
        throw;
    }
    // Done last because opening and writing can create the -wal and -shm files.
    if (isDiskDb) keepPrivate(path);
    return connection;
}

// Table and column names cannot be bound as parameters, so they are limited to ASCII letters,
// digits and underscores, not starting with a digit.
bool isIdentifier(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(text).hasMatch();
}

}  // namespace

const QString CoreAppDatabase::fileName = QStringLiteral("korvala_core_v2.db");

// Gives code outside this unit the same connection settings that an opened core database gets.
void CoreAppDatabase::configureConnection(SqliteConnection& connection) { configure(connection); }
const QString CoreAppDatabase::folderName = QStringLiteral("databases");
const QString CoreAppDatabase::inMemoryPath = QStringLiteral(":memory:");

// Hands out functions and not paths, so the folders are looked up when a default path is resolved.
CoreDatabaseFolders CoreDatabaseFolders::platformDefaults() {
    return {[] { return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation); },
            [] { return KnownFolders::applicationSupport(); }};
}

CoreAppDatabase::CoreAppDatabase(Passkey, std::shared_ptr<SqliteConnection> targetDb, bool isDiskDb)
    : targetDb_(std::move(targetDb)), isDiskDb_(isDiskDb) {}

// Registers disk handles so that open() can find them; in-memory ones stay out. A null connection
// is refused before a handle exists.
std::shared_ptr<CoreAppDatabase> CoreAppDatabase::wrap(std::shared_ptr<SqliteConnection> targetDb, bool isDiskDb) {
    if (!targetDb) throw ArgumentError(QStringLiteral("core_database_connection_missing"));
    auto handle = std::make_shared<CoreAppDatabase>(Passkey{}, std::move(targetDb), isDiskDb);
    // The path is read through the handle because targetDb has been moved from by now.
    if (isDiskDb) registry().activeInstances.push_back({normalizedPathKey(handle->targetDb_->path()), handle});
    return handle;
}

// A blank path means the default file. An already open disk file returns the existing handle,
// while each request for the in-memory path gets a new, separate database.
std::shared_ptr<CoreAppDatabase> CoreAppDatabase::open(const QString& path) {
    const QString target = path.trimmed().isEmpty() ? resolveDefaultDatabasePath() : path;
    if (target == inMemoryPath) return openDatabaseAtPath(target, false);
    if (auto active = findActiveByPath(target)) return active;
    return openDatabaseAtPath(target, true);
}

// Reads the version from the raw header first, so a file that is too new is refused before SQLite
// opens it. A missing file or one under 64 bytes keeps version 0 and goes on as new.
std::shared_ptr<CoreAppDatabase> CoreAppDatabase::openDatabaseAtPath(const QString& path, bool isDiskDb) {
    std::int64_t headerVersion = 0;
    if (isDiskDb) {
        PrivateFiles::makeFolder(QFileInfo(path).absolutePath());
        const QFileInfo info(path);
        if (info.exists() && info.size() >= kSmallestHeaderFile) {
            headerVersion = readUserVersion(path);
            if (headerVersion > schemaVersion) {
                throw core_next::IncompatibleDatabaseSchemaException(headerRefusal(path, headerVersion));
            }
        }
    }
    std::optional<QString> preUpgradeCopy;
    const auto copyBeforeUpgrade = [&] {
        // Only an older, versioned file is copied: version 3 goes to "<path>.pre_upgrade_v3.bak",
        // while version 0 and the current version make no copy.
        if (headerVersion >= 1 && headerVersion < schemaVersion) preUpgradeCopy = makePreUpgradeCopy(path, headerVersion);
    };
    std::shared_ptr<SqliteConnection> connection;
    try {
        connection = openConnectionAtCurrentVersion(path, isDiskDb, copyBeforeUpgrade);
    } catch (...) {
        // Set only when the copy succeeded, so a failure before the upgrade point leaves the file
        // untouched here.
        if (preUpgradeCopy) restorePreUpgradeCopy(path, *preUpgradeCopy);
        throw;
    }
    return wrap(std::move(connection), isDiskDb);
}

// Tries the override, then an existing file in the nested folder, then one directly in the default
// folder. With neither present it picks a place under application support for a new file.
QString CoreAppDatabase::resolveDefaultDatabasePath() {
    const Registry& state = registry();
    // An override of nothing but spaces counts as not set.
    if (state.pathOverride && !state.pathOverride->trimmed().isEmpty()) return *state.pathOverride;
    const QDir sqliteFolder(state.folders.sqliteDefaultFolder ? state.folders.sqliteDefaultFolder() : QString());
    const QString nested = sqliteFolder.filePath(folderName + QLatin1Char('/') + fileName);
    if (QFileInfo::exists(nested)) return nested;
    const QString flat = sqliteFolder.filePath(fileName);
    if (QFileInfo::exists(flat)) return flat;
    try {
        const QString support = state.folders.applicationSupport ? state.folders.applicationSupport() : QString();
        // Thrown to reach the handler below, so an empty folder and a failed lookup both end at
        // the flat path.
        if (support.isEmpty()) throw StateError(QStringLiteral("application_support_unavailable"));
        return QDir(support).filePath(folderName + QLatin1Char('/') + fileName);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CoreAppDatabase] getApplicationSupportDirectory fallback:" << error.what();
    }
    return flat;
}

// Drops closed handles before searching, so a caller never receives one whose connection is gone.
// The key comes from the same function that wrap() uses when registering.
std::shared_ptr<CoreAppDatabase> CoreAppDatabase::findActiveByPath(const QString& path) {
    if (path == inMemoryPath) return nullptr;
    auto& active = registry().activeInstances;
    active.erase(std::remove_if(active.begin(), active.end(),
                                [](const ActiveHandle& entry) { return !entry.handle->isOpen(); }),
                 active.end());
    const QString key = normalizedPathKey(path);
    for (const ActiveHandle& entry : active) {
        if (entry.pathKey == key) return entry.handle;
    }
    return nullptr;
}

void CoreAppDatabase::closeAllActiveConnections() {
    // Works on a copy because unregister() changes the registry during the loop. The copy also
    // keeps each handle alive until the loop is done.
    const std::vector<ActiveHandle> handles = registry().activeInstances;
    for (const ActiveHandle& entry : handles) {
        SqliteConnection& connection = *entry.handle->targetDb_;
        if (connection.isOpen()) {
            try {
                // Moves the log's contents into the main file and cuts the log to zero length. A
                // failure is only logged, and the close still follows.
                connection.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            } catch (const std::exception& error) {
                qDebug().noquote() << "[CoreAppDatabase] WAL checkpoint uyarısı:" << error.what();
            }
            try {
                connection.close();
            } catch (const std::exception& error) {
                qDebug().noquote() << "[CoreAppDatabase] Bağlantı kapatma uyarısı:" << error.what();
            }
        }
        // Runs even when closing failed or the connection was closed before, so no entry from the
        // copied list stays registered.
        unregister(entry.handle.get());
    }
}

std::optional<QString> CoreAppDatabase::coreDatabasePathOverride() { return registry().pathOverride; }

// Affects only later default lookups; handles already open keep their file. An empty optional
// removes the override.
void CoreAppDatabase::setCoreDatabasePathOverride(std::optional<QString> path) {
    registry().pathOverride = std::move(path);
}

void CoreAppDatabase::setFolders(CoreDatabaseFolders folders) { registry().folders = std::move(folders); }

// Table, columns and order are pasted into the SQL and therefore checked first. The where text
// goes in as written, so values belong in whereArgs, in the order of its placeholders.
std::vector<SqliteRow> CoreAppDatabase::query(const QString& table, const QString& where,
                                              const std::vector<QString>& columns,
                                              const std::vector<SqliteValue>& whereArgs, const QString& orderBy,
                                              std::optional<int> limit) const {
    // Allows plain names, directions and commas: "name COLLATE NOCASE, id DESC" passes,
    // "LOWER(name)" is refused.
    static const QRegularExpression orderPattern(QStringLiteral("^[A-Za-z0-9_ ,]+$"));
    if (!isIdentifier(table)) throw ArgumentError(QStringLiteral("invalid_table_name"));
    for (const QString& column : columns) {
        if (!isIdentifier(column)) throw ArgumentError(QStringLiteral("invalid_column_name"));
    }
    if (!orderBy.isEmpty() && !orderPattern.match(orderBy).hasMatch()) {
        throw ArgumentError(QStringLiteral("invalid_order_by"));
    }
    QStringList columnList;
    for (const QString& column : columns) columnList << column;
    // An empty column list selects all columns.
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.empty() ? QStringLiteral("*") : columnList.join(QStringLiteral(", ")), table);
    if (!where.trimmed().isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    if (limit) sql += QStringLiteral(" LIMIT ") + QString::number(*limit);
    return targetDb_->query(sql, whereArgs);
}

int CoreAppDatabase::rawUpdate(const QString& sql) const { return targetDb_->execute(sql); }

void CoreAppDatabase::close() {
    // Keep the connection alive past unregister: the registry may hold the last reference to us.
    const std::shared_ptr<SqliteConnection> connection = targetDb_;
    unregister(this);
    // A second close finds no entry to remove and no open connection, so it has no effect.
    if (connection->isOpen()) connection->close();
}

}  // namespace korvala
