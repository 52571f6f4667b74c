/*
 * Keeps one SQLite connection for the application and takes the database file through creation,
 * upgrade, checks and recovery whenever it has to be opened. getDatabase returns the live
 * connection or goes on to openAndSetupDatabase, which leaves the file-level work to
 * initializeDatabase and then runs repairs on the open connection. initializeDatabase packs the
 * create, upgrade and open steps as hooks for openDatabaseWithHooks, and turns to a copy beside
 * the file when that open fails. Connections that are replaced or closed move to retired_, so
 * references handed out earlier still point at an object. close() and the destructor wait for
 * background file work to end.
 */
#include "infrastructure/database/database_manager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>
#include <set>
#include <string>

#include "infrastructure/database/database_error_log.h"
#include "infrastructure/database/database_exceptions.h"
#include "infrastructure/database/database_file_creation.h"
#include "infrastructure/database/customer_duplicate_keys.h"
#include "infrastructure/database/customer_search_columns.h"
#include "infrastructure/database/product_catalogue_columns.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/database_open_hooks.h"
#include "infrastructure/database/database_storage_support.h"
#include "infrastructure/database/pending_sale_receipts.h"
#include "infrastructure/database/customer_ledger_figures.h"
#include "infrastructure/database/report_days.h"
#include "infrastructure/database/durability_pragmas.h"
#include "infrastructure/database/schema/database_schema.h"
#include "infrastructure/database/schema/database_schema_auxiliary.h"
#include "infrastructure/database/schema/database_triggers.h"
#include "infrastructure/database/schema/migrations/database_migrations.h"
#include "infrastructure/database/schema/migrations/shared_preferences_source.h"
#include "platform/known_folders.h"
#include "platform/private_files.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

// SQLite's name for a database in memory. Each connection opened on it gets a separate, empty
// database.
const QString kInMemoryPath = QStringLiteral(":memory:");

// For open-time repairs and tunings that the next open tries again; never fatal. A step that
// keeps failing warns once a run, by its name: a line at every open would bury a new failure.
void ignoreFailure(const char* name, const std::function<void()>& step) {
    // Only exceptions derived from std::exception are absorbed; anything else still reaches the
    // caller.
    try {
        step();
    } catch (const std::exception& error) {
        // The set is shared by all managers and threads, hence the lock. The name is the key: two
        // steps that pass the same name, as the two "busy timeout" calls do, share one warning.
        static std::mutex mutex;
        static std::set<std::string> warned;
        {
            const std::lock_guard lock(mutex);
            if (!warned.insert(name).second) return;
        }
        qWarning().noquote() << "[DatabaseManager] open step skipped:" << name << "-" << error.what();
    }
}

}  // namespace

// Fills in what the caller left out: the system clock and the default upgrade ladder. The clock is
// a plain pointer that is not owned here, so a clock passed in must outlive the manager.
DatabaseManager::DatabaseManager(DatabaseManagerOptions options) : options_(std::move(options)) {
    if (!options_.clock) options_.clock = &SystemClock::instance();
    if (!options_.upgradeLadder) {
        const Clock* clock = options_.clock;
        // The ladder captures the clock and the folder function by value and not the manager, so
        // it does not depend on where the manager lives.
        options_.upgradeLadder = [clock, supportFolder = options_.applicationSupportFolder](SqliteConnection& db,
                                                                                           int oldVersion) {
            MigrationContext context;
            context.clock = clock;
            // Only files older than 22 kept settings in the preferences file: the one beside this
            // manager's databases, never the user's own when a test or a check names a folder.
            if (oldVersion < 22) {
                // A file at version 21 gets a preferences source; one at 22 leaves
                // context.preferences unset. A missing or empty support folder falls back to the
                // default preferences path.
                const QString folder = supportFolder ? supportFolder() : QString();
                const QString path = folder.isEmpty() ? SharedPreferences::defaultFilePath()
                                                      : QDir(folder).filePath(QStringLiteral("shared_preferences.json"));
                context.preferences =
                    std::make_shared<SharedPreferencesSource>(std::make_shared<SharedPreferences>(path));
            }
            DatabaseMigrations::onUpgrade(db, oldVersion, kSchemaVersion, context);
        };
    }
}

// Covers a manager dropped without close(). The wait is for the whole file-work pool, which is not
// tied to one manager.
DatabaseManager::~DatabaseManager() { DatabaseFileRecovery::waitForFileWork(); }

// Built on the first call with default options; C++ makes that first construction happen once even
// when threads race for it.
DatabaseManager& DatabaseManager::instance() {
    static DatabaseManager manager;
    return manager;
}

// An explicit option wins in both directions: inMemory = false keeps the file database even while
// the environment variable is set.
bool DatabaseManager::isInMemory() const { return options_.inMemory.value_or(inMemorySwitch()); }

// Only the presence of the variable counts, so setting it to 0 switches memory mode on as well.
bool DatabaseManager::inMemorySwitch() { return qEnvironmentVariableIsSet(kInMemoryEnvironmentVariable); }

// Tries the option, then the known folder, then Qt's own location; an empty answer moves on to the
// next. The folder is only named here, and initializeDatabase makes it.
QString DatabaseManager::getDatabasesPath() const {
    QString support = options_.applicationSupportFolder ? options_.applicationSupportFolder() : QString();
    if (support.isEmpty()) support = KnownFolders::applicationSupport();
    if (support.isEmpty()) support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(support).filePath(QStringLiteral("databases"));
}

QString DatabaseManager::getLegacyDatabasePath() const {
    return QDir(getDatabasesPath()).filePath(QStringLiteral("korvala_pos.db"));
}

QString DatabaseManager::getCoreNextDatabasePath() const {
    // The override replaces the whole file path, not just the folder.
    if (const auto path = coreNextDatabasePathOverride()) return *path;
    return QDir(getDatabasesPath()).filePath(QStringLiteral("korvala_core_v2.db"));
}

std::unique_ptr<SqliteConnection> DatabaseManager::openDatabaseConnection(const QString& path, bool) const {
    // Every connection made here is already separate from the shared one.
    auto connection = std::make_unique<SqliteConnection>(path, SqliteConnection::OpenMode::ReadOnly);
    ignoreFailure("busy timeout", [&] { connection->setBusyTimeout(kBusyTimeoutMs); });
    return connection;
}

// Gives the shared connection, opening it when there is none or when it no longer answers. A call
// after close() opens the database again and clears the closed mark.
SqliteConnection& DatabaseManager::getDatabase() {
    const bool wasClosed = closedMark_;
    closedMark_ = false;
    if (connection_ && connection_->isOpen()) {
        // A connection inside its own transaction is in use this very moment.
        if (connection_->inTransaction()) return *connection_;
        try {
            // A trivial query proves that the connection still works; isOpen alone does not show
            // that the file behind it can still be read.
            connection_->queryOneCached(QStringLiteral("SELECT 1"));
            return *connection_;
        } catch (const SqliteAccessError&) {
            // An access error is passed on as it is rather than taken for a stale connection and
            // answered with a reopen.
            throw;
        } catch (const std::exception& error) {
            qDebug().noquote() << "[DatabaseManager] ⚠️"
                               << QStringLiteral("Stale or closed connection detected (%1). Reopening...")
                                      .arg(QString::fromUtf8(error.what()));
        }
    }
    // A file being replaced must not be read half-copied; the open waits for the swap to end.
    if (isBackupInProgress()) {
        // This call opened nothing, so the mark goes back: a manager that was closed before it
        // must still report itself closed.
        closedMark_ = wasClosed;
        throw DatabaseLockedException();
    }
    // Moving the pointer out leaves connection_ null, so if the open below fails, the next call
    // starts a new open instead of finding the old connection.
    if (connection_) retire(std::move(connection_));
    // Stops an open from starting inside another one, for instance when a step of the open itself
    // asks for the shared database.
    if (opening_) throw StateError(QStringLiteral("database_open_in_progress"));
    opening_ = true;
    try {
        connection_ = openAndSetupDatabase();
    } catch (...) {
        // The flag must be cleared on failure too, or each later call that needs an open would end
        // in database_open_in_progress.
        opening_ = false;
        throw;
    }
    opening_ = false;
    return *connection_;
}

// Marks the manager closed even when nothing was open. The connection is closed first and then
// retired, so a holder of the old reference finds a closed connection, not a destroyed one.
void DatabaseManager::close() {
    closedMark_ = true;
    // What follows a close (a restore, a reset, the end) may move or delete the file under them.
    DatabaseFileRecovery::waitForFileWork();
    if (!connection_) return;
    ignoreFailure("close", [&] { connection_->close(); });
    retire(std::move(connection_));
}

// Drops the current connection without closing it or waiting for file work; holders may go on
// using it while the next getDatabase opens a new one.
void DatabaseManager::reset() {
    closedMark_ = false;
    if (connection_) retire(std::move(connection_));
}

// A manager that has not opened anything yet, or was just reset, counts as not closed: the mark is
// off and there is no connection to ask.
bool DatabaseManager::isClosed() const {
    if (closedMark_) return true;
    return connection_ && !connection_->isOpen();
}

// Takes ownership so that references given out by getDatabase do not dangle.
void DatabaseManager::retire(std::unique_ptr<SqliteConnection> connection) {
    if (!connection) return;
    // A retired connection may stay open for holders of it, but keeps no prepared statements.
    connection->clearStatementCache();
    retired_.push_back(std::move(connection));
}

// Runs the setup that needs a fully opened database. An exception from here goes to the caller of
// getDatabase without a restore, because only the open inside initializeDatabase is covered by the
// recovery.
std::unique_ptr<SqliteConnection> DatabaseManager::openAndSetupDatabase() {
    auto db = initializeDatabase();
    ignoreFailure("busy timeout", [&] { db->setBusyTimeout(kBusyTimeoutMs); });
    DatabaseStorageSupport::verifyDatabaseSchemaInvariants(*db);
    DatabaseTriggers::verifyAndRepairTriggers(*db);
    ProductCatalogueColumns::ensure(*db, ProductCatalogueColumns::Engine::legacy);
    DatabaseStorageSupport::reconcileAllCustomerBalances(*db);
    DatabaseStorageSupport::standardizeCustomerNamesToTurkishUppercase(*db);
    CustomerSearchColumns::ensure(*db);
    CustomerDuplicateKeys::ensure(*db);
    if (ReportDays::ensure(*db)) qDebug().noquote() << "[DatabaseManager] open step: report days marked for a rebuild";
    if (CustomerLedgerFigures::ensure(*db)) qDebug().noquote() << "[DatabaseManager] open step: customer ledger figures summed again";
    DatabaseSchemaAuxiliary::ensureReadIndexes(*db);
    // Comes last so that only an open that passed each step above counts as good. Pruning of
    // quarantined copies relies on this time to decide which ones are old enough to remove.
    if (!isInMemory()) DatabaseFileRecovery::recordSuccessfulOpen(getLegacyDatabasePath(), clock());
    return db;
}

void DatabaseManager::configureConnection(SqliteConnection& db) {
    ignoreFailure("busy_timeout", [&] { db.exec(QStringLiteral("PRAGMA busy_timeout = 30000")); });
    // 32 MB: a shop's working set of random row keys stays in memory as the file grows.
    ignoreFailure("cache_size", [&] { db.exec(QStringLiteral("PRAGMA cache_size = -32768")); });
    // Each statement of a write keeps its undo pages here; on disk that was a file write per
    // statement, several per order line.
    ignoreFailure("temp_store", [&] { db.exec(QStringLiteral("PRAGMA temp_store = MEMORY")); });
    applyDurabilityPragmas(db);
}

// Tables come first because triggers are attached to them; the default rows go in last, with the
// triggers already in place.
void DatabaseManager::onCreate(SqliteConnection& db) const {
    DatabaseSchema::createTables(db, clock());
    DatabaseTriggers::createTriggers(db);
    insertDefaultData(db);
}

void DatabaseManager::onUpgrade(SqliteConnection& db, int oldVersion) const {
    // The ladder runs with the triggers gone, so rows it rewrites do not set them off.
    DatabaseTriggers::dropTriggers(db);
    if (options_.upgradeLadder) options_.upgradeLadder(db, oldVersion);
    // createTriggers makes the audit table first: no ladder step does, and without it every
    // posting on an upgraded file would fail.
    DatabaseTriggers::createTriggers(db);
}

// Writes the single settings row and the walk-in customer of a new database.
void DatabaseManager::insertDefaultData(SqliteConnection& db) const {
    // Values match the columns by position: 9100 and 80 go to printer_port and paper_width, 15 and
    // 100.0 to the reminder days and minimum amount. Only created_at is bound, so a new column
    // needs its value at the same place in the second list.
    db.execute(QStringLiteral(
                   "INSERT INTO settings (business_name, business_phone, business_address, currency, owner_name, "
                   "business_email, business_city, business_district, business_type, printer_port, paper_width, "
                   "print_receipt, print_qr_code, print_product_details, print_barcode, print_copies, vat_categories, "
                   "sms_enabled, qr_enabled, qr_format, debug_mode, sound_notification_enabled, "
                   "sms_auto_debt_reminder_enabled, sms_auto_debt_reminder_days, sms_auto_debt_reminder_min_amount, "
                   "label_printer_enabled, label_printer_name, label_printer_ip, label_printer_port, "
                   "label_printer_copies, label_printer_language, label_width_mm, label_height_mm, label_gap_mm, "
                   "label_auto_detect_gap, label_dpi, admin_pin_code, created_at) VALUES ('', '', '', '₺', '', '', "
                   "'', '', '', 9100, 80, 1, 0, 1, 0, 1, '[]', 0, 0, 'type|id|timestamp|customerId|amount|hash', 0, "
                   "0, 0, 15, 100.0, 0, NULL, '', 9100, 1, 'tspl', 50, 30, 2, 0, 203, NULL, ?)"),
               {clock().now().toLocalIso()});
    const QString createdAt = clock().now().toLocalIso();
    const QString updatedAt = clock().now().toLocalIso();
    db.execute(QStringLiteral("INSERT INTO customers (id, name, email, phone, balance, credit_limit, status, "
                              "created_at, updated_at) VALUES ('', 'Peşin Müşteri', '', '', 0.0, 0.0, 'active', ?, ?)"),
               {createdAt, updatedAt});
}

// An existing walk-in row is kept with its name and balance, since OR IGNORE skips a conflicting
// insert. This makes it harmless to call at every open.
void DatabaseManager::insertWalkInCustomer(SqliteConnection& db, const QString& time) const {
    db.execute(QStringLiteral("INSERT OR IGNORE INTO customers (id, name, email, phone, balance, status, created_at, "
                              "updated_at) VALUES ('', 'Peşin Müşteri', '', '', 0.0, 'active', ?, ?)"),
               {time, time});
}

// Runs as the open hook of the normal open. An exception from here makes initializeDatabase try a
// copy of the file; the small repairs below are absorbed instead.
void DatabaseManager::mainOpenHook(SqliteConnection& db, bool isQuickCheckDue) const {
    // SQLite holds this setting per connection and not in the file, so it has to be set at each
    // open.
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // The full check grows with the file (seconds at 200 MB); the open runs the page-level
    // quick check (or leaves it to the worker after the open) and the start-up diagnostics
    // run the full one.
    if (isQuickCheckDue) {
        const QString integrity = DatabaseStorageSupport::quickIntegrityCheck(db);
        if (integrity != QLatin1String("ok")) {
            throw AppError(QStringLiteral("SQLite integrity check failed: ") + integrity);
        }
    }
    ignoreFailure("customers.address", [&] {
        // ALTER TABLE fails on a column that is already there, so the column is looked up first.
        if (db.queryInt64(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('customers') WHERE name = 'address'")) != 0) return;
        db.exec(QStringLiteral("ALTER TABLE customers ADD COLUMN address TEXT;"));
        qDebug().noquote() << "[DatabaseManager] open step: customers.address added";
    });
    ignoreFailure("pending_sale_receipts", [&] {
        if (PendingSaleReceipts::ensure(db)) qDebug().noquote() << "[DatabaseManager] open step: pending_sale_receipts added";
    });
    ignoreFailure("customers.normalized_name", [&] {
        // Only rows without a normalized name are touched, so names filled at one open are not
        // rewritten at the next.
        db.exec(QStringLiteral("UPDATE customers SET normalized_name = LOWER(name) WHERE (normalized_name IS NULL "
                               "OR normalized_name = '') AND name IS NOT NULL AND name != ''"));
        if (const int changed = db.changes(); changed > 0) {
            qDebug().noquote() << "[DatabaseManager] open step: customers.normalized_name filled for" << changed << "rows";
        }
    });
    try {
        insertWalkInCustomer(db, clock().now().toUtcIso());
    } catch (const SqliteError& error) {
        // The open goes on without it: the walk-in row is a convenience the next open retries.
        qDebug().noquote() << "[DatabaseManager] walk-in customer not written:" << error.what();
    }
}

// Prepares the file, opens it with the hooks and falls back to a copy on failure. The refusals for
// a foreign or newer schema are thrown before the try block, so they never lead to a quarantine or
// a restore.
std::unique_ptr<SqliteConnection> DatabaseManager::initializeDatabase() {
    const bool inMemory = isInMemory();
    const QString path = inMemory ? kInMemoryPath : getLegacyDatabasePath();

    DatabaseOpenHooks hooks;
    hooks.version = kSchemaVersion;
    hooks.configure = &DatabaseManager::configureConnection;
    hooks.create = [this](SqliteConnection& db) { onCreate(db); };
    hooks.upgrade = [this](SqliteConnection& db, int oldVersion) { onUpgrade(db, oldVersion); };

    std::optional<QString> snapshotPath;
    bool upgradeBackupTaken = false;
    // Held until the file is open: a second process waits instead of judging a half-made file.
    std::optional<DatabaseCreationLock> creationLock;
    if (!inMemory) {
        // The databases folder is ours alone, also when an older version made it.
        ignoreFailure("database folder", [&] { PrivateFiles::makeFolder(QFileInfo(path).absolutePath()); });
        PrivateFiles::restrict(QFileInfo(path).absolutePath());
        creationLock.emplace(path);
        // Asked only once the lock is held: a file that another process finished in the meantime
        // counts as existing and goes through the checks below.
        const bool existed = QFileInfo::exists(path);
        // These hooks only create a file. Normal configuration and the open steps follow later,
        // when the finished file is opened with mainHooks.
        DatabaseOpenHooks createOnly;
        createOnly.version = kSchemaVersion;
        createOnly.create = hooks.create;
        if (existed && !DatabaseStorageSupport::isDatabaseFile(path)) {
            DatabaseFileRecovery::rebuildUnreadableFile(path, createOnly, clock());
        }
        // The path is asked again because a rebuild may have changed what is there; a first start
        // arrives here too.
        if (!QFileInfo::exists(path)) DatabaseFileCreation::createAtomically(path, createOnly);
        // The header is read again since a rebuild may have put another file in place. A file that
        // was only just created for a first start skips this block and so gets no snapshot in this
        // open.
        if (existed && DatabaseStorageSupport::isDatabaseFile(path)) {
            // Must come before the version checks: user_version 3 would pass there as an old
            // legacy file and be sent through the upgrade ladder.
            if (DatabaseStorageSupport::isCoreNextDatabase(path)) {
                throw IncompatibleDatabaseSchemaException(
                    QStringLiteral("Şema sınırı ihlali: \"%1\" dosyasının Vudu Divu şemasına ait olduğu doğrulandı "
                                   "(user_version: 3, Vudu Divu tabloları mevcut). Legacy DatabaseManager (şema sürümü "
                                   "%2) bu veritabanına bağlanamaz ve legacy migration/trigger uygulayamaz. Vudu Divu "
                                   "veritabanı CoreAppDatabase üzerinden açılmalıdır.")
                        .arg(path, QString::number(kSchemaVersion)));
            }
            snapshotPath = DatabaseFileRecovery::safeSnapshotPath(path);
            const std::uint32_t version = DatabaseStorageSupport::readDatabaseUserVersion(path);
            if (version > static_cast<std::uint32_t>(kSchemaVersion)) {
                throw IncompatibleDatabaseSchemaException(
                    QStringLiteral("Bilinmeyen veya daha yüksek şema sürümü: %1 > %2. Güvensiz açılış veya şema geri "
                                   "alma engellendi (fail-closed).")
                        .arg(version)
                        .arg(kSchemaVersion));
            }
            // Version 0 and the current version need no backup. A backup that cannot be taken
            // throws, which ends the open before the ladder has changed anything.
            if (version >= 1 && version < static_cast<std::uint32_t>(kSchemaVersion)) {
                DatabaseFileRecovery::takeUpgradeBackup(path);
                upgradeBackupTaken = true;
            }
        }
    }

    // A worker found the file damaged after the last open: this one checks before it trusts it.
    const bool isCheckedAfterOpen =
        !inMemory && options_.checksAfterOpen && !QFileInfo::exists(DatabaseFileRecovery::failedCheckMarkerPath(path));
    DatabaseOpenHooks mainHooks = hooks;
    mainHooks.open = [this, isCheckedAfterOpen](SqliteConnection& db) { mainOpenHook(db, !isCheckedAfterOpen); };
    std::unique_ptr<SqliteConnection> db;
    try {
        db = openDatabaseWithHooks(path, mainHooks);
    } catch (const std::exception& error) {
        // Kept because a plain throw inside the inner catch would pass on the recovery's error,
        // not this one.
        const std::exception_ptr firstFailure = std::current_exception();
        qDebug().noquote() << "[DatabaseManager] ❌ Database open failed:" << error.what();
        DatabaseErrorLog::report(error, QStringLiteral("db_open_failed"));
        if (inMemory) throw;
        QString source;
        // snapshotPath holds a name, not proof of a file, so existence is checked. The upgrade
        // backup is second choice and counts only if this very open took it; one left from an
        // earlier upgrade is not used.
        if (snapshotPath && QFileInfo::exists(*snapshotPath)) {
            source = *snapshotPath;
        } else if (upgradeBackupTaken && QFileInfo::exists(DatabaseFileRecovery::upgradeBackupPath(path))) {
            source = DatabaseFileRecovery::upgradeBackupPath(path);
        }
        if (source.isEmpty()) throw;
        // Starts from the plain hooks, so create and upgrade still apply to an older copy, but the
        // open step is replaced by one that checks the copy at once and never defers it.
        DatabaseOpenHooks reopenHooks = hooks;
        reopenHooks.open = [](SqliteConnection& restored) {
            restored.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            const QString check = DatabaseStorageSupport::quickIntegrityCheck(restored);
            if (check != QLatin1String("ok")) {
                throw AppError(QStringLiteral("Restored snapshot integrity check failed: ") + check);
            }
        };
        try {
            // Returns past the steps below, so this open does not refresh the snapshot it may just
            // have been restored from.
            return DatabaseFileRecovery::restoreAndReopen(path, source, reopenHooks, clock());
        } catch (const std::exception& recoveryError) {
            qDebug().noquote() << "[DatabaseManager] ❌ Safe snapshot recovery re-open failed:" << recoveryError.what();
            DatabaseErrorLog::report(recoveryError, QStringLiteral("db_snapshot_recovery_failed"));
            std::rethrow_exception(firstFailure);
        }
    }

    ignoreFailure("walk-in customer", [&] { insertWalkInCustomer(*db, clock().now().toLocalIso()); });
    ignoreFailure("views", [&] { DatabaseSchema::createViews(*db); });
    // Done after the open, when SQLite's side files may exist and need narrowing as well.
    if (!inMemory) DatabaseFileRecovery::keepPrivate(path);
    if (isCheckedAfterOpen) {
        DatabaseFileRecovery::checkAndRefreshSnapshotAfterOpen(path, snapshotPath.has_value());
    } else {
        // Reaching this point without a deferred check means the quick check passed, so the marker
        // has done its job and the next open may defer the check again.
        if (!inMemory) ignoreFailure("check marker", [&] { QFile::remove(DatabaseFileRecovery::failedCheckMarkerPath(path)); });
        if (snapshotPath) DatabaseFileRecovery::refreshSafeSnapshot(*db, path);
    }
    return db;
}

}  // namespace korvala
