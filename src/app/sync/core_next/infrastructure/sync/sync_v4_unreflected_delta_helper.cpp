#include "core_next/infrastructure/sync/sync_v4_unreflected_delta_helper.h"

#include <cmath>
#include <optional>
#include <tuple>

#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "platform/json.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala::core_next {

namespace {

// The outbox rows are joined by entity, and only in states that can still count, so the
// acknowledged bulk of the outbox is never decoded.
const QString kSaleLines = QStringLiteral(
    "SELECT si.quantity AS quantity, p.sale_type AS sale_type, p.unit AS unit, e.sync_state AS sync_state, "
    "e.base_revision AS base_revision, e.client_timestamp AS client_timestamp, e.rowid AS written "
    "FROM sale_items si JOIN sync_events e ON e.entity_type = 'sale' AND e.entity_id = si.sale_id "
    "LEFT JOIN products p ON p.id = si.product_id "
    "WHERE si.product_id = ? AND e.sync_state IN ('PENDING', 'TRANSIENT_ERROR', 'SYNCED', 'COMPLETED')");
// Goods a local refund put back travel in its ledger movement ("tx-ref-" and the refund id);
// a snapshot that predates it lacks them as much as it still holds a sale's.
const QString kRefundLines = QStringLiteral(
    "SELECT si.quantity AS quantity, p.sale_type AS sale_type, p.unit AS unit, e.sync_state AS sync_state, "
    "e.base_revision AS base_revision, e.client_timestamp AS client_timestamp, e.rowid AS written "
    "FROM sale_items si JOIN sales s ON s.id = si.sale_id AND s.status = 'REFUND' "
    "JOIN sync_events e ON e.entity_type = 'financial_transaction' AND e.entity_id = 'tx-ref-' || si.sale_id "
    "LEFT JOIN products p ON p.id = si.product_id "
    "WHERE si.product_id = ? AND e.sync_state IN ('PENDING', 'TRANSIENT_ERROR', 'SYNCED', 'COMPLETED')");
// Every outbox row of the orders that hold the product, each order's in the order written,
// with what the order holds of the product here now.
const QString kOrderRows = QStringLiteral(
    "SELECT e.entity_id AS order_id, e.operation AS operation, e.payload_json AS payload_json, e.sync_state AS sync_state, "
    "e.base_revision AS base_revision, e.client_timestamp AS client_timestamp, e.rowid AS written, LOWER(o.status) AS status, "
    "(SELECT COALESCE(SUM(oi.quantity), 0) FROM order_items oi WHERE oi.order_id = o.id AND oi.product_id = ?1) AS held "
    "FROM orders o JOIN sync_events e ON e.entity_type = 'order' AND e.entity_id = o.id "
    "WHERE o.id IN (SELECT order_id FROM order_items WHERE product_id = ?1) ORDER BY e.entity_id, e.rowid");
// Whether any outbox row of a type (and id prefix) might still be ahead of a snapshot, in
// the terms of snapshotPredates: pending, or acknowledged with a later base revision or a
// later client time. A superset of what the line queries could count, found through the
// state and base-revision indexes; when it is empty those queries, which walk every line of
// the product, cannot count anything.
const QString kRowsAhead = QStringLiteral(
    "SELECT 1 FROM sync_events WHERE +entity_type = ?1 AND sync_state IN ('PENDING', 'TRANSIENT_ERROR') "
    "AND substr(entity_id, 1, length(?4)) = ?4 "
    "UNION ALL SELECT 1 FROM sync_events WHERE ?2 >= 1 AND entity_type = ?1 AND base_revision > ?2 "
    "AND +sync_state IN ('SYNCED', 'COMPLETED') AND substr(entity_id, 1, length(?4)) = ?4 "
    "UNION ALL SELECT 1 FROM sync_events WHERE ?3 >= 1 AND +entity_type = ?1 AND sync_state IN ('SYNCED', 'COMPLETED') "
    "AND client_timestamp > ?3 AND substr(entity_id, 1, length(?4)) = ?4 LIMIT 1");
// The same question for a snapshot of this device's own outbox row: what it wrote after that
// row. The rowid range keeps the search to the rows written since.
const QString kRowsWrittenAfter = QStringLiteral(
    "SELECT 1 FROM sync_events WHERE rowid > ?2 AND +entity_type = ?1 "
    "AND +sync_state IN ('PENDING', 'TRANSIENT_ERROR', 'SYNCED', 'COMPLETED') AND substr(entity_id, 1, length(?3)) = ?3 LIMIT 1");
// A snapshot this device pushed, found by the mutation id the server hands back (in either
// letter case).
const QString kOwnProductRow = QStringLiteral(
    "SELECT rowid AS written FROM sync_events WHERE event_id IN (?1, ?2, ?3) AND entity_type = 'product' AND entity_id = ?4 LIMIT 1");
const QString kAppliedAfter = QStringLiteral(
    "SELECT COALESCE(SUM(quantity_delta), 0) FROM sync_applied_events WHERE product_id = ? AND revision > ?");

// Rows that the push will still send; a row without a state is pending wherever it comes
// from. The search goes through the state index ("+" keeps the entity index out of it), so
// the acknowledged bulk of the outbox is never read.
const QString kPendingMoneyRowsWithState = QStringLiteral(
    "SELECT entity_id, entity_type, operation, payload_json FROM sync_events "
    "WHERE +entity_type IN ('sale', 'financial_transaction') AND sync_state IN ('PENDING', 'TRANSIENT_ERROR', 'IN_FLIGHT') "
    "AND instr(payload_json, ?1) > 0");
const QString kPendingMoneyRows = kPendingMoneyRowsWithState + QStringLiteral(
    " UNION ALL SELECT entity_id, entity_type, operation, payload_json FROM sync_events "
    "WHERE +entity_type IN ('sale', 'financial_transaction') AND sync_state IS NULL AND instr(payload_json, ?1) > 0");
const QString kStateNullability =
    QStringLiteral("SELECT \"notnull\" FROM pragma_table_info('sync_events') WHERE name = 'sync_state'");
const QString kSaleTransactions = QStringLiteral(
    "SELECT payload_json FROM sync_events WHERE entity_type = 'financial_transaction' AND instr(payload_json, ?) > 0");

// Where a pulled snapshot stands against the local outbox. The echo of this device's own row
// holds every local write made before that row and none after, whatever revisions the server
// gave them: rows written in one transaction can reach it in any order, and a row whose
// acknowledgement a crash lost is pushed again later.
struct SnapshotPoint {
    std::int64_t revision = 0;
    std::int64_t remoteMs = 0;
    std::optional<std::int64_t> ownRow;
};

bool hasRowsAhead(SqliteConnection& transaction, const QString& entityType, const QString& idPrefix, const SnapshotPoint& at) {
    if (at.ownRow) return transaction.queryOneCached(kRowsWrittenAfter, {entityType, *at.ownRow, idPrefix}).has_value();
    return transaction.queryOneCached(kRowsAhead, {entityType, at.revision, at.remoteMs, idPrefix}).has_value();
}

std::optional<std::int64_t> ownProductRow(SqliteConnection& transaction, const QString& productId, const QString& mutationId) {
    if (mutationId.trimmed().isEmpty()) return std::nullopt;
    const auto row = transaction.queryOneCached(kOwnProductRow, {mutationId, mutationId.toLower(), mutationId.toUpper(), productId});
    if (!row) return std::nullopt;
    return row->int64Or(QStringLiteral("written"), 0);
}

double lineQuantity(const SqliteRow& row, const QString& column = QStringLiteral("quantity")) {
    const SqliteValue& value = row.value(column);
    if (const auto* number = std::get_if<double>(&value)) return *number;
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return static_cast<double>(*whole);
    if (const auto* text = std::get_if<QString>(&value)) {
        bool isNumber = false;
        const double parsed = text->trimmed().toDouble(&isNumber);
        return isNumber ? parsed : 0.0;
    }
    return 0.0;
}

bool snapshotPredates(const SqliteRow& row, const SnapshotPoint& at) {
    if (at.ownRow) return row.int64Or(QStringLiteral("written"), 0) > *at.ownRow;
    const std::int64_t revision = at.revision;
    const std::int64_t remoteMs = at.remoteMs;
    const QString state = row.textOr(QStringLiteral("sync_state"));
    if (state == QLatin1String("PENDING") || state == QLatin1String("TRANSIENT_ERROR")) return true;
    const std::int64_t base = row.int64Or(QStringLiteral("base_revision"), 0);
    if (revision >= 1 && base >= 1) return revision < base;
    const std::int64_t stamp = row.int64Or(QStringLiteral("client_timestamp"), 0);
    return remoteMs >= 1 && stamp >= 1 && remoteMs < stamp;
}

bool isCountedState(const QString& state) {
    return state == QLatin1String("PENDING") || state == QLatin1String("TRANSIENT_ERROR") || state == QLatin1String("SYNCED") ||
           state == QLatin1String("COMPLETED");
}

// What the order held of the product once the outbox row was written, read the way a peer
// reads the same order. A row without an item list stands for the order as it is here.
double orderRowHolds(const SqliteRow& row, const QString& productId) {
    const std::optional<Json> payload = tryParseJson(row.textOr(QStringLiteral("payload_json")).toUtf8());
    const bool isDelete = row.textOr(QStringLiteral("operation")) == QLatin1String("DELETE");
    if (payload && payload->is_object()) {
        if (isCancelledOrder(*payload, isDelete || isPulledTrue(pulledValue(*payload, "is_deleted")))) return 0.0;
        if (const Json* items = pulledValue(*payload, "items"); items && items->is_array()) {
            return orderItemQuantities(*items).value(productId);
        }
    }
    if (row.textOr(QStringLiteral("status")) == QLatin1String("cancelled")) return 0.0;
    return lineQuantity(row, QStringLiteral("held"));
}

// An order's row took what it added to the order and gave back what it removed; a status
// change moved nothing. Only the rows the snapshot has not seen count.
double unseenOrderQuantity(SqliteConnection& transaction, const QString& productId, const SnapshotPoint& at) {
    const std::vector<SqliteRow> rows = transaction.queryCached(kOrderRows, {productId});
    std::vector<std::optional<double>> holds(rows.size());
    const auto holdsAt = [&](std::size_t index) {
        if (!holds[index]) holds[index] = orderRowHolds(rows[index], productId);
        return *holds[index];
    };
    double sold = 0.0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const SqliteRow& row = rows[index];
        if (!isCountedState(row.textOr(QStringLiteral("sync_state"))) || !snapshotPredates(row, at)) continue;
        const bool isFirst = index == 0 || rows[index - 1].textOr(QStringLiteral("order_id")) != row.textOr(QStringLiteral("order_id"));
        sold += holdsAt(index) - (isFirst ? 0.0 : holdsAt(index - 1));
    }
    return sold;
}

// A customer or sale id inside stored JSON text: ids that JSON escapes cannot be searched for
// as they are, so they search everything.
QString searchable(const QString& id) {
    for (const QChar character : id) {
        if (character == u'"' || character == u'\\' || character.unicode() < 0x20) return QString();
    }
    return id;
}

std::int64_t kurus(const Json& payload, const char* key) {
    return std::llround(SyncV4PullIngestionService::numDouble(pulledValue(payload, key)) * 100.0);
}

bool hasCustomer(const Json& payload, const QString& customerId) {
    const Json* customer = pulledValue(payload, "customer_id");
    return customer && pulledText(*customer) == customerId;
}

QString typeOf(const Json& payload) { return pulledText(payload, "type").value_or(QString()); }

bool isCoveredSale(SqliteConnection& transaction, const QString& customerId, const QString& saleId) {
    for (const SqliteRow& row : transaction.queryCached(kSaleTransactions, {searchable(saleId)})) {
        const std::optional<Json> payload = tryParseJson(row.textOr(QStringLiteral("payload_json")).toUtf8());
        if (!payload || !payload->is_object() || !hasCustomer(*payload, customerId)) continue;
        if (typeOf(*payload) != QLatin1String("sale")) continue;
        if (pulledText(*payload, "reference_id") == saleId) return true;
    }
    return false;
}

std::int64_t transactionDelta(const Json& payload) {
    const QString type = typeOf(payload);
    const bool isDebtType = type == QLatin1String("manual_debt") || type == QLatin1String("debt");
    std::int64_t delta = 0;
    std::int64_t debt = 0;
    if (pulledValue(payload, "debt_amount")) debt = kurus(payload, "debt_amount");
    else if (isDebtType) debt = kurus(payload, "amount");
    if (debt > 0 && (isDebtType || type == QLatin1String("sale"))) delta = -debt;

    std::int64_t credit = 0;
    if (type == QLatin1String("collection") || type == QLatin1String("payment")) {
        credit = pulledValue(payload, "paid_amount") ? kurus(payload, "paid_amount") : kurus(payload, "amount");
    } else if (type == QLatin1String("cancellation")) {
        credit = pulledValue(payload, "debt_amount") ? kurus(payload, "debt_amount") : kurus(payload, "amount");
    } else if (type == QLatin1String("refund")) {
        const std::int64_t paid = kurus(payload, "paid_amount");
        if (pulledValue(payload, "debt_amount") && kurus(payload, "debt_amount") > 0) credit = kurus(payload, "debt_amount");
        else if (paid != 0) credit = std::max<std::int64_t>(kurus(payload, "amount") - paid, 0);
        else credit = kurus(payload, "amount");
    }
    if (credit > 0) delta += credit;
    return delta;
}

}  // namespace

double SyncV4UnreflectedDeltaHelper::calculateUnreflectedSoldQty(SqliteConnection& transaction, const QString& productId,
                                                                 std::int64_t revision, const QString& createdAt,
                                                                 const QString& mutationId) {
    const std::optional<Timestamp> remote = Timestamp::parse(createdAt.trimmed());
    const SnapshotPoint at{revision, remote ? remote->epochMilliseconds() : 0, ownProductRow(transaction, productId, mutationId)};
    double sold = 0.0;
    const bool isSaleAhead = hasRowsAhead(transaction, QStringLiteral("sale"), QString(), at);
    const bool isRefundAhead = hasRowsAhead(transaction, QStringLiteral("financial_transaction"), QStringLiteral("tx-ref-"), at);
    for (const auto& [sql, sign, isAhead] :
         {std::tuple{&kSaleLines, 1.0, isSaleAhead}, std::tuple{&kRefundLines, -1.0, isRefundAhead}}) {
        if (!isAhead) continue;
        for (const SqliteRow& row : transaction.queryCached(*sql, {productId})) {
            if (!snapshotPredates(row, at)) continue;
            const QString saleType = row.textOr(QStringLiteral("sale_type"));
            const QString unit = row.textOr(QStringLiteral("unit"));
            const bool isWeighed = saleType == QLatin1String("weighed") || unit == QLatin1String("kg") || unit == QLatin1String("gram");
            const double quantity = std::fabs(lineQuantity(row));
            sold += sign * (isWeighed ? quantity / 1000.0 : quantity);
        }
    }
    if (hasRowsAhead(transaction, QStringLiteral("order"), QString(), at)) sold += unseenOrderQuantity(transaction, productId, at);
    if (revision > 0) {
        const auto applied = transaction.queryOneCached(kAppliedAfter, {productId, revision});
        if (applied) sold -= applied->realOr(applied->name(0), 0.0);
    }
    return sold;
}

std::int64_t SyncV4UnreflectedDeltaHelper::calculateUnreflectedCustomerDelta(SqliteConnection& transaction,
                                                                            const QString& customerId) {
    std::int64_t sum = 0;
    const QString& pendingRows = outboxStateMayBeNull(transaction) ? kPendingMoneyRows : kPendingMoneyRowsWithState;
    for (const SqliteRow& row : transaction.queryCached(pendingRows, {searchable(customerId)})) {
        const std::optional<Json> payload = tryParseJson(row.textOr(QStringLiteral("payload_json")).toUtf8());
        if (!payload || !payload->is_object() || !hasCustomer(*payload, customerId)) continue;
        const QString entityType = row.textOr(QStringLiteral("entity_type"));
        if (entityType == QLatin1String("sale")) {
            const QString saleId = row.textOr(QStringLiteral("entity_id"));
            if (isCoveredSale(transaction, customerId, saleId)) continue;
            const std::int64_t debt = pulledValue(*payload, "debt_amount")
                                          ? kurus(*payload, "debt_amount")
                                          : std::llround((SyncV4PullIngestionService::numDouble(pulledValue(*payload, "total_amount")) -
                                                          SyncV4PullIngestionService::numDouble(pulledValue(*payload, "paid_amount"))) * 100.0);
            if (debt > 0) sum -= debt;
            continue;
        }
        const bool isDeleted = row.textOr(QStringLiteral("operation")) == QLatin1String("DELETE") ||
                               isPulledTrue(pulledValue(*payload, "is_deleted"));
        const std::int64_t delta = transactionDelta(*payload);
        sum += isDeleted ? -delta : delta;
    }
    return sum;
}

bool SyncV4UnreflectedDeltaHelper::outboxStateMayBeNull(SqliteConnection& connection) {
    const auto row = connection.queryOneCached(kStateNullability);
    return !row || row->int64Or(row->name(0), 0) == 0;
}

}  // namespace korvala::core_next
