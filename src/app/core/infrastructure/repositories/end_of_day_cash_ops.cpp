// The refund and totals reads of the end-of-day repository, and its drawer side: the day's
// cash count, the cash expenses, the opening cash and what customers owe.
#include "infrastructure/repositories/end_of_day_cash_ops.h"

#include <QDebug>
#include <QSet>
#include <cmath>

#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/database/db_gateway.h"
#include "core_next/infrastructure/repositories/core_next_financial_tx_helpers.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/database/schema/legacy_table_sql.h"
#include "infrastructure/repositories/end_of_day_reading.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/end_of_day_sql.h"
#include "infrastructure/repositories/end_of_day_words.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "platform/uuid.h"

namespace korvala {

using namespace end_of_day;

namespace {

// Adds one refund amount to the bucket its payment word falls in. Debt and unrecognised words
// share otherRefunds, so they count as neither drawer nor card money. Both the legacy and the core
// reads go through here, which keeps the split the same for either schema.
void addRefund(RefundDataResult& result, const QString& method, MoneyCents amount) {
    switch (classifyPaymentWord(method)) {
        case PaymentWord::card: result.cardRefunds = result.cardRefunds + amount; return;
        case PaymentWord::cash: result.cashRefunds = result.cashRefunds + amount; return;
        case PaymentWord::debt:
        case PaymentWord::other: result.otherRefunds = result.otherRefunds + amount; return;
    }
}

// Builds the report line of a refund receipt. The method is a parameter of its own because
// coreRefunds passes a label worked out from the splits, while legacyRefunds passes the receipt's
// method. A receipt without a time gets `now`, so the line still has one.
DailyMovementLine refundReceiptMovement(const RefundReceiptLine& receipt, const QString& method, Timestamp now) {
    return {receipt.id, QStringLiteral("refund"), QStringLiteral("İade Fişi"), receipt.partyName, receipt.total, method,
            QStringLiteral("out"), receipt.receiptDetail, receipt.createdAt.value_or(now)};
}

// Builds the report line from a raw row, which must carry `id` and `customer_name`; the refunds
// query and the ledger query both select the customer's name under that alias. Amount, method and
// time are given by the caller because the two tables store them differently.
DailyMovementLine refundMovement(const SqliteRow& row, const QString& title, MoneyCents amount, const QString& method,
                                 std::optional<QString> detail, Timestamp at) {
    return {textOf(row.value(QStringLiteral("id"))), QStringLiteral("refund"), title,
            textOf(row.value(QStringLiteral("customer_name")), kGeneralCustomer), amount, method, QStringLiteral("out"),
            std::move(detail), at};
}

}  // namespace

TotalsRaw EndOfDayRepository::fetchTotals(const QString& dayKey) { return fetchTotals(boundsOf(dayKey)); }

// Sums revenue and discount of the day's counter sales. The filter call returns the WHERE text and
// fills `arguments` for its placeholders, so it has to run before the query and both must be
// passed on together.
TotalsRaw EndOfDayRepository::fetchTotals(const DayBounds& day) {
    DbArguments arguments;
    TotalsRaw totals;
    if (isCoreNextSchema()) {
        const QString where = coreCounterSaleFilter(day, arguments);
        const DbRows rows = gateway_.rawQuery(
            QStringLiteral("SELECT COALESCE(SUM(s.total_cents), 0) AS revenue, COALESCE(SUM(s.discount_cents), 0) AS discount "
                           "FROM sales s WHERE %1")
                .arg(where),
            arguments);
        // An aggregate without GROUP BY returns one row even for a day without sales, and COALESCE
        // turns its NULL sums into 0. If no row comes back, the totals stay at their defaults.
        if (!rows.empty()) {
            totals.revenue = coreCents(rows.front().value(QStringLiteral("revenue")));
            totals.discount = coreCents(rows.front().value(QStringLiteral("discount")));
        }
        return totals;
    }
    // Each row to the kuruş first, then added: a sum of doubles drifts over a busy day.
    const QString where = legacyCounterSaleFilter(day, arguments);
    // Reads the columns by position: 0 is total_amount and 1 is discount_amount, so a change to
    // the SELECT list must be carried into the callback.
    gateway_.rawQueryEach(QStringLiteral("SELECT s.total_amount, s.discount_amount FROM sales s WHERE %1").arg(where), arguments,
                          [&totals](const SqliteStatement& row) {
                              totals.revenue = totals.revenue + legacyCents(row.columnValue(0));
                              totals.discount = totals.discount + legacyCents(row.columnValue(1));
                          });
    return totals;
}

RefundDataResult EndOfDayRepository::fetchRefunds(const QString& dayKey) { return fetchRefunds(boundsOf(dayKey)); }

// Reads the day's refund receipts once and hands them to the branch for the open schema. Each
// branch then adds the refunds that live in a table of their own: `refunds` in the legacy file,
// `ledger_entries` in the core file.
RefundDataResult EndOfDayRepository::fetchRefunds(const DayBounds& day) {
    const std::vector<RefundReceiptLine> receipts = readDaySales(day, DaySalesPart::refundReceipts).refundReceipts;
    return isCoreNextSchema() ? coreRefunds(day, receipts) : legacyRefunds(day, receipts);
}

// Merges two legacy sources. The refunds table is read first so that refundIds is complete before
// the receipts are compared with it; in the other order a refund present in both would be counted
// twice.
RefundDataResult EndOfDayRepository::legacyRefunds(const DayBounds& day, const std::vector<RefundReceiptLine>& receipts) {
    const Timestamp now = clock_.now();
    RefundDataResult result;
    QSet<QString> refundIds;
    // A file without this table yields no ids, so then all the receipts count.
    if (hasTable(QStringLiteral("refunds"))) {
        DbArguments arguments;
        // The day filter's text goes in as %2 and its values into `arguments`. The customer name
        // goes in as %1 inside SQL quotes and is not bound, so that constant must not contain an
        // apostrophe. A NULL status becomes an empty string and passes the cancelled check;
        // without the COALESCE, NOT IN would give NULL and drop the row.
        const QString onDay = day.filter(QStringLiteral("r.created_at"), arguments);
        for (const SqliteRow& row : gateway_.rawQuery(
                 QStringLiteral("SELECT r.id, LOWER(COALESCE(r.refund_method, 'cash')) AS method, COALESCE(r.amount, 0) AS total, "
                                "r.reason, r.created_at, COALESCE(c.name, '%1') AS customer_name FROM refunds r "
                                "LEFT JOIN sales s ON r.sale_id = s.id LEFT JOIN customers c ON c.id = s.customer_id "
                                "WHERE (LOWER(COALESCE(r.status, '')) NOT IN ('cancelled', 'iptal')) AND %2 "
                                "ORDER BY r.created_at DESC")
                     .arg(kGeneralCustomer, onDay),
                 arguments)) {
            const QString method = textOf(row.value(QStringLiteral("method")), QStringLiteral("cash"));
            const MoneyCents total = legacyCents(row.value(QStringLiteral("total")));
            // Noted before the zero check below, so a refund of zero still suppresses the receipt
            // that names it.
            refundIds.insert(textOf(row.value(QStringLiteral("id"))));
            addRefund(result, method, total);
            if (!isSomething(total)) continue;
            result.movements.push_back(refundMovement(row, QStringLiteral("Satış İadesi"), total, method,
                                                      detailOf(row.value(QStringLiteral("reason"))),
                                                      storedTime(row.value(QStringLiteral("created_at")), now)));
        }
    }
    // Refund receipts: no landed writer makes them any more, older files may hold them alone.
    // One that names a refund already read above is that refund, counted once.
    for (const RefundReceiptLine& receipt : receipts) {
        // Matches on the receipt's own id or on its number without the four-character prefix: with
        // refund id "a17" already read, a receipt numbered "REF-a17" gives "a17" from mid(4) and
        // is skipped.
        if (refundIds.contains(receipt.id) ||
            (receipt.receiptNo.startsWith(QLatin1String("REF-")) && refundIds.contains(receipt.receiptNo.mid(4)))) {
            continue;
        }
        addRefund(result, receipt.method, receipt.total);
        if (!isSomething(receipt.total)) continue;
        result.movements.push_back(refundReceiptMovement(receipt, receipt.method, now));
    }
    return result;
}

// Adds up receipts first, then ledger refunds that belong to no sale. Unlike the legacy read it
// keeps no id set: the NOT EXISTS in the ledger query is what keeps the two sources apart.
RefundDataResult EndOfDayRepository::coreRefunds(const DayBounds& day, const std::vector<RefundReceiptLine>& receipts) {
    const Timestamp now = clock_.now();
    RefundDataResult result;
    for (const RefundReceiptLine& receipt : receipts) {
        // The label is for the movement line only; the totals come from the splits. A receipt of
        // 5000 kuruş split into cash 3000 and card 2000 adds to both totals but gives one line of
        // 5000 labelled "mixed". With a single split the label is that split's method, and without
        // splits the whole total counts as cash.
        QString label = QStringLiteral("cash");
        if (receipt.splits.empty()) {
            result.cashRefunds = result.cashRefunds + receipt.total;
        } else {
            for (const auto& [method, amount] : receipt.splits) addRefund(result, method, amount);
            label = receipt.splits.size() == 1 ? receipt.splits.front().first : QStringLiteral("mixed");
        }
        if (!isSomething(receipt.total)) continue;
        result.movements.push_back(refundReceiptMovement(receipt, label, now));
    }

    // A counter sale's refund is its receipt above; the ledger row the cloud hands back for it
    // (naming the sale) is the same money, so only refunds of orders are read here.
    DbArguments ledgerArguments;
    const QString ledgerDay = day.filter(QStringLiteral("le.created_at"), ledgerArguments);
    // Takes le.* because rowToEntity gets the whole row to build its entity from. An entry whose
    // reference_sale_id is NULL matches no sale, so NOT EXISTS keeps it. The entry type is
    // compared in upper case here and again below, so both places accept the same spellings.
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT le.*, COALESCE(c.name, '%1') AS customer_name FROM ledger_entries le "
                            "LEFT JOIN customers c ON c.id = le.customer_id "
                            "WHERE UPPER(le.entry_type) IN ('REFUND_CASH', 'REFUND_CARD', 'REFUND') "
                            "AND NOT EXISTS (SELECT 1 FROM sales rs WHERE rs.id = le.reference_sale_id) AND %2 "
                            "ORDER BY le.created_at DESC")
                 .arg(kGeneralCustomer, ledgerDay),
             ledgerArguments)) {
        // A refund only partly paid out (an order left on account) credits the rest: only the
        // paid part left the drawer.
        const FinancialTransactionEntity entry = CoreNextFinancialTxHelpers::rowToEntity(row, now);
        // Back from the entity's lira figure to kuruş. An entry with nothing paid out is skipped
        // entirely: it adds to no total and gets no line.
        const MoneyCents amount(SafeMoney::toCents(entry.paidAmount));
        if (!isSomething(amount)) continue;
        const QString type = textOf(row.value(QStringLiteral("entry_type"))).toUpper();
        // The two specific types decide by themselves; the payment method is asked only for a
        // plain REFUND. What is not card counts as cash, so ledger entries add nothing to
        // otherRefunds.
        const bool card = type == QLatin1String("REFUND_CARD") ||
                          (type == QLatin1String("REFUND") && CoreNextFinancialTxHelpers::isCardRefundMethod(entry.paymentMethod));
        if (card) {
            result.cardRefunds = result.cardRefunds + amount;
        } else {
            result.cashRefunds = result.cashRefunds + amount;
        }
        result.movements.push_back(refundMovement(row, QStringLiteral("Sipariş İadesi"), amount,
                                                  card ? QStringLiteral("card") : QStringLiteral("cash"),
                                                  optionalText(row.value(QStringLiteral("description"))),
                                                  storedTime(row.value(QStringLiteral("created_at")), now)));
    }
    return result;
}

}  // namespace korvala

namespace korvala {

using namespace end_of_day;

namespace {

// The one place kuruş become lira: the legacy REAL columns and the payloads the other
// computers read.
double liraOf(MoneyCents amount) { return amount.toLira(); }

// Tells a row saved for its opening cash alone from a real count. saveCashCount writes the marker,
// and fetchPreviousDayClosingCash spells it out in its SQL, so a change to the marker has to reach
// that text too.
bool isOpeningOnly(const SqliteValue& notes) { return textOf(notes).startsWith(kOpeningOnlyMarker); }

// Start of a count's row id; the day key follows it. Terminal "T1" gives "count_T1_", no terminal
// gives "count_". The second is also the beginning of the first, which is why
// fetchPreviousDayClosingCash compares the length as well.
QString countIdPrefix(const std::optional<QString>& terminal) {
    return terminal ? QStringLiteral("count_") + *terminal + QLatin1Char('_') : QStringLiteral("count_");
}

// An expense's time as the report reads it: milliseconds become local ISO text.
QString expenseTimeText(const SqliteValue& value) {
    if (const auto* ms = std::get_if<std::int64_t>(&value)) return Timestamp::fromMilliseconds(*ms).toLocalIso();
    return textOf(value);
}

}  // namespace

// Turns a typed lira figure into kuruş, refusing NaN, infinities and anything from 9.0e16 up in
// size. That limit is 9.0e18 kuruş, a little under the 64-bit maximum of about 9.22e18. Negative
// figures within the range are accepted.
MoneyCents end_of_day::cashFigureFromLira(double lira) {
    // Past this a kuruş count no longer fits 64 bits.
    if (!std::isfinite(lira) || std::abs(lira) >= 9.0e16) {
        throw ArgumentError(AppErrorCode::refusedByRule, QStringLiteral("invalid_cash_figure"), kInvalidFigureMessage);
    }
    return MoneyCents::fromLira(lira);
}

// Finds the id that keeps the tills' counts apart. No preferences, a store that could not be
// loaded, or no usable value all give nullopt, and the count is then saved and looked up under the
// prefix without a terminal.
std::optional<QString> EndOfDayRepository::readTerminalId() const {
    if (!preferences_) return std::nullopt;
    using Status = SharedPreferences::LoadStatus;
    if (preferences_->status() == Status::damaged || preferences_->status() == Status::unreadable) {
        qDebug().noquote() << "[EndOfDayRepo] SharedPreferences terminal_id read error:" << preferences_->lastError();
        return std::nullopt;
    }
    // The first key that is present decides, even when its value is blank or no text: the later
    // keys are not tried then. Reordering them would change the count ids of a till that has
    // several, and its earlier rows would no longer be recognised as its own.
    for (const char* key : {"installation_id", "device_id", "terminal_id"}) {
        const QString name = QString::fromLatin1(key);
        if (!preferences_->contains(name)) continue;
        const std::optional<QString> text = preferences_->getString(name);
        if (!text) {
            qDebug().noquote() << "[EndOfDayRepo] SharedPreferences terminal_id read error:" << name << "is no text";
            return std::nullopt;
        }
        const QString id = text->trimmed();
        if (id.isEmpty()) return std::nullopt;
        return id;
    }
    return std::nullopt;
}

// Must give the same id that saveCashCount writes, since fetchSavedCashCount uses it to prefer
// this till's row.
QString EndOfDayRepository::countIdOf(const QString& dayKey) const { return countIdPrefix(readTerminalId()) + dayKey; }

// Looks for the outbox tables once and remembers the answer for the life of the repository, so a
// table created after the first call is not noticed by it.
bool EndOfDayRepository::hasSyncOutboxTable() {
    if (outbox_) return *outbox_;
    outbox_ = hasTable(QStringLiteral("sync_outbox")) || hasTable(QStringLiteral("sync_outbox_v4")) ||
              hasTable(QStringLiteral("sync_events"));
    return *outbox_;
}

// Writes only, inside their transaction: a read must not fail, nor write, while the cut-over
// maintenance holds the file, and every legacy file of the current version has these tables.
void EndOfDayRepository::ensureCashTables() {
    if (isCoreNextSchema()) {
        const DbRows columns = gateway_.rawQuery(QStringLiteral("PRAGMA table_info(cash_counts)"));
        const bool hasOpening = std::any_of(columns.begin(), columns.end(), [](const SqliteRow& row) {
            return row.textOr(QStringLiteral("name")) == QLatin1String("opening_balance_cents");
        });
        if (!columns.empty() && !hasOpening) {
            gateway_.execute(
                QStringLiteral("ALTER TABLE cash_counts ADD COLUMN opening_balance_cents INTEGER NOT NULL DEFAULT 0"));
        }
        return;
    }
    gateway_.execute(QString::fromUtf8(legacy_sql::kCreateCashExpenses));
    gateway_.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cash_expenses_date ON cash_expenses(created_at, is_deleted)"));
    gateway_.execute(QString::fromUtf8(legacy_sql::kCreateCashCounts));
}

// Saves the day's count under one id per terminal and day, so saving again replaces the figures.
// Without `counted` only the opening cash is being recorded. The difference is counted minus
// expected: 105000 kuruş in the drawer against 100000 expected gives 5000, and a shortage is
// negative.
void EndOfDayRepository::saveCashCount(std::optional<MoneyCents> counted, const QString& dayKey, MoneyCents expected,
                                       MoneyCents opening) {
    assertCutoffMaintenanceWritePermitted(QStringLiteral("saveCashCount"));
    // The column gets 0 when nothing was counted, the same as a drawer counted empty. The marker
    // in `notes` is what tells the two apart when the row is read.
    const MoneyCents countedValue = counted.value_or(MoneyCents::zero);
    const MoneyCents difference = counted ? *counted - expected : MoneyCents::zero;
    const SqliteValue notes = counted ? SqliteValue() : SqliteValue(kOpeningOnlyMarker);
    const Timestamp now = clock_.now();
    const QString nowText = now.toLocalIso();
    const std::optional<QString> terminal = readTerminalId();
    const QString id = countIdPrefix(terminal) + dayKey;
    const bool core = isCoreNextSchema();
    const bool outbox = hasSyncOutboxTable();

    Json payload = Json::object();
    payload["id"] = toStd(id);
    payload["date"] = toStd(dayKey);
    payload["terminal_id"] = terminal ? Json(toStd(*terminal)) : Json(nullptr);
    payload["opening_balance"] = liraOf(opening);
    payload["counted_cash"] = liraOf(countedValue);
    payload["expected_cash"] = liraOf(expected);
    payload["difference"] = liraOf(difference);
    payload["notes"] = counted ? Json(nullptr) : Json(toStd(kOpeningOnlyMarker));
    payload["updated_at"] = toStd(nowText);

    gateway_.transaction([&] {
        ensureCashTables();
        if (core) {
            // The core table dates a count by the start of its day in milliseconds, which puts it
            // inside the range fetchSavedCashCount filters on. A day key without known bounds
            // falls back to the present moment.
            const std::optional<DayBounds> day = knownBounds(dayKey);
            const std::int64_t countDate = day ? day->startMs : now.epochMilliseconds();
            // created_at is left out of the update list, so it keeps the time of the first save;
            // the reads use it to break ties between counts of the same day.
            gateway_.rawInsert(
                QStringLiteral("INSERT INTO cash_counts (id, count_date, opening_balance_cents, expected_amount_cents, "
                               "actual_amount_cents, difference_cents, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                               "ON CONFLICT(id) DO UPDATE SET count_date = excluded.count_date, "
                               "opening_balance_cents = excluded.opening_balance_cents, "
                               "expected_amount_cents = excluded.expected_amount_cents, "
                               "actual_amount_cents = excluded.actual_amount_cents, difference_cents = excluded.difference_cents, "
                               "notes = excluded.notes"),
                {id, countDate, opening.value(), expected.value(), countedValue.value(), difference.value(), notes,
                 now.epochMilliseconds()});
        } else {
            // The legacy file keeps one count a day (its date is unique): another terminal's
            // row of the day would otherwise end this save in a raw constraint error.
            if (!gateway_.rawQuery(QStringLiteral("SELECT id FROM cash_counts WHERE date = ? AND id != ? LIMIT 1"), {dayKey, id})
                     .empty()) {
                // Thrown before the insert and the outbox entry, so neither is made for a refused
                // count.
                throw StateError(AppErrorCode::refusedByRule, QStringLiteral("cash_count_of_another_terminal"),
                                 kCountOfAnotherTerminalMessage);
            }
            // Here the date is the day key itself and the amounts are lira. A repeated save moves
            // updated_at and leaves created_at as it was.
            gateway_.rawInsert(
                QStringLiteral("INSERT INTO cash_counts (id, date, opening_balance, counted_cash, expected_cash, difference, "
                               "notes, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                               "ON CONFLICT(id) DO UPDATE SET opening_balance = excluded.opening_balance, "
                               "counted_cash = excluded.counted_cash, expected_cash = excluded.expected_cash, "
                               "difference = excluded.difference, notes = excluded.notes, updated_at = excluded.updated_at"),
                {id, dayKey, liraOf(opening), liraOf(countedValue), liraOf(expected), liraOf(difference), notes, nowText,
                 nowText});
        }
        // Queued inside the same transaction as the row, so the count and its message to the other
        // computers belong together. The payload has the same form for both schemas.
        if (outbox) SyncOutboxV4::enqueue(gateway_, id, QStringLiteral("cash_count"), QStringLiteral("UPSERT"), payload);
    });
}

// Records an expense once per id and returns that id. If the id is already stored, nothing is
// written: the first amount and text stay, and no second outbox entry is queued. Zero and negative
// amounts are refused before anything else happens.
QString EndOfDayRepository::addCashExpense(const QString& category, Timestamp at, const QString& description,
                                           MoneyCents amount, const QString& expenseId) {
    if (amount <= MoneyCents::zero) {
        throw ArgumentError(AppErrorCode::refusedByRule, QStringLiteral("cash_expense_not_positive"),
                            kExpenseNotPositiveMessage);
    }
    assertCutoffMaintenanceWritePermitted(QStringLiteral("addCashExpense"));
    // A blank id gets a fresh UUID, so repeated calls without an id are separate expenses. Only a
    // caller that passes the same id again is protected from duplicates.
    const QString id = expenseId.trimmed().isEmpty() ? QStringLiteral("exp_") + uuidV4() : expenseId.trimmed();
    const QString atText = at.toLocalIso();
    const std::int64_t atMs = at.epochMilliseconds();
    const QString trimmedCategory = category.trimmed();
    const QString kind = trimmedCategory.isEmpty() ? kGeneralExpenseCategory : trimmedCategory;
    const QString text = description.trimmed();
    const bool core = isCoreNextSchema();
    const bool drawerRows = core && hasTable(QStringLiteral("cash_transactions"));
    const bool outbox = hasSyncOutboxTable();

    Json payload = Json::object();
    payload["id"] = toStd(id);
    payload["amount"] = liraOf(amount);
    payload["category"] = toStd(kind);
    payload["description"] = toStd(text);
    payload["created_at"] = toStd(atText);
    payload["is_deleted"] = 0;

    gateway_.transaction([&] {
        // Comes before the duplicate look-up because in a legacy file the table that look-up reads
        // may first have to be created.
        ensureCashTables();
        // One id per opening of the form: a second press of the button finds its expense.
        if (!gateway_.rawQuery(QStringLiteral("SELECT 1 FROM cash_expenses WHERE id = ? LIMIT 1"), {id}).empty()) return;
        if (core) {
            // Both time columns take the expense's own time, not the clock's, so a back-dated
            // expense falls on its day in fetchDailyExpenses.
            gateway_.rawInsert(QStringLiteral("INSERT INTO cash_expenses (id, amount_cents, category, description, "
                                              "expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                               {id, amount.value(), kind, text, atMs, atMs});
            if (drawerRows) {
                // The drawer row shares the expense's id, which is how deleteCashExpense finds it.
                // Its category column holds the fixed word EXPENSE, so the real category moves
                // into the text: "fuel" with "van" becomes "[fuel] van".
                gateway_.rawInsert(QStringLiteral("INSERT INTO cash_transactions (id, type, amount_cents, category, "
                                                  "description, created_at) VALUES (?, 'EXPENSE', ?, 'EXPENSE', ?, ?)"),
                                   {id, amount.value(), QStringLiteral("[") + kind + QStringLiteral("] ") + text, atMs});
            }
        } else {
            gateway_.rawInsert(QStringLiteral("INSERT INTO cash_expenses (id, amount, category, description, created_at, "
                                              "is_deleted) VALUES (?, ?, ?, ?, ?, 0)"),
                               {id, liraOf(amount), kind, text, atText});
        }
        if (outbox) SyncOutboxV4::enqueue(gateway_, id, QStringLiteral("cash_expense"), QStringLiteral("UPSERT"), payload);
    });
    return id;
}

// The core file loses the row, while the legacy file keeps it marked as deleted. A marked row
// still holds its id, so addCashExpense with that id writes nothing there, whereas in the core
// file it would insert again. An id that matches no row changes nothing in the table but is still
// queued as a DELETE.
void EndOfDayRepository::deleteCashExpense(const QString& expenseId) {
    assertCutoffMaintenanceWritePermitted(QStringLiteral("deleteCashExpense"));
    const bool core = isCoreNextSchema();
    const bool drawerRows = core && hasTable(QStringLiteral("cash_transactions"));
    const bool outbox = hasSyncOutboxTable();
    Json payload = Json::object();
    payload["id"] = toStd(expenseId);
    payload["is_deleted"] = 1;
    gateway_.transaction([&] {
        ensureCashTables();
        if (core) {
            gateway_.rawDelete(QStringLiteral("DELETE FROM cash_expenses WHERE id = ?"), {expenseId});
            // Removed together with the expense; otherwise the drawer would go on showing money
            // spent on an expense that no longer exists.
            if (drawerRows) gateway_.rawDelete(QStringLiteral("DELETE FROM cash_transactions WHERE id = ?"), {expenseId});
        } else {
            gateway_.rawUpdate(QStringLiteral("UPDATE cash_expenses SET is_deleted = 1 WHERE id = ?"), {expenseId});
        }
        if (outbox) SyncOutboxV4::enqueue(gateway_, expenseId, QStringLiteral("cash_expense"), QStringLiteral("DELETE"), payload);
    });
}

// Returns this till's count for the day or, failing that, the newest one of another till. No row
// gives nullopt; a row holding just the opening cash gives a result whose `counted` is empty, and
// callers must keep these cases apart.
std::optional<SavedCashCount> EndOfDayRepository::fetchSavedCashCount(const QString& dayKey) {
    const QString id = countIdOf(dayKey);
    DbRows rows;
    const bool core = isCoreNextSchema();
    if (core) {
        const std::optional<DayBounds> day = knownBounds(dayKey);
        if (!day) return std::nullopt;
        DbArguments arguments;
        const QString onDay = day->filter(QStringLiteral("count_date"), arguments);
        // Added after the filter's values because its placeholder stands in the ORDER BY, behind
        // those of the WHERE.
        arguments.push_back(id);
        rows = gateway_.rawQuery(QStringLiteral("SELECT opening_balance_cents AS opening, actual_amount_cents AS counted, notes "
                                                "FROM cash_counts WHERE %1 "
                                                "ORDER BY CASE WHEN id = ? THEN 0 ELSE 1 END, created_at DESC LIMIT 1")
                                     .arg(onDay),
                                 arguments);
    } else {
        rows = gateway_.rawQuery(QStringLiteral("SELECT opening_balance AS opening, counted_cash AS counted, notes FROM cash_counts "
                                                "WHERE date = ? ORDER BY CASE WHEN id = ? THEN 0 ELSE 1 END, created_at DESC LIMIT 1"),
                                 {dayKey, id});
    }
    if (rows.empty()) return std::nullopt;
    const SqliteRow& row = rows.front();
    const auto cents = [core](const SqliteValue& value) { return core ? coreCents(value) : legacyCents(value); };
    SavedCashCount count{cents(row.value(QStringLiteral("opening"))), std::nullopt};
    // Leaves `counted` empty for an opening-only row, whose stored 0 is no count. A 0 in an
    // unmarked row is a real count of an empty drawer.
    if (!isOpeningOnly(row.value(QStringLiteral("notes"))) && !row.isNull(QStringLiteral("counted"))) {
        count.counted = cents(row.value(QStringLiteral("counted")));
    }
    return count;
}

// Finds the amount counted at the latest closing before the day, which need not be the day before:
// closed days are stepped over. Own closings sort ahead of the date, so this till's count from
// last week wins over another till's from yesterday.
MoneyCents EndOfDayRepository::fetchPreviousDayClosingCash(const QString& dayKey) {
    // This terminal's own closings first: another till's drawer is not this one's opening.
    const QString prefix = countIdPrefix(readTerminalId());
    // Sorts this till's rows first. The length test matters without a terminal id: "count_" also
    // begins "count_T1_" ids, but 6 + 10 = 16 characters fits only an id that is the prefix plus a
    // ten-character day key. substr is used because an underscore in LIKE would match any
    // character.
    const QString own = QStringLiteral("CASE WHEN substr(id, 1, ?) = ? AND length(id) = ? THEN 0 ELSE 1 END");
    const SqliteValue prefixLength = std::int64_t(prefix.size());
    const SqliteValue ownLength = std::int64_t(prefix.size() + 10);
    DbRows rows;
    const bool core = isCoreNextSchema();
    if (core) {
        const std::optional<DayBounds> day = knownBounds(dayKey);
        if (!day) return MoneyCents::zero;
        // An ordinary count has NULL notes, and NULL NOT LIKE is not true, so without the COALESCE
        // the real closings would be dropped. The bound values follow the placeholders: the date
        // limit from the WHERE, then the three inside the sort expression.
        rows = gateway_.rawQuery(QStringLiteral("SELECT actual_amount_cents AS counted FROM cash_counts "
                                                "WHERE count_date < ? AND COALESCE(notes, '') NOT LIKE '[OPENING_ONLY]%' "
                                                "ORDER BY %1, count_date DESC, created_at DESC LIMIT 1")
                                     .arg(own),
                                 {day->startMs, prefixLength, prefix, ownLength});
    } else {
        // Dates are compared as text here, so the keys must sort in calendar order.
        rows = gateway_.rawQuery(QStringLiteral("SELECT counted_cash AS counted FROM cash_counts "
                                                "WHERE date < ? AND COALESCE(notes, '') NOT LIKE '[OPENING_ONLY]%' "
                                                "ORDER BY %1, date DESC LIMIT 1")
                                     .arg(own),
                                 {dayKey, prefixLength, prefix, ownLength});
    }
    // With no earlier closing the suggested opening is zero.
    if (rows.empty()) return MoneyCents::zero;
    const SqliteValue& counted = rows.front().value(QStringLiteral("counted"));
    return core ? coreCents(counted) : legacyCents(counted);
}

// Lists the day's expenses, newest first, and adds them up in the same loop, so the total matches
// the items. A day key without known bounds gives an empty result.
DailyExpensesResult EndOfDayRepository::fetchDailyExpenses(const QString& dayKey) {
    DailyExpensesResult result;
    const std::optional<DayBounds> day = knownBounds(dayKey);
    if (!day) return result;
    DbArguments arguments;
    if (isCoreNextSchema()) {
        // The day is chosen by expense_date, with created_at for rows that have none. No deleted
        // flag is checked, since deleteCashExpense removes core rows outright.
        const QString onDay = day->filter(QStringLiteral("COALESCE(expense_date, created_at)"), arguments);
        for (const SqliteRow& row : gateway_.rawQuery(
                 QStringLiteral("SELECT id, amount_cents, category, description, expense_date, created_at FROM cash_expenses "
                                "WHERE %1 ORDER BY created_at DESC")
                     .arg(onDay),
                 arguments)) {
            CashExpenseItem item;
            item.id = textOf(row.value(QStringLiteral("id")));
            item.amount = coreCents(row.value(QStringLiteral("amount_cents")));
            item.category = textOf(row.value(QStringLiteral("category")), kGeneralExpenseCategory);
            item.description = textOf(row.value(QStringLiteral("description")));
            // The time shown prefers created_at, the reverse of the day filter's preference, so
            // for a row whose two times differ the item can show a time outside the day.
            item.createdAt = expenseTimeText(row.isNull(QStringLiteral("created_at")) ? row.value(QStringLiteral("expense_date"))
                                                                                      : row.value(QStringLiteral("created_at")));
            result.total = result.total + item.amount;
            result.items.push_back(std::move(item));
        }
        return result;
    }
    const QString onDay = day->filter(QStringLiteral("created_at"), arguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT id, amount, category, description, created_at FROM cash_expenses "
                            "WHERE is_deleted = 0 AND %1 ORDER BY created_at DESC")
                 .arg(onDay),
             arguments)) {
        CashExpenseItem item;
        item.id = textOf(row.value(QStringLiteral("id")));
        item.amount = legacyCents(row.value(QStringLiteral("amount")));
        item.category = textOf(row.value(QStringLiteral("category")), kGeneralExpenseCategory);
        item.description = textOf(row.value(QStringLiteral("description")));
        item.createdAt = textOf(row.value(QStringLiteral("created_at")));
        result.total = result.total + item.amount;
        result.items.push_back(std::move(item));
    }
    return result;
}

// Adds up what customers owe. A negative balance is a debt, and customers in credit are left out
// instead of being set against it: balances of -5000 and +2000 kuruş give 5000, not 3000.
MoneyCents EndOfDayRepository::fetchTotalReceivables() {
    // Deleted customers are out, as in the debt aging and on the dashboard.
    if (isCoreNextSchema()) {
        const DbRows rows = gateway_.rawQuery(QStringLiteral(
            "SELECT COALESCE(SUM(-balance_cents), 0) AS total_cents FROM customers "
            "WHERE balance_cents < 0 AND COALESCE(is_deleted, 0) = 0"));
        return rows.empty() ? MoneyCents::zero : coreCents(rows.front().value(QStringLiteral("total_cents")));
    }
    // Each balance to the kuruş first, then added.
    MoneyCents total;
    for (const SqliteRow& row : gateway_.rawQuery(QStringLiteral(
             "SELECT balance FROM customers WHERE balance < 0 AND COALESCE(is_deleted, 0) = 0"))) {
        // The balances read here are below zero, so subtracting them makes the total grow as a
        // positive sum.
        total = total - legacyCents(row.value(QStringLiteral("balance")));
    }
    return total;
}

}  // namespace korvala
