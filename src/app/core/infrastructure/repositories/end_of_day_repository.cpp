/*
 * Gathers what one local day brought in, by counter sales, order deliveries, account movements,
 * refunds and expenses, and puts it together as the closing report. A day is first turned into
 * half-open bounds, which become an SQL condition plus its bound values for the statements that
 * read by day. A probe of the `sales` columns then picks between the two schemas, and the readers
 * for both fill the same records. Deliveries are listed first, their payments are folded into that
 * list, and only then can the open debt be worked out. getReport() holds one read transaction
 * around all of it, and the small text helpers shape the movement and payment lines.
 */
#include "infrastructure/repositories/end_of_day_repository.h"

#include <algorithm>

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/end_of_day_reading.h"
#include "infrastructure/repositories/end_of_day_sql.h"
#include "infrastructure/repositories/end_of_day_words.h"
#include "platform/errors.h"
#include "platform/sqlite.h"

namespace korvala {

using namespace end_of_day;

namespace {

// Past SQLite's default host-parameter limit (999 on older builds) a statement fails.
constexpr int kIdsPerStatement = 500;

// Nineteen characters reach to the seconds, without fraction or zone. A stored
// "2024-03-09T21:00:00Z" is longer than the bound "2024-03-09T21:00:00" it begins with, so it
// compares as at or past it: inside at the start of the day, outside at the end.
QString utcText(Timestamp instant) { return instant.toUtcIso().left(19); }

// For debts: an overpaid order owes 0, not a negative amount that would eat into what other orders
// owe once they are summed.
MoneyCents atLeastZero(MoneyCents amount) { return amount.isNegative() ? MoneyCents::zero : amount; }

}  // namespace

std::optional<DayBounds> DayBounds::of(const QString& dayKey) {
    const QDate day = QDate::fromString(dayKey, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return std::nullopt;
    return of(day);
}

DayBounds DayBounds::of(QDate day) { return spanning(day, day); }

DayBounds DayBounds::spanning(QDate first, QDate last) {
    // Backwards days meet nothing: the end is pulled to the start.
    const QDate after = last < first ? first : last.addDays(1);
    // From here on only `first` and `after` count. For 2024-03-10 alone, the keys are "2024-03-10"
    // and "2024-03-11". The upper one is exclusive in each of the three forms.
    DayBounds bounds;
    bounds.dayKey = first.toString(QStringLiteral("yyyy-MM-dd"));
    bounds.nextKey = after.toString(QStringLiteral("yyyy-MM-dd"));
    // Each midnight is converted by itself rather than as start plus 24 hours, so a day on which
    // the clocks change keeps its true length of 23 or 25 hours.
    const Timestamp start = core_repo::localMidnight(first);
    const Timestamp end = core_repo::localMidnight(after);
    bounds.startMs = start.epochMilliseconds();
    bounds.endMs = end.epochMilliseconds();
    bounds.startUtc = utcText(start);
    bounds.endUtc = utcText(end);
    return bounds;
}

// The condition holds eight placeholders and appends eight values. A caller must call this at the
// point where the condition stands in its statement, with the values of earlier placeholders
// already in `arguments` and those of later ones not yet. `column` goes into the SQL as text, so
// it has to be a column name from the code.
QString DayBounds::filter(const QString& column, DbArguments& arguments) const {
    // Two ranges over the column itself, so an index on it serves both: a multi-index OR costs
    // a pass per branch, and the two text forms share one range spanning both. The residual
    // tests keep the answer that of sqlDate: an integer only as milliseconds, a text ending in
    // "Z" only as UTC, any other text by its date (a text is at or past a ten-character key
    // exactly when its first ten characters are).
    const QString& low = std::min(startUtc, dayKey);
    // Which form bounds the shared range depends on the zone. At UTC+3, 2024-03-10 runs from
    // "2024-03-09T21:00:00" (the UTC start) to "2024-03-11" (the next key). At UTC-5 it runs from
    // "2024-03-10" (the day key) to "2024-03-11T05:00:00" (the UTC end).
    const QString& high = std::max(endUtc, nextKey);
    // Same order as the question marks below: the integer range, the shared text range, the UTC
    // test, then the date test. Moving one means moving the other.
    arguments.insert(arguments.end(), {startMs, endMs, low, high, startUtc, endUtc, dayKey, nextKey});
    // arg() fills each %1 with the column. The '%Z' of the LIKE has no digit after its percent
    // sign, so it stays as it is.
    return QStringLiteral(
               "((%1 >= ? AND %1 < ? AND typeof(%1) = 'integer')"
               " OR (%1 >= ? AND %1 < ? AND typeof(%1) = 'text' AND CASE WHEN %1 LIKE '%Z' THEN %1 >= ? AND %1 < ? "
               "ELSE %1 >= ? AND %1 < ? END))")
        .arg(column);
}

// The gateway and the clock are held by reference and must outlive the repository.
EndOfDayRepository::EndOfDayRepository(DbGateway& gateway, std::shared_ptr<SharedPreferences> preferences,
                                       const Clock& clock)
    : gateway_(gateway), preferences_(std::move(preferences)), clock_(clock) {}

// The core schema is told by one column, `total_cents` in `sales`. This choice decides which
// tables, columns and money units the other reads use.
bool EndOfDayRepository::isCoreNextSchema() {
    if (coreSchema_) return *coreSchema_;
    const DbRows columns = gateway_.rawQuery(QStringLiteral("PRAGMA table_info(sales)"));
    const bool core = std::any_of(columns.begin(), columns.end(), [](const SqliteRow& row) {
        return row.textOr(QStringLiteral("name")) == QLatin1String("total_cents");
    });
    if (!columns.empty()) coreSchema_ = core;
    return core;
}

// Asks the file on each call, so a table created in between is seen. A view of that name does not
// count, and the name must match in case.
bool EndOfDayRepository::hasTable(const QString& name) {
    return !gateway_
                .rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1"), {name})
                .empty();
}

// Milliseconds are divided down to the seconds that 'unixepoch' takes. At UTC+3 the text
// "2024-03-09T22:30:00Z" gives "2024-03-10", while a text without the "Z" is taken as local
// already and only cut to its first ten characters. DayBounds::filter() has to agree with this, or
// a row would be grouped under a day it is not found in.
QString EndOfDayRepository::sqlDate(const QString& column) {
    return QStringLiteral(
               "CASE WHEN typeof(%1) = 'integer' THEN substr(datetime(%1 / 1000, 'unixepoch', 'localtime'), 1, 10) "
               "WHEN %1 LIKE '%Z' THEN substr(datetime(%1, 'localtime'), 1, 10) ELSE substr(%1, 1, 10) END")
        .arg(column);
}

// Holds one day only: a request for another day replaces it. The kept value is mutable because the
// readers reach it through const methods.
std::optional<DayBounds> EndOfDayRepository::knownBounds(const QString& dayKey) const {
    if (lastBounds_ && lastBounds_->dayKey == dayKey) return lastBounds_;
    std::optional<DayBounds> bounds = DayBounds::of(dayKey);
    // A key that reads as a date only in another spelling is not kept under it.
    if (bounds && bounds->dayKey == dayKey) lastBounds_ = bounds;
    return bounds;
}

// Throws on a key that is no date, before any statement runs. The day-key readers here go through
// it, so they need no check of their own.
DayBounds EndOfDayRepository::boundsOf(const QString& dayKey) const {
    const auto bounds = knownBounds(dayKey);
    if (!bounds) throw ArgumentError(QStringLiteral("invalid_day_key"));
    return *bounds;
}

// The condition leaves refund receipts out of the statement itself. The revenue and discount the
// pass adds up on the way are dropped here.
SalesDataResult EndOfDayRepository::fetchDirectSales(const QString& dayKey) {
    return readDaySales(boundsOf(dayKey), DaySalesPart::counterSales).sales;
}

OrderBreakdown EndOfDayRepository::fetchOrderBreakdown(const QString& dayKey) { return fetchOrderBreakdown(boundsOf(dayKey)); }

// Two questions in one answer. The delivered figures go by delivery and carry payments, while the
// pending and cancelled figures go by the day the order was created. An order can therefore add to
// one side without the other.
OrderBreakdown EndOfDayRepository::fetchOrderBreakdown(const DayBounds& day) {
    const bool core = isCoreNextSchema();
    const QString totalColumn = core ? QStringLiteral("o.total_amount_cents") : QStringLiteral("o.total_amount");
    const EndOfDayStatement deliveredRead = deliveredOrdersStatement(core, day);
    const DbRows delivered = gateway_.rawQuery(deliveredRead.sql, deliveredRead.arguments);

    OrderBreakdown breakdown;
    for (const SqliteRow& row : delivered) {
        DeliveredOrderLine order;
        order.id = textOf(row.value(QStringLiteral("id")));
        order.orderNo = textOf(row.value(QStringLiteral("order_number")));
        order.partyName = textOf(row.value(QStringLiteral("customer_name")), kGeneralCustomer);
        // Both readers end in MoneyCents, so the sums below are exact whole cents on either
        // schema.
        order.total = core ? coreCents(row.value(QStringLiteral("total"))) : legacyCents(row.value(QStringLiteral("total")));
        // The first column that is not NULL decides, even if its value does not read as a time.
        // deliveredAt is then left without a value, and orderMovement() puts the report's date in
        // its place.
        for (const QString& column : {QStringLiteral("actual_delivery_date"), QStringLiteral("updated_at"), QStringLiteral("created_at")}) {
            if (row.isNull(column)) continue;
            order.deliveredAt = storedTime(row.value(column));
            break;
        }
        breakdown.deliveredOrders.push_back(std::move(order));
    }
    // The list must be complete by now, because both payment readers keep pointers to its
    // elements. They must also run before the loop below, which needs the payments to find the
    // debt.
    if (core) {
        coreOrderPayments(day, breakdown.deliveredOrders);
    } else {
        legacyOrderPayments(day, breakdown.deliveredOrders);
    }
    for (DeliveredOrderLine& order : breakdown.deliveredOrders) {
        // An order of 100.00 with 30.00 paid before and 50.00 in cash today leaves 20.00 open.
        // With 120.00 paid it leaves 0. The cut at zero is made per order, so the summed debt can
        // be more than the delivered total less all payments.
        order.openDebt = atLeastZero(order.total - (order.priorPaid + order.cashToday + order.cardToday));
        ++breakdown.deliveredCount;
        breakdown.deliveredTotal = breakdown.deliveredTotal + order.total;
        breakdown.priorPaid = breakdown.priorPaid + order.priorPaid;
        breakdown.cashToday = breakdown.cashToday + order.cashToday;
        breakdown.cardToday = breakdown.cardToday + order.cardToday;
        breakdown.openDebt = breakdown.openDebt + order.openDebt;
    }

    // A list of its own: the delivered statement had its own values, and this condition is the
    // only part of the next statement that binds any.
    DbArguments createdArguments;
    const QString created = day.filter(QStringLiteral("o.created_at"), createdArguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT LOWER(COALESCE(o.status, '')) AS status, %1 AS total FROM orders o "
                            "WHERE COALESCE(o.is_deleted, 0) = 0 AND %2")
                 .arg(totalColumn, created),
             createdArguments)) {
        const MoneyCents total = core ? coreCents(row.value(QStringLiteral("total"))) : legacyCents(row.value(QStringLiteral("total")));
        switch (classifyOrderStatus(textOf(row.value(QStringLiteral("status"))))) {
            case OrderStatusWord::pending:
                ++breakdown.pendingCount;
                breakdown.pendingTotal = breakdown.pendingTotal + total;
                break;
            // Cancelled orders are counted without an amount. Delivered ones are passed over
            // because the list above has counted them by delivery, and counting them here as well
            // would mix the two days.
            case OrderStatusWord::cancelled: ++breakdown.cancelledCount; break;
            case OrderStatusWord::delivered:
            case OrderStatusWord::other: break;
        }
    }
    return breakdown;
}

namespace {

// The ids of orders[first, last) as the "?, ?, …" of an IN list, their values appended.
QString deliveredOrderIdMarks(const std::vector<DeliveredOrderLine>& orders, std::size_t first, std::size_t last,
                              DbArguments& arguments) {
    QStringList marks;
    for (std::size_t i = first; i < last; ++i) {
        // Value and mark are added together, so their numbers stay equal. The ids follow whatever
        // the caller has put in `arguments` before.
        arguments.push_back(orders[i].id);
        marks.append(QStringLiteral("?"));
    }
    return marks.join(QLatin1Char(','));
}

}  // namespace

// Folds the legacy money rows that refer to these orders into the orders themselves: money dated
// on the day goes to cashToday or cardToday, all other money to priorPaid.
void EndOfDayRepository::legacyOrderPayments(const DayBounds& day, std::vector<DeliveredOrderLine>& orders) {
    // All the day's deliveries in one statement per batch, as on the core file.
    QHash<QString, DeliveredOrderLine*> byId;
    // The map points into the vector, so `orders` must not grow or be reordered until the rows are
    // read. Should two lines share an id, the later one receives the payments.
    for (DeliveredOrderLine& order : orders) byId.insert(order.id, &order);
    // 1200 orders make three statements of 500, 500 and 200 ids. A full one binds 508 values, the
    // ids plus the eight of the day condition.
    for (std::size_t first = 0; first < orders.size(); first += kIdsPerStatement) {
        const std::size_t last = std::min(orders.size(), first + kIdsPerStatement);
        DbArguments arguments;
        // The day condition is a result column here and not part of the WHERE, because payments of
        // other days are wanted too. It stands before the IN list in the statement, so its values
        // must be appended before the ids.
        const QString onDay = day.filter(QStringLiteral("created_at"), arguments);
        const QString marks = deliveredOrderIdMarks(orders, first, last, arguments);
        for (const SqliteRow& row : gateway_.rawQuery(
                 QStringLiteral("SELECT reference_id, type, amount, paid_amount, LOWER(COALESCE(payment_method, '')) AS method, "
                                "metadata, %1 AS on_day FROM financial_transactions WHERE reference_id IN (%2) "
                                "AND COALESCE(is_deleted, 0) = 0")
                     .arg(onDay, marks),
                 arguments)) {
            DeliveredOrderLine* const order = byId.value(textOf(row.value(QStringLiteral("reference_id"))));
            if (!order) continue;
            const QString method = textOf(row.value(QStringLiteral("method")));
            // A row on credit records what is owed, not money received. Counting it would close
            // the debt it stands for.
            if (isDebtWord(method)) continue;
            const MoneyCents paid = legacyCents(row.value(QStringLiteral("paid_amount")));
            // For a row with 0 in `paid_amount` and 250.00 in `amount`, the type decides: a "sale"
            // adds nothing, as 250.00 is then only the size of the sale, and any other type adds
            // 250.00.
            MoneyCents amount = paid;
            // A payment row may keep its figure in `amount` with `paid_amount` left at its default 0.
            if (textOf(row.value(QStringLiteral("type"))) != QLatin1String("sale") && !isSomething(paid)) {
                amount = legacyCents(row.value(QStringLiteral("amount")));
            }
            if (!isSomething(amount)) continue;
            // One row can hold both kinds of money, so the amount comes back as a cash and a card
            // share.
            const auto [cash, card] = splitLegacyPayment(method, optionalText(row.value(QStringLiteral("metadata"))), amount);
            // A row without a time makes the condition NULL, which reads as 0 here and counts as
            // paid before.
            if (row.int64Or(QStringLiteral("on_day"), 0) != 0) {
                order->cashToday = order->cashToday + cash;
                order->cardToday = order->cardToday + card;
            } else {
                // Earlier money is kept as one figure, since the report shows it as a single
                // "Kapora" part.
                order->priorPaid = order->priorPaid + cash + card;
            }
        }
    }
}

// The counterpart of legacyOrderPayments() on `ledger_entries`. The same rules hold for the
// pointers, the batches and the order of the bound values. Columns are read by position, so the
// numbers below follow the order of the SELECT list.
void EndOfDayRepository::coreOrderPayments(const DayBounds& day, std::vector<DeliveredOrderLine>& orders) {
    // All the day's deliveries in one statement per batch: the planner may scan the ledger for a
    // reference it judges common, and one scan per order added up on a busy day.
    QHash<QString, DeliveredOrderLine*> byId;
    for (DeliveredOrderLine& order : orders) byId.insert(order.id, &order);
    for (std::size_t first = 0; first < orders.size(); first += kIdsPerStatement) {
        const std::size_t last = std::min(orders.size(), first + kIdsPerStatement);
        DbArguments arguments;
        const QString onDay = day.filter(QStringLiteral("created_at"), arguments);
        const QString marks = deliveredOrderIdMarks(orders, first, last, arguments);
        gateway_.rawQueryEach(
            QStringLiteral("SELECT reference_sale_id, entry_type, amount_cents, description, %1 AS on_day FROM ledger_entries "
                           "WHERE reference_sale_id IN (%2)")
                .arg(onDay, marks),
            arguments, [&byId](const SqliteStatement& row) {
                DeliveredOrderLine* const order = byId.value(textOf(row.columnValue(0)));
                if (!order) return;
                const QString description = textOf(row.columnValue(3));
                const LedgerTags tags = readLedgerTags(description);
                const QString type = textOf(row.columnValue(1)).toUpper();
                MoneyCents amount;
                // A paid amount in the description's tags wins over the entry's own amount and
                // holds for every entry type. Without it only the three types below count as money
                // received, and other entries add nothing.
                if (tags.paidCents) {
                    amount = MoneyCents(*tags.paidCents);
                } else if (type == QLatin1String("SALE_PAID") || type == QLatin1String("PAYMENT") ||
                           type == QLatin1String("COLLECTION")) {
                    amount = coreCents(row.columnValue(2));
                }
                if (!isSomething(amount)) return;
                // Tested before the card question, because only the day's own money is split into
                // cash and card.
                if (row.columnInt64(4) == 0) {
                    order->priorPaid = order->priorPaid + amount;
                } else if (paidByCard(tags, description)) {
                    order->cardToday = order->cardToday + amount;
                } else {
                    order->cashToday = order->cashToday + amount;
                }
            });
    }
}

}  // namespace korvala

namespace korvala {

using namespace end_of_day;

namespace {

// "12.50": report texts carry a decimal point, not the Turkish display form.
void appendTwoDecimals(QString& text, MoneyCents amount) {
    const std::int64_t cents = amount.value();
    // The negation is done unsigned: the lowest 64-bit value has no positive counterpart, and
    // negating it as signed would overflow.
    std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    // Written backwards into a buffer: no text is made for the parts.
    char digits[24];
    // Starts one past the end and steps back before each write. The longest text, 19 digits with
    // point and sign, takes 21 of the 24 places.
    char* at = digits + sizeof digits;
    *--at = char('0' + magnitude % 10);
    // For 1250 the steps write '0', '5', the point, '2' and '1', which reads "12.50" from the
    // front.
    magnitude /= 10;
    *--at = char('0' + magnitude % 10);
    magnitude /= 10;
    *--at = '.';
    // Runs at least once, so an amount below one lira keeps its leading zero: 5 gives "0.05".
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (cents < 0) *--at = '-';
    text += QLatin1String(at, digits + sizeof digits);
}

QString twoDecimals(MoneyCents amount) {
    QString text;
    appendTwoDecimals(text, amount);
    return text;
}

// Every sale and delivery of the day gets one: built in place, a busy day makes a thousand.
std::optional<QString> joinedParts(std::initializer_list<std::pair<QLatin1String, MoneyCents>> parts) {
    QString shown;
    shown.reserve(64);
    for (const auto& [label, amount] : parts) {
        // Empty parts are left out together with their separator: 12.50 in cash, no card and 5.00
        // owed give "Nakit ₺12.50 • Vadeli ₺5.00". With no part left there is no text at all,
        // rather than an empty one.
        if (!isSomething(amount)) continue;
        if (!shown.isEmpty()) shown += QStringLiteral(" • ");
        shown += label;
        shown += QStringLiteral(" ₺");
        appendTwoDecimals(shown, amount);
    }
    if (shown.isEmpty()) return std::nullopt;
    return shown;
}

// The first three lines stand even at zero. Their amounts already contain the shares of mixed
// sales, but their counts do not. One cash sale of 100.00 and one mixed sale of 60.00 cash and
// 40.00 card give cash 160.00 (count 1) and card 40.00 (count 0). The fourth line repeats the
// 100.00 for information, so adding up all four would count it twice.
std::vector<PaymentTypeLine> paymentTypeLines(const SalesDataResult& sales) {
    const bool mixed = sales.mixedCount >= 1;
    // The note tells the reader that the amount beside it includes mixed money. Without a mixed
    // sale there is none.
    const auto share = [mixed](const char* what, MoneyCents amount) -> std::optional<QString> {
        if (!mixed) return std::nullopt;
        return QStringLiteral("Karma satış %1 payı (₺%2) dahil").arg(QString::fromUtf8(what), twoDecimals(amount));
    };
    std::vector<PaymentTypeLine> lines{
        {QStringLiteral("Nakit Satış"), sales.cashCount, sales.cashAmount, share("nakit", sales.mixedCash)},
        {QStringLiteral("Kredi Kartı"), sales.cardCount, sales.cardAmount, share("kart", sales.mixedCard)},
        {QStringLiteral("Vadeli (Açık Hesap)"), sales.debtCount, sales.debtAmount, share("vadeli", sales.mixedDebt)},
    };
    if (mixed) {
        lines.push_back({QStringLiteral("Karma Satışlar (Bilgi)"), sales.mixedCount, sales.mixedTotal,
                         QStringLiteral("₺%1 Nakit + ₺%2 Kart + ₺%3 Vadeli")
                             .arg(twoDecimals(sales.mixedCash), twoDecimals(sales.mixedCard), twoDecimals(sales.mixedDebt))});
    }
    return lines;
}

// A sale with some cash or card counts as "in" even if part of it is still owed, and the detail
// text shows the split. The values are given by position, in the field order of DailyMovementLine.
DailyMovementLine saleMovement(const SaleDetailLine& sale) {
    return {sale.id,
            QStringLiteral("sale"),
            QStringLiteral("Tezgah Satışı"),
            sale.partyName,
            sale.total,
            sale.paymentMethod,
            isSomething(sale.cashPart + sale.cardPart) ? QStringLiteral("in") : QStringLiteral("debt"),
            joinedParts({{QLatin1String("Nakit"), sale.cashPart}, {QLatin1String("Kart"), sale.cardPart},
                         {QLatin1String("Vadeli"), sale.debtPart}}),
            sale.createdAt};
}

// The method looks only at money received on the day. An earlier deposit appears in the detail
// text but does not make the method cash or card.
DailyMovementLine orderMovement(const DeliveredOrderLine& order, Timestamp reportDate) {
    const bool cash = order.cashToday > MoneyCents::zero;
    const bool card = order.cardToday > MoneyCents::zero;
    QString method = QStringLiteral("veresiye");
    if (cash && card) method = QStringLiteral("karma");
    else if (card) method = QStringLiteral("card");
    else if (cash) method = QStringLiteral("cash");
    QString direction = QStringLiteral("in");
    // Marked as debt only when nothing came in today and something is still owed. An order paid in
    // full beforehand therefore stays "in".
    if (!isSomething(order.cashToday + order.cardToday) && isSomething(order.openDebt)) direction = QStringLiteral("debt");
    const QString number = order.orderNo.trimmed();
    return {order.id,
            QStringLiteral("order_delivery"),
            number.isEmpty() ? QStringLiteral("Sipariş Teslimatı") : QStringLiteral("Sipariş Teslimatı (%1)").arg(number),
            order.partyName,
            order.total,
            method,
            direction,
            joinedParts({{QLatin1String("Kapora"), order.priorPaid}, {QLatin1String("Nakit"), order.cashToday},
                         {QLatin1String("Kart"), order.cardToday},
                         {QLatin1String("Vadeli"), order.openDebt}}),
            order.deliveredAt.value_or(reportDate)};
}

// A time that does not parse becomes the day's midnight, which places the expense at the old end
// of the newest-first list.
DailyMovementLine expenseMovement(const CashExpenseItem& expense, Timestamp reportDate) {
    std::optional<QString> detail;
    if (!expense.description.isEmpty()) detail = expense.description;
    return {expense.id,
            QStringLiteral("expense"),
            expense.category.isEmpty() ? QStringLiteral("Kasa Gideri") : QStringLiteral("Kasa Gideri (%1)").arg(expense.category),
            QStringLiteral("Kasa Çıkışı"),
            expense.amount,
            QStringLiteral("cash"),
            QStringLiteral("out"),
            std::move(detail),
            Timestamp::parse(expense.createdAt).value_or(reportDate)};
}

}  // namespace

EndOfDayReport EndOfDayRepository::getReport(QDate day) {
    // A deferred transaction writes nothing and takes no write lock: it only pins the snapshot
    // all the reads below see, whatever another connection commits meanwhile. The gateway's own
    // read first: a file closed on purpose (a restore) must fail the report, not be reopened.
    gateway_.rawQuery(QStringLiteral("SELECT 1"));
    // SQLite fixes a deferred transaction's snapshot at the first read after BEGIN, so the probe
    // above is not part of it. A read that has to agree with the report belongs inside
    // assembleReport().
    SqliteTransaction snapshot(gateway_.sqliteConnection(), SqliteTransaction::Mode::Deferred);
    EndOfDayReport report = assembleReport(day);
    snapshot.commit();
    return report;
}

// Runs the reads first and the arithmetic after. It opens no transaction itself, so the figures
// agree with one another only under the one getReport() holds.
EndOfDayReport EndOfDayRepository::assembleReport(QDate day) {
    const QString dayKey = day.toString(QStringLiteral("yyyy-MM-dd"));
    const Timestamp reportDate = core_repo::localMidnight(day);
    // The day's sales rows once, for the sales, the totals and the refund receipts alike.
    DaySalesReading daySales = fetchDaySales(dayKey);
    // A reference into `daySales`, as `refunds` is below. Their lines are moved out at the end, so
    // `daySales` has to live through the whole method.
    SalesDataResult& sales = daySales.sales;
    OrderBreakdown orders = fetchOrderBreakdown(dayKey);
    TransactionsDataResult transactions = fetchDailyTransactions(dayKey);
    RefundDataResult& refunds = daySales.refunds;
    const TotalsRaw totals = daySales.totals;
    DailyExpensesResult expenses = fetchDailyExpenses(dayKey);
    const std::optional<SavedCashCount> saved = fetchSavedCashCount(dayKey);
    const MoneyCents previousClosing = fetchPreviousDayClosingCash(dayKey);
    const MoneyCents receivables = fetchTotalReceivables();

    EndOfDayReport report;
    report.date = reportDate;
    report.orderDeliveryTotal = orders.deliveredTotal;
    report.discountTotal = totals.discount;
    // Discounts are added back to the revenue: sales of 90.00 after a discount of 10.00, with
    // deliveries of 50.00, give 150.00.
    report.grossTotal = totals.revenue + totals.discount + orders.deliveredTotal;
    report.refundTotal = refunds.cashRefunds + refunds.cardRefunds + refunds.otherRefunds;
    report.paymentTypeLines = paymentTypeLines(sales);

    CashFlowSummary& flow = report.cashFlow;
    // A saved row's opening stands even when it is 0.
    flow.openingCash = saved ? saved->opening : previousClosing;
    // Includes the cash shares of mixed sales, as cardSales below includes their card shares.
    flow.cashSales = sales.cashAmount;
    flow.orderDepositCash = transactions.orderDepositCash;
    flow.orderCollectionCash = transactions.orderCollectionCash;
    flow.accountCollectionCash = transactions.accountCollectionCash;
    flow.cashRefunds = refunds.cashRefunds;
    flow.accountRefunds = refunds.otherRefunds;
    flow.expensesTotal = expenses.total;
    flow.cardSales = sales.cardAmount;
    flow.orderDepositCard = transactions.orderDepositCard;
    flow.orderCollectionCard = transactions.orderCollectionCard;
    flow.accountCollectionCard = transactions.accountCollectionCard;
    flow.cardRefunds = refunds.cardRefunds;
    flow.collectionEntries = transactions.collectionEntries;
    flow.expenseItems = expenses.items;
    // Without a value in two cases: no row was saved for the day, or the row holds only an
    // opening.
    flow.actualCash = saved ? saved->counted : std::nullopt;

    // In order: the debt the day added from deliveries and sales, what customers paid on their
    // accounts that day, and what is owed in total at the time of reading.
    report.receivables = {orders.openDebt + sales.debtAmount,
                          transactions.accountCollectionCash + transactions.accountCollectionCard, receivables};

    std::vector<DailyMovementLine>& movements = report.movements;
    // The order of these five loops shows in the report, as it decides between movements of the
    // same time. Sales and deliveries are only read here, since their lists are handed over whole
    // further down.
    for (const SaleDetailLine& line : sales.lines) movements.push_back(saleMovement(line));
    for (const DeliveredOrderLine& order : orders.deliveredOrders) movements.push_back(orderMovement(order, reportDate));
    for (DailyMovementLine& line : transactions.movements) movements.push_back(std::move(line));
    for (const CashExpenseItem& expense : expenses.items) movements.push_back(expenseMovement(expense, reportDate));
    for (DailyMovementLine& line : refunds.movements) movements.push_back(std::move(line));
    // Newest first. The sort must be stable, or lines sharing a time, such as those that fell back
    // to midnight, could change places from one run to the next.
    std::stable_sort(movements.begin(), movements.end(),
                     [](const DailyMovementLine& a, const DailyMovementLine& b) { return a.createdAt > b.createdAt; });

    // These moves come last because the movements, the payment lines and the receivables were
    // built from the same objects.
    report.saleLines = std::move(sales.lines);
    report.orderBreakdown = std::move(orders);
    return report;
}

}  // namespace korvala
