/*
 * Stores sales with their lines and reads them back, singly, as filtered pages or for a period.
 * Writes run in a transaction that also queues the sale, with its lines, for the outbox. Reads
 * take two routes: findOne and enriched build full entities and attach lines with the quantity
 * already returned, while the period query reads columns directly and leaves the lines out. The
 * text form of created_at links the two sides, since the period queries compare it with bounds
 * formatted the same way.
 */
#include "infrastructure/repositories/sqlite_sale_repository.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include "domain/repositories/base_repository.h"
#include "domain/utils/flexible_date.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/repository_sql.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/statement_columns.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// Limits how many ids enriched binds in one IN list, because SQLite caps the number of parameters
// in a statement.
constexpr int enrichmentChunk = 400;
// A NULL flag counts as not deleted. The parentheses matter: the text is joined to other
// conditions with AND, which binds tighter than OR.
const QString notDeleted = QStringLiteral("(is_deleted = 0 OR is_deleted IS NULL)");

Json saleOptionalJson(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

// A line value that is neither a number nor absent is a caller's bug, not data.
double lineNumber(const Json& item, const char* key) {
    const Json* value = map_read::present(item, key);
    if (!value) return 0.0;
    // A number sent as text, such as "2", is refused as well. When this throws inside a write, it
    // leaves the transaction and the sale is not stored in part.
    if (!value->is_number()) throw ArgumentError(QStringLiteral("Satır değeri sayı değil: %1").arg(QLatin1String(key)));
    return value->get<double>();
}

// A line's stored unit price (a REAL column), under its older spelling where the caller takes it.
double unitPriceOf(const Json& item, bool acceptCamelCase) {
    // The older key is read only when unit_price is absent, so unit_price wins if both are there.
    // With neither present the price is 0.
    if (acceptCamelCase && !map_read::present(item, "unit_price")) return lineNumber(item, "unitPrice");
    return lineNumber(item, "unit_price");
}

// The lines as the outbox sends them: each with the charge its row stores, so a weighed line
// reaches the cloud at the kuruş the counter took, not as quantity × price to be rounded again.
Json outboxItems(const std::vector<Json>& items) {
    Json lines = Json::array();
    for (const Json& item : items) {
        Json line = item;
        // Works on a copy, so the caller's lines stay as they were. Lines read back from the
        // database already carry their stored subtotal and keep it.
        if (line.is_object() && !map_read::present(line, "subtotal")) {
            line["subtotal"] = SafeMoney::lineAmount(lineNumber(item, "quantity"), unitPriceOf(item, true));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A sale row read straight from its columns: what SaleEntity::fromMap gives for its map form,
// without building one for each of a period's tens of thousands of sales. Lines are not read.
class SaleRowReader {
public:
    SaleRowReader() : columns_(kNames, fieldCount) {}

    // Must stay in step with SaleEntity::fromMap, including the defaults for missing values.
    // Inside this method names such as id and status are Field positions, while the entity's own
    // fields are reached through sale.
    SaleEntity read(const SqliteStatement& row, const Clock& clock) {
        using namespace statement_columns;
        // Matches the column names to positions in this result before the first use of at, since
        // SELECT * fixes no order of its own.
        columns_.locate(row);
        const auto at = [this](int field) { return columns_.at(field); };
        SaleEntity sale;
        sale.id = textOr(row, at(id));
        sale.customerId = textOr(row, at(customerId));
        sale.totalAmount = numberOr(row, at(totalAmount));
        sale.paidAmount = numberOr(row, at(paidAmount));
        sale.discountAmount = numberOr(row, at(discountAmount));
        sale.paymentMethod = textOr(row, at(paymentMethod), QStringLiteral("cash"));
        sale.status = textOr(row, at(status), QStringLiteral("completed"));
        // Stored text is read as it is, not through its JSON form.
        const SqliteValue created = at(createdAt) >= 0 ? row.columnValue(at(createdAt)) : SqliteValue();
        const auto* createdText = std::get_if<QString>(&created);
        sale.createdAt = createdText ? parseFlexibleDateTimeText(*createdText, clock)
                                     : parseFlexibleDateTime(jsonOf(row, at(createdAt)), clock);
        sale.idempotencyKey = textOf(row, at(idempotencyKey));
        sale.isSynced = static_cast<int>(integerOf(row, at(isSynced)).value_or(0));
        sale.createdBy = textOf(row, at(createdBy));
        sale.refundedAmount = numberOr(row, at(refundedAmount));
        sale.refundState = textOr(row, at(refundState), QStringLiteral("completed"));
        return sale;
    }

private:
    // The order here must match kNames entry for entry, as each value is an index into it.
    // fieldCount stays last because it gives the constructor the number of names; a field added to
    // only one of the two lists would shift or overrun the lookup. Note that refundState reads the
    // column fsm_state.
    enum Field { id, customerId, totalAmount, paidAmount, discountAmount, paymentMethod, status, createdAt,
                 idempotencyKey, isSynced, createdBy, refundedAmount, refundState, fieldCount };
    static constexpr const char* kNames[] = {"id", "customer_id", "total_amount", "paid_amount", "discount_amount",
                                             "payment_method", "status", "created_at", "idempotency_key",
                                             "is_synced", "created_by", "refunded_amount", "fsm_state"};
    StatementColumnIndex columns_;
};

}  // namespace

// Opens no transaction of its own and relies on create and writeSaleRow to run it inside theirs,
// so a bad line halfway through undoes the earlier ones too.
void SqliteSaleRepository::insertItems(const QString& saleId, const std::vector<Json>& items,
                                       bool acceptCamelCasePrice) {
    int n = 0;
    for (const Json& item : items) {
        ++n;
        const auto productId = item.find("product_id");
        if (productId == item.end() || !productId->is_string()) {
            throw ArgumentError(QStringLiteral("Satırın ürün kimliği metin değil."));
        }
        const QString product = QString::fromStdString(productId->get<std::string>());
        const double quantity = lineNumber(item, "quantity");
        const double unitPrice = unitPriceOf(item, acceptCamelCasePrice);
        const auto name = item.find("product_name");
        const SqliteValue productName =
            name != item.end() && !name->is_null() ? SqliteValue(map_read::textOf(*name)) : SqliteValue();
        // The running number n keeps ids distinct when a product appears twice in one sale:
        // item-S1-P7-1 and item-S1-P7-2. The subtotal is computed here from quantity and price.
        db_.rawInsert(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, "
                                     "unit_price, subtotal, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("item-%1-%2-%3").arg(saleId, product).arg(n), saleId, product, productName,
                       quantity, unitPrice, SafeMoney::lineAmount(quantity, unitPrice),
                       clock_.now().toLocalIso()});
    }
}

int SqliteSaleRepository::create(const SaleEntity& sale) {
    // Used for both the table row and the outbox payload. The lines are added only to the payload
    // copy, because items is not a column of sales.
    Json map = Json::object();
    map["id"] = toStd(sale.id);
    map["customer_id"] = toStd(sale.customerId);
    map["total_amount"] = sale.totalAmount;
    map["paid_amount"] = sale.paidAmount;
    map["discount_amount"] = sale.discountAmount;
    map["payment_method"] = toStd(sale.paymentMethod);
    map["status"] = toStd(sale.status);
    // Local ISO text, the form that getSalesByDateRange and getTodayRevenue use for their bounds;
    // another format here would break their text comparison.
    map["created_at"] = toStd(sale.createdAt.toLocalIso());
    map["updated_at"] = toStd(clock_.now().toLocalIso());
    map["idempotency_key"] = saleOptionalJson(sale.idempotencyKey);
    map["is_synced"] = sale.isSynced;
    map["created_by"] = saleOptionalJson(sale.createdBy);
    db_.transaction([&] {
        insertMap(db_, QStringLiteral("sales"), map);
        insertItems(sale.id, sale.items, false);
        Json payload = map;
        payload["items"] = outboxItems(sale.items);
        SyncOutboxV4::enqueue(db_, sale.id, QStringLiteral("sale"), QStringLiteral("UPSERT"), payload);
    });
    // Reports one stored sale; a failure arrives as an exception, not as 0.
    return 1;
}

// Expects to run inside the caller's transaction. Customer, payment method, creation data and the
// refund columns are not touched, so a stale entity cannot overwrite what a return has recorded in
// refunded_amount and fsm_state. An absent idempotency key, however, is written as NULL and clears
// the stored one.
int SqliteSaleRepository::writeSaleRow(const SaleEntity& sale, bool rewriteLines) {
    const int changed = db_.rawUpdate(
        QStringLiteral("UPDATE sales SET total_amount = ?, paid_amount = ?, discount_amount = ?, status = ?, "
                       "is_synced = ?, idempotency_key = ?, updated_at = ? WHERE id = ?"),
        {sale.totalAmount, sale.paidAmount, sale.discountAmount, sale.status, static_cast<std::int64_t>(sale.isSynced),
         sale.idempotencyKey ? SqliteValue(*sale.idempotencyKey) : SqliteValue(), clock_.now().toLocalIso(), sale.id});
    // No stored sale: nothing to rewrite and nothing for the cloud to learn.
    if (changed == 0) return 0;
    if (rewriteLines) {
        // The old lines must go before the new ones come in: ids are built from sale, product and
        // position, so an unchanged line would get the same id again.
        db_.rawUpdate(QStringLiteral("DELETE FROM sale_items WHERE sale_id = ?"), {sale.id});
        insertItems(sale.id, sale.items, true);
    }
    Json payload = sale.toMap();
    payload["items"] = outboxItems(sale.items);
    SyncOutboxV4::enqueue(db_, sale.id, QStringLiteral("sale"), QStringLiteral("UPSERT"), payload);
    return changed;
}

int SqliteSaleRepository::update(const SaleEntity& sale) {
    int changed = 0;
    db_.transaction([&] { changed = writeSaleRow(sale, true); });
    return changed > 0 ? 1 : 0;
}

// Leaves the stored lines alone but writes the same sales columns as update, the amounts included,
// and not just the status. The payload still takes its lines from the entity, so the caller should
// pass a sale that has them loaded.
int SqliteSaleRepository::updateStatus(const SaleEntity& sale) {
    int changed = 0;
    db_.transaction([&] { changed = writeSaleRow(sale, false); });
    return changed > 0 ? 1 : 0;
}

// The column name is formatted into the SQL and must therefore be a fixed name, as it is in both
// callers; only the value is bound. A deleted sale is reported as not found.
std::optional<SaleEntity> SqliteSaleRepository::findOne(const QString& column, const QString& value) {
    const auto rows = queryMaps(
        db_, QStringLiteral("SELECT * FROM sales WHERE %1 = ? AND %2 LIMIT 1").arg(column, notDeleted), {value});
    if (rows.empty()) return std::nullopt;
    SaleEntity sale = SaleEntity::fromMap(rows.front(), clock_);
    // With what went back, as the list's lines carry it: the return dialog offers only the rest.
    sale.items = queryMaps(db_,
                           QStringLiteral("SELECT si.*, COALESCE((SELECT SUM(ri.quantity) FROM refund_items ri "
                                          "WHERE ri.sale_item_id = si.id), 0) AS refunded_quantity "
                                          "FROM sale_items si WHERE si.sale_id = ?"),
                           {sale.id});
    return sale;
}

std::optional<SaleEntity> SqliteSaleRepository::findById(const QString& id) {
    return findOne(QStringLiteral("id"), id);
}

std::optional<SaleEntity> SqliteSaleRepository::findByIdempotencyKey(const QString& key) {
    return findOne(QStringLiteral("idempotency_key"), key);
}

std::vector<SaleEntity> SqliteSaleRepository::findAll() {
    return enriched(queryMaps(db_, QStringLiteral("SELECT * FROM sales WHERE ") + notDeleted));
}

std::vector<SaleEntity> SqliteSaleRepository::findFiltered(const SaleListFilter& filter) {
    QStringList conditions{notDeleted};
    std::vector<SqliteValue> args;
    // A search of blanks only is trimmed to nothing and adds no condition.
    const QString search = filter.search.value_or(QString()).trimmed();
    if (!search.isEmpty()) {
        // Ids and phone numbers are matched with the text as typed, while notes and names are
        // compared in folded form on both sides. Folding only the pattern or only the column would
        // lose matches.
        const QString raw = sql_text::containsPattern(search);
        const QString folded = sql_text::containsPattern(sql_text::foldForSearch(search));
        // The lines are asked last and only of the sales scanned (through idx_sale_items_sale), so a
        // page folds the names of its own lines, not of every line ever sold.
        conditions.append(QStringLiteral(
                              "(id LIKE ? ESCAPE '\\' OR %1 LIKE ? ESCAPE '\\' OR customer_id IN (SELECT id FROM "
                              "customers WHERE %2 LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\') OR EXISTS (SELECT 1 "
                              "FROM sale_items si WHERE si.sale_id = sales.id AND %3 LIKE ? ESCAPE '\\'))")
                              .arg(sql_text::foldedColumn(QStringLiteral("notes")),
                                   sql_text::foldedColumn(QStringLiteral("name")),
                                   sql_text::foldedColumn(QStringLiteral("si.product_name"))));
        // One pattern for each placeholder above, in order: sale id, notes, customer name, phone,
        // product name. Changing a condition means changing this list in the same place.
        args.insert(args.end(), {raw, folded, folded, raw, folded});
    }
    if (filter.paymentMethod && !filter.paymentMethod->isEmpty()) {
        conditions.append(QStringLiteral("LOWER(payment_method) = LOWER(?)"));
        args.emplace_back(*filter.paymentMethod);
    }
    if (filter.status && !filter.status->isEmpty()) {
        conditions.append(QStringLiteral("LOWER(status) = LOWER(?)"));
        args.emplace_back(*filter.status);
    }
    // Bound last because LIMIT and OFFSET close the statement, after the placeholders of the
    // conditions.
    args.emplace_back(static_cast<std::int64_t>(filter.limit));
    args.emplace_back(static_cast<std::int64_t>(filter.offset));
    return enriched(queryMaps(db_,
                              QStringLiteral("SELECT * FROM sales WHERE %1 ORDER BY created_at DESC LIMIT ? OFFSET ?")
                                  .arg(conditions.join(QStringLiteral(" AND "))),
                              args));
}

// Loads the lines of many sales with one query per chunk instead of one per sale: 1000 rows take
// three queries, with 400, 400 and 200 ids. The result keeps the order of rows, so the sorting
// done by findFiltered survives.
std::vector<SaleEntity> SqliteSaleRepository::enriched(const std::vector<Json>& rows) {
    if (rows.empty()) return {};
    QHash<QString, std::vector<Json>> linesBySale;
    for (size_t start = 0; start < rows.size(); start += enrichmentChunk) {
        const size_t end = std::min(rows.size(), start + enrichmentChunk);
        std::vector<SqliteValue> ids;
        for (size_t i = start; i < end; ++i) ids.emplace_back(map_read::text(rows[i], "id"));
        const auto lines = queryMaps(
            db_,
            QStringLiteral("SELECT si.*, COALESCE((SELECT SUM(ri.quantity) FROM refund_items ri "
                           "WHERE ri.sale_item_id = si.id), 0) AS refunded_quantity "
                           "FROM sale_items si WHERE si.sale_id IN (%1)")
                .arg(sql_text::placeholders(static_cast<int>(ids.size()))),
            ids);
        for (const Json& line : lines) linesBySale[map_read::text(line, "sale_id")].push_back(line);
    }
    std::vector<SaleEntity> sales;
    sales.reserve(rows.size());
    for (const Json& row : rows) {
        SaleEntity sale = SaleEntity::fromMap(row, clock_);
        // A sale without lines has no entry in the hash and gets an empty list.
        sale.items = linesBySale.value(sale.id);
        sales.push_back(std::move(sale));
    }
    return sales;
}

// Both bounds are included, and rows are turned into entities one at a time without building a map
// for each. The sales come back with empty items, so do not hand one to update, which would delete
// its stored lines and write none.
std::vector<SaleEntity> SqliteSaleRepository::getSalesByDateRange(Timestamp start, Timestamp end) {
    std::vector<SaleEntity> sales;
    SaleRowReader reader;
    db_.rawQueryEach(QStringLiteral("SELECT * FROM sales WHERE created_at BETWEEN ? AND ? ORDER BY created_at DESC"),
                     {start.toLocalIso(), end.toLocalIso()},
                     [&](const SqliteStatement& row) { sales.push_back(reader.read(row, clock_)); });
    return sales;
}

double SqliteSaleRepository::getTodayRevenue() {
    // The day is taken from the injected clock's local date, so the range follows the shop's
    // calendar day and not the UTC one.
    const QDate today = QDate::fromString(clock_.now().toLocalDate(), Qt::ISODate);
    const Timestamp midnight = Timestamp::fromLocal(today.year(), today.month(), today.day());
    const Timestamp lastSecond = Timestamp::fromLocal(today.year(), today.month(), today.day(), 23, 59, 59);
    return queryReal(db_,
                     QStringLiteral("SELECT SUM(total_amount) as revenue FROM sales WHERE created_at BETWEEN ? AND ? "
                                    "AND status = ?"),
                     {midnight.toLocalIso(), lastSecond.toLocalIso(), QStringLiteral("completed")});
}

std::int64_t SqliteSaleRepository::count() {
    return queryCount(db_, QStringLiteral("SELECT COUNT(*) as count FROM sales"));
}

// Looks at every row, so it answers true for a sale marked deleted, where findById returns
// nothing.
bool SqliteSaleRepository::exists(const QString& id) {
    return !db_.rawQuery(QStringLiteral("SELECT 1 FROM sales WHERE id = ? LIMIT 1"), {id}).empty();
}

}  // namespace korvala
