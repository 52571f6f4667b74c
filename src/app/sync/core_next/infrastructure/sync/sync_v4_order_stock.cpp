// Stock followed by orders made or changed on other devices.
#include <QDateTime>
#include <QHash>
#include <cmath>

#include "core_next/infrastructure/sync/sync_v4_pull_domain_ingestors.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "platform/sqlite.h"

namespace korvala::core_next {

namespace {

// Moves stock for one order change and keeps a ledger of it in sync_applied_events. A negative
// quantity_delta means stock taken out. Besides the product rows there are two markers without a
// product: "order:<id>" says the order has been accounted for, and "order:<id>:cancelled" says its
// stock has been given back. The struct holds references to the transaction and the change, so it
// must not outlive the ingestOrder() call that builds it.
struct OrderStock {
    SqliteConnection& transaction;
    const SyncPullChange& change;
    QString orderId;
    // Milliseconds since the epoch, read once so that all rows written for one change carry the
    // same moment.
    std::int64_t now = 0;

    // Only products that track stock move; sold quantities are never touched by orders.
    void take(const QString& productId, double quantity) const {
        // A positive quantity lowers the stock and a negative one raises it: take(id, -2) gives
        // two back. A product with NULL in track_stock counts as tracked, and nothing stops the
        // stock from going below zero.
        transaction.executeCached(QStringLiteral("UPDATE products SET stock_quantity = stock_quantity - ?, updated_at = ? "
                                                 "WHERE id = ? AND COALESCE(track_stock, 1) = 1"),
                                  {quantity, now, productId});
    }
    // A row whose id is already there is ignored, which protects the ledger but not the stock:
    // take() runs separately, so callers must decide beforehand whether a change still has to be
    // applied.
    void record(const QString& id, const SqliteValue& productId, double delta) const {
        transaction.executeCached(QStringLiteral("INSERT OR IGNORE INTO sync_applied_events (id, entity_type, entity_id, revision, "
                                                 "device_id, product_id, quantity_delta, applied_at) VALUES (?, 'order', ?, ?, ?, ?, ?, ?)"),
                                  {id, orderId, change.revision, change.deviceId, productId, delta, now});
    }
    bool has(const QString& id) const {
        return transaction.queryOneCached(QStringLiteral("SELECT id FROM sync_applied_events WHERE id = ?"), {id}).has_value();
    }
    QString base() const { return QStringLiteral("order:") + orderId; }

    // What the order's rows took out, per product.
    QHash<QString, double> applied() const {
        // The sign is turned round: ledger rows of -2 and -3 for one product come back as 5 taken.
        // Markers have no product and are left out by the query.
        QHash<QString, double> quantities;
        for (const SqliteRow& row : transaction.queryCached(
                 QStringLiteral("SELECT product_id, SUM(quantity_delta) AS delta FROM sync_applied_events WHERE entity_type = 'order' "
                                "AND entity_id = ? AND product_id IS NOT NULL GROUP BY product_id"),
                 {orderId})) {
            quantities.insert(row.textOr(QStringLiteral("product_id")), -row.realOr(QStringLiteral("delta"), 0.0));
        }
        return quantities;
    }
    QHash<QString, double> localItems() const {
        QHash<QString, double> quantities;
        for (const SqliteRow& row : transaction.queryCached(
                 QStringLiteral("SELECT product_id, quantity FROM order_items WHERE order_id = ? AND product_id IS NOT NULL "
                                "AND product_id <> '' AND quantity > 0"),
                 {orderId})) {
            // Adds up, because one order may hold the same product on several lines.
            quantities[row.textOr(QStringLiteral("product_id"))] += row.realOr(QStringLiteral("quantity"), 0.0);
        }
        return quantities;
    }

    // Takes out the full quantities of an order seen for the first time. The caller makes sure
    // that the "order:<id>" marker is not there yet; without that check a repeated change would
    // lower the stock again.
    void firstApplication(const Json& items) const {
        int index = -1;
        for (const Json& line : items) {
            // Counts skipped lines too, so the index is the line's position in the payload. It
            // keeps the ledger ids of two lines with the same product apart, for example
            // "order:7:A:0" and "order:7:A:2".
            ++index;
            if (!line.is_object()) continue;
            const QString productId = pulledText(line, "product_id").value_or(QString()).trimmed();
            const double quantity = SyncV4PullIngestionService::numDouble(pulledValue(line, "quantity"), 1.0);
            // Written as a negated comparison so that a NaN quantity is skipped as well; quantity
            // <= 0 would let it through.
            if (productId.isEmpty() || !(quantity > 0)) continue;
            take(productId, quantity);
            record(QStringLiteral("%1:%2:%3").arg(base(), productId).arg(index), productId, -quantity);
        }
        // Written even when no line counted, so the next change to this order goes to revision()
        // instead of being taken out as a whole.
        record(base(), SqliteValue(), 0.0);
    }

    // Moves only the difference between what was taken and what the order now holds. With 2 taken
    // and 5 in the new items, 3 more go out and -3 is recorded, so the ledger then sums up to 5.
    void revision(const Json& items) const {
        QHash<QString, double> previous = applied();
        // An order that has only its marker has no product rows to compare with, so its stored
        // items serve as the old state. They are still the old ones because ingestOrder() hands
        // the change to the domain ingestor last.
        if (previous.isEmpty()) previous = localItems();
        const QHash<QString, double> next = orderItemQuantities(items);
        // Both sides are needed: a product removed from the order appears only in the old
        // quantities. With 2 before and nothing now, the difference is -2 and two pieces return to
        // stock.
        QSet<QString> products(previous.keyBegin(), previous.keyEnd());
        for (auto it = next.cbegin(); it != next.cend(); ++it) products.insert(it.key());
        for (const QString& productId : products) {
            const double difference = next.value(productId) - previous.value(productId);
            // Sums of fractional quantities, such as 0.1 + 0.2, rarely match exactly, so tiny
            // differences are not treated as a change.
            if (std::fabs(difference) <= 0.0001) continue;
            take(productId, difference);
            record(QStringLiteral("%1:rev:%2:%3").arg(base()).arg(change.revision).arg(productId), productId, -difference);
        }
    }

    // Gives back what the order took. The product rows stay in the ledger afterwards, so applied()
    // would still report the same quantities; the marker alone keeps a repeated cancellation from
    // returning them twice.
    void cancellation() const {
        const QString marker = base() + QStringLiteral(":cancelled");
        if (has(marker)) return;
        const QHash<QString, double> taken = applied();
        if (!taken.isEmpty()) {
            for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
                if (it.value() != 0.0) take(it.key(), -it.value());
            }
        } else {
            // Without product rows in the ledger, the order's stored items tell how much to
            // return.
            const QHash<QString, double> items = localItems();
            for (auto it = items.cbegin(); it != items.cend(); ++it) take(it.key(), -it.value());
        }
        record(marker, SqliteValue(), 0.0);
    }
};

}  // namespace

// Totals per product, with the same rules for skipping lines and the same fallback quantity as
// firstApplication(). The two must stay alike, or a revision would see differences where nothing
// changed. Lines of 2 and 3 for product A give A = 5, and anything but an array gives an empty
// result.
QHash<QString, double> orderItemQuantities(const Json& items) {
    QHash<QString, double> quantities;
    if (!items.is_array()) return quantities;
    for (const Json& line : items) {
        if (!line.is_object()) continue;
        const QString productId = pulledText(line, "product_id").value_or(QString()).trimmed();
        const double quantity = SyncV4PullIngestionService::numDouble(pulledValue(line, "quantity"), 1.0);
        if (!productId.isEmpty() && quantity > 0) quantities[productId] += quantity;
    }
    return quantities;
}

// A payload without a status counts as "created"; case and surrounding blanks do not matter, so "
// Cancelled " is a cancellation.
bool isCancelledOrder(const Json& payload, bool isDelete) {
    return isDelete ||
           pulledText(payload, "status").value_or(QStringLiteral("created")).trimmed().toLower() == QLatin1String("cancelled");
}

// Settles the stock for one order change and then passes the change on to be stored. It must run
// inside the caller's transaction, so that the stock, the ledger and the order change together.
void SyncV4PullIngestionService::ingestOrder(SqliteConnection& transaction, const SyncPullChange& change, bool isDelete,
                                             bool isBootstrap, const QString& localDeviceId) {
    const OrderStock stock{transaction, change, change.entityId.trimmed(), QDateTime::currentMSecsSinceEpoch()};
    if (stock.orderId.isEmpty()) return;
    const bool isOwn = isOwnDeviceChange(change, localDeviceId);
    const bool isCancelled = isCancelledOrder(change.payload, isDelete);
    bool isApplied = stock.has(stock.base());
    const Json* items = pulledValue(change.payload, "items");
    // A change without an items array says nothing about quantities, so unless it is a
    // cancellation it leaves the stock alone.
    const bool hasItems = items && items->is_array();

    // An order held here before its first remote change is never taken out as a whole again.
    if (!isApplied && !isCancelled && !isBootstrap &&
        transaction.queryOneCached(QStringLiteral("SELECT id FROM orders WHERE id = ?"), {stock.orderId})) {
        stock.record(stock.base(), SqliteValue(), 0.0);
        isApplied = true;
    }
    // Only live changes from other devices move stock. Which way they go depends on the marker:
    // absent means a first application, present means a revision. A cancellation needs either the
    // marker or items in the payload, otherwise there is nothing known to return.
    if (!isOwn && !isBootstrap) {
        if (!isCancelled && !isApplied && hasItems) stock.firstApplication(*items);
        else if (!isCancelled && isApplied && hasItems) stock.revision(*items);
        else if (isCancelled && (isApplied || hasItems)) stock.cancellation();
    } else if (!isCancelled && !isApplied) {
        // Own changes and bootstrap records move nothing here. The marker still has to be set, so
        // that a later edit from another device is applied as a difference.
        stock.record(stock.base(), SqliteValue(), 0.0);
    }
    // Must come last: the checks above ask whether the order was already stored, and localItems()
    // reads its items as they were before this change.
    SyncV4PullDomainIngestors::ingestOrder(transaction, change, isDelete);
}

}  // namespace korvala::core_next
