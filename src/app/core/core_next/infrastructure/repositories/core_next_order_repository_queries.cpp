/*
 * Reads orders back out of the core tables. Single orders and filtered pages take the same path: a
 * joined select supplies the order rows with the customer's name and phone, enrichOrders loads
 * their lines in batches, and rowToOrderEntity builds the entity from a row and its lines. The
 * status counts use the same search and date builders as the list. SQL conditions and their
 * arguments grow side by side in two lists, so the order of the pushes has to follow the order of
 * the placeholders. Connections come from CoreNextTxContext.
 */
#include <QStringList>
#include <map>

#include "config/turkish_normalization.h"
#include "domain/models/money_cents.h"
#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/repositories/core_next_order_repository.h"
#include "domain/utils/flexible_date.h"
#include "infrastructure/repositories/sql_text.h"
#include "platform/json_fields.h"

namespace korvala {
namespace {

using core_repo::toLira;

// NULL in is_deleted counts as live. The brackets are needed because this text is joined to other
// conditions with AND, which binds tighter than OR.
const QString kLiveOrder = QStringLiteral("(o.is_deleted = 0 OR o.is_deleted IS NULL)");
// The left join keeps orders that have no customer row. The two aliases are the column names
// rowToOrderEntity looks for, and the trailing space lets a WHERE be appended directly.
const QString kSelect = QStringLiteral(
    "SELECT o.*, c.name AS customer_name, c.phone AS customer_phone FROM orders o "
    "LEFT JOIN customers c ON c.id = o.customer_id ");

// Order conditions shared by the list and the counts; `search` as each one reads it.
void addDateConditions(QStringList& conditions, std::vector<SqliteValue>& args, const std::optional<Timestamp>& from,
                       const std::optional<Timestamp>& to, bool overdueOnly, std::int64_t nowMs, const QString& alias) {
    // The range is half open: `from` is included and `to` is not. With from 1000 and to 2000, an
    // order at 1999 is in and one at 2000 is out, so two adjoining ranges do not both take the
    // order on their shared edge.
    if (from) {
        conditions << alias + QStringLiteral("created_at >= ?");
        args.push_back(from->epochMilliseconds());
    }
    if (to) {
        conditions << alias + QStringLiteral("created_at < ?");
        args.push_back(to->epochMilliseconds());
    }
    if (overdueOnly) {
        // Overdue means an expected date strictly before now on an order that is neither delivered
        // nor cancelled. The alias fills all three %1 marks, while the text holds a single
        // placeholder, bound to nowMs.
        conditions << QStringLiteral("%1expected_delivery_date IS NOT NULL AND %1expected_delivery_date < ? AND "
                                     "%1status NOT IN ('delivered', 'cancelled')")
                          .arg(alias);
        args.push_back(nowMs);
    }
}

// The list and the counts match a search alike, or a chip's count would differ from its list:
// id, number and phone as typed, the notes and the customer's name with Turkish letters folded.
void addSearchCondition(QStringList& conditions, std::vector<SqliteValue>& args, const QString& search,
                        const QString& alias) {
    const QString folded = sql_text::containsPattern(TurkishNormalization::normalizeTurkish(search));
    const QString plain = sql_text::containsPattern(search);
    // Customers are matched through a subquery and not a join, so the same text works for the
    // list, which reads `orders o`, and for the counts, which read plain `orders` with an empty
    // alias.
    conditions << QStringLiteral("(%1id LIKE ? ESCAPE '\\' OR %1order_number LIKE ? ESCAPE '\\' OR %2 LIKE ? ESCAPE '\\' "
                                 "OR %1customer_id IN (SELECT id FROM customers WHERE %3 LIKE ? ESCAPE '\\' "
                                 "OR phone LIKE ? ESCAPE '\\'))")
                      .arg(alias, sql_text::foldedColumn(alias + QStringLiteral("notes")),
                           sql_text::foldedColumn(QStringLiteral("name")));
    // One argument per placeholder, in the order of the text: id, order number, notes, customer
    // name, phone. Notes and name take the folded pattern because their columns are folded in the
    // SQL too.
    args.insert(args.end(), {plain, plain, folded, folded, plain});
}

}  // namespace

OrderEntity CoreNextOrderRepository::rowToOrderEntity(const SqliteRow& row, const std::vector<SqliteRow>& items) const {
    OrderEntity order;
    order.id = row.textOr(QStringLiteral("id"));
    order.orderNumber = row.textOr(QStringLiteral("order_number"));
    order.customerId = row.textOr(QStringLiteral("customer_id"));
    // A row read without the customer join has no such column, so the name and the phone are asked
    // for only when the row contains them.
    order.customerName = row.contains(QStringLiteral("customer_name")) ? row.text(QStringLiteral("customer_name")) : std::nullopt;
    order.customerPhone = row.contains(QStringLiteral("customer_phone")) ? row.text(QStringLiteral("customer_phone")) : std::nullopt;
    order.status = row.textOr(QStringLiteral("status"), QStringLiteral("created"));
    // An order without created_at takes its date from order_date.
    const SqliteValue date = row.isNull(QStringLiteral("created_at")) ? row.value(QStringLiteral("order_date"))
                                                                        : row.value(QStringLiteral("created_at"));
    order.orderDate = parseFlexibleDateTime(core_repo::toJson(date), *context_.clock);
    order.expectedDeliveryDate = parseFlexibleNullableDateTime(core_repo::toJson(row.value(QStringLiteral("expected_delivery_date"))));
    order.actualDeliveryDate = parseFlexibleNullableDateTime(core_repo::toJson(row.value(QStringLiteral("actual_delivery_date"))));
    order.notes = row.text(QStringLiteral("notes"));
    order.createdBy = row.text(QStringLiteral("created_by"));
    order.discountAmount = toLira(row.int64Or(QStringLiteral("discount_amount_cents"), 0));
    for (const SqliteRow& item : items) {
        JsonFields map(10);
        // A line without an id goes out as JSON null, not as an empty string.
        map.add("id", item.isNull(QStringLiteral("id")) ? Json(nullptr) : Json(item.textOr(QStringLiteral("id")).toStdString()));
        map.add("order_id", item.textOr(QStringLiteral("order_id")).toStdString());
        map.add("product_id", item.textOr(QStringLiteral("product_id")).toStdString());
        const auto barcode = item.text(QStringLiteral("barcode"));
        map.add("barcode", barcode ? Json(barcode->toStdString()) : Json(nullptr));
        map.add("product_name", item.textOr(QStringLiteral("product_name"), QStringLiteral("Ürün")).toStdString());
        const double quantity = item.realOr(QStringLiteral("quantity"), 1.0);
        map.add("quantity", quantity);
        const std::int64_t unitCents = item.int64Or(QStringLiteral("unit_price_cents"), 0);
        // The price goes out twice, in lira and in kuruş: 1250 kuruş is 12.5 here and 1250 in the
        // next field.
        map.add("unit_price", toLira(unitCents));
        map.add("unit_price_cents", unitCents);
        // The stored total wins. Where it is missing, it is worked out from quantity and unit
        // price: 1.5 times 333 kuruş is 499.5, which rounds to 500.
        map.add("total_cents", item.int64Or(QStringLiteral("total_cents"),
                                            MoneyCents::roundHalfAwayFromZero(quantity * static_cast<double>(unitCents))));
        map.add("created_at", parseFlexibleDateTime(core_repo::toJson(item.value(QStringLiteral("created_at"))), *context_.clock)
                                  .toLocalIso()
                                  .toStdString());
        order.items.push_back(map.take());
    }
    return order;
}

// Answers one entity per row, in the order of the rows, so the sorting done in SQL survives. The
// lines are gathered by order id first and handed out afterwards.
std::vector<OrderEntity> CoreNextOrderRepository::enrichOrders(const std::vector<SqliteRow>& rows) const {
    if (rows.empty()) return {};
    std::map<QString, std::vector<SqliteRow>> itemsByOrder;
    // Bounds the placeholders in one statement: 900 orders take three reads, of 400, 400 and 100
    // ids.
    constexpr size_t chunk = 400;
    SqliteConnection& db = CoreNextTxContext::executor(context_.db());
    for (size_t start = 0; start < rows.size(); start += chunk) {
        const size_t end = std::min(rows.size(), start + chunk);
        std::vector<SqliteValue> ids;
        for (size_t i = start; i < end; ++i) ids.emplace_back(rows[i].textOr(QStringLiteral("id")));
        const QString sql = QStringLiteral("SELECT * FROM order_items WHERE order_id IN (%1)")
                                .arg(sql_text::placeholders(static_cast<int>(ids.size())));
        // One order's read repeats for every write it answers; longer lists vary in length.
        for (const SqliteRow& item : ids.size() == 1 ? db.queryCached(sql, ids) : db.query(sql, ids)) {
            itemsByOrder[item.textOr(QStringLiteral("order_id"))].push_back(item);
        }
    }
    std::vector<OrderEntity> orders;
    for (const SqliteRow& row : rows) {
        // An order without lines is still answered, with an empty item list.
        const auto found = itemsByOrder.find(row.textOr(QStringLiteral("id")));
        orders.push_back(rowToOrderEntity(row, found == itemsByOrder.end() ? std::vector<SqliteRow>{} : found->second));
    }
    return orders;
}

std::optional<OrderEntity> CoreNextOrderRepository::findById(const QString& id) {
    const auto row = CoreNextTxContext::executor(context_.db())
                         .queryOneCached(kSelect + QStringLiteral("WHERE o.id = ? AND ") + kLiveOrder + QStringLiteral(" LIMIT 1"), {id});
    if (!row) return std::nullopt;
    // One row in gives one entity out, so front() below has an element to move from.
    std::vector<OrderEntity> orders = enrichOrders({*row});
    return std::move(orders.front());
}

std::vector<OrderEntity> CoreNextOrderRepository::findFiltered(const OrderListFilter& filter) {
    QStringList conditions{kLiveOrder};
    std::vector<SqliteValue> args;
    const QString status = filter.status.value_or(QString());
    // An empty status and "all" both mean no status condition. "all" is also the key under which
    // getStatusCounts gives its total.
    if (!status.isEmpty() && status != QLatin1String("all")) {
        conditions << QStringLiteral("o.status = ?");
        args.push_back(status);
    }
    const QString search = filter.search.value_or(QString()).trimmed();
    if (!search.isEmpty()) {
        addSearchCondition(conditions, args, search, QStringLiteral("o."));
    }
    addDateConditions(conditions, args, filter.dateFrom, filter.dateTo, filter.overdueOnly, context_.nowMs(),
                      QStringLiteral("o."));
    // LIMIT and OFFSET stand last in the statement, so their arguments are pushed after those of
    // the conditions.
    args.push_back(static_cast<std::int64_t>(filter.pageSize));
    args.push_back(static_cast<std::int64_t>(filter.offset));
    return enrichOrders(CoreNextTxContext::executor(context_.db())
                            .query(kSelect + QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) +
                                       QStringLiteral(" ORDER BY o.created_at DESC LIMIT ? OFFSET ?"),
                                   args));
}

std::vector<std::pair<QString, std::int64_t>> CoreNextOrderRepository::getStatusCounts(const OrderStatusCountQuery& query) {
    // In this form the planner walks the status index without a table row or a sort, with or
    // without the file's statistics.
    QStringList conditions{QStringLiteral("COALESCE(is_deleted, 0) = 0")};
    std::vector<SqliteValue> args;
    const QString search = query.search.value_or(QString()).trimmed();
    if (!search.isEmpty()) addSearchCondition(conditions, args, search, QString());
    addDateConditions(conditions, args, query.dateFrom, query.dateTo, query.overdueOnly, context_.nowMs(), QString());
    // The list is filled with zeros up front, so a status without orders still has its entry, in
    // this fixed order. "all" has to stay first, since the summing below adds to front().
    std::vector<std::pair<QString, std::int64_t>> counts{{QStringLiteral("all"), 0},       {QStringLiteral("created"), 0},
                                                         {QStringLiteral("preparing"), 0}, {QStringLiteral("ready"), 0},
                                                         {QStringLiteral("delivered"), 0}, {QStringLiteral("cancelled"), 0}};
    // With no condition but the live one, each chip's count is one range of the live index.
    if (conditions.size() == 1) {
        // The helper is handed a way to run its statements, which keeps them on the current
        // executor like the other reads here.
        sql_text::readLiveStatusCounts(
            [&](const sql_text::LiveStatusCounts& statement) {
                return CoreNextTxContext::executor(context_.db()).query(statement.sql, statement.args);
            },
            counts);
        return counts;
    }
    for (const SqliteRow& row : CoreNextTxContext::executor(context_.db())
                                    .query(QStringLiteral("SELECT status, COUNT(*) AS n FROM orders WHERE ") +
                                               conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" GROUP BY status"),
                                           args)) {
        const std::int64_t n = row.int64Or(QStringLiteral("n"), 0);
        // The total takes in every group, also one whose status is NULL or not in the list. Three
        // created orders and two without a status give "all" 5 and "created" 3.
        counts.front().second += n;
        const auto status = row.text(QStringLiteral("status"));
        // Starts at 1 to pass over "all", which has already been raised. A NULL status ends the
        // loop at once.
        for (size_t i = 1; status && i < counts.size(); ++i) {
            if (counts[i].first == *status) counts[i].second += n;
        }
    }
    return counts;
}

// Follows the same live rule as findById but loads neither the customer nor the lines.
bool CoreNextOrderRepository::exists(const QString& id) {
    return CoreNextTxContext::executor(context_.db())
        .queryOne(QStringLiteral("SELECT id FROM orders WHERE id = ? AND (is_deleted = 0 OR is_deleted IS NULL) LIMIT 1"), {id})
        .has_value();
}

std::int64_t CoreNextOrderRepository::count() {
    return CoreNextTxContext::executor(context_.db())
        .queryInt64(QStringLiteral("SELECT COUNT(*) FROM orders WHERE is_deleted = 0 OR is_deleted IS NULL"))
        .value_or(0);
}

}  // namespace korvala
