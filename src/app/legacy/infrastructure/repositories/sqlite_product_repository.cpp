/*
 * Stores products in the SQLite products table and queues changes to them for synchronisation in
 * the same transaction as the write. Creating, updating and changing a barcode first check what is
 * stored, then write the row and its outbox payload, and a changed price is carried into open
 * orders. Optional columns are probed in the table before use, so the SQL fits databases with and
 * without them. When a dataset is mounted, exists and count answer from it, while writes still go
 * to the local table.
 */
#include "infrastructure/repositories/sqlite_product_repository.h"

#include <QDebug>

#include "domain/repositories/base_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/barcode_standard.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/database/product_catalogue_columns.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/product_dataset_source.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// Tags the outbox entries of this repository, so it has to stay the same for receivers to
// recognise them.
const QString entityType = QStringLiteral("product");

// Binds the texts in list order; the caller builds its placeholders from the same list, so the two
// counts agree.
std::vector<SqliteValue> values(const QStringList& texts) {
    std::vector<SqliteValue> bound;
    bound.reserve(static_cast<size_t>(texts.size()));
    for (const QString& text : texts) bound.emplace_back(text);
    return bound;
}

bool columnPresent(DbGateway& db, const QString& column, bool fallback) {
    try {
        for (const SqliteRow& row : db.rawQuery(QStringLiteral("PRAGMA table_info(products)"))) {
            if (row.textOr(QStringLiteral("name")) == column) return true;
        }
        return false;
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

bool SqliteProductRepository::hasIsDeletedColumn() {
    if (!hasIsDeleted_) hasIsDeleted_ = columnPresent(db_, QStringLiteral("is_deleted"), true);
    return *hasIsDeleted_;
}

// Unlike is_deleted, this column is taken as absent when the probe fails: rowFor then leaves it
// out rather than naming a column the table may lack.
bool SqliteProductRepository::hasTrackStockColumn() {
    if (!hasTrackStock_) hasTrackStock_ = columnPresent(db_, QStringLiteral("track_stock"), false);
    return *hasTrackStock_;
}

// Needs both a dataset source and an open database in it.
bool SqliteProductRepository::isDatasetMounted() const { return dataset_ && dataset_->database(); }

// Naming a column the table does not have would make the whole statement fail, so track_stock is
// dropped for such tables.
Json SqliteProductRepository::rowFor(const ProductEntity& product) {
    Json row = product.toMap();
    if (!hasTrackStockColumn()) row.erase("track_stock");
    return row;
}

// Stores a product under the normalized barcode and returns its rowid. An active product under any
// form of the barcode is refused; retired ones are cleared out to make room.
std::int64_t SqliteProductRepository::create(const ProductEntity& given) {
    const QString newId = BarcodeStandard::normalize(given.id);
    const QStringList candidates = BarcodeStandard::lookupCandidates(given.id);
    ProductEntity product = given;
    product.id = newId;
    // A null is_deleted counts as not deleted, so rows without a value in that column still hold
    // their barcode.
    const QString notDeleted =
        hasIsDeletedColumn() ? QStringLiteral(" AND (is_deleted = 0 OR is_deleted IS NULL)") : QString();
    const QString retired = hasIsDeletedColumn() ? QStringLiteral("(is_deleted = 1 OR is_active = 0)")
                                                 : QStringLiteral("is_active = 0");
    const QString marks = sql_text::placeholders(static_cast<int>(candidates.size()));
    // One read: whether an active product holds any form of the barcode, whether retired
    // ones are there to clear, and whether any row at all is there.
    const auto forms =
        db_.rawQuery(QStringLiteral("SELECT COALESCE(MAX(is_active = 1%2), 0) AS taken, COALESCE(MAX(%3), 0) AS "
                                    "retired, COUNT(*) AS present FROM products WHERE id IN (%1)")
                         .arg(marks, notDeleted, retired),
                     values(candidates));
    // With no matching rows MAX yields null, which COALESCE turns into 0, and COUNT gives 0: not
    // taken, nothing retired, a new row. One inactive row gives taken 0, retired 1, present 1.
    if (!forms.empty() && forms.front().int64Or(QStringLiteral("taken"), 0) != 0) {
        throw AppError(QStringLiteral("Bu barkod (%1) mevcut bir ürünle aynı ürünü temsil ediyor.").arg(newId));
    }
    const bool hasRetired = !forms.empty() && forms.front().int64Or(QStringLiteral("retired"), 0) != 0;
    const bool isNewRow = !forms.empty() && forms.front().int64Or(QStringLiteral("present"), 0) == 0;
    const QString now = clock_.now().toLocalIso();
    Json row = rowFor(product);
    row["is_active"] = 1;
    if (hasIsDeletedColumn()) row["is_deleted"] = 0;
    row["is_synced"] = 0;
    row["created_at"] = toStd(now);
    row["updated_at"] = toStd(now);
    // Copied before the catalogue columns are filled in, so those stay local and do not travel in
    // the outbox.
    const Json payload = row;
    if (hasCatalogueColumns()) ProductCatalogueColumns::fillRow(ProductCatalogueColumns::Engine::legacy, row);
    // Dropped before the write because a new product may change the categories; the next reader
    // has to fetch them afresh.
    categories_.reset();
    // The path without a savepoint needs all three conditions: no row to replace, a caller's
    // transaction to take part in, and a single outbox row, since undoing by hand covers no more
    // than that.
    if (isNewRow && db_.sqliteConnection().inTransaction() && SyncOutboxV4::writesOneRow(db_)) {
        return insertInCallersTransaction(row, newId, payload);
    }
    std::int64_t rowId = 0;
    db_.transaction([&] {
        if (hasRetired) {
            // Sales of an earlier product under this barcode still point at its id: the
            // reference check waits for the new row, at commit.
            try {
                db_.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
            } catch (const std::exception& error) {
                // Without it the reference check runs per statement and refuses what it must refuse.
                qDebug().noquote() << "[SqliteProductRepository] deferred reference check unavailable:" << error.what();
            }
            // REPLACE would clear just a row with the same id, while a retired product may sit
            // under another form of the barcode. Repeating the retired condition keeps this from
            // deleting anything else.
            db_.rawUpdate(QStringLiteral("DELETE FROM products WHERE id IN (%1) AND %2").arg(marks, retired),
                          values(candidates));
        }
        rowId = insertMap(db_, QStringLiteral("products"), row, QStringLiteral("INSERT OR REPLACE"));
        SyncOutboxV4::enqueue(db_, newId, entityType, QStringLiteral("UPSERT"), payload);
    });
    return rowId;
}

// FTS5 writes its pending terms out at every savepoint, so a savepoint per product inside an
// import's transaction wrote a search segment per row. With no row under the id and one
// outbox row to write, the writes are undone by hand instead: a refused insert leaves
// nothing, and a refused enqueue takes the new row (and its search entry) away.
std::int64_t SqliteProductRepository::insertInCallersTransaction(const Json& row, const QString& id, const Json& payload) {
    const std::int64_t rowId = insertMap(db_, QStringLiteral("products"), row, QStringLiteral("INSERT OR REPLACE"));
    try {
        // On failure the product is removed by rowid and the error passed on, so the caller's
        // transaction can go on without a product that was never queued.
        SyncOutboxV4::enqueue(db_, id, entityType, QStringLiteral("UPSERT"), payload);
    } catch (const std::exception&) {
        try {
            db_.rawDelete(QStringLiteral("DELETE FROM products WHERE rowid = ?"), {rowId});
        } catch (const std::exception& error) {
            qDebug().noquote() << "[SqliteProductRepository] new row not taken back:" << error.what();
        }
        // Rethrows the enqueue error, not one from the clean-up, whose handler has already ended
        // by now.
        throw;
    }
    return rowId;
}

// Returns the number of rows changed, 0 for an unknown product. An `oldId` that differs from the
// product's id is a barcode change and takes another path; an equal or missing one is a plain
// update.
int SqliteProductRepository::update(const ProductEntity& product, const std::optional<QString>& oldId) {
    if (oldId && *oldId != product.id) return changeBarcode(product, *oldId);
    const QString id = oldId.value_or(product.id);
    int changed = 0;
    categories_.reset();
    db_.transaction([&] {
        const QString tracking = hasTrackStockColumn() ? QStringLiteral(", track_stock") : QString();
        const auto stored =
            queryMaps(db_, QStringLiteral("SELECT quantity, price%1 FROM products WHERE id = ? LIMIT 1").arg(tracking),
                      {id});
        // No such product: nothing changes, nothing is queued, no order is re-priced.
        if (stored.empty()) return;
        const Json& old = stored.front();
        // Without the column there is nothing to compare, so the tracking flag counts as
        // unchanged. A stored null means tracked, the same reading that moveStock uses.
        bool storedTracking = product.trackStock;
        if (hasTrackStockColumn()) {
            const Json* value = map_read::present(old, "track_stock");
            storedTracking = !value || map_read::integer(old, "track_stock") != 0;
        }
        const std::optional<double> storedQuantity = map_read::optionalDouble(old, "quantity");
        // A missing stored quantity counts as a change, because there is no number to show that it
        // stayed the same.
        const bool stockChanged =
            !storedQuantity || *storedQuantity != product.quantity || storedTracking != product.trackStock;
        // Compared in cents, so two doubles that come to the same cents do not re-price any
        // orders.
        const bool priceChanged = SafeMoney::toCents(map_read::number(old, "price")) != SafeMoney::toCents(product.price);

        Json row = rowFor(product);
        row["is_synced"] = 0;
        row["updated_at"] = toStd(clock_.now().toLocalIso());
        Json payload = row;
        if (hasCatalogueColumns()) ProductCatalogueColumns::fillRow(ProductCatalogueColumns::Engine::legacy, row);
        changed = updateMap(db_, QStringLiteral("products"), row, QStringLiteral("id = ?"), {id});
        // Goes into the payload alone and just when quantity or tracking differ, so renaming a
        // product does not present its quantity as a deliberate correction.
        if (stockChanged) payload["stock_override"] = true;
        SyncOutboxV4::enqueue(db_, id, entityType, QStringLiteral("UPSERT"), payload);
        // Open orders follow the product's price; an unchanged price leaves them as they are.
        if (priceChanged) repriceOpenOrders(id, product.price);
    });
    return changed;
}

// Throws when the barcode is in use and otherwise changes nothing. changeBarcode calls it before
// opening its transaction.
void SqliteProductRepository::refuseTakenBarcode(const QString& newId) {
    // An active local product under any form of the new barcode must never be replaced,
    // whether or not a dataset is mounted.
    const QStringList candidates = BarcodeStandard::lookupCandidates(newId);
    const QString notDeleted =
        hasIsDeletedColumn() ? QStringLiteral(" AND (is_deleted = 0 OR is_deleted IS NULL)") : QString();
    const auto holder =
        db_.rawQuery(QStringLiteral("SELECT name FROM products WHERE id IN (%1) AND is_active = 1%2 LIMIT 1")
                         .arg(sql_text::placeholders(static_cast<int>(candidates.size())), notDeleted),
                     values(candidates));
    // Asked separately from exists because this query can name the product that holds the barcode.
    if (!holder.empty()) {
        throw AppError(QStringLiteral("Bu barkod kodu (%1) zaten başka bir üründe kullanılıyor: %2.")
                           .arg(newId, holder.front().textOr(QStringLiteral("name"))));
    }
    // With a dataset mounted, exists looks there instead of in the local table, so this catches
    // barcodes that the query above cannot see.
    if (exists(newId)) {
        throw AppError(QStringLiteral("Bu barkod kodu (%1) zaten başka bir üründe kullanılıyor.").arg(newId));
    }
}

// Moves a product to a new barcode by inserting a second row, pointing the item tables at it and
// deleting the old row. Returns 1, or 0 when nothing is stored under the old barcode.
int SqliteProductRepository::changeBarcode(const ProductEntity& product, const QString& oldId) {
    refuseTakenBarcode(product.id);
    int changed = 0;
    categories_.reset();
    db_.transaction([&] {
        const auto old = db_.rawQuery(QStringLiteral("SELECT created_at, price FROM products WHERE id = ? LIMIT 1"), {oldId});
        // Without a product under the old barcode there is nothing to move.
        if (old.empty()) return;
        try {
            db_.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        } catch (const std::exception& error) {
            // Without it the reference check runs per statement and refuses what it must refuse.
            qDebug().noquote() << "[SqliteProductRepository] deferred reference check unavailable:" << error.what();
        }
        const QString now = clock_.now().toLocalIso();
        Json row = rowFor(product);
        // The product keeps its original creation time; the current time stands in when none is
        // stored.
        row["created_at"] = toStd(old.front().textOr(QStringLiteral("created_at"), now));
        row["is_synced"] = 0;
        row["updated_at"] = toStd(now);
        if (hasCatalogueColumns()) ProductCatalogueColumns::fillRow(ProductCatalogueColumns::Engine::legacy, row);
        // A retired product may still occupy the new barcode, since refuseTakenBarcode looks for
        // active ones; REPLACE takes its place.
        insertMap(db_, QStringLiteral("products"), row, QStringLiteral("INSERT OR REPLACE"));
        // Runs after the insert and before the delete, so these items point to an existing product
        // at each step.
        for (const QString& table : {QStringLiteral("sale_items"), QStringLiteral("order_items"), QStringLiteral("refund_items")}) {
            db_.rawUpdate(QStringLiteral("UPDATE %1 SET product_id = ? WHERE product_id = ?").arg(table),
                          {product.id, oldId});
        }
        // A real delete rather than a soft one: the product lives on under its new id, and the old
        // id is reported through the outbox.
        db_.rawUpdate(QStringLiteral("DELETE FROM products WHERE id = ?"), {oldId});
        Json removed = Json::object();
        removed["id"] = toStd(oldId);
        removed["is_deleted"] = 1;
        // For the outbox a barcode change is two entries, the removal of the old id followed by
        // the product under its new one.
        SyncOutboxV4::enqueue(db_, oldId, entityType, QStringLiteral("DELETE"), removed);
        Json payload = product.toMap();
        payload["is_synced"] = 0;
        SyncOutboxV4::enqueue(db_, product.id, entityType, QStringLiteral("UPSERT"), payload);
        if (SafeMoney::toCents(old.front().realOr(QStringLiteral("price"), 0.0)) != SafeMoney::toCents(product.price)) {
            // Uses the new id, because the order items were moved to it above; a search for the
            // old id would find none.
            repriceOpenOrders(product.id, product.price);
        }
        changed = 1;
    });
    return changed;
}

// Gives the open orders that contain the product its new price and recomputes their totals. It
// opens no transaction itself; both callers run it inside theirs, so price and totals change
// together.
void SqliteProductRepository::repriceOpenOrders(const QString& productId, double price) {
    const QString now = clock_.now().toLocalIso();
    const QString open = QStringLiteral("o.status IN ('created', 'preparing', 'ready') AND o.is_deleted = 0");
    const auto orders = db_.rawQuery(
        QStringLiteral("SELECT DISTINCT oi.order_id FROM order_items oi JOIN orders o ON o.id = oi.order_id "
                       "WHERE oi.product_id = ? AND %1")
            .arg(open),
        {productId});
    // Spares the updates when no open order contains the product.
    if (orders.empty()) return;
    // Has to come before the totals, which are summed from the unit prices written here. Items in
    // orders that are no longer open keep the price they had.
    db_.rawUpdate(QStringLiteral("UPDATE order_items SET unit_price = ? WHERE product_id = ? AND order_id IN "
                                 "(SELECT o.id FROM orders o WHERE %1)")
                      .arg(open),
                  {price, productId});
    for (const SqliteRow& order : orders) {
        // The total covers all items of the order, not just the re-priced one: 2 at 15 and 1 at 10
        // with a discount of 5 give 35. A discount of 50 would give -10 and is held at 0, while an
        // order with a null discount is treated as having none.
        db_.rawUpdate(QStringLiteral("UPDATE orders SET total_amount = MAX(0, COALESCE((SELECT SUM(quantity * "
                                     "unit_price) FROM order_items WHERE order_id = orders.id), 0) - "
                                     "COALESCE(discount_amount, 0)), updated_at = ?, is_synced = 0 WHERE id = ?"),
                      {now, order.value(QStringLiteral("order_id"))});
    }
}

// Marks the product as inactive instead of deleting its row, so sales that refer to it stay valid;
// create can clear the row later when the barcode is used again. A blank id returns 0 without
// touching the database.
int SqliteProductRepository::remove(const QString& rawId) {
    const QString id = rawId.trimmed();
    if (id.isEmpty()) return 0;
    const QString now = clock_.now().toLocalIso();
    Json map = Json::object();
    map["is_active"] = 0;
    if (hasIsDeletedColumn()) map["is_deleted"] = 1;
    map["deleted_at"] = toStd(now);
    map["updated_at"] = toStd(now);
    map["is_synced"] = 0;
    categories_.reset();
    return softDeleteWithOutbox(db_, QStringLiteral("products"), entityType, id, map);
}

// Looks for any form of the barcode, in the dataset when one is mounted and otherwise among the
// active local products. The two are not combined, so with a dataset a product that is only in the
// local table is not found.
bool SqliteProductRepository::exists(const QString& barcode) {
    const QStringList candidates = BarcodeStandard::lookupCandidates(barcode);
    const QString marks = sql_text::placeholders(static_cast<int>(candidates.size()));
    if (isDatasetMounted()) {
        return !dataset_->database()
                    ->query(QStringLiteral("SELECT 1 FROM products WHERE barcode IN (%1) LIMIT 1").arg(marks),
                            values(candidates))
                    .empty();
    }
    return !db_.rawQuery(QStringLiteral("SELECT 1 FROM products WHERE id IN (%1) AND is_active = 1 LIMIT 1").arg(marks),
                         values(candidates))
                .empty();
}

// Follows the same split as exists: all products of the dataset, or just the active local ones.
std::int64_t SqliteProductRepository::count() {
    if (isDatasetMounted()) {
        return dataset_->database()->queryInt64(QStringLiteral("SELECT COUNT(*) FROM products")).value_or(0);
    }
    return queryCount(db_, QStringLiteral("SELECT COUNT(*) FROM products WHERE is_active = 1"));
}

// There is no floor at zero: taking 5 from a tracked stock of 3 leaves -2.
void SqliteProductRepository::decreaseStock(const QString& id, double quantity) { moveStock(id, -quantity); }

void SqliteProductRepository::increaseStock(const QString& id, double quantity) { moveStock(id, quantity); }

// Adds a signed amount to the stock. With a dataset mounted, a product that has no local row yet
// is first copied into the local table, since the plain update below would match nothing.
void SqliteProductRepository::moveStock(const QString& id, double delta) {
    if (isDatasetMounted() && db_.rawQuery(QStringLiteral("SELECT 1 FROM products WHERE id = ? LIMIT 1"), {id}).empty()) {
        // If the product is not found here either, control falls through to the update, which then
        // changes no row and reports no error.
        if (const std::optional<ProductEntity> product = findById(id)) {
            const QString now = clock_.now().toLocalIso();
            Json row = rowFor(*product);
            row["is_active"] = 1;
            if (hasIsDeletedColumn()) row["is_deleted"] = 0;
            row["is_synced"] = 0;
            row["created_at"] = toStd(now);
            row["updated_at"] = toStd(now);
            Json payload = row;
            // Set after the payload was copied, so the two differ: with 10 in stock and a delta of
            // -2, the local row holds 8 and the queued product 10.
            row["quantity"] = product->quantity + delta;
            db_.transaction([&] {
                insertMap(db_, QStringLiteral("products"), row);
                SyncOutboxV4::enqueue(db_, product->id, entityType, QStringLiteral("UPSERT"), payload);
            });
            return;
        }
    }
    // Products that do not track stock are left out of the update, and a null flag counts as
    // tracked. Without the column, the stock of every product moves.
    const QString tracked = hasTrackStockColumn() ? QStringLiteral(" AND COALESCE(track_stock, 1) = 1") : QString();
    // One statement is atomic by itself: no savepoint around it inside the sale's transaction.
    db_.rawUpdate(QStringLiteral("UPDATE products SET quantity = quantity + ?, updated_at = ?, is_synced = 0 "
                                 "WHERE id = ?%1")
                      .arg(tracked),
                  {delta, clock_.now().toLocalIso(), id});
}

}  // namespace korvala
