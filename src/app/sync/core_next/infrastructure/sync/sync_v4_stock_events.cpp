// Stock effects of sales and refunds made on other devices, each applied exactly once.
#include <QDateTime>
#include <cmath>

#include "core_next/infrastructure/sales/core_refund_projection.h"
#include "core_next/infrastructure/sync/sync_v4_pull_domain_ingestors.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "platform/sqlite.h"

namespace korvala::core_next {

namespace {

// Moves product stock for pulled sales and refunds and notes the effects in sync_applied_events.
// That table holds two kinds of row: a marker for the whole change, such as "sale:S1", with no
// product and a delta of 0, and a row for each line applied, such as "sale:S1:P1:0", with the
// signed stock delta. ingestSale and ingestRefund stop at an existing marker, skip the stock if
// the sale or refund is already held locally, and write the marker last. All of it must share one
// transaction, or a failure midway could leave stock moved without a marker and have it moved
// again.
const QString kProductRow = QStringLiteral("SELECT id, unit, sale_type, track_stock FROM products WHERE id = ?");

// The delta is signed from the view of stock: negative for goods sold, positive for goods
// returned. SyncV4UnreflectedDeltaHelper sums these deltas by product and revision, so both must
// be right even if no product row was updated; markers have a NULL product and stay out of those
// sums.
void recordApplied(SqliteConnection& transaction, const QString& id, const QString& entityType, const SyncPullChange& change,
                   const SqliteValue& productId, double delta, std::int64_t now) {
    transaction.executeCached(QStringLiteral("INSERT OR IGNORE INTO sync_applied_events (id, entity_type, entity_id, revision, "
                                             "device_id, product_id, quantity_delta, applied_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                              {id, entityType, change.entityId, change.revision, change.deviceId, productId, delta, now});
}

bool isApplied(SqliteConnection& transaction, const QString& id) {
    return transaction.queryOneCached(QStringLiteral("SELECT id FROM sync_applied_events WHERE id = ?"), {id}).has_value();
}

// A local sale under the change's id, or under its idempotency key when that key is more
// than the receipt number.
bool isHeldLocally(SqliteConnection& transaction, const SyncPullChange& change, bool refundsOnly) {
    // For a refund only a row with status REFUND counts, so an ordinary sale under the same id
    // doesn't make the refund look applied.
    const QString status = refundsOnly ? QStringLiteral(" AND status = 'REFUND'") : QString();
    // Two lookups rather than one OR, so each goes through its own index.
    if (transaction.queryOneCached(QStringLiteral("SELECT id FROM sales WHERE id = ?") + status, {change.entityId})) return true;
    const std::optional<QString> key = pulledText(change.payload, "idempotency_key");
    // Receipt numbers can coincide between different sales, so a key that merely repeats one
    // doesn't identify the sale. If the payload has no receipt number, the comparison is false and
    // the key is used.
    if (!key || key->trimmed().isEmpty() || key == pulledText(change.payload, "receipt_no")) return false;
    return transaction.queryOneCached(QStringLiteral("SELECT id FROM sales WHERE idempotency_key = ?") + status + QStringLiteral(" LIMIT 1"),
                                      {*key})
        .has_value();
}

// An own sale is already in this database, except when a bootstrap rebuilds it: then the
// bootstrap must bring it back like any other.
bool isSeen(SqliteConnection& transaction, const SyncPullChange& change, bool isBootstrap, const QString& localDeviceId,
            bool refundsOnly) {
    // During a bootstrap an own change goes on to the lookup below, so one whose row is still
    // present isn't applied twice.
    if (isOwnDeviceChange(change, localDeviceId) && !isBootstrap) return true;
    return isHeldLocally(transaction, change, refundsOnly);
}

// Returns the quantity as sent, without unit conversion. The caller names the refusal code, so
// sales and refunds report different ones.
double wireQuantity(const Json& line, const char* refusal) {
    const double quantity = SyncV4PullIngestionService::numDouble(pulledValue(line, "quantity"));
    if (!std::isfinite(quantity) || quantity <= 0) throw PullChangeRefused(QString::fromLatin1(refusal));
    return quantity;
}

bool tracksStock(const SqliteRow& product) {
    // A NULL track_stock counts as tracked; only a stored 0 turns tracking off.
    return product.isNull(QStringLiteral("track_stock")) || product.int64Or(QStringLiteral("track_stock"), 1) != 0;
}

// The line's stock quantity for a catalogue product, moved by the tracked or the untracked
// statement (each binds the quantity as often as it names it); the wire quantity otherwise.
double moveLineStock(SqliteConnection& transaction, const QString& productId, const Json& line, double quantity,
                     const QString& trackedSql, const QString& untrackedSql, std::int64_t now) {
    const auto row = transaction.queryOneCached(kProductRow, {productId});
    // A product not known here has no row to update, but the caller still records the quantity, so
    // the movement isn't lost when the product arrives later.
    if (!row) return quantity;
    const double moved = CoreRefundProjection::stockQuantityOfLine(*row, line, quantity);
    // The values are bound by position: quantities first, then the time, then the product id.
    // Statements passed in must keep that order.
    if (tracksStock(*row)) transaction.executeCached(trackedSql, {moved, moved, now, productId});
    else transaction.executeCached(untrackedSql, {moved, now, productId});
    return moved;
}

void takeSoldStock(SqliteConnection& transaction, const SyncPullChange& change, std::int64_t now) {
    const Json* items = pulledValue(change.payload, "items");
    if (!items || !items->is_array()) return;
    int index = -1;
    for (const Json& line : *items) {
        // The index goes into the record id, so two lines of the same product stay apart as
        // sale:S1:P1:0 and sale:S1:P1:1. Without it, OR IGNORE would drop the second record.
        ++index;
        if (!line.is_object()) continue;
        const Json* product = pulledValue(line, "product_id");
        // Refuses the whole sale, not just the line. Earlier lines may already have moved stock,
        // which only a rollback undoes.
        if (!product) throw PullChangeRefused(QStringLiteral("invalid_sale_item_quantity"));
        const QString productId = pulledText(*product);
        double quantity = wireQuantity(line, "invalid_sale_item_quantity");
        // The return value replaces the wire quantity, so the delta recorded below is the amount
        // that was really moved. Selling 3 pieces of a tracked product lowers stock by 3, raises
        // sold_quantity by 3 and records -3.
        quantity = moveLineStock(transaction, productId, line, quantity,
                                 QStringLiteral("UPDATE products SET stock_quantity = stock_quantity - ?, "
                                                "sold_quantity = sold_quantity + ?, updated_at = ? WHERE id = ?"),
                                 QStringLiteral("UPDATE products SET sold_quantity = sold_quantity + ?, updated_at = ? WHERE id = ?"), now);
        recordApplied(transaction, QStringLiteral("sale:%1:%2:%3").arg(change.entityId, productId).arg(index),
                      QStringLiteral("sale"), change, productId, -quantity, now);
    }
}

void returnRefundedStock(SqliteConnection& transaction, const SyncPullChange& change, std::int64_t now) {
    const Json* items = pulledValue(change.payload, "items");
    if (!items || !items->is_array()) return;
    int index = -1;
    for (const Json& line : *items) {
        ++index;
        if (!line.is_object()) continue;
        // Validated before the product is resolved, so a bad quantity refuses the refund even if
        // the line would be skipped below.
        double quantity = wireQuantity(line, "invalid_refund_item_quantity");
        QString productId = pulledText(line, "product_id").value_or(QString());
        const QString saleItem = pulledText(line, "sale_item_id").value_or(QString());
        // A line that names only the sale line it returns gets its product from the local
        // sale_items row.
        if (productId.isEmpty() && !saleItem.isEmpty()) {
            productId = transaction.queryText(QStringLiteral("SELECT product_id FROM sale_items WHERE id = ?"), {saleItem}).value_or(QString());
        }
        // Unlike a sale line, a refund line whose product can't be determined is passed over
        // without a record.
        if (productId.isEmpty()) continue;
        // sold_quantity stops at 0 while stock rises by the full amount: with 2 sold and 3
        // returned, sold becomes 0 and stock still gains 3.
        quantity = moveLineStock(transaction, productId, line, quantity,
                                 QStringLiteral("UPDATE products SET stock_quantity = stock_quantity + ?, "
                                                "sold_quantity = MAX(0.0, sold_quantity - ?), updated_at = ? WHERE id = ?"),
                                 QStringLiteral("UPDATE products SET sold_quantity = MAX(0.0, sold_quantity - ?), updated_at = ? WHERE id = ?"),
                                 now);
        recordApplied(transaction, QStringLiteral("refund:%1:%2:%3").arg(change.entityId, productId).arg(index),
                      QStringLiteral("refund"), change, productId, quantity, now);
    }
}

// Stricter than returnRefundedStock, which skips malformed entries: here a missing list or a
// non-object line throws, so no receipt is built from part of a refund. An empty array is accepted
// and gives no lines.
std::vector<Json> refundLines(const Json& payload) {
    const Json* items = pulledValue(payload, "items");
    if (!items || !items->is_array()) throw StateError(QStringLiteral("invalid_refund"));
    std::vector<Json> lines;
    for (const Json& line : *items) {
        if (!line.is_object()) throw StateError(QStringLiteral("invalid_refund_item"));
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

void SyncV4PullIngestionService::ingestSale(SqliteConnection& transaction, const SyncPullChange& change, bool isBootstrap,
                                            const QString& localDeviceId) {
    const QString marker = QStringLiteral("sale:") + change.entityId;
    if (isApplied(transaction, marker)) return;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // A bootstrap replays the log: the product figures in it are the ones pushed with the
    // products, and the sales after them lower them as a pull would. A product pushed after
    // a sale is corrected for it by the product ingestion.
    if (!isSeen(transaction, change, isBootstrap, localDeviceId, false)) {
        // Must come before persistRemoteSaleRow, which makes sure that the products of the sale
        // exist. In the other order, moveLineStock would find fresh placeholders and lower their
        // stock.
        takeSoldStock(transaction, change, now);
        // A payload without a total still moves stock but leaves no sales row.
        if (change.payload.contains("total_amount") || change.payload.contains("total_cents")) {
            SyncV4PullDomainIngestors::persistRemoteSaleRow(transaction, change);
        }
    }
    // Written for a sale already held locally too, so the next pull of the same change ends at the
    // marker check.
    recordApplied(transaction, marker, QStringLiteral("sale"), change, SqliteValue(), 0.0, now);
}

void SyncV4PullIngestionService::ingestRefund(SqliteConnection& transaction, const SyncPullChange& change, bool isBootstrap,
                                              const QString& localDeviceId) {
    const QString marker = QStringLiteral("refund:") + change.entityId;
    const Json& payload = change.payload;
    if (isApplied(transaction, marker)) {
        // An applied refund can be sent again to rebuild its receipt. Only the projection is
        // written; returning the stock again would count the goods twice.
        if (isPulledTrue(pulledValue(payload, "repair_receipt"))) {
            CoreRefundProjection::persist(transaction, change.entityId, refundLines(payload), payload);
        }
        return;
    }
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (!isSeen(transaction, change, isBootstrap, localDeviceId, true)) {
        // A refund without an amount has no receipt to store, but its goods still go back into
        // stock below.
        if (payload.contains("amount")) {
            // The change is const, so the missing creation time is filled in on a copy, taken from
            // the change itself.
            Json copy = payload;
            if (!pulledValue(payload, "created_at")) copy["created_at"] = toStd(change.createdAt);
            CoreRefundProjection::persist(transaction, change.entityId, refundLines(payload), copy);
        }
        returnRefundedStock(transaction, change, now);
    }
    recordApplied(transaction, marker, QStringLiteral("refund"), change, SqliteValue(), 0.0, now);
}

}  // namespace korvala::core_next
