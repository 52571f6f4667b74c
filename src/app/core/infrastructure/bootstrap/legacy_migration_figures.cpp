/*
 * Condenses a legacy database into a few counts and totals that can be stored as JSON and compared
 * later. The figures are read from the tables, written with toJson(), read back with fromJson()
 * and set against a fresh reading with sameAs(). Money is held as whole kuruş so that it compares
 * exactly, while stock stays a real number. Older table layouts are handled by looking for tables
 * and columns before querying them.
 */
#include "infrastructure/bootstrap/legacy_migration_figures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "core_next/infrastructure/migration/migration_bridge_engine.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

// The comparison is case-sensitive, so the name must be spelled just as columnNames() returns it.
bool hasColumn(SqliteConnection& db, const QString& table, const QString& column) {
    for (const QString& name : db.columnNames(table)) {
        if (name == column) return true;
    }
    return false;
}

// A table name cannot be a bound parameter, so it is spliced into the SQL text; callers pass fixed
// literals only. Testing for the table first keeps the query from failing on a missing one.
std::int64_t count(SqliteConnection& db, const QString& table) {
    if (!db.tableExists(table)) return 0;
    return db.queryInt64(QStringLiteral("SELECT COUNT(*) as cnt FROM %1;").arg(table)).value_or(0);
}

}  // namespace

// Rounding matters because most decimal fractions are inexact in binary: 0.29 * 100 gives
// 28.999999999999996, which a plain cast would cut to 28 and llround turns into 29.
std::int64_t roundLiraToCents(double lira) { return static_cast<std::int64_t>(std::llround(lira * 100.0)); }

// Stock is a sum of doubles and can differ in its last digits between two readings, hence the
// tolerance: 10.0004 equals 10.0, 10.002 does not.
bool LegacyMigrationFigures::sameAs(const LegacyMigrationFigures& other) const {
    return products == other.products && std::abs(stockTotal - other.stockTotal) <= 0.001 &&
           customers == other.customers && balanceCents == other.balanceCents && sales == other.sales &&
           salesCents == other.salesCents && refunds == other.refunds && refundsCents == other.refundsCents;
}

QString LegacyMigrationFigures::toJson() const {
    // The keys must stay in step with the list fromJson() checks. The casts select the integer
    // form of QJsonValue, whatever type std::int64_t is on the platform.
    const QJsonObject object{{QStringLiteral("products"), static_cast<qint64>(products)},
                             {QStringLiteral("stock_total"), stockTotal},
                             {QStringLiteral("customers"), static_cast<qint64>(customers)},
                             {QStringLiteral("balance_cents"), static_cast<qint64>(balanceCents)},
                             {QStringLiteral("sales"), static_cast<qint64>(sales)},
                             {QStringLiteral("sales_cents"), static_cast<qint64>(salesCents)},
                             {QStringLiteral("refunds"), static_cast<qint64>(refunds)},
                             {QStringLiteral("refunds_cents"), static_cast<qint64>(refundsCents)}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<LegacyMigrationFigures> LegacyMigrationFigures::fromJson(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    for (const char* key : {"products", "stock_total", "customers", "balance_cents", "sales", "sales_cents", "refunds",
                            "refunds_cents"}) {
        // isDouble() holds for any JSON number, whole ones included. Without this test a missing
        // key would read as 0 below and pass for a real figure.
        if (!object.value(QLatin1String(key)).isDouble()) return std::nullopt;
    }
    LegacyMigrationFigures figures;
    figures.products = object.value(QStringLiteral("products")).toInteger();
    figures.stockTotal = object.value(QStringLiteral("stock_total")).toDouble();
    figures.customers = object.value(QStringLiteral("customers")).toInteger();
    figures.balanceCents = object.value(QStringLiteral("balance_cents")).toInteger();
    figures.sales = object.value(QStringLiteral("sales")).toInteger();
    figures.salesCents = object.value(QStringLiteral("sales_cents")).toInteger();
    figures.refunds = object.value(QStringLiteral("refunds")).toInteger();
    figures.refundsCents = object.value(QStringLiteral("refunds_cents")).toInteger();
    return figures;
}

// Stock is not part of the text, so two descriptions can read alike although sameAs() found a
// difference in stock.
QString LegacyMigrationFigures::describe() const {
    return QStringLiteral("ürün %1, müşteri %2, bakiye %3 kuruş, satış %4 / %5 kuruş, iade %6 / %7 kuruş")
        .arg(products)
        .arg(customers)
        .arg(balanceCents)
        .arg(sales)
        .arg(salesCents)
        .arg(refunds)
        .arg(refundsCents);
}

LegacyMigrationFigures readLegacyMigrationFigures(SqliteConnection& legacy) {
    LegacyMigrationFigures figures;
    figures.products = count(legacy, QStringLiteral("products"));
    if (legacy.tableExists(QStringLiteral("products"))) {
        // stock_quantity wins if both columns exist; with neither, the stock total stays 0. The
        // name put into the SQL is one of these two literals.
        const QString column = hasColumn(legacy, QStringLiteral("products"), QStringLiteral("stock_quantity"))
                                   ? QStringLiteral("stock_quantity")
                               : hasColumn(legacy, QStringLiteral("products"), QStringLiteral("quantity"))
                                   ? QStringLiteral("quantity")
                                   : QString();
        if (!column.isEmpty()) {
            // An aggregate without GROUP BY returns one row even for an empty table, so the result
            // is dereferenced directly; COALESCE turns the NULL sum of no rows into 0.
            figures.stockTotal = legacy.queryOne(QStringLiteral("SELECT COALESCE(SUM(%1), 0) as total FROM products;").arg(column))
                                     ->realOr(QStringLiteral("total"), 0.0);
        }
    }
    figures.customers = count(legacy, QStringLiteral("customers"));
    if (legacy.tableExists(QStringLiteral("customers"))) {
        // Lira balances are summed first and rounded once: two balances of 10.004 make 20.008 and
        // so 2001 kuruş. balance_minor is summed as it stands, without conversion.
        if (hasColumn(legacy, QStringLiteral("customers"), QStringLiteral("balance"))) {
            figures.balanceCents = roundLiraToCents(
                legacy.queryOne(QStringLiteral("SELECT COALESCE(SUM(balance), 0.0) as total FROM customers;"))
                    ->realOr(QStringLiteral("total"), 0.0));
        } else if (hasColumn(legacy, QStringLiteral("customers"), QStringLiteral("balance_minor"))) {
            figures.balanceCents =
                legacy.queryInt64(QStringLiteral("SELECT COALESCE(SUM(balance_minor), 0) as total FROM customers;")).value_or(0);
        }
    }
    figures.sales = count(legacy, QStringLiteral("sales"));
    if (legacy.tableExists(QStringLiteral("sales"))) {
        // Row by row as the copy converts them: a kuruş shadow left empty by older builds must
        // not read as a zero total.
        const bool hasMinor = hasColumn(legacy, QStringLiteral("sales"), QStringLiteral("total_amount_minor"));
        // The NULL alias keeps the result at two columns, so the row handler can use the same
        // indexes for both layouts.
        const QString sql = hasMinor ? QStringLiteral("SELECT total_amount, total_amount_minor FROM sales;")
                                     : QStringLiteral("SELECT total_amount, NULL AS total_amount_minor FROM sales;");
        legacy.queryEachCached(sql, {}, [&figures](const SqliteStatement& row) {
            // NULL is passed on as no value rather than 0, so resolveAmountCents() can tell a
            // missing amount from a real zero.
            const std::optional<double> lira = row.isNull(0) ? std::nullopt : std::optional(row.columnDouble(0));
            const std::optional<double> minor = row.isNull(1) ? std::nullopt : std::optional(row.columnDouble(1));
            figures.salesCents += MigrationBridgeEngine::resolveAmountCents(lira, minor);
        });
    }
    if (legacy.tableExists(QStringLiteral("refunds"))) {
        // Here each row is rounded before summing, unlike the balances: two refunds of 10.004 give
        // 1000 + 1000 = 2000 kuruş.
        const auto row = legacy.queryOne(
            QStringLiteral("SELECT COUNT(*) AS count, COALESCE(SUM(CAST(ROUND(amount * 100) AS INTEGER)), 0) AS amount "
                           "FROM refunds"));
        figures.refunds = row->int64Or(QStringLiteral("count"), 0);
        figures.refundsCents = row->int64Or(QStringLiteral("amount"), 0);
    }
    return figures;
}

}  // namespace korvala
