/*
 * Runs COUNT queries over a legacy database and reports one issue per table or money pair that has
 * hits. The table names are read first and columns are looked up before they are used, so a file
 * with another schema skips the checks it has no tables or columns for instead of failing on them.
 * Event tables come before money pairs in the result.
 */
#include "core_next/infrastructure/migration/cutover_source_audit.h"

#include "core_next/infrastructure/migration/migration_bridge_support.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

struct MoneyPair {
    const char* table;
    const char* liraColumn;
    const char* shadowColumn;
};

// Each shadow column holds the lira column's value in hundredths. The names are pasted into SQL as
// identifiers, so only constants belong here.
constexpr MoneyPair kMoneyPairs[] = {
    {"customers", "balance", "balance_minor"},
    {"sales", "total_amount", "total_amount_minor"},
    {"sales", "paid_amount", "paid_amount_minor"},
    {"sales", "debt_amount", "debt_amount_minor"},
    {"financial_transactions", "amount", "amount_minor"},
    {"financial_transactions", "paid_amount", "paid_amount_minor"},
    {"financial_transactions", "debt_amount", "debt_amount_minor"},
};

QSet<QString> tableNames(SqliteConnection& db) {
    QSet<QString> names;
    for (const SqliteRow& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
        names.insert(row.textOr(QStringLiteral("name")));
    }
    return names;
}

}  // namespace

QString CutoverSourceIssue::toString() const {
    return code + QStringLiteral(" (") + detail + QStringLiteral(": ") + QString::number(count) + QLatin1Char(')');
}

std::vector<CutoverSourceIssue> CutoverSourceAudit::inspect(SqliteConnection& legacyDb) {
    std::vector<CutoverSourceIssue> issues;
    const QSet<QString> tables = tableNames(legacyDb);
    for (const char* name : {"sync_quarantine_v4", "sync_conflicts_v4"}) {
        const QString table = QString::fromLatin1(name);
        if (!tables.contains(table)) continue;
        // The names are code constants, never text from the file.
        const bool hasResolved = migration_bridge::tableColumns(legacyDb, table).contains(QStringLiteral("resolved_at"));
        // Without a resolved_at column nothing marks a row as settled, so every row of the table
        // counts as unresolved.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\"%2")
                                .arg(table, hasResolved ? QStringLiteral(" WHERE resolved_at IS NULL") : QString());
        const int count = static_cast<int>(legacyDb.queryInt64(sql).value_or(0));
        if (count > 0) issues.push_back({QStringLiteral("unresolved_source_events"), table, count});
    }
    for (const MoneyPair& pair : kMoneyPairs) {
        const QString table = QString::fromLatin1(pair.table);
        if (!tables.contains(table)) continue;
        const QSet<QString> columns = migration_bridge::tableColumns(legacyDb, table);
        const QString lira = QString::fromLatin1(pair.liraColumn);
        const QString shadow = QString::fromLatin1(pair.shadowColumn);
        if (!columns.contains(lira) || !columns.contains(shadow)) continue;
        // A zero or NULL on either side keeps the row out of the count. 12.34 lira expects 1234,
        // so a shadow of 1230 is counted. ROUND must come before CAST, which truncates: 0.29 * 100
        // is slightly under 29 in floating point and would become 28.
        const QString sql = QStringLiteral(
                                "SELECT COUNT(*) FROM \"%1\" WHERE \"%2\" != 0 AND \"%3\" != 0 "
                                "AND CAST(ROUND(\"%2\" * 100) AS INTEGER) != \"%3\"")
                                .arg(table, lira, shadow);
        const int count = static_cast<int>(legacyDb.queryInt64(sql).value_or(0));
        // The column goes into the code and the table into the detail, so paid_amount in sales and
        // in financial_transactions stay two separate issues.
        if (count > 0) issues.push_back({QStringLiteral("ambiguous_money:") + lira, table, count});
    }
    return issues;
}

}  // namespace korvala
