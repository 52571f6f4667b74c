/*
 * Saves customer orders with their lines and, in the same transaction, writes a sync mutation
 * describing the change. Creating and updating follow one path: settle the order number, refuse
 * one held by another order, resolve the customer, store the row, replace the lines and append the
 * mutation. A status change or removal touches only the order row and builds its mutation from the
 * row as read before the change. Saving can also add a customer row, or inactive product rows for
 * lines whose product is not stored. Calls that find no order to update or remove, or a status
 * already in place, write no mutation.
 */
#include "core_next/infrastructure/repositories/core_next_order_repository.h"

#include <QSet>
#include <QStringList>
#include <cmath>
#include <map>

#include "config/turkish_normalization.h"
#include "core_next/domain/models/sync_mutation.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/sync/sync_v4_payload_adapter.h"
#include "domain/repositories/base_repository.h"
#include "domain/utils/flexible_date.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/repositories/sql_text.h"
#include "platform/errors.h"

namespace korvala {
namespace {

using core_repo::toCents;
using core_repo::toLira;

// Lines without a product id are stored under this one shared id, so product_id is not left blank.
// ensureProductExists makes its row the first time it is needed.
const QString kOrphanProduct = QStringLiteral("p-order-orphaned");

SqliteValue msOrNull(const std::optional<Timestamp>& time) {
    if (!time) return std::monostate{};
    return time->epochMilliseconds();
}

// Written as !(difference > 0) so that NaN also ends at 0; a test for <= 0 would let it through to
// toCents. A subtotal of 100 with a discount of 120 gives 0, and 100 less 15.50 gives 8450. The
// discount itself is not capped here: callers store it in full beside the total.
std::int64_t totalCentsOf(const OrderEntity& order) {
    const double difference = order.subtotalAmount() - order.discountAmount;
    if (!(difference > 0)) return 0;
    return toCents(difference);
}

// The mutation of an order written from its entity (create and update).
OrderMutationInput mutationFromEntity(const OrderEntity& order, const QString& number, const QString& status,
                                      std::int64_t totalCents, std::int64_t discountCents, Timestamp now) {
    // The item lines are left for the caller to add, since they exist only once persistOrderItems
    // has run. The base revision is not set here either; update fills it in afterwards.
    OrderMutationInput input;
    input.orderId = order.id;
    input.orderNumber = number;
    input.customerId = order.customerId;
    input.status = status;
    input.totalCents = totalCents;
    input.discountCents = discountCents;
    input.orderDate = order.orderDate;
    input.updatedAt = now;
    input.customerName = order.customerName;
    input.customerPhone = order.customerPhone;
    input.expectedDeliveryDate = order.expectedDeliveryDate;
    input.actualDeliveryDate = order.actualDeliveryDate;
    input.notes = order.notes;
    input.createdBy = order.createdBy;
    return input;
}

}  // namespace

std::shared_ptr<CoreNextOrderRepository> CoreNextOrderRepository::fromCoreAppDatabase(const CoreAppDatabase& database) {
    return std::make_shared<CoreNextOrderRepository>(CoreNextRepositoryContext::fromCoreAppDatabase(database));
}

// Money is taken from the stored cents, so a status change or removal sends the saved amounts
// without working them out again from the lines. Status, base revision and the deletion flag are
// not filled in; the caller has to set them.
OrderMutationInput CoreNextOrderRepository::mutationFromRow(const SqliteRow& row, const QString& id, Timestamp now,
                                                            const Clock& clock) {
    OrderMutationInput input;
    input.orderId = id;
    input.customerId = row.textOr(QStringLiteral("customer_id"));
    input.totalCents = row.int64Or(QStringLiteral("total_amount_cents"), 0);
    input.discountCents = row.int64Or(QStringLiteral("discount_amount_cents"), 0);
    input.orderNumber = row.textOr(QStringLiteral("order_number"), QStringLiteral("ORD-") + id);
    // An order without an order date is dated by its creation time.
    const SqliteValue date = row.isNull(QStringLiteral("order_date")) ? row.value(QStringLiteral("created_at"))
                                                                        : row.value(QStringLiteral("order_date"));
    input.orderDate = parseFlexibleDateTime(core_repo::toJson(date), clock);
    input.updatedAt = now;
    return input;
}

// A given number wins after trimming and leaves the sequence untouched. Otherwise the next number
// after the sequence is tried: with last_number 41 the result is SP-000042, or SP-000043 if 42 is
// taken. Must run in the transaction that stores the order, so that the sequence and the order are
// saved together.
QString CoreNextOrderRepository::generateOrderNumber(SqliteConnection& tx, const QString& given) const {
    const QString trimmed = given.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    std::int64_t candidate = 1;
    // Once per order saved: these statements stay prepared on the connection.
    if (const auto sequence = tx.queryOneCached(QStringLiteral("SELECT last_number FROM order_number_sequence WHERE prefix = 'SP' LIMIT 1"))) {
        candidate = sequence->int64Or(QStringLiteral("last_number"), 0) + 1;
    } else {
        // Used while the sequence has no row yet. SUBSTR from position 4 skips "SP-", so a highest
        // number of SP-000120 leads to 121. Text that does not start with digits casts to 0, and
        // an empty table gives null; both cases start from 1.
        const std::int64_t highest =
            tx.queryInt64(QStringLiteral("SELECT MAX(CAST(SUBSTR(order_number, 4) AS INTEGER)) FROM orders "
                                         "WHERE order_number LIKE 'SP-%'"))
                .value_or(0);
        candidate = highest < 1 ? 1 : highest + 1;
    }
    QString number;
    // Numbers can also be given by hand, so the sequence may point at one already in use. The
    // search covers removed orders as well, since their rows keep their numbers.
    for (;; ++candidate) {
        // Six digits is a minimum width, not a limit: 1234567 becomes SP-1234567.
        number = QStringLiteral("SP-%1").arg(candidate, 6, 10, QLatin1Char('0'));
        if (!tx.queryOneCached(QStringLiteral("SELECT id FROM orders WHERE order_number = ? LIMIT 1"), {number})) break;
    }
    // Stores the number finally chosen, after skipping those in use, so the next order does not
    // step through them again.
    tx.executeCached(QStringLiteral("INSERT OR REPLACE INTO order_number_sequence (prefix, last_number) VALUES ('SP', ?)"),
               {candidate});
    return number;
}

// Gives an order line a product row to refer to. The row is made inactive, marked deleted and with
// no stock, so it stands for the product without being put on sale. A product that already exists
// is left as it is, even if its name or price differs from the line's.
void CoreNextOrderRepository::ensureProductExists(SqliteConnection& tx, const QString& productId,
                                                  const std::optional<QString>& barcode, const QString& name,
                                                  std::int64_t priceCents, std::int64_t ms) const {
    QString id = productId.trimmed();
    if (id.isEmpty()) id = kOrphanProduct;
    if (tx.queryOneCached(QStringLiteral("SELECT id FROM products WHERE id = ? LIMIT 1"), {id})) return;
    const QString trimmedName = name.trimmed();
    tx.execute(QStringLiteral("INSERT OR IGNORE INTO products (id, barcode, name, price_cents, vat_rate, unit, stock_quantity, "
                              "critical_threshold, is_active, is_deleted, updated_at) VALUES (?, ?, ?, ?, 20, 'piece', 0, 0, 0, 1, ?)"),
               {id, barcode.value_or(QStringLiteral("ORPHAN-") + id),
                trimmedName.isEmpty() ? QStringLiteral("Ürün") : trimmedName, std::max<std::int64_t>(priceCents, 0), ms});
}

namespace {

// Both the lookup of stored products and the writing of lines take the id from here. If they
// trimmed or replaced blanks differently, a stored product would look absent.
QString lineProductId(const Json& item) {
    const QString productId = map_read::text(item, "product_id").trimmed();
    return productId.isEmpty() ? kOrphanProduct : productId;
}

// Which of the lines' products have a row, asked in a few statements rather than one per line.
QSet<QString> storedProductIds(SqliteConnection& tx, const std::vector<Json>& items) {
    // Each id is listed once, however many lines share it. With no lines the loop below does not
    // run and the set comes back empty.
    QStringList ids;
    for (const Json& item : items) {
        const QString id = lineProductId(item);
        if (!ids.contains(id)) ids << id;
    }
    QSet<QString> stored;
    // SQLite limits how many values one statement can bind, so the ids go in batches: 1,200 of
    // them are asked for as 500, 500 and 200.
    constexpr qsizetype chunk = 500;
    for (qsizetype from = 0; from < ids.size(); from += chunk) {
        const QStringList part = ids.mid(from, chunk);
        std::vector<SqliteValue> args(part.begin(), part.end());
        for (const SqliteRow& row :
             tx.queryCached(QStringLiteral("SELECT id FROM products WHERE id IN (%1)")
                          .arg(sql_text::placeholders(static_cast<int>(part.size()))),
                      args)) {
            stored.insert(row.textOr(QStringLiteral("id")));
        }
    }
    return stored;
}

}  // namespace

// Writes each line and builds its JSON from the same values, so the mutation says what the table
// holds. Old lines of the order must be deleted beforehand, as both callers do; this method only
// adds or replaces by line id.
Json CoreNextOrderRepository::persistOrderItems(SqliteConnection& tx, const std::vector<Json>& items, std::int64_t ms,
                                                const QString& orderId, const std::string& orderTime) const {
    Json lines = Json::array();
    int generated = 0;
    QSet<QString> stored = storedProductIds(tx, items);
    for (const Json& item : items) {
        const QString productId = lineProductId(item);
        const QString productName = map_read::text(item, "product_name", QStringLiteral("Ürün"));
        const std::optional<QString> barcode = map_read::optionalText(item, "barcode");
        const double quantity = map_read::optionalDouble(item, "quantity").value_or(1.0);
        // unit_price comes first, then price, then 0. A line without a quantity counts as one
        // piece.
        const double unitPrice = map_read::optionalDouble(item, "unit_price")
                                     .value_or(map_read::optionalDouble(item, "price").value_or(0.0));
        const std::int64_t unitCents = toCents(unitPrice);
        // The total is worked out from the unit price already rounded to cents, so it agrees with
        // the stored unit price: 1.5 x 333 cents is 499.5 and becomes 500.
        const std::int64_t totalCents = MoneyCents::roundHalfAwayFromZero(quantity * static_cast<double>(unitCents));
        QString itemId = map_read::text(item, "id").trimmed();
        // The counter keeps two lines of the same product apart: order A with product P twice
        // gives item-A-P-1 and item-A-P-2. With equal ids, INSERT OR REPLACE would let the second
        // line overwrite the first.
        if (itemId.isEmpty()) itemId = QStringLiteral("item-%1-%2-%3").arg(orderId, productId).arg(++generated);
        if (!stored.contains(productId)) {
            ensureProductExists(tx, productId, barcode, productName, unitCents, ms);
            // Remembered at once, so a later line with the same new product does not look it up
            // again.
            stored.insert(productId);
        }
        tx.executeCached(QStringLiteral("INSERT OR REPLACE INTO order_items (id, order_id, product_id, barcode, product_name, "
                                  "quantity, unit_price_cents, total_cents, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {itemId, orderId, productId, core_repo::nullableText(barcode), productName, quantity, unitCents,
                    totalCents, ms});
        lines.push_back(SyncV4PayloadAdapter::orderItemLine(orderId.trimmed(), itemId, productId, productName, barcode,
                                                            quantity, unitCents, totalCents, orderTime));
    }
    return lines;
}

// Returns a customer id the order row can refer to. A blank id gives none, and a known id is
// returned whether or not that customer is marked deleted. An unknown id gets a new customer row
// if the order carries a name; without a name the order is stored with no customer.
std::optional<QString> CoreNextOrderRepository::resolveValidCustomerId(SqliteConnection& tx, const OrderEntity& order,
                                                                       std::int64_t ms) const {
    const QString id = order.customerId.trimmed();
    if (id.isEmpty()) return std::nullopt;
    if (tx.queryOneCached(QStringLiteral("SELECT id FROM customers WHERE id = ? LIMIT 1"), {id})) return id;
    const QString name = order.customerName.value_or(QString()).trimmed();
    if (name.isEmpty()) return std::nullopt;
    // The new customer starts active, with a zero balance and zero credit limit; only the name and
    // phone come from the order.
    tx.execute(QStringLiteral("INSERT OR IGNORE INTO customers (id, name, phone, balance_cents, credit_limit_cents, "
                              "is_active, is_deleted, updated_at) VALUES (?, ?, ?, 0, 0, 1, 0, ?)"),
               {id, name, core_repo::nullableText(core_repo::trimmedOrNull(order.customerPhone)), ms});
    return id;
}

// The revision the change is based on: the order's own recorded one if it is above 0, otherwise
// the stored pull cursor, otherwise 0. With no version row, a cursor of " 128 " gives 128, while
// text that is not a whole number gives 0.
std::int64_t CoreNextOrderRepository::getEntityRevision(SqliteConnection& tx, const QString& orderId) {
    const auto revision = tx.queryInt64(
        QStringLiteral("SELECT revision FROM sync_entity_versions WHERE entity_type = 'order' AND entity_id = ? LIMIT 1"),
        {orderId});
    if (revision && *revision > 0) return *revision;
    const auto cursor = tx.queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'sync_pull_cursor' LIMIT 1"));
    bool ok = false;
    const qlonglong value = cursor ? cursor->trimmed().toLongLong(&ok) : 0;
    return ok && value > 0 ? value : 0;
}

// Takes the caller's connection so that the mutation is written in the same transaction as the
// change it describes. Call it last, once the input is complete, because the input is moved away.
void CoreNextOrderRepository::appendMutation(SqliteConnection& tx, OrderMutationInput input) const {
    SyncV4PayloadAdapter::buildOrderMutation(std::move(input), *context_.uuids).insertInto(tx);
}

// Inserts the order, or overwrites the one stored under the same id, and returns its rowid. Saving
// over a removed order brings it back.
std::int64_t CoreNextOrderRepository::create(const OrderEntity& order) {
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> std::int64_t {
        const Timestamp now = context_.now();
        const std::int64_t ms = now.epochMilliseconds();
        const QString id = order.id.trimmed();
        // Saving a stored order again keeps its number instead of drawing a new one.
        const auto storedRow = tx.queryOneCached(QStringLiteral("SELECT order_number FROM orders WHERE id = ? LIMIT 1"), {id});
        const std::optional<QString> storedNumber =
            storedRow && !storedRow->isNull(QStringLiteral("order_number"))
                ? std::optional<QString>(storedRow->textOr(QStringLiteral("order_number")))
                : std::nullopt;
        // A stored number is reused only when the caller gives none and the stored one is not a
        // SYNC- placeholder. A stored SP-000007 saved again with a blank number stays SP-000007,
        // whereas SYNC-7 is replaced by a newly drawn one.
        const bool keepStored = order.orderNumber.trimmed().isEmpty() && storedNumber && !storedNumber->isEmpty() &&
                                !storedNumber->startsWith(QLatin1String("SYNC-"));
        const QString number = keepStored ? *storedNumber : generateOrderNumber(tx, order.orderNumber);
        // Leaving out the order's own id lets it be saved again under its number. Removed orders
        // still hold theirs, so reusing one of those is refused too.
        if (const auto holder = tx.queryOneCached(
                QStringLiteral("SELECT id FROM orders WHERE order_number = ? AND id != ? LIMIT 1"), {number, id})) {
            throw StateError(QStringLiteral("Bu sipariş numarası başka bir siparişte kullanılıyor: %1").arg(number));
        }
        const std::int64_t totalCents = totalCentsOf(order);
        const std::int64_t discountCents = toCents(order.discountAmount);
        const std::optional<QString> customer = resolveValidCustomerId(tx, order, ms);
        // Only a blank status gets the default; other text is stored as given, without trimming.
        const QString status = order.status.trimmed().isEmpty() ? QStringLiteral("created") : order.status;
        const std::int64_t orderDate = order.orderDate.epochMilliseconds();
        // ON CONFLICT updates the row in place and so keeps its rowid, where INSERT OR REPLACE
        // would delete the row and add a new one. created_at takes the order date in both cases,
        // not the time of saving.
        tx.executeCached(QStringLiteral(
                       "INSERT INTO orders (id, order_number, customer_id, status, total_amount_cents, discount_amount_cents, "
                       "order_date, expected_delivery_date, actual_delivery_date, notes, created_by, is_deleted, created_at, "
                       "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                       "order_number = excluded.order_number, customer_id = excluded.customer_id, status = excluded.status, "
                       "total_amount_cents = excluded.total_amount_cents, discount_amount_cents = excluded.discount_amount_cents, "
                       "order_date = excluded.order_date, expected_delivery_date = excluded.expected_delivery_date, "
                       "actual_delivery_date = excluded.actual_delivery_date, notes = excluded.notes, "
                       "created_by = excluded.created_by, is_deleted = 0, created_at = excluded.created_at, "
                       "updated_at = excluded.updated_at"),
                   {id, number, core_repo::nullableText(customer), status, totalCents, discountCents, orderDate,
                    msOrNull(order.expectedDeliveryDate), msOrNull(order.actualDeliveryDate),
                    core_repo::nullableText(order.notes), core_repo::nullableText(order.createdBy), orderDate, ms});
        // Read back by id because, when the statement above updated an existing row, the
        // connection's last inserted rowid may belong to something else, such as the customer just
        // added. This has to come before the lines are written, since their inserts would move the
        // fallback value as well.
        const auto rowRecord = tx.queryOneCached(QStringLiteral("SELECT rowid AS row_id FROM orders WHERE id = ?"), {id});
        const std::int64_t rowId =
            rowRecord ? rowRecord->int64Or(QStringLiteral("row_id"), tx.lastInsertRowId()) : tx.lastInsertRowId();
        // Saving an order again replaces its own lines.
        tx.executeCached(QStringLiteral("DELETE FROM order_items WHERE order_id = ?"), {id});
        OrderMutationInput input = mutationFromEntity(order, number, status, totalCents, discountCents, now);
        // Replaces the entity's untrimmed id, so the mutation names the same id as the stored row.
        input.orderId = id;
        input.itemLines = persistOrderItems(tx, order.items, ms, id, input.orderDate.toUtcIso().toStdString());
        appendMutation(tx, std::move(input));
        return rowId;
    });
}

// Returns 0 without writing when the order does not exist, otherwise 1. Unlike create it leaves
// the stored order date, creation time, creator and deletion flag alone.
int CoreNextOrderRepository::update(const OrderEntity& order) {
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> int {
        const Timestamp now = context_.now();
        const std::int64_t ms = now.epochMilliseconds();
        const QString id = order.id;
        const auto stored = tx.queryOne(QStringLiteral("SELECT order_number FROM orders WHERE id = ? LIMIT 1"), {id});
        if (!stored) return 0;
        const QString storedNumber = stored->textOr(QStringLiteral("order_number"));
        const QString given = order.orderNumber;
        const auto isPlaceholder = [](const QString& n) { return n.startsWith(QLatin1String("SYNC-")); };
        // A real number from the caller wins, then a real stored one; SYNC- numbers are
        // placeholders and yield to both. Stored SP-000007 with given SYNC-9 stays SP-000007.
        // Stored SYNC-9 with nothing given becomes ORD- plus the id. No number is drawn from the
        // sequence here.
        QString number = storedNumber;
        if (!given.isEmpty() && !isPlaceholder(given)) {
            number = given;
        } else if (storedNumber.isEmpty() || isPlaceholder(storedNumber)) {
            number = given.isEmpty() ? QStringLiteral("ORD-") + id : given;
        }
        // Checked before the first write of this method, with the order itself left out so that an
        // unchanged number passes.
        if (tx.queryOne(QStringLiteral("SELECT id FROM orders WHERE order_number = ? AND id != ? LIMIT 1"), {number, id})) {
            throw StateError(QStringLiteral("Bu sipariş numarası başka bir siparişte kullanılıyor: %1").arg(number));
        }
        const std::int64_t totalCents = totalCentsOf(order);
        const std::int64_t discountCents = toCents(order.discountAmount);
        const std::optional<QString> customer = resolveValidCustomerId(tx, order, ms);
        tx.execute(QStringLiteral("UPDATE orders SET order_number = ?, customer_id = ?, status = ?, total_amount_cents = ?, "
                                  "discount_amount_cents = ?, expected_delivery_date = ?, actual_delivery_date = ?, notes = ?, "
                                  "updated_at = ? WHERE id = ?"),
                   {number, core_repo::nullableText(customer), order.status, totalCents, discountCents,
                    msOrNull(order.expectedDeliveryDate), msOrNull(order.actualDeliveryDate),
                    core_repo::nullableText(order.notes), ms, id});
        // The lines are replaced as a whole, so a line missing from the entity disappears. Passing
        // an order without its items would therefore leave it with none.
        tx.execute(QStringLiteral("DELETE FROM order_items WHERE order_id = ?"), {id});
        OrderMutationInput input = mutationFromEntity(order, number, order.status, totalCents, discountCents, now);
        input.itemLines = persistOrderItems(tx, order.items, ms, id, input.orderDate.toUtcIso().toStdString());
        input.baseRevision = getEntityRevision(tx, id);
        appendMutation(tx, std::move(input));
        return 1;
    });
}

// Moves an order to another status and sends the whole order, lines included, as a mutation.
// Throws AppError for an unknown order and StateError for one already delivered or cancelled;
// setting the status it already has does nothing.
void CoreNextOrderRepository::updateStatus(const QString& id, const QString& status) {
    CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) {
        const auto row = tx.queryOne(QStringLiteral("SELECT * FROM orders WHERE id = ? LIMIT 1"), {id});
        if (!row) throw AppError(QStringLiteral("Sipariş bulunamadı."));
        const QString stored = row->textOr(QStringLiteral("status"));
        // Lower-cased for this test only, so a stored "Delivered" is final too. The test comes
        // before the comparison with the new status, so setting delivered on a delivered order
        // throws instead of passing quietly.
        const QString lowered = stored.toLower();
        if (lowered == QLatin1String("delivered") || lowered == QLatin1String("cancelled")) {
            throw StateError(QStringLiteral("Teslim edilmiş veya iptal edilmiş sipariş durumu değiştirilemez."));
        }
        if (stored == status) return;
        const Timestamp now = context_.now();
        const std::int64_t ms = now.epochMilliseconds();
        const bool delivered = status == QLatin1String("delivered");
        // Delivery also stamps the actual delivery date, with the same millisecond as updated_at.
        // The status condition makes the count 1 only if the row really changed, and a different
        // count throws before a mutation is written.
        const int changed =
            delivered ? tx.execute(QStringLiteral("UPDATE orders SET status = ?, updated_at = ?, actual_delivery_date = ? "
                                                  "WHERE id = ? AND status != ?"),
                                   {status, ms, ms, id, status})
                      : tx.execute(QStringLiteral("UPDATE orders SET status = ?, updated_at = ? WHERE id = ? AND status != ?"),
                                   {status, ms, id, status});
        if (changed != 1) throw AppError(QStringLiteral("Geçersiz sipariş durumu geçişi."));
        // `row` was read before the UPDATE and still holds the old status and delivery date. Both
        // are set from the new values further down; taking them from the row would send the state
        // before the change.
        OrderMutationInput input = mutationFromRow(*row, id, now, *context_.clock);
        // The lines go in as raw table rows in `items`, while create and update pass ready-made
        // lines in `itemLines`.
        for (const SqliteRow& item : tx.query(QStringLiteral("SELECT * FROM order_items WHERE order_id = ?"), {id})) {
            input.items.push_back(sql_text::rowToJson(item));
        }
        input.baseRevision = getEntityRevision(tx, id);
        input.expectedDeliveryDate = parseFlexibleNullableDateTime(core_repo::toJson(row->value(QStringLiteral("expected_delivery_date"))));
        input.notes = row->text(QStringLiteral("notes"));
        input.createdBy = row->text(QStringLiteral("created_by"));
        input.status = status;
        // Uses the same `ms` as the UPDATE, so the mutation and the row carry the same delivery
        // time. For other statuses the date already stored is passed on.
        input.actualDeliveryDate =
            delivered ? std::optional<Timestamp>(Timestamp::fromMilliseconds(ms))
                      : parseFlexibleNullableDateTime(core_repo::toJson(row->value(QStringLiteral("actual_delivery_date"))));
        // The lookup does not filter out removed orders, so the flag is carried along; otherwise a
        // status change on such an order would be sent without its deletion.
        input.deleted = row->int64Or(QStringLiteral("is_deleted"), 0) == 1;
        appendMutation(tx, std::move(input));
    });
}

// Marks the order as deleted and keeps its row, which therefore still holds its number. The lines
// stay in order_items and are not part of the mutation. Returns the number of rows changed, or 0
// for an unknown id.
int CoreNextOrderRepository::remove(const QString& id) {
    return CoreNextTxContext::runInTransaction(context_.db(), [&](SqliteConnection& tx) -> int {
        const Timestamp now = context_.now();
        const std::int64_t ms = now.epochMilliseconds();
        const auto row = tx.queryOne(QStringLiteral("SELECT * FROM orders WHERE id = ? LIMIT 1"), {id});
        if (!row) return 0;
        const int changed = tx.execute(QStringLiteral("UPDATE orders SET is_deleted = 1, updated_at = ? WHERE id = ?"), {ms, id});
        OrderMutationInput input = mutationFromRow(*row, id, now, *context_.clock);
        input.baseRevision = getEntityRevision(tx, id);
        // mutationFromRow sets neither the operation nor the flag, so both are set here; without
        // them the mutation would not say that the order was removed.
        input.operation = QStringLiteral("DELETE");
        input.deleted = true;
        // Sends the status the order had when it was removed; cancelled is used only when the row
        // holds none.
        input.status = row->textOr(QStringLiteral("status"), QStringLiteral("cancelled"));
        appendMutation(tx, std::move(input));
        return changed;
    });
}

}  // namespace korvala
