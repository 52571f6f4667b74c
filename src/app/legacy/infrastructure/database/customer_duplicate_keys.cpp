#include "infrastructure/database/customer_duplicate_keys.h"

#include <QDebug>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "config/turkish_normalization.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

const QString kTrigger = QStringLiteral("customers_duplicate_keys_au");

// A writer that changed the name or the phone and left the keys as they were: they no longer
// hold, so the row goes back to being a candidate for every check.
const QString kTriggerSql = QStringLiteral(
    "CREATE TRIGGER customers_duplicate_keys_au AFTER UPDATE OF name, phone ON customers "
    "WHEN (NEW.name IS NOT OLD.name OR NEW.phone IS NOT OLD.phone) AND NEW.dup_name_key IS OLD.dup_name_key "
    "AND NEW.dup_phone_key IS OLD.dup_phone_key "
    "BEGIN UPDATE customers SET dup_name_key = NULL, dup_phone_key = NULL WHERE rowid = NEW.rowid; END");

bool hasColumns(SqliteConnection& db) {
    bool name = false;
    bool phone = false;
    for (const SqliteRow& row : db.query(QStringLiteral("PRAGMA table_info(customers)"))) {
        const QString column = row.textOr(QStringLiteral("name"));
        name = name || column == u"dup_name_key";
        phone = phone || column == u"dup_phone_key";
    }
    return name && phone;
}

}  // namespace

QString CustomerDuplicateKeys::nameKey(const QString& name) { return TurkishNormalization::normalizeTurkish(name.trimmed()); }

QString CustomerDuplicateKeys::phoneKey(const QString& phone) {
    QString digits;
    for (const QChar c : phone) {
        if (c >= u'0' && c <= u'9') digits.append(c);
    }
    if (digits.startsWith(QLatin1String("90"))) digits = digits.mid(2);
    else if (digits.startsWith(QLatin1Char('0'))) digits = digits.mid(1);
    return digits.right(7);
}

QString CustomerDuplicateKeys::candidateCondition(bool withName, bool withPhone) {
    QStringList terms;
    if (withName) terms << QStringLiteral("dup_name_key = ?");
    if (withPhone) terms << QStringLiteral("dup_phone_key = ?");
    terms << QStringLiteral("dup_name_key IS NULL") << QStringLiteral("dup_phone_key IS NULL");
    return QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(")");
}

bool CustomerDuplicateKeys::present(SqliteConnection& db) {
    // Asked at every add: a connection that had the columns keeps them until it closes, so only
    // a yes is remembered (the open adds them after any no).
    thread_local std::vector<std::uint64_t> keyed;
    if (std::find(keyed.begin(), keyed.end(), db.serial()) != keyed.end()) return true;
    if (!db.tableExists(QStringLiteral("customers")) || !hasColumns(db)) return false;
    if (keyed.size() >= 64) keyed.erase(keyed.begin());
    keyed.push_back(db.serial());
    return true;
}

void CustomerDuplicateKeys::fillMissing(SqliteConnection& db) {
    const auto rows = db.queryCached(QStringLiteral(
        "SELECT rowid, name, phone FROM customers WHERE dup_name_key IS NULL OR dup_phone_key IS NULL"));
    for (const SqliteRow& row : rows) {
        db.executeCached(QStringLiteral("UPDATE customers SET dup_name_key = ?, dup_phone_key = ? WHERE rowid = ?"),
                         {nameKey(row.textOr(QStringLiteral("name"))), phoneKey(row.textOr(QStringLiteral("phone"))),
                          row.int64Or(QStringLiteral("rowid"), 0)});
    }
}

void CustomerDuplicateKeys::ensure(SqliteConnection& db) {
    try {
        if (!db.tableExists(QStringLiteral("customers"))) return;
        SqliteTransaction transaction(db, SqliteTransaction::Mode::Immediate);
        QStringList existing;
        for (const SqliteRow& row : db.query(QStringLiteral("PRAGMA table_info(customers)"))) {
            existing << row.textOr(QStringLiteral("name"));
        }
        bool added = false;
        for (const QString& column : {QStringLiteral("dup_name_key"), QStringLiteral("dup_phone_key")}) {
            if (existing.contains(column)) continue;
            db.exec(QStringLiteral("ALTER TABLE customers ADD COLUMN %1 TEXT").arg(column));
            added = true;
        }
        // Rewritten only when its text differs, so a file that has it all is left as it was.
        if (db.queryText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {kTrigger}) !=
            kTriggerSql) {
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(kTrigger));
            db.exec(kTriggerSql);
        }
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customers_dup_name_key ON customers (dup_name_key)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customers_dup_phone_key ON customers (dup_phone_key)"));
        // Only with new columns: an open leaves a file's rows as they were, the next add keys
        // what other writers left.
        if (added) fillMissing(db);
        transaction.commit();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[CustomerDuplicateKeys] not in place:" << error.what();
    }
}

}  // namespace korvala
