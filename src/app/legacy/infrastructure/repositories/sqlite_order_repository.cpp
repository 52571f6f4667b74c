/*
 * Stores orders with their item rows and queues a sync payload for each change. create, update and
 * updateStatus write the order and its outbox entry in one transaction; create draws a number from
 * a counter table when the order brings none. findById, the filtered list and the status counts
 * leave out soft-deleted orders. The list and the counts build their WHERE text and their argument
 * vector side by side, so a condition and its arguments must be added together and in the same
 * order.
 */
#include "infrastructure/repositories/sqlite_order_repository.h"

#include <QHash>
#include <QStringList>

#include "domain/repositories/base_repository.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"

namespace korvala {

namespace {

const QString entityType = QStringLiteral("order");
// Order ids bound per item query. SQLite caps the parameters of one statement, so a long page is
// split: 950 orders give three queries with 400, 400 and 150 ids.
constexpr int itemChunk = 400;
// The LEFT JOIN keeps an order whose customer row is missing; its name and phone then come back
// NULL.
const QString listSelect = QStringLiteral(
    "SELECT o.*, c.name AS customer_name, c.phone AS customer_phone FROM orders o "
    "LEFT JOIN customers c ON o.customer_id = c.id");

// An absent value becomes JSON null instead of a missing key, so the map still names the field.
Json orderOptionalJson(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }
Json optionalTime(const std::optional<Timestamp>& time) {
    return time ? Json(toStd(time->toLocalIso())) : Json(nullptr);
}

// A value that is not there counts as 0, but a text such as "3" throws. insertItems calls this
// inside its caller's transaction, so one bad item stops the whole order from being written.
double itemNumber(const Json& item, const char* key) {
    const Json* value = map_read::present(item, key);
    if (!value) return 0.0;
    if (!value->is_number()) throw ArgumentError(QStringLiteral("Sipariş satırı değeri sayı değil: %1").arg(QLatin1String(key)));
    return value->get<double>();
}

// Case matters: "SYNC-12" is a placeholder, "sync-12" is not.
bool isPlaceholderNumber(const QString& number) { return number.startsWith(QStringLiteral("SYNC-")); }

}  // namespace

// Six is the least width, not a cap: 42 gives SP-000042 and 1234567 gives SP-1234567.
// nextOrderNumber cuts off the three-character prefix by position, so the two must change
// together.
QString SqliteOrderRepository::formatOrderNumber(std::int64_t counter) {
    return QStringLiteral("SP-%1").arg(counter, 6, 10, QChar(u'0'));
}

// Must run in the transaction that inserts the order, as in create, so that the counter step and
// the order are kept or dropped together.
QString SqliteOrderRepository::nextOrderNumber() {
    const auto sequence =
        db_.rawQuery(QStringLiteral("SELECT next_value FROM order_number_sequence WHERE id = 1 LIMIT 1"));
    if (!sequence.empty()) {
        std::int64_t counter = sequence.front().int64Or(QStringLiteral("next_value"), 1);
        // Orders can also bring their own number, so the counter steps over numbers already in
        // use. With next_value 7 and SP-000007 taken, the order gets SP-000008 and 9 is stored.
        while (!db_.rawQuery(QStringLiteral("SELECT 1 FROM orders WHERE order_number = ? LIMIT 1"),
                             {formatOrderNumber(counter)})
                    .empty()) {
            ++counter;
        }
        db_.rawUpdate(QStringLiteral("UPDATE order_number_sequence SET next_value = ? WHERE id = 1"), {counter + 1});
        return formatOrderNumber(counter);
    }
    std::int64_t counter = 1;
    // Without a counter row, numbering continues after the highest SP- number. SUBSTR counts from
    // 1, so position 4 is the first digit: SP-000041 reads as 41, the order gets 42 and the new
    // row starts at 43. The cast makes MAX compare numbers; as text, SP-999999 would rank above
    // SP-1000000.
    const std::int64_t highest = queryCount(
        db_, QStringLiteral("SELECT MAX(CAST(SUBSTR(order_number, 4) AS INTEGER)) FROM orders "
                            "WHERE order_number LIKE 'SP-%'"));
    if (highest >= counter) counter = highest + 1;
    db_.rawInsert(QStringLiteral("INSERT INTO order_number_sequence (id, next_value) VALUES (1, ?)"), {counter + 1});
    return formatOrderNumber(counter);
}

// The running number keeps ids apart when a product appears twice: order o1 with p1 on its first
// two lines gets item-o1-p1-1 and item-o1-p1-2. An unchanged line would get the same id again, so
// stored rows must be deleted before a list is written anew, as update does.
void SqliteOrderRepository::insertItems(const QString& orderId, const std::vector<Json>& items) {
    int n = 0;
    for (const Json& item : items) {
        ++n;
        const QString productId = map_read::text(item, "product_id");
        const Json* name = map_read::present(item, "product_name");
        db_.rawInsert(QStringLiteral("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, "
                                     "unit_price, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("item-%1-%2-%3").arg(orderId, productId).arg(n), orderId, productId,
                       name ? SqliteValue(map_read::textOf(*name)) : SqliteValue(), itemNumber(item, "quantity"),
                       itemNumber(item, "unit_price"), clock_.now().toLocalIso()});
    }
}

std::vector<Json> SqliteOrderRepository::itemsOf(const QString& orderId) {
    return queryMaps(db_, QStringLiteral("SELECT * FROM order_items WHERE order_id = ?"), {orderId});
}

std::int64_t SqliteOrderRepository::create(const OrderEntity& order) {
    const double total = order.totalAmount();
    std::int64_t rowId = 0;
    db_.transaction([&] {
        const QString number = order.orderNumber.isEmpty() ? nextOrderNumber() : order.orderNumber;
        Json map = Json::object();
        map["id"] = toStd(order.id);
        map["order_number"] = toStd(number);
        map["customer_id"] = toStd(order.customerId);
        map["customer_name"] = orderOptionalJson(order.customerName);
        map["customer_phone"] = orderOptionalJson(order.customerPhone);
        map["status"] = toStd(order.status);
        map["total_amount"] = total;
        map["discount_amount"] = order.discountAmount;
        map["order_date"] = toStd(order.orderDate.toLocalIso());
        map["expected_delivery_date"] = optionalTime(order.expectedDeliveryDate);
        map["notes"] = orderOptionalJson(order.notes);
        // Takes the order date, not the clock, so the list's sorting and date filters, which use
        // created_at, follow the date of the order.
        map["created_at"] = toStd(order.orderDate.toLocalIso());
        map["updated_at"] = toStd(clock_.now().toLocalIso());
        map["created_by"] = orderOptionalJson(order.createdBy);
        map["is_synced"] = 0;
        Json row = map;
        // Name and phone go into the sync payload only; the order row does without them, and reads
        // take them from customers.
        for (const char* key : {"customer_name", "customer_phone"}) row.erase(key);
        rowId = insertMap(db_, QStringLiteral("orders"), row);
        insertItems(order.id, order.items);
        map["items"] = Json(order.items);
        SyncOutboxV4::enqueue(db_, order.id, entityType, QStringLiteral("UPSERT"), map);
    });
    return rowId;
}

int SqliteOrderRepository::update(const OrderEntity& order) {
    const double total = order.totalAmount();
    int changed = 0;
    db_.transaction([&] {
        const auto stored = db_.rawQuery(QStringLiteral("SELECT order_number FROM orders WHERE id = ? LIMIT 1"),
                                         {order.id});
        // Nothing stored under this id: no rows to rewrite and nothing for the cloud.
        if (stored.empty()) return;
        const QString storedNumber = stored.front().textOr(QStringLiteral("order_number"));
        QString number = storedNumber;
        // A real number on the order wins. Otherwise a real stored number is kept: SYNC-9 arriving
        // for SP-000012 leaves SP-000012. The order's own empty or placeholder number is taken
        // only when the stored one is no better.
        if (!order.orderNumber.isEmpty() && !isPlaceholderNumber(order.orderNumber)) {
            number = order.orderNumber;
        } else if (storedNumber.isEmpty() || isPlaceholderNumber(storedNumber)) {
            number = order.orderNumber;
        }
        Json map = Json::object();
        // When the choice above ends empty, the key is left out, so the stored number stays as it
        // is and the payload carries none.
        if (!number.isEmpty()) map["order_number"] = toStd(number);
        map["customer_id"] = toStd(order.customerId);
        map["status"] = toStd(order.status);
        map["total_amount"] = total;
        map["discount_amount"] = order.discountAmount;
        map["expected_delivery_date"] = optionalTime(order.expectedDeliveryDate);
        map["actual_delivery_date"] = optionalTime(order.actualDeliveryDate);
        map["notes"] = orderOptionalJson(order.notes);
        map["updated_at"] = toStd(clock_.now().toLocalIso());
        map["is_synced"] = 0;
        changed = updateMap(db_, QStringLiteral("orders"), map, QStringLiteral("id = ?"), {order.id});
        // The item list is replaced as a whole; without the delete, lines dropped from the order
        // would stay stored.
        db_.rawUpdate(QStringLiteral("DELETE FROM order_items WHERE order_id = ?"), {order.id});
        insertItems(order.id, order.items);
        // Added only after updateMap has run, because id and items belong to the payload and not
        // to the columns being set.
        map["id"] = toStd(order.id);
        map["items"] = Json(order.items);
        SyncOutboxV4::enqueue(db_, order.id, entityType, QStringLiteral("UPSERT"), map);
    });
    return changed > 0 ? 1 : 0;
}

// Each throw leaves the transaction before anything is queued, so a refused change never reaches
// the outbox.
void SqliteOrderRepository::updateStatus(const QString& id, const QString& status) {
    db_.transaction([&] {
        const auto rows = queryMaps(db_, QStringLiteral("SELECT * FROM orders WHERE id = ? LIMIT 1"), {id});
        if (rows.empty()) throw AppError(QStringLiteral("Sipariş bulunamadı."));
        Json payload = rows.front();
        const QString stored = map_read::text(payload, "status");
        const QString storedLower = stored.toLower();
        // Compared in lower case, so a stored "Delivered" is locked too. This comes before the
        // equality test below, so setting "delivered" on a delivered order throws instead of
        // passing as unchanged.
        if (storedLower == QStringLiteral("delivered") || storedLower == QStringLiteral("cancelled")) {
            throw StateError(QStringLiteral("Teslim edilmiş veya iptal edilmiş sipariş durumu değiştirilemez."));
        }
        // Nothing to change: the row keeps its updated_at and no sync entry is made.
        if (stored == status) return;
        const QString now = clock_.now().toLocalIso();
        Json changes = Json::object();
        changes["status"] = toStd(status);
        changes["updated_at"] = toStd(now);
        changes["is_synced"] = 0;
        if (status == QStringLiteral("delivered")) changes["actual_delivery_date"] = toStd(now);
        // The status test in the WHERE clause repeats the check above at the moment of writing;
        // anything but exactly one changed row counts as a failed move.
        const int changed =
            updateMap(db_, QStringLiteral("orders"), changes, QStringLiteral("id = ? AND status != ?"), {id, status});
        if (changed != 1) throw AppError(QStringLiteral("Geçersiz sipariş durumu geçişi."));
        // The payload is the row as read before the update, so the changes are laid over it to
        // match what is now stored.
        for (const auto& [key, value] : changes.items()) payload[key] = value;
        payload["items"] = Json(itemsOf(id));
        SyncOutboxV4::enqueue(db_, id, entityType, QStringLiteral("UPSERT"), payload);
    });
}

std::optional<OrderEntity> SqliteOrderRepository::findById(const QString& id) {
    const auto rows = queryMaps(
        db_, listSelect + QStringLiteral(" WHERE o.id = ? AND (o.is_deleted = 0 OR o.is_deleted IS NULL)"), {id});
    if (rows.empty()) return std::nullopt;
    OrderEntity order = OrderEntity::fromMap(rows.front(), clock_);
    order.items = itemsOf(id);
    return order;
}

namespace {

// The list and the counts match a search alike, or a chip's count would differ from its list:
// id, number and phone as typed, the notes and the customer's name with Turkish letters folded.
void addOrderSearch(QStringList& conditions, std::vector<SqliteValue>& args, const QString& search,
                    const QString& alias) {
    // Two patterns, because the notes and name columns are folded in SQL and need a folded search
    // text, while id, number and phone are compared unfolded.
    const QString plain = sql_text::containsPattern(search);
    const QString folded = sql_text::containsPattern(sql_text::foldForSearch(search));
    conditions.append(QStringLiteral("(%1id LIKE ? ESCAPE '\\' OR %1order_number LIKE ? ESCAPE '\\' OR "
                                     "%2 LIKE ? ESCAPE '\\' OR %1customer_id IN (SELECT id FROM customers "
                                     "WHERE %3 LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\'))")
                          .arg(alias, sql_text::foldedColumn(alias + QStringLiteral("notes")),
                               sql_text::foldedColumn(QStringLiteral("name"))));
    // Five arguments for five placeholders, in the order of the text above: id, number, notes,
    // customer name, phone.
    args.insert(args.end(), {plain, plain, folded, folded, plain});
}

}  // namespace

std::vector<OrderEntity> SqliteOrderRepository::findFiltered(const OrderListFilter& filter) {
    // The columns carry the `o.` prefix because the joined customers table has an id and may share
    // other names.
    QStringList conditions{QStringLiteral("(o.is_deleted = 0 OR o.is_deleted IS NULL)")};
    std::vector<SqliteValue> args;
    if (filter.status && !filter.status->isEmpty() && *filter.status != QStringLiteral("all")) {
        conditions.append(QStringLiteral("o.status = ?"));
        args.emplace_back(*filter.status);
    }
    const QString search = filter.search.value_or(QString()).trimmed();
    if (!search.isEmpty()) addOrderSearch(conditions, args, search, QStringLiteral("o."));
    // The window includes its start and excludes its end, so an order stamped exactly at dateTo
    // belongs to the next window and adjoining windows never share one.
    if (filter.dateFrom) {
        conditions.append(QStringLiteral("o.created_at >= ?"));
        args.emplace_back(filter.dateFrom->toLocalIso());
    }
    if (filter.dateTo) {
        conditions.append(QStringLiteral("o.created_at < ?"));
        args.emplace_back(filter.dateTo->toLocalIso());
    }
    if (filter.overdueOnly) {
        // Orders without an expected date are never overdue, nor are those already delivered or
        // cancelled.
        conditions.append(QStringLiteral("o.expected_delivery_date IS NOT NULL AND o.expected_delivery_date < ? "
                                         "AND o.status NOT IN ('delivered', 'cancelled')"));
        args.emplace_back(clock_.now().toLocalIso());
    }
    // Bound last, since LIMIT and OFFSET follow the conditions in the statement.
    args.emplace_back(static_cast<std::int64_t>(filter.pageSize));
    args.emplace_back(static_cast<std::int64_t>(filter.offset));
    const auto rows = queryMaps(db_,
                                listSelect + QStringLiteral(" WHERE %1 ORDER BY o.created_at DESC LIMIT ? OFFSET ?")
                                                 .arg(conditions.join(QStringLiteral(" AND "))),
                                args);
    if (rows.empty()) return {};
    QHash<QString, std::vector<Json>> itemsByOrder;
    // Loads the items of the whole page in a few queries instead of one per order, then groups
    // them by order id.
    for (size_t start = 0; start < rows.size(); start += itemChunk) {
        std::vector<SqliteValue> ids;
        for (size_t i = start; i < std::min(rows.size(), start + itemChunk); ++i) {
            ids.emplace_back(map_read::text(rows[i], "id"));
        }
        for (const Json& item : queryMaps(db_,
                                          QStringLiteral("SELECT * FROM order_items WHERE order_id IN (%1)")
                                              .arg(sql_text::placeholders(static_cast<int>(ids.size()))),
                                          ids)) {
            itemsByOrder[map_read::text(item, "order_id")].push_back(item);
        }
    }
    std::vector<OrderEntity> orders;
    orders.reserve(rows.size());
    for (const Json& row : rows) {
        OrderEntity order = OrderEntity::fromMap(row, clock_);
        // take moves the list out of the hash; an order without items gets an empty one.
        order.items = itemsByOrder.take(order.id);
        orders.push_back(std::move(order));
    }
    return orders;
}

std::vector<std::pair<QString, std::int64_t>> SqliteOrderRepository::getStatusCounts(
    const OrderStatusCountQuery& query) {
    // In this form the planner walks the status index without a table row or a sort, with or
    // without the file's statistics.
    QStringList conditions{QStringLiteral("COALESCE(is_deleted, 0) = 0")};
    std::vector<SqliteValue> args;
    // The conditions from here on mirror those of findFiltered, without the status filter, since
    // each status gets its own count. There is no join, so the search runs with an empty column
    // prefix.
    const QString search = query.search.value_or(QString()).trimmed();
    if (!search.isEmpty()) addOrderSearch(conditions, args, search, QString());
    if (query.dateFrom) {
        conditions.append(QStringLiteral("created_at >= ?"));
        args.emplace_back(query.dateFrom->toLocalIso());
    }
    if (query.dateTo) {
        conditions.append(QStringLiteral("created_at < ?"));
        args.emplace_back(query.dateTo->toLocalIso());
    }
    if (query.overdueOnly) {
        conditions.append(QStringLiteral("expected_delivery_date IS NOT NULL AND expected_delivery_date < ? "
                                         "AND status NOT IN ('delivered', 'cancelled')"));
        args.emplace_back(clock_.now().toLocalIso());
    }
    // "all" must stay first, because the total is added up in counts.front(). A status without
    // orders keeps its 0, so the result has the same six entries in the same order on each call.
    std::vector<std::pair<QString, std::int64_t>> counts = {
        {QStringLiteral("all"), 0},   {QStringLiteral("created"), 0},   {QStringLiteral("preparing"), 0},
        {QStringLiteral("ready"), 0}, {QStringLiteral("delivered"), 0}, {QStringLiteral("cancelled"), 0},
    };
    // With no condition but the live one, each chip's count is one range of the live index.
    if (conditions.size() == 1) {
        sql_text::readLiveStatusCounts(
            [&](const sql_text::LiveStatusCounts& statement) { return db_.rawQuery(statement.sql, statement.args); }, counts);
        return counts;
    }
    for (const SqliteRow& row :
         db_.rawQuery(QStringLiteral("SELECT status, COUNT(*) as cnt FROM orders WHERE %1 GROUP BY status")
                          .arg(conditions.join(QStringLiteral(" AND "))),
                      args)) {
        const QString status = row.textOr(QStringLiteral("status"));
        const std::int64_t count = row.int64Or(QStringLiteral("cnt"), 0);
        // GROUP BY gives one row per status, so the count is assigned, not added. A status outside
        // the list still enters the total: 3 created, 2 ready and 1 of another name give "all" 6.
        for (auto& [key, value] : counts) {
            if (key == status && key != QStringLiteral("all")) value = count;
        }
        counts.front().second += count;
    }
    return counts;
}

// A soft delete: the order is marked, and findById, the list and the status counts then leave it
// out.
int SqliteOrderRepository::remove(const QString& id) {
    const QString now = clock_.now().toLocalIso();
    Json map = Json::object();
    map["is_deleted"] = 1;
    map["deleted_at"] = toStd(now);
    map["updated_at"] = toStd(now);
    map["is_synced"] = 0;
    return softDeleteWithOutbox(db_, QStringLiteral("orders"), entityType, id, map);
}

// Looks at the id alone, so a soft-deleted order still exists here although findById returns
// nothing for it.
bool SqliteOrderRepository::exists(const QString& id) {
    return !db_.rawQuery(QStringLiteral("SELECT 1 FROM orders WHERE id = ? LIMIT 1"), {id}).empty();
}

// Counts all rows, soft-deleted ones included, so it can be higher than the "all" entry of
// getStatusCounts.
std::int64_t SqliteOrderRepository::count() {
    return queryCount(db_, QStringLiteral("SELECT COUNT(*) as count FROM orders"));
}

}  // namespace korvala
