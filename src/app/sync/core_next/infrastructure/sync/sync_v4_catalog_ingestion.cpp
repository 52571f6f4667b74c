// Pulled customers and products.
#include <QDateTime>
#include <cmath>

#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "core_next/infrastructure/sync/sync_v4_unreflected_delta_helper.h"
#include "domain/utils/pulled_value_rules.h"
#include "platform/sqlite.h"

namespace korvala::core_next {

namespace {

using Engine = SyncV4PullIngestionService;

// Rounds instead of truncating: 19.99 * 100.0 comes out just below 1999 in binary floating point,
// and a plain cast would lose one kurus.
std::int64_t liraToKurus(const Json* value) { return std::llround(Engine::numDouble(value) * 100.0); }

// No text becomes SQL NULL, while an empty string is stored as an empty string.
SqliteValue optionalValue(const std::optional<QString>& text) { return text ? SqliteValue(*text) : SqliteValue(); }

// A present key sets the column (null clears it); an absent key keeps the stored value.
SqliteValue keptOrPulled(const Json& payload, const char* key, const std::optional<SqliteRow>& current, const QString& column) {
    if (payload.contains(key)) return optionalValue(pulledText(payload, key));
    // A new customer has no stored row, so an absent key gives NULL.
    return current ? current->value(column) : SqliteValue();
}

// Another computer's file path, or one aimed outside the pictures, is not taken: the stored
// picture stays, as the legacy pull keeps it.
SqliteValue pictureOf(SqliteConnection& transaction, const Json& payload, const QString& id) {
    const std::optional<QString> pulled = pulledText(payload, "image_url");
    // A missing or blank picture is taken as pulled, so it replaces the stored one. Only a
    // non-blank path that is not portable goes on to the lookup, which yields NULL for a new
    // product.
    if (!pulled || pulled->trimmed().isEmpty() || PulledValueRules::isPortablePicture(*pulled)) return optionalValue(pulled);
    const auto stored = transaction.queryOneCached(QStringLiteral("SELECT image_url FROM products WHERE id = ? LIMIT 1"), {id});
    return stored ? stored->value(QStringLiteral("image_url")) : SqliteValue();
}

// Returns the text stored in the product's category_id, which is a category name where one is
// known. "cat-7" becomes "Drinks" if the category with that id has that name; otherwise "cat-7"
// itself is kept. An empty result means no category, and no row is created for it.
QString categoryOf(SqliteConnection& transaction, const Json& payload, std::int64_t now) {
    const Json* given = pulledValue(payload, "category_id");
    if (!given) given = pulledValue(payload, "category");
    QString category = given ? pulledText(*given).trimmed() : QString();
    if (category.isEmpty()) return category;
    if (category.startsWith(QLatin1String("cat-"))) {
        const auto name = transaction.queryText(QStringLiteral("SELECT name FROM categories WHERE id = ?"), {category});
        if (name && !name->isEmpty()) category = *name;
    }
    // Makes sure a category row exists under the returned text, used as both id and name. OR
    // IGNORE leaves an existing row with its own name, order and active flag.
    transaction.executeCached(QStringLiteral("INSERT OR IGNORE INTO categories (id, name, sort_order, is_active, updated_at) "
                                             "VALUES (?, ?, 0, 1, ?)"),
                              {category, category, now});
    return category;
}

}  // namespace

// Inserts or updates the customer by entity id. A delete takes the same path and only sets the
// flags, so the row stays. Most fields missing from the payload keep their stored value, which is
// why the whole current row is read first.
void SyncV4PullIngestionService::ingestCustomer(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete) {
    const QString& id = change.entityId;
    const Json& payload = change.payload;
    const std::optional<SqliteRow> current =
        transaction.queryOneCached(QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"), {id});

    // The cents field wins over the lira one; a balance of 12.5 lira becomes 1250. hasBalance
    // tells a missing balance from a real zero, which matters only for the insert below.
    const bool hasBalance = pulledValue(payload, "balance_cents") || pulledValue(payload, "balance");
    const std::int64_t payloadBalance = pulledValue(payload, "balance_cents") ? numInt(pulledValue(payload, "balance_cents"))
                                                                               : liraToKurus(pulledValue(payload, "balance"));
    // Taken from cents, then lira, then the stored row, and 0 for a new customer with neither
    // field.
    std::int64_t creditLimit = 0;
    if (const Json* cents = pulledValue(payload, "credit_limit_cents")) creditLimit = numInt(cents);
    else if (const Json* lira = pulledValue(payload, "credit_limit")) creditLimit = liraToKurus(lira);
    else if (current) creditLimit = current->int64Or(QStringLiteral("credit_limit_cents"), 0);
    // A new customer without a name gets a placeholder: id 42 becomes "Müşteri 42".
    const QString name = pulledText(payload, "name").value_or(
        current ? current->textOr(QStringLiteral("name")) : QStringLiteral("Müşteri ") + id);
    // The pulled address is kept in the notes column and wins over "notes". The test is for the
    // key, so an address of null clears the column even when "notes" has text.
    SqliteValue notes = current ? current->value(QStringLiteral("notes")) : SqliteValue();
    if (payload.contains("address")) notes = optionalValue(pulledText(payload, "address"));
    else if (payload.contains("notes")) notes = optionalValue(pulledText(payload, "notes"));
    // A missing is_active counts as active, so such a change also reactivates a customer stored as
    // inactive.
    const std::int64_t isActive = isDelete || isPulledFalse(pulledValue(payload, "is_active")) ? 0 : 1;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();

    // The order must match both statements. The id is last because the UPDATE needs it for its
    // WHERE; the INSERT lists id in the same place and takes the balance as one extra value after
    // it.
    const std::vector<SqliteValue> columns{
        name,
        keptOrPulled(payload, "phone", current, QStringLiteral("phone")),
        keptOrPulled(payload, "email", current, QStringLiteral("email")),
        keptOrPulled(payload, "tax_number", current, QStringLiteral("tax_number")),
        keptOrPulled(payload, "tax_office", current, QStringLiteral("tax_office")),
        notes, creditLimit, isActive, static_cast<std::int64_t>(isDelete ? 1 : 0), now, id};
    if (current) {
        // The balance is the local ledger's; the server's figure never overwrites it.
        transaction.executeCached(
            QStringLiteral("UPDATE customers SET name = ?, phone = ?, email = ?, tax_number = ?, tax_office = ?, notes = ?, "
                           "credit_limit_cents = ?, is_active = ?, is_deleted = ?, updated_at = ? WHERE id = ?"),
            columns);
        return;
    }
    std::vector<SqliteValue> inserted = columns;
    // The pulled balance is adjusted by the helper's delta: 1000 with a delta of 250 starts at
    // 1250. Without a pulled balance the customer starts at 0 and no delta is added.
    inserted.push_back(hasBalance ? payloadBalance + SyncV4UnreflectedDeltaHelper::calculateUnreflectedCustomerDelta(transaction, id)
                                  : std::int64_t{0});
    transaction.executeCached(
        QStringLiteral("INSERT INTO customers (name, phone, email, tax_number, tax_office, notes, credit_limit_cents, is_active, "
                       "is_deleted, updated_at, id, balance_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        inserted);
}

// Reads the payload as a complete product: apart from a refused picture path, missing fields take
// defaults and not stored values, on an update too. The existence check only chooses the
// statement.
void SyncV4PullIngestionService::ingestProduct(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete) {
    const QString& id = change.entityId;
    const Json& payload = change.payload;
    const bool exists = transaction.queryOneCached(QStringLiteral("SELECT id FROM products WHERE id = ? LIMIT 1"), {id}).has_value();
    const QString barcode = pulledText(payload, "barcode").value_or(id);
    // The id test lets a product keep its own barcode. Products marked as deleted still hold
    // theirs, as the query does not filter them out. Throwing here comes before the category and
    // product writes, so a refused change leaves neither behind.
    if (transaction.queryOneCached(QStringLiteral("SELECT id FROM products WHERE barcode = ? AND id <> ? LIMIT 1"), {barcode, id})) {
        throw PullChangeRefused(QStringLiteral("barcode_conflict"));
    }

    const std::int64_t price = centsOf(payload, "price");
    // Tries cost_price_cents, cost_price, then purchase_price. With none of them the cost is NULL,
    // which keeps an unknown cost apart from a cost of zero.
    SqliteValue cost;
    if (const Json* cents = pulledValue(payload, "cost_price_cents")) cost = numInt(cents);
    else if (const Json* lira = pulledValue(payload, "cost_price")) cost = liraToKurus(lira);
    else if (const Json* purchase = pulledValue(payload, "purchase_price")) cost = liraToKurus(purchase);
    const Json* vat = pulledValue(payload, "vat_rate");
    QString unit = pulledText(payload, "unit").value_or(QString());
    // A missing or empty unit and "piece" are all stored as "adet".
    if (unit.isEmpty() || unit == QLatin1String("piece")) unit = QStringLiteral("adet");
    QString saleType = pulledText(payload, "sale_type").value_or(QString());
    // An unknown or missing sale type is derived from the unit: "kg" gives "weighed", "adet" gives
    // "piece".
    if (saleType != QLatin1String("piece") && saleType != QLatin1String("weighed")) {
        saleType = unit == QLatin1String("kg") || unit == QLatin1String("gram") ? QStringLiteral("weighed") : QStringLiteral("piece");
    }
    const Json* stock = pulledValue(payload, "stock_quantity");
    // The pointer is tested, not the number, so a stock_quantity of 0 still wins over "quantity".
    const double serverStock = numDouble(stock ? stock : pulledValue(payload, "quantity"));
    // Takes off the sold quantity the helper reports as not yet reflected: a server stock of 10
    // with 3 such units is stored as 7. There is no lower bound, so the result can be negative.
    const double stored =
        serverStock - SyncV4UnreflectedDeltaHelper::calculateUnreflectedSoldQty(transaction, id, change.revision, change.createdAt,
                                                                               change.mutationId);
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Runs before the product is written, so the category row exists by the time the product
    // refers to it.
    const QString category = categoryOf(transaction, payload, now);

    // Both statements below bind these 17 values in this order, with id last for the WHERE and the
    // INSERT alike. A new column has to go in the same position in all three places. VAT comes
    // from vat_rate, then vat, then 20.
    const std::vector<SqliteValue> columns{
        barcode,
        pulledText(payload, "name").value_or(QStringLiteral("Ürün ") + id),
        category.isEmpty() ? SqliteValue() : SqliteValue(category),
        price,
        cost,
        numInt(vat ? vat : pulledValue(payload, "vat"), 20),
        unit,
        saleType,
        numInt(pulledValue(payload, "minimum_weight_grams"), 20),
        stored,
        numDouble(pulledValue(payload, "critical_threshold"), 5.0),
        static_cast<std::int64_t>(isPulledFalse(pulledValue(payload, "track_stock")) ? 0 : 1),
        pictureOf(transaction, payload, id),
        static_cast<std::int64_t>(isDelete || isPulledFalse(pulledValue(payload, "is_active")) ? 0 : 1),
        static_cast<std::int64_t>(isDelete ? 1 : 0),
        now,
        id};
    transaction.executeCached(
        exists ? QStringLiteral("UPDATE products SET barcode = ?, name = ?, category_id = ?, price_cents = ?, cost_price_cents = ?, "
                                "vat_rate = ?, unit = ?, sale_type = ?, minimum_weight_grams = ?, stock_quantity = ?, "
                                "critical_threshold = ?, track_stock = ?, image_url = ?, is_active = ?, is_deleted = ?, "
                                "updated_at = ? WHERE id = ?")
               : QStringLiteral("INSERT INTO products (barcode, name, category_id, price_cents, cost_price_cents, vat_rate, unit, "
                                "sale_type, minimum_weight_grams, stock_quantity, critical_threshold, track_stock, image_url, "
                                "is_active, is_deleted, updated_at, id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        columns);
}

}  // namespace korvala::core_next
