/*
 * Copies users, categories, customers and products out of the legacy database into the core
 * tables, row by row through the run's writer. The category step fills a map from category name to
 * id and the product step reads it, so categories have to run first. Products in turn fill a map
 * from product id to barcode, which the sales stage takes over. Users and categories move only in
 * full scope; customers and products move in both scopes. A customer whose balance disagrees with
 * the legacy ledger view raises an error that ends the whole run.
 */
#include <QHash>
#include <QRegularExpression>

#include "core_next/infrastructure/migration/migration_bridge_engine.h"
#include "core_next/infrastructure/migration/migration_bridge_support.h"
#include "platform/errors.h"

namespace korvala {

using namespace migration_bridge;

namespace {

// Stands in for a customer id that is missing or blank. All such rows land on this one id, where
// the upsert lets the last of them win. The id is also exempt from the ledger proof in
// migrateCustomers.
const QString kWalkInCustomerId = QStringLiteral("customer-pesin-default");

// Returns the number of legacy rows read, not of rows inserted: a row that INSERT OR IGNORE leaves
// out is still counted.
int migrateUsers(const MigrationRun& run) {
    if (!legacyTableExists(run.legacy, QStringLiteral("users"))) return 0;
    int count = 0;
    for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM users"))) {
        ++count;
        // The substitute id is built from the row's own username, so a repeated run arrives at the
        // same id: username "ayse" without an id gives "usr-ayse".
        const QString id = textOf(row, QStringLiteral("id"))
                               .value_or(QStringLiteral("usr-") + textOr(row, QStringLiteral("username")));
        // Trimming comes after the choice of column, so a value made only of spaces can still
        // shrink to nothing. That is why the fallback appears twice: once for no value, once for a
        // value that was blank.
        QString username = firstText(row, {"username", "email", "name"}).value_or(QStringLiteral("user_") + id).trimmed();
        if (username.isEmpty()) username = QStringLiteral("user_") + id;
        // Each hash keeps its own column: a password hash must never become a PIN hash.
        run.writer.write(QStringLiteral("INSERT OR IGNORE INTO users (id, username, display_name, role, email, "
                                        "password_hash, pin_hash, is_active, created_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, username,
                          firstText(row, {"name", "display_name", "username"}).value_or(QStringLiteral("Kullanıcı")),
                          textOf(row, QStringLiteral("role")).value_or(QStringLiteral("cashier")),
                          nullable(textOf(row, QStringLiteral("email"))),
                          nullable(textOf(row, QStringLiteral("password_hash"))),
                          nullable(textOf(row, QStringLiteral("pin_hash"))),
                          strictInteger(row, QStringLiteral("is_active")).value_or(1),
                          epochMs(row, QStringLiteral("created_at"), run.nowMs())},
                         QStringLiteral("users"), id);
    }
    return count;
}

// Derives a stable id from a category's name, for legacy files that have no category table. "Fresh
// Bread" becomes "cat-fresh_bread". Names that differ only in case or in the width of a gap, such
// as "fresh  bread", get the same id and so share one category.
QString categoryIdFor(const QString& name) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // Locale-independent lower case: the id must not change with the machine's language.
    return QStringLiteral("cat-") + name.toLower().replace(whiteSpace, QStringLiteral("_"));
}

// Uses one of two sources. If a categories table exists it is the only one consulted, even when it
// is empty; otherwise the categories are derived from the text column of products. Both paths fill
// categoryMap, which migrateProducts needs to turn a category name into an id.
int migrateCategories(const MigrationRun& run, QHash<QString, QString>& categoryMap) {
    int count = 0;
    if (legacyTableExists(run.legacy, QStringLiteral("categories"))) {
        for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM categories"))) {
            const QString id = textOr(row, QStringLiteral("id"));
            const QString name = textOr(row, QStringLiteral("name"));
            // A row without an id or a name is left out of the map, the core table and the count
            // alike.
            if (id.isEmpty() || name.isEmpty()) continue;
            // Inserting an existing key replaces its value. If ids "c1" and "c2" both carry the
            // name "Drinks", both rows are written, but products that know the category only by
            // name go to whichever was read last.
            categoryMap.insert(name, id);
            run.writer.write(QStringLiteral("INSERT INTO categories (id, name, color_hex, sort_order, is_active, updated_at) "
                                            "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET name = excluded.name, "
                                            "color_hex = excluded.color_hex, sort_order = excluded.sort_order, "
                                            "is_active = excluded.is_active, updated_at = excluded.updated_at"),
                             {id, name, nullable(strictText(row, QStringLiteral("color_hex"))),
                              integerOf(row, QStringLiteral("sort_order")).value_or(0),
                              strictInteger(row, QStringLiteral("is_active")).value_or(1), run.nowMs()},
                             QStringLiteral("categories"), id);
            ++count;
        }
        return count;
    }
    // The column is checked as well as the table because the query below names it, and SQLite
    // rejects a statement that names an unknown column.
    if (!legacyTableExists(run.legacy, QStringLiteral("products")) ||
        !tableColumns(run.legacy, QStringLiteral("products")).contains(QStringLiteral("category"))) {
        return 0;
    }
    for (const SqliteRow& row : run.legacy.query(QStringLiteral(
             "SELECT DISTINCT category FROM products WHERE category IS NOT NULL AND category != ''"))) {
        // The SQL filter removes NULL and the empty string but lets a text of spaces through;
        // trimming and testing again catches that case.
        const QString name = textOr(row, QStringLiteral("category")).trimmed();
        if (name.isEmpty()) continue;
        const QString id = categoryIdFor(name);
        categoryMap.insert(name, id);
        // The running count doubles as sort_order, so the first category gets 0 and the next 1.
        // When two spellings produce the same id, OR IGNORE keeps the first row, while categoryMap
        // still leads both names to that id.
        run.writer.write(QStringLiteral("INSERT OR IGNORE INTO categories (id, name, color_hex, sort_order, is_active, "
                                        "updated_at) VALUES (?, ?, NULL, ?, 1, ?)"),
                         {id, name, count, run.nowMs()}, QStringLiteral("categories"), id);
        ++count;
    }
    return count;
}

// Sums the ledger effects per customer, in lira. Rounding to two places removes the residue of
// adding binary fractions, as in 0.1 + 0.2, which could otherwise upset the exact comparison in
// migrateCustomers. Customers without ledger entries are absent from the result, and the caller
// reads them as 0.
QHash<QString, double> ledgerBalances(SqliteConnection& legacy) {
    QHash<QString, double> balances;
    for (const SqliteRow& row : legacy.query(QStringLiteral(
             "SELECT customer_id, ROUND(SUM(balance_effect), 2) as ledger_bal FROM v_customer_ledger_effect "
             "WHERE customer_id IS NOT NULL AND customer_id != '' GROUP BY customer_id"))) {
        balances.insert(row.textOr(QStringLiteral("customer_id")), row.realOr(QStringLiteral("ledger_bal"), 0.0));
    }
    return balances;
}

// Stops the migration by throwing; migrateFromLegacy catches the error and puts this text into the
// report. Both amounts are integers in kuruş, so 150.25 lira appears as 15025.
[[noreturn]] void failLedgerProof(const QString& id, const QString& name, std::int64_t balance, std::int64_t ledger) {
    throw StateError(QStringLiteral("MÜŞTERİ BAKİYE SAPMASI TESPİT EDİLDİ! Müşteri: ") + id + QStringLiteral(" (") + name +
                     QStringLiteral(") için customers.balance (") + QString::number(balance) +
                     QStringLiteral(" kuruş) ile v_customer_ledger_effect defter toplamı (") + QString::number(ledger) +
                     QStringLiteral(" kuruş) uyuşmuyor! Finansal bütünlük ve adli kural gereği migrasyon güvenli "
                                    "biçimde durduruldu."));
}

// Writes each customer after proving the balance against the ledger view, if the legacy file has
// one. Two kinds of disagreement are treated differently: a mismatch with the ledger throws, a
// mismatch with balance_minor is only added to discrepancies. Returns the number of rows read.
int migrateCustomers(const MigrationRun& run, std::vector<CustomerDiscrepancy>& discrepancies) {
    if (!legacyTableExists(run.legacy, QStringLiteral("customers"))) return 0;
    // The ledger may be stored as a view or as a plain table of the same name; either enables the
    // proof. Without it, balances are taken over unproven.
    const bool hasLedgerView = run.legacy
                                   .queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', "
                                                            "'view') AND name = 'v_customer_ledger_effect'"))
                                   .has_value();
    const QHash<QString, double> ledger = hasLedgerView ? ledgerBalances(run.legacy) : QHash<QString, double>();
    int count = 0;
    for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM customers"))) {
        ++count;
        const auto legacyId = textOf(row, QStringLiteral("id"));
        // A blank id is replaced, but any other id is kept exactly as stored, surrounding spaces
        // included, because other legacy rows refer to it in that form.
        const QString id = !legacyId || legacyId->trimmed().isEmpty() ? kWalkInCustomerId : *legacyId;
        const QString name = textOf(row, QStringLiteral("name")).value_or(QStringLiteral("İsimsiz Müşteri"));
        const std::int64_t balance = liraCents(numberOf(row, QStringLiteral("balance")));
        // The comparison is made in whole kuruş and allows no tolerance: a balance of 150.25
        // against a ledger sum of 150.20 is 15025 against 15020 and throws. A customer with no
        // ledger entries counts as 0, so a nonzero balance without entries throws too.
        if (hasLedgerView && id != kWalkInCustomerId) {
            const std::int64_t ledgerCents = liraCents(ledger.value(id, 0.0));
            if (ledgerCents != balance) failLedgerProof(id, name, balance, ledgerCents);
        }
        // The lira balance is the one written to core; the shadow column is only compared. With
        // balance 100.00 and balance_minor 10050, core gets 10000 and the report records a
        // difference of 50. A row without the shadow column's value is not reported.
        if (const auto minor = integerOf(row, QStringLiteral("balance_minor")); minor && *minor != balance) {
            discrepancies.push_back({id, balance, *minor, *minor - balance});
        }
        const std::int64_t creditLimit = minorFirstCents(row, QStringLiteral("credit_limit_minor"), QStringLiteral("credit_limit"));
        run.writer.write(
            QStringLiteral("INSERT INTO customers (id, name, phone, email, tax_number, tax_office, balance_cents, "
                           "credit_limit_cents, notes, is_active, is_deleted, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                           "name = excluded.name, phone = excluded.phone, email = excluded.email, "
                           "tax_number = excluded.tax_number, tax_office = excluded.tax_office, "
                           "balance_cents = excluded.balance_cents, credit_limit_cents = excluded.credit_limit_cents, "
                           "notes = excluded.notes, is_active = excluded.is_active, is_deleted = excluded.is_deleted, "
                           "updated_at = excluded.updated_at"),
            {id, name, nullable(strictText(row, QStringLiteral("phone"))), nullable(strictText(row, QStringLiteral("email"))),
             nullable(strictText(row, QStringLiteral("tax_number"))), nullable(strictText(row, QStringLiteral("tax_office"))),
             balance, creditLimit, nullable(strictText(row, QStringLiteral("notes"))),
             strictInteger(row, QStringLiteral("is_active")).value_or(1),
             strictInteger(row, QStringLiteral("is_deleted")).value_or(0), run.nowMs()},
            QStringLiteral("customers"), id);
    }
    return count;
}

// Returns no value when the row has no cost at all, so that core stores NULL and an unknown cost
// stays distinct from a cost of zero. cost_price is read only when neither purchase price column
// holds a value.
std::optional<std::int64_t> costCents(const SqliteRow& row) {
    if (hasValue(row, QStringLiteral("purchase_price_minor")) || hasValue(row, QStringLiteral("purchase_price"))) {
        return minorFirstCents(row, QStringLiteral("purchase_price_minor"), QStringLiteral("purchase_price"));
    }
    if (const auto cost = numberOf(row, QStringLiteral("cost_price"))) return liraCents(cost);
    return std::nullopt;
}

// Expects categoryMap to be filled already and adds every product it writes to productBarcodeMap.
// Returns the number of products written, leaving out rows that have nothing to identify them.
int migrateProducts(const MigrationRun& run, const QHash<QString, QString>& categoryMap,
                    QHash<QString, QString>& productBarcodeMap) {
    if (!legacyTableExists(run.legacy, QStringLiteral("products"))) return 0;
    int count = 0;
    for (const SqliteRow& row : run.legacy.query(QStringLiteral("SELECT * FROM products"))) {
        // This key becomes the core barcode. A product with sku "A-17", id "p1" and no barcode is
        // stored with barcode "A-17" and keeps the id "p1". Without any of the three the row is
        // skipped.
        const QString key = firstText(row, {"barcode", "sku", "id"}).value_or(QString()).trimmed();
        if (key.isEmpty()) continue;
        const QString id = textOf(row, QStringLiteral("id")).value_or(key);
        productBarcodeMap.insert(id, key);
        // A stored category_id wins; the category name is looked up only when there is none. An
        // unmatched name leaves the category NULL. Outside full scope categoryMap is empty, so
        // only products with a category_id keep a category.
        std::optional<QString> categoryId = textOf(row, QStringLiteral("category_id"));
        if (!categoryId) {
            const auto name = textOf(row, QStringLiteral("category"));
            if (name && categoryMap.contains(*name)) categoryId = categoryMap.value(*name);
        }
        // Core receives just two units from here. Either sign of a weighed product gives "kg", and
        // every other legacy unit is stored as "piece".
        const bool weighed = textOr(row, QStringLiteral("sale_type")) == u"weighed" || textOr(row, QStringLiteral("unit")) == u"kg";
        // Presence is tested, not the value, so a stored rate of 0 stays 0. The older vat column
        // is asked only when vat_rate is missing, and 20 applies when both are.
        const auto vat = integerOf(row, QStringLiteral("vat_rate"));
        const auto cost = costCents(row);
        // The upsert overwrites a product that core already holds under this id, stock quantity
        // included. Missing values take defaults here: stock falls back from stock_quantity to
        // quantity to 0, and the critical threshold to 5.
        run.writer.write(
            QStringLiteral("INSERT INTO products (id, barcode, name, category_id, price_cents, cost_price_cents, vat_rate, "
                           "unit, stock_quantity, critical_threshold, image_url, is_active, is_deleted, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                           "barcode = excluded.barcode, name = excluded.name, category_id = excluded.category_id, "
                           "price_cents = excluded.price_cents, cost_price_cents = excluded.cost_price_cents, "
                           "vat_rate = excluded.vat_rate, unit = excluded.unit, stock_quantity = excluded.stock_quantity, "
                           "critical_threshold = excluded.critical_threshold, image_url = excluded.image_url, "
                           "is_active = excluded.is_active, is_deleted = excluded.is_deleted, updated_at = excluded.updated_at"),
            {id, key, textOf(row, QStringLiteral("name")).value_or(QStringLiteral("İsimsiz Ürün")), nullable(categoryId),
             minorFirstCents(row, QStringLiteral("price_minor"), QStringLiteral("price")),
             cost ? SqliteValue(*cost) : SqliteValue(), vat ? *vat : integerOf(row, QStringLiteral("vat")).value_or(20),
             weighed ? QStringLiteral("kg") : QStringLiteral("piece"),
             numberOf(row, QStringLiteral("stock_quantity")).value_or(numberOf(row, QStringLiteral("quantity")).value_or(0.0)),
             numberOf(row, QStringLiteral("min_stock")).value_or(5.0), nullable(strictText(row, QStringLiteral("image_url"))),
             strictInteger(row, QStringLiteral("is_active")).value_or(1),
             strictInteger(row, QStringLiteral("is_deleted")).value_or(0), run.nowMs()},
            QStringLiteral("products"), id);
        ++count;
    }
    return count;
}

}  // namespace

// Runs the four steps in the order their data requires. In the narrow scope categoryMap is still
// empty when it reaches migrateProducts.
CatalogMigrationResult MigrationBridgeEngine::migrateCatalogAndCustomers(std::vector<CustomerDiscrepancy>& discrepancies,
                                                                         const MigrationRun& run) {
    CatalogMigrationResult result;
    if (run.fullScope) {
        result.uCount = migrateUsers(run);
        result.catCount = migrateCategories(run, result.categoryMap);
    }
    result.cCount = migrateCustomers(run, discrepancies);
    result.pCount = migrateProducts(run, result.categoryMap, result.productBarcodeMap);
    return result;
}

}  // namespace korvala
