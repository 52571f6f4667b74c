/*
 * Finds pairs of product rows that stand for the same article and folds each pair into one. The
 * pairs are read into memory first, then written to a temporary id map that redirects sale, order
 * and refund lines in bulk. Next the surviving row is updated and the other retired, and pending
 * product mutations for both ids are dropped from the outbox. The map must last until that final
 * clean-up has read it. No transaction is opened here, so undoing a partial run depends on the
 * caller's.
 */
#include "infrastructure/database/schema/migrations/catalog_product_merge.h"

#include <QStringList>

#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

namespace {

// Copied from the winner of a pair; the image, the keys and the times have rules of their own.
const char* const kWinnerFields[] = {"name",     "description", "price", "purchase_price", "quantity",
                                     "min_stock", "brand",      "unit",  "shelf_code",     "category",
                                     "vat",       "sale_type",  "minimum_weight_grams"};
// Has to include every name in `kWinnerFields`, because `updateCanonical` looks those up in the
// pair row under an `alias_` or `canonical_` prefix.
const char* const kReadFields[] = {"name",  "description", "price",    "purchase_price", "quantity", "min_stock",
                                   "brand", "unit",        "shelf_code", "category",     "vat",      "image_url",
                                   "sale_type", "minimum_weight_grams", "created_at", "updated_at"};

// Pairs '1234567' with '01234567' when both are live, the trimmed names match without regard to
// case, and the prices differ by at most 0.01; 10.00 against 10.50 stays two products. An alias
// has only one possible partner, and the differing id lengths keep a row from being alias in one
// pair and canonical in another.
QString pairQuery() {
    QStringList selected{QStringLiteral("a.id AS alias_id"), QStringLiteral("c.id AS canonical_id")};
    for (const char* field : kReadFields) {
        selected << QStringLiteral("a.%1 AS alias_%1").arg(QLatin1String(field))
                 << QStringLiteral("c.%1 AS canonical_%1").arg(QLatin1String(field));
    }
    // The GLOB pattern matches an id containing a non-digit, so NOT GLOB keeps ids made of digits
    // alone.
    return QStringLiteral(
               "SELECT %1 FROM products a JOIN products c ON c.id = '0' || a.id "
               "WHERE length(a.id) = 7 AND length(c.id) = 8 AND a.id NOT GLOB '*[^0-9]*' AND c.id NOT GLOB '*[^0-9]*' "
               "AND a.is_active = 1 AND c.is_active = 1 AND COALESCE(a.is_deleted, 0) = 0 "
               "AND COALESCE(c.is_deleted, 0) = 0 AND lower(trim(a.name)) = lower(trim(c.name)) "
               "AND abs(a.price - c.price) <= 0.01 ORDER BY c.id")
        .arg(selected.join(QStringLiteral(", ")));
}

// The canonical image is preferred even when the alias wins the other fields; the alias image
// serves only if the canonical one is blank after trimming.
SqliteValue mergedImage(const SqliteRow& pair) {
    for (const char* column : {"canonical_image_url", "alias_image_url"}) {
        const QString image = pair.textOr(QLatin1String(column)).trimmed();
        if (!image.isEmpty()) return image;
    }
    return {};
}

void updateCanonical(SqliteConnection& db, const SqliteRow& pair, const QString& now) {
    // The stamps are compared as text, which follows time only while both use the same sortable
    // format. On a tie the canonical row wins.
    const bool aliasWins = pair.textOr(QStringLiteral("alias_updated_at")) > pair.textOr(QStringLiteral("canonical_updated_at"));
    const QString prefix = aliasWins ? QStringLiteral("alias_") : QStringLiteral("canonical_");
    QStringList assignments;
    std::vector<SqliteValue> values;
    // Placeholders are positional, so each assignment and its value must be added in the same
    // order: 13 winner fields, the image, the time and finally the id, 16 in all. Quantity is
    // taken from the winner, not summed: alias 3 and canonical 5 give 3 when the alias is newer.
    for (const char* field : kWinnerFields) {
        assignments << QStringLiteral("%1 = ?").arg(QLatin1String(field));
        values.push_back(pair.value(prefix + QLatin1String(field)));
    }
    assignments << QStringLiteral("image_url = ?");
    values.push_back(mergedImage(pair));
    assignments << QStringLiteral("is_active = 1, is_deleted = 0, deleted_at = NULL, deleted_by = NULL, "
                                  "is_synced = 0, updated_at = ?");
    values.push_back(now);
    values.push_back(pair.value(QStringLiteral("canonical_id")));
    db.execute(QStringLiteral("UPDATE products SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", "))), values);
}

// The row stays in the table, and its cleared `is_active` keeps it out of `pairQuery` on a later
// run.
void retireAlias(SqliteConnection& db, const SqliteRow& pair, const QString& now) {
    db.execute(QStringLiteral("UPDATE products SET is_active = 0, is_deleted = 1, deleted_at = ?, "
                              "deleted_by = 'migration-v51', is_synced = 0, updated_at = ? WHERE id = ?"),
               {now, now, pair.value(QStringLiteral("alias_id"))});
}

}  // namespace

void mergeLegacyReadyCatalogProducts(SqliteConnection& db, const Clock& clock) {
    const std::vector<SqliteRow> pairs = db.query(pairQuery());
    if (pairs.empty()) return;

    // A map left on this connection by an earlier call would survive IF NOT EXISTS, so it is
    // emptied before use.
    db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS product_identity_merge "
                           "(alias_id TEXT PRIMARY KEY, canonical_id TEXT NOT NULL); "
                           "DELETE FROM product_identity_merge;"));
    for (const SqliteRow& pair : pairs) {
        db.execute(QStringLiteral("INSERT INTO product_identity_merge (alias_id, canonical_id) VALUES (?, ?)"),
                   {pair.value(QStringLiteral("alias_id")), pair.value(QStringLiteral("canonical_id"))});
    }
    // The WHERE clause limits the update to mapped ids. Without it the subquery would give null
    // for every other line and break NOT NULL on `product_id`. Refund lines cannot collide, as
    // their UNIQUE pair does not include the product.
    for (const char* table : {"sale_items", "order_items", "refund_items"}) {
        db.exec(QStringLiteral("UPDATE %1 SET product_id = (SELECT m.canonical_id FROM product_identity_merge m "
                               "WHERE m.alias_id = %1.product_id) "
                               "WHERE product_id IN (SELECT alias_id FROM product_identity_merge)")
                    .arg(QLatin1String(table)));
    }
    const QString now = clock.now().toUtcIso();
    for (const SqliteRow& pair : pairs) {
        updateCanonical(db, pair, now);
        retireAlias(db, pair, now);
    }
    // Must run after the line updates and before the DROP, since both subqueries read the map.
    // Entries in other states remain, and the `temp.` prefix keeps the DROP away from a table in
    // the main file.
    db.exec(QStringLiteral("DELETE FROM sync_outbox_v4 WHERE state = 'PENDING' AND entity_type = 'product' "
                           "AND (entity_id IN (SELECT alias_id FROM product_identity_merge) "
                           "OR entity_id IN (SELECT canonical_id FROM product_identity_merge)); "
                           "DROP TABLE IF EXISTS temp.product_identity_merge;"));
}

}  // namespace korvala
