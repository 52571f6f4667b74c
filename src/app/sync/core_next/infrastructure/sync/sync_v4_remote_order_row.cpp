// The row and items of an order pulled from another device.
#include <cmath>

#include "core_next/infrastructure/sync/sync_v4_pull_domain_ingestors.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala::core_next {

namespace {

using Engine = SyncV4PullIngestionService;


// Writes a pulled order into orders and order_items within the caller's transaction. ingestOrder
// settles the order number, customer and dates first, then updates the row if the id is already
// stored or inserts it otherwise. The order lines are rebuilt only when the payload carries an
// items array, so a change without one leaves the stored lines alone. A delete keeps the row and
// sets is_deleted to 1.
SqliteValue epochOrNull(const Json& object, const char* key) {
    const auto epoch = Engine::parseEpochMs(pulledValue(object, key));
    return epoch ? SqliteValue(*epoch) : SqliteValue();
}

// Replaces the order's lines as a set: the stored ones are deleted first, so a line absent from
// the payload disappears and an empty array leaves the order without lines. The order's creation
// time stands in for a line that has none of its own.
void replaceItems(SqliteConnection& transaction, const QString& orderId, const Json& items, std::int64_t created, std::int64_t now) {
    transaction.executeCached(QStringLiteral("DELETE FROM order_items WHERE order_id = ?"), {orderId});
    int position = -1;
    for (const Json& line : items) {
        // Counted before the skip below, so a malformed entry still uses up its position and the
        // generated ids of the lines after it depend only on their place in the payload.
        ++position;
        if (!line.is_object()) continue;
        const std::int64_t unitPrice = pulledKurus(line, "unit_price_cents", {"unit_price", "price"});
        const double quantity = Engine::numDouble(pulledValue(line, "quantity"), 1.0);
        std::int64_t total = 0;
        // An explicit total_cents wins, then a subtotal in whole currency units, then price times
        // quantity. A unit price of 1250 with quantity 1.5 and neither total gives 1875.
        if (const Json* cents = pulledValue(line, "total_cents")) total = Engine::numInt(cents);
        else if (const Json* subtotal = pulledValue(line, "subtotal")) total = std::llround(Engine::numDouble(subtotal) * 100.0);
        else total = std::llround(static_cast<double>(unitPrice) * quantity);
        const QString name = pulledText(line, "product_name").value_or(QString()).trimmed();
        // The product id must be settled before the insert, because it goes into the row, the
        // generated line id and the substitute name. An empty name is passed as nullopt, not as an
        // empty string.
        const QString productId = SyncV4PullDomainIngestors::ensureProductPlaceholder(
            transaction, pulledText(line, "barcode"), now, name.isEmpty() ? std::nullopt : std::optional<QString>(name),
            pulledText(line, "product_id"), unitPrice);
        QString lineId = pulledText(line, "id").value_or(QString()).trimmed();
        // A line without an id gets one built from order, product and position, so pulling the
        // same payload again yields the same id: order A, product P, third entry gives
        // sync-oi-A-P-2.
        if (lineId.isEmpty()) lineId = QStringLiteral("sync-oi-%1-%2-%3").arg(orderId, productId).arg(position);
        const std::optional<QString> barcode = pulledText(line, "barcode");
        // On a clash with a unique value, OR REPLACE drops the older row, so the later line wins.
        transaction.executeCached(
            QStringLiteral("INSERT OR REPLACE INTO order_items (id, order_id, product_id, barcode, product_name, quantity, "
                           "unit_price_cents, total_cents, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {lineId, orderId, productId, barcode ? SqliteValue(*barcode) : SqliteValue(),
             name.isEmpty() ? QStringLiteral("Ürün (") + productId + QLatin1Char(')') : name, quantity, unitPrice, total,
             Engine::parseEpochMs(pulledValue(line, "created_at")).value_or(created)});
    }
}

}  // namespace

void SyncV4PullDomainIngestors::ingestOrder(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete) {
    const QString orderId = change.entityId.trimmed();
    if (orderId.isEmpty()) return;
    const Json& payload = change.payload;
    const std::int64_t now = SystemClock::instance().now().epochMilliseconds();
    // This lookup serves twice: it supplies the number when the payload has none, and it decides
    // between UPDATE and INSERT below.
    const auto stored = transaction.queryOneCached(QStringLiteral("SELECT id, order_number FROM orders WHERE id = ?"), {orderId});

    QString number = pulledText(payload, "order_number").value_or(QString()).trimmed();
    if (number.isEmpty() && stored) number = stored->textOr(QStringLiteral("order_number"));
    if (number.isEmpty()) number = QStringLiteral("SYNC-") + orderId;
    // The own id is excluded, so an order doesn't clash with itself when pulled again. If another
    // order holds A-7, order o2 is stored as A-7-o2.
    if (transaction.queryOneCached(QStringLiteral("SELECT id FROM orders WHERE order_number = ? AND id <> ? LIMIT 1"), {number, orderId})) {
        number += QLatin1Char('-') + orderId;
    }
    const std::optional<QString> customer = ensureCustomerPlaceholder(
        transaction, pulledText(payload, "customer_name"), now, pulledText(payload, "customer_id"), false,
        pulledText(payload, "customer_phone"));
    QString status = pulledText(payload, "status").value_or(QString()).trimmed();
    if (status.isEmpty()) status = QStringLiteral("created");
    // Wrapped as Json because parseEpochMs reads a Json value. The creation time falls back from
    // the payload to the change's own time and then to the local clock.
    const Json changeTime(toStd(change.createdAt));
    const std::int64_t created =
        Engine::parseEpochMs(pulledValue(payload, "created_at")).value_or(Engine::parseEpochMs(&changeTime).value_or(now));

    // Both statements below bind this one list, so its order must match the two column lists. The
    // id comes last because it is the WHERE value of the UPDATE and the last column of the INSERT.
    // An update rewrites the whole row: an absent expected delivery date or note becomes NULL.
    const std::vector<SqliteValue> columns{
        number, customer ? SqliteValue(*customer) : SqliteValue(), status,
        pulledKurus(payload, "total_amount_cents", {"total_amount"}), pulledKurus(payload, "discount_amount_cents", {"discount_amount"}),
        Engine::parseEpochMs(pulledValue(payload, "order_date")).value_or(created), epochOrNull(payload, "expected_delivery_date"),
        epochOrNull(payload, "actual_delivery_date"),
        pulledText(payload, "notes") ? SqliteValue(*pulledText(payload, "notes")) : SqliteValue(),
        pulledText(payload, "created_by") ? SqliteValue(*pulledText(payload, "created_by")) : SqliteValue(),
        static_cast<std::int64_t>(isDelete ? 1 : 0), created, Engine::parseEpochMs(pulledValue(payload, "updated_at")).value_or(now),
        orderId};
    transaction.executeCached(
        stored ? QStringLiteral("UPDATE orders SET order_number = ?, customer_id = ?, status = ?, total_amount_cents = ?, "
                                "discount_amount_cents = ?, order_date = ?, expected_delivery_date = ?, actual_delivery_date = ?, "
                                "notes = ?, created_by = ?, is_deleted = ?, created_at = ?, updated_at = ? WHERE id = ?")
               : QStringLiteral("INSERT INTO orders (order_number, customer_id, status, total_amount_cents, discount_amount_cents, "
                                "order_date, expected_delivery_date, actual_delivery_date, notes, created_by, is_deleted, "
                                "created_at, updated_at, id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        columns);
    // Runs after the order row is written, so the lines refer to an order that exists.
    if (const Json* items = pulledValue(payload, "items"); items && items->is_array()) {
        replaceItems(transaction, orderId, *items, created, now);
    }
}

}  // namespace korvala::core_next
