/*
 * Judges, heals and resets the legacy database file for the code that opens it. Some checks read
 * raw header bytes or probe a path with a short-lived connection, while others work on a
 * connection the caller lends. Healing steps log their errors and let the start go on, but a
 * missing required table or column throws StateError. Reset needs the manager's connection closed
 * first, because it deletes the files on disk.
 */
#include "infrastructure/database/database_storage_support.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "config/turkish_normalization.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/schema/legacy_table_sql.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

struct RequiredTable {
    const char* table;
    std::initializer_list<const char*> columns;
};

// Checked from top to bottom, so the error names the first gap in this order. Extra tables and
// columns in the file are not looked at.
const RequiredTable kRequiredSchema[] = {
    {"users",
     {"id", "name", "email", "password_hash", "role", "is_active", "username", "pin_hash", "business_code",
      "device_token_version", "failed_pin_attempts", "locked_until", "permissions"}},
    {"settings", {"id", "business_name", "sound_notification_enabled", "label_printer_ip", "sms_sim_subscription_id"}},
    {"business_profile", {"id", "version"}},
    {"sms_logs", {"id", "status", "event_type"}},
    {"print_queue", {"id", "status", "purpose", "device_id"}},
};

// Gives an empty array when the file can't be opened and fewer bytes than asked when it is short,
// so callers check the size before trusting the content.
QByteArray readHead(const QString& path, qint64 length) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(length);
}

// A file that is already gone counts as done, so a reset can be run again after it stopped
// halfway. A file that exists but can't be removed throws.
void deleteIfExists(const QString& path) {
    if (!QFileInfo::exists(path)) return;
    if (!QFile::remove(path)) throw StateError(QStringLiteral("file_delete_failed:%1").arg(path));
}

}  // namespace

// Looks only at the 15 characters of SQLite's header text, without opening a connection. An empty
// file is therefore no database here, although SQLite itself would open one as new.
bool DatabaseStorageSupport::isDatabaseFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    const QByteArray head = readHead(path, 16);
    return head.size() >= 15 && head.startsWith("SQLite format 3");
}

// Reads user_version straight from the file header, so no connection or lock is needed. A version
// change that still sits in the -wal file is not seen. The result 0 means an unset version as well
// as a missing, short or unreadable file.
std::uint32_t DatabaseStorageSupport::readDatabaseUserVersion(const QString& path) {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return 0;
    if (file.size() < 64 || !file.seek(60)) return 0;
    const QByteArray bytes = file.read(4);
    if (bytes.size() != 4) return 0;
    std::uint32_t value = 0;
    // The header stores the number big-endian: the bytes 00 00 00 42 (hex) give 4 * 16 + 2 = 66.
    // The cast to unsigned keeps a byte of 80 or above from being sign-extended into the higher
    // bits.
    for (const char byte : bytes) value = (value << 8) | static_cast<std::uint8_t>(byte);
    return value;
}

// Tells by version range and table names whether the file is a core-next database. An error while
// probing, such as a damaged file, counts as no.
bool DatabaseStorageSupport::isCoreNextDatabase(const QString& path) {
    const QFileInfo info(path);
    // 512 bytes is SQLite's smallest page size, so a shorter file can't hold a database.
    if (!info.isFile() || info.size() < 512) return false;
    try {
        const std::uint32_t version = readDatabaseUserVersion(path);
        // The cheap header test comes first: a legacy file at version 66 is turned away here
        // without a connection being opened.
        if (version < 3 || version > 10) return false;
        SqliteConnection probe(path, SqliteConnection::OpenMode::ReadOnly);
        const auto rows = probe.query(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' "
            "AND name IN ('ledger_entries', 'sync_events', 'financial_transactions')"));
        for (const auto& row : rows) {
            const QString name = row.textOr(QStringLiteral("name"));
            if (name == QLatin1String("ledger_entries") || name == QLatin1String("sync_events")) return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// Runs the repairs before the checks and keeps their errors apart. A failed repair is logged and
// the next step still runs; only the required-schema loop lets an exception out to the caller.
void DatabaseStorageSupport::verifyDatabaseSchemaInvariants(SqliteConnection& db) {
    try {
        if (db.tableExists(QStringLiteral("sales"))) {
            const auto columns = db.columnNames(QStringLiteral("sales"));
            if (std::find(columns.begin(), columns.end(), QStringLiteral("receipt_no")) == columns.end()) {
                db.exec(QStringLiteral("ALTER TABLE sales ADD COLUMN receipt_no TEXT"));
                db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sales_receipt ON sales (receipt_no)"));
            }
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] sales.receipt_no self-healing error:" << error.what();
    }
    try {
        db.exec(QString::fromUtf8(legacy_sql::kCreateSyncQuarantineV4));
        db.exec(QString::fromUtf8(legacy_sql::kCreateSyncQuarantineV4Index));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] sync_quarantine_v4 self-healing error:" << error.what();
    }
    for (const auto& required : kRequiredSchema) {
        const QString table = QString::fromLatin1(required.table);
        if (!db.tableExists(table)) {
            throw StateError(
                QStringLiteral("Database invariant violation: Table %1 is missing from database schema.").arg(table));
        }
        const auto columns = db.columnNames(table);
        for (const char* column : required.columns) {
            const QString name = QString::fromLatin1(column);
            if (std::find(columns.begin(), columns.end(), name) == columns.end()) {
                throw StateError(QStringLiteral("Database invariant violation: Column %1 is missing from table %2.")
                                     .arg(name, table));
            }
        }
    }
    qDebug().noquote() << "[DatabaseManager] 🛡️ All schema invariants verified successfully.";
}

// Makes the ledger the authority for customers.balance. A failure is logged and leaves the stored
// balances in place, so the start isn't stopped by it.
void DatabaseStorageSupport::reconcileAllCustomerBalances(SqliteConnection& db) {
    // A customer without ledger rows gets a NULL sum, which becomes 0.0. Rounding remains are
    // flattened as well: a sum of 0.004 gives 0.0, while 0.01 stays as it is.
    static const QString ledgerSum = QStringLiteral(
        "(SELECT CASE WHEN ABS(COALESCE(SUM(e.balance_effect), 0.0)) < 0.009 THEN 0.0 "
        "ELSE COALESCE(SUM(e.balance_effect), 0.0) END "
        "FROM v_customer_ledger_effect e WHERE e.customer_id = customers.id)");
    try {
        // Both %1 marks take the same subquery, so the test and the new value agree. A stored
        // 10.00 against a ledger sum of 12.50 differs by 2.50 and is rewritten; a difference of
        // 0.0005 is left alone, which keeps floating-point noise from causing writes at each run.
        const int changed = db.execute(QStringLiteral("UPDATE customers SET balance = %1 WHERE ABS(balance - %1) > 0.001")
                                           .arg(ledgerSum));
        if (changed > 0) {
            qDebug().noquote() << "[DatabaseManager] ⚠️"
                               << QStringLiteral("Bakiye sapması tespit edildi: %1 müşterinin bakiyesi deftere eşitlendi.")
                                      .arg(changed);
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] Customer balance reconciliation error:" << error.what();
    }
}

void DatabaseStorageSupport::standardizeCustomerNamesToTurkishUppercase(SqliteConnection& db) {
    try {
        // One named customer without a normalized name brings the whole table into the pass; with
        // none, the full read and the write transaction are skipped.
        const auto pending = db.queryOne(QStringLiteral(
            "SELECT 1 FROM customers WHERE (normalized_name IS NULL OR normalized_name = '') "
            "AND name IS NOT NULL AND name != '' LIMIT 1"));
        if (!pending) return;
        const auto rows = db.query(QStringLiteral(
            "SELECT id, name FROM customers WHERE id IS NOT NULL AND id != '' AND name IS NOT NULL AND name != ''"));
        // One transaction around all updates spares a commit per customer and keeps a
        // half-finished pass from being committed.
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        int rewritten = 0;
        for (const auto& row : rows) {
            const QString id = row.textOr(QStringLiteral("id"));
            const QString name = row.textOr(QStringLiteral("name"));
            if (id.isEmpty() || name.isEmpty()) continue;
            const QString upper = TurkishNormalization::toTurkishUpperCase(name);
            if (upper == name) continue;
            db.execute(QStringLiteral("UPDATE customers SET name = ?, normalized_name = ? WHERE id = ?"),
                       {upper, TurkishNormalization::normalizeTurkish(upper), id});
            ++rewritten;
        }
        transaction.commit();
        if (rewritten > 0) {
            qDebug().noquote() << "[DatabaseManager] 🔤"
                               << QStringLiteral("Standardized %1 customer names to Turkish uppercase.").arg(rewritten);
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[DatabaseManager] Customer name uppercase standardization error:" << error.what();
    }
}

// quick_check skips comparing index content with the tables, which makes it faster than
// integrity_check. A sound file yields "ok"; no result at all yields an empty string.
QString DatabaseStorageSupport::quickIntegrityCheck(SqliteConnection& db) {
    return db.queryText(QStringLiteral("PRAGMA quick_check;")).value_or(QString());
}

void DatabaseStorageSupport::logForeignKeyAnomalies(SqliteConnection& db) {
    const auto anomalies = db.query(QStringLiteral("PRAGMA foreign_key_check;"));
    if (anomalies.empty()) return;
    QStringList tables;
    for (const auto& row : anomalies) {
        const QString table = row.contains(QStringLiteral("table")) ? row.textOr(QStringLiteral("table")) : QString();
        const QString name = table.isEmpty() ? QStringLiteral("unknown") : table;
        if (!tables.contains(name)) tables << name;
    }
    qDebug().noquote() << "[DatabaseManager] ⚠️"
                       << QStringLiteral("%1 legacy/sync foreign-key anomalies detected in: %2. Startup will "
                                         "continue so synchronization can materialize the missing parent records.")
                              .arg(anomalies.size())
                              .arg(tables.join(QLatin1Char(',')));
}

// The foreign-key scan grows with the data, so it is handed to background work instead of holding
// up the start.
void DatabaseStorageSupport::startBackgroundDiagnostics(const QString& databasePath) {
    // The path is captured by value because the work may outlive this call.
    DatabaseFileRecovery::runFileWorkInBackground([databasePath] {
        try {
            // Opens its own connection, since the manager's belongs to the main thread. Read-only
            // mode keeps the scan from changing the file.
            SqliteConnection db(databasePath, SqliteConnection::OpenMode::ReadOnly);
            db.setBusyTimeout(DatabaseManager::kBusyTimeoutMs);
            logForeignKeyAnomalies(db);
        } catch (const std::exception& error) {
            // Caught inside the task, so a failed scan ends as a log line and doesn't escape into
            // the code that runs it.
            qDebug().noquote() << "[DatabaseManager] start-up diagnostics failed:" << error.what();
        }
    });
}

// Also checks that index entries match their table rows, so it takes longer than the quick check
// on a large file.
QString DatabaseStorageSupport::fullIntegrityCheck(SqliteConnection& db) {
    return db.queryText(QStringLiteral("PRAGMA integrity_check;")).value_or(QString());
}

// Closing comes first so that the manager no longer holds the file while it is deleted. The next
// getDatabase then opens a new one.
void DatabaseStorageSupport::resetDatabase(DatabaseManager& manager) {
    manager.close();
    if (manager.isInMemory()) return;
    const QString path = manager.getLegacyDatabasePath();
    const QString backup = DatabaseFileRecovery::upgradeBackupPath(path);
    const QString snapshot = DatabaseFileRecovery::safeSnapshotPath(path);
    // The upgrade backup and the snapshot go too, so a later recovery can't bring the old data
    // back. The -wal files must not stay behind, since SQLite could apply one to a new file of the
    // same name. The first failed delete throws and leaves the files after it in place.
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), backup,
                                backup + QStringLiteral("-wal"), backup + QStringLiteral("-shm"), snapshot,
                                snapshot + QStringLiteral("-wal"), snapshot + QStringLiteral("-shm"),
                                path + QStringLiteral(".bak"), path + QStringLiteral("-wal.bak"),
                                path + QStringLiteral("-shm.bak")}) {
        deleteIfExists(file);
    }
}

}  // namespace korvala
