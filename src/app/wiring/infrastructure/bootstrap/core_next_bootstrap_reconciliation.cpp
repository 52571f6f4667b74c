/*
 * Compares a migrated core database with the legacy one it was filled from, working from coarse to
 * fine. One set of legacy figures is read first and handed to the stock, balance and sales checks,
 * which compare totals and then, for stock and balances, go back to the legacy rows one by one.
 * Because the legacy connection is read again after the figures were taken, its data must stay
 * unchanged for the whole run. The outbox, integrity and foreign key checks come last.
 * Disagreements leave as exceptions, so a later check can rely on what an earlier one established.
 */
#include <QHash>
#include <cmath>

#include "core_next/infrastructure/migration/migration_bridge_outbox.h"
#include "infrastructure/bootstrap/core_next_bootstrap_coordinator.h"
#include "platform/sqlite.h"

namespace korvala {
namespace {

constexpr double kStockTolerance = 0.001;

// The name must match exactly, including case. The checks use this to choose between the column
// layouts a legacy file may have, before building SQL that would fail on an absent column.
bool hasColumn(SqliteConnection& db, const QString& table, const QString& column) {
    for (const QString& name : db.columnNames(table)) {
        if (name == column) return true;
    }
    return false;
}

// Fifteen significant digits keep binary rounding noise out of the messages: 0.1 + 0.2 prints as
// 0.3.
QString number(double value) { return QString::number(value, 'g', 15); }

// "null" in a message means the core has no row for that id, which differs from a row holding 0.
QString optionalNumber(const std::optional<double>& value) { return value ? number(*value) : QStringLiteral("null"); }

QString optionalCents(const std::optional<std::int64_t>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

QString printRow(std::int64_t count, std::int64_t amount) {
    return QStringLiteral("{count: %1, amount: %2}").arg(count).arg(amount);
}

// Compares the sum first, then each legacy product. The second pass is needed because errors can
// cancel out: if products with 5 and 3 pieces had their stocks swapped, both sides would still
// total 8. Core products unknown to the legacy file are not looked up here, but their stock still
// counts in the total.
void checkStock(SqliteConnection& legacy, SqliteConnection& core, const LegacyMigrationFigures& figures) {
    // stock_quantity wins when both columns exist. The name is later placed into the SQL text,
    // which is fine only because it comes from these two literals and not from data.
    const QString column = hasColumn(legacy, QStringLiteral("products"), QStringLiteral("stock_quantity")) ? QStringLiteral("stock_quantity")
                           : hasColumn(legacy, QStringLiteral("products"), QStringLiteral("quantity"))     ? QStringLiteral("quantity")
                                                                                                            : QString();
    // An aggregate without GROUP BY yields one row even on an empty table, so the result is
    // dereferenced directly; COALESCE turns the NULL sum of an empty table into 0.
    const double coreTotal = core.queryOne(QStringLiteral("SELECT COALESCE(SUM(stock_quantity), 0) as total FROM products;"))
                                 ->realOr(QStringLiteral("total"), 0.0);
    if (std::abs(coreTotal - figures.stockTotal) > kStockTolerance) {
        throw ReconciliationException(QStringLiteral("Stok miktar mutabakat sapması: Hedef (%1) != Kaynak (%2)")
                                          .arg(number(coreTotal), number(figures.stockTotal)));
    }
    // Without a known stock column there is nothing to compare per product, but the total above
    // has already been checked.
    if (column.isEmpty()) return;
    QHash<QString, double> coreStock;
    for (const SqliteRow& row : core.query(QStringLiteral("SELECT id, stock_quantity FROM products;"))) {
        coreStock.insert(row.textOr(QStringLiteral("id")), row.realOr(QStringLiteral("stock_quantity"), 0.0));
    }
    for (const SqliteRow& row : legacy.query(QStringLiteral("SELECT id, %1 as qty FROM products;").arg(column))) {
        const QString id = row.textOr(QStringLiteral("id"));
        const double quantity = row.realOr(QStringLiteral("qty"), 0.0);
        const auto found = coreStock.constFind(id);
        const std::optional<double> coreQuantity = found == coreStock.constEnd() ? std::nullopt : std::optional(*found);
        // A missing product is a failure even when its legacy quantity is 0, so a lost row cannot
        // pass as an empty stock.
        if (!coreQuantity || std::abs(*coreQuantity - quantity) > kStockTolerance) {
            throw ReconciliationException(QStringLiteral("Ürün bazlı stok sapması: Ürün %1 için Hedef (%2) != Kaynak (%3)")
                                              .arg(id, optionalNumber(coreQuantity), number(quantity)));
        }
    }
}

// Works like the stock check, but in whole kuruş and with no tolerance, since both sides are
// integers once converted.
void checkBalances(SqliteConnection& legacy, SqliteConnection& core, const LegacyMigrationFigures& figures) {
    const bool inLira = hasColumn(legacy, QStringLiteral("customers"), QStringLiteral("balance"));
    // The two legacy layouts differ in unit: balance is in lira and needs converting,
    // balance_minor is already in kuruş. Lira takes precedence when both exist, and the flags must
    // stay exclusive because they select both the column and the conversion below.
    const bool inKurus = !inLira && hasColumn(legacy, QStringLiteral("customers"), QStringLiteral("balance_minor"));
    const std::int64_t coreTotal =
        core.queryInt64(QStringLiteral("SELECT COALESCE(SUM(balance_cents), 0) as total FROM customers;")).value_or(0);
    if (coreTotal != figures.balanceCents) {
        throw ReconciliationException(QStringLiteral("Müşteri bakiye mutabakat sapması: Hedef (%1 kuruş) != Kaynak (%2 kuruş)")
                                          .arg(coreTotal)
                                          .arg(figures.balanceCents));
    }
    if (!inLira && !inKurus) return;
    QHash<QString, std::int64_t> coreBalances;
    for (const SqliteRow& row : core.query(QStringLiteral("SELECT id, balance_cents FROM customers;"))) {
        coreBalances.insert(row.textOr(QStringLiteral("id")), row.int64Or(QStringLiteral("balance_cents"), 0));
    }
    const QString column = inLira ? QStringLiteral("balance") : QStringLiteral("balance_minor");
    for (const SqliteRow& row : legacy.query(QStringLiteral("SELECT id, %1 as bal FROM customers;").arg(column))) {
        QString id = row.textOr(QStringLiteral("id")).trimmed();
        // A legacy customer whose id is blank after trimming is expected in the core under this
        // fixed id. The lookup has to use the same id the copied row carries, or the customer
        // would be reported as missing.
        if (id.isEmpty()) id = QStringLiteral("customer-pesin-default");
        // balance_minor is read as a real and rounded to the nearest integer, so 1250.0 becomes
        // 1250 kuruş.
        const std::int64_t cents = inLira ? roundLiraToCents(row.realOr(QStringLiteral("bal"), 0.0))
                                          : static_cast<std::int64_t>(std::llround(row.realOr(QStringLiteral("bal"), 0.0)));
        const auto found = coreBalances.constFind(id);
        const std::optional<std::int64_t> coreCents = found == coreBalances.constEnd() ? std::nullopt : std::optional(*found);
        // An empty optional never equals a number, so this one comparison catches both a wrong
        // balance and a missing customer, even one who owes 0.
        if (coreCents != cents) {
            throw ReconciliationException(
                QStringLiteral("Müşteri bazlı bakiye sapması: Müşteri %1 için Hedef (%2 kuruş) != Kaynak (%3 kuruş)")
                    .arg(id, optionalCents(coreCents))
                    .arg(cents));
        }
    }
}

// The core keeps refunds in the sales table under the status REFUND, so sales figures must leave
// them out and refunds are compared separately at the end.
void checkSales(SqliteConnection& legacy, SqliteConnection& core, const LegacyMigrationFigures& figures) {
    const std::int64_t coreSales =
        core.queryInt64(QStringLiteral("SELECT COUNT(*) as cnt FROM sales WHERE status != 'REFUND';")).value_or(0);
    if (coreSales != figures.sales) {
        throw ReconciliationException(
            QStringLiteral("Satış adet mutabakat sapması: Hedef (%1) != Kaynak (%2)").arg(coreSales).arg(figures.sales));
    }
    const std::int64_t coreCents =
        core.queryInt64(QStringLiteral("SELECT COALESCE(SUM(total_cents), 0) as total FROM sales WHERE status != 'REFUND';"))
            .value_or(0);
    if (coreCents != figures.salesCents) {
        throw ReconciliationException(QStringLiteral("Satış tutar mutabakat sapması: Hedef (%1 kuruş) != Kaynak (%2 kuruş)")
                                          .arg(coreCents)
                                          .arg(figures.salesCents));
    }
    // Payments must add up to the sales total as a whole, not sale by sale: a sale of 1000 kuruş
    // paid as 600 and 400 fits. The inner join drops payments whose sale does not exist, so these
    // lower the sum and show up as a difference.
    if (core.tableExists(QStringLiteral("sale_payments"))) {
        const std::int64_t paid =
            core.queryInt64(QStringLiteral("SELECT COALESCE(SUM(p.amount_cents), 0) as total FROM sale_payments p JOIN sales s "
                                           "ON s.id = p.sale_id WHERE s.status != 'REFUND';"))
                .value_or(0);
        if (paid != figures.salesCents) {
            throw ReconciliationException(
                QStringLiteral("Ödeme tutar mutabakat sapması: Hedef ödemeler (%1 kuruş) != Satış toplamı (%2 kuruş)")
                    .arg(paid)
                    .arg(figures.salesCents));
        }
    }
    if (legacy.tableExists(QStringLiteral("refunds"))) {
        // Refund rows carry negative totals in the core while the legacy figure is positive, hence
        // the sign change: rows of -2500 and -500 give a count of 2 and an amount of 3000.
        const auto target = core.queryOne(
            QStringLiteral("SELECT COUNT(*) AS count, COALESCE(SUM(-total_cents), 0) AS amount FROM sales WHERE status = 'REFUND'"));
        const std::int64_t targetCount = target->int64Or(QStringLiteral("count"), 0);
        const std::int64_t targetAmount = target->int64Or(QStringLiteral("amount"), 0);
        if (targetCount != figures.refunds || targetAmount != figures.refundsCents) {
            // Source comes first in this message, unlike the others, so the argument order must
            // follow the text.
            throw ReconciliationException(QStringLiteral("İade geçmişi mutabakat sapması: Kaynak %1 != Hedef %2")
                                              .arg(printRow(figures.refunds, figures.refundsCents),
                                                   printRow(targetCount, targetAmount)));
        }
    }
}

}  // namespace

LegacyMigrationFigures verifyReconciliation(SqliteConnection& legacy, SqliteConnection& core,
                                            const std::function<void(const MigrationProgress&)>& onProgress) {
    const LegacyMigrationFigures figures = readLegacyMigrationFigures(legacy);
    const std::int64_t coreProducts = core.queryInt64(QStringLiteral("SELECT COUNT(*) as cnt FROM products;")).value_or(0);
    // The core may hold more products than the legacy file, but not fewer: with 120 in the source,
    // 121 passes and 119 throws. The customer count below follows the same rule.
    if (coreProducts < figures.products) {
        throw ReconciliationException(
            QStringLiteral("Ürün mutabakat sapması: Hedef (%1) < Kaynak (%2)").arg(coreProducts).arg(figures.products));
    }
    checkStock(legacy, core, figures);
    const std::int64_t coreCustomers = core.queryInt64(QStringLiteral("SELECT COUNT(*) as cnt FROM customers;")).value_or(0);
    if (coreCustomers < figures.customers) {
        throw ReconciliationException(
            QStringLiteral("Müşteri mutabakat sapması: Hedef (%1) < Kaynak (%2)").arg(coreCustomers).arg(figures.customers));
    }
    checkBalances(legacy, core, figures);
    checkSales(legacy, core, figures);
    // A change the cloud never acknowledged must reach the core outbox, or nothing pushes it.
    if (const std::int64_t missing = migration_bridge::legacyOutboxRowsMissingFromCore(legacy, core); missing > 0) {
        throw ReconciliationException(
            QStringLiteral("Senkron kuyruğu mutabakat sapması: buluta ulaşmamış %1 eski kayıt hedef kuyrukta yok").arg(missing));
    }

    // Calling an empty std::function would throw, and the callback is optional. The step is
    // announced only after the figures agree.
    if (onProgress) {
        onProgress({startup_migration::MigrationStage::integrityChecking, QStringLiteral("Son bütünlük kontrolleri yapılıyor"),
                    QStringLiteral("Hedef veritabanı PRAGMA ve yabancı anahtar kontrolleri tamamlanıyor..."), 0.95});
    }
    // A query that returns nothing becomes an empty text and so fails like a damaged file.
    const QString integrity = core.queryText(QStringLiteral("PRAGMA integrity_check;")).value_or(QString());
    if (integrity != QStringLiteral("ok")) {
        throw ReconciliationException(QStringLiteral("Hedef veritabanı PRAGMA integrity_check başarısız: ") + integrity);
    }
    const auto violations = core.query(QStringLiteral("PRAGMA foreign_key_check;"));
    if (!violations.empty()) {
        throw ReconciliationException(
            QStringLiteral("Hedef veritabanında %1 adet yabancı anahtar ihlali tespit edildi.").arg(violations.size()));
    }
    return figures;
}

}  // namespace korvala
