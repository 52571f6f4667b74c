// The day's sales rows read once: the counter sales by payment class, their totals and the refund
// receipts come from the same pass, so the closing report walks the day's sales one time.
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/end_of_day_reading.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/end_of_day_sql.h"
#include "infrastructure/repositories/end_of_day_words.h"

namespace korvala {

using namespace end_of_day;

namespace {

// Used where a debt is worked out as total less paid, so a sale paid above its total owes nothing.
MoneyCents atLeastZeroOfDay(MoneyCents amount) { return amount.isNegative() ? MoneyCents::zero : amount; }

// How one sale divides into money received and money owed. Both schema passes fill it, and it ends
// up in the parts of the sale's detail line.
struct DaySaleParts {
    MoneyCents cash;
    MoneyCents card;
    MoneyCents debt;
};

// The class decides which count a sale raises, and a sale belongs to exactly one. It is mixed when
// its money falls into more than one part or, on the legacy schema, when its method word says so.
enum class DaySaleClass { cash, card, debt, mixed };

// For the three plain classes only `counted` is added and `parts` is not looked at. For a mixed
// sale it is the reverse: the parts and `total` are used, and `counted` is ignored.
void addDaySale(SalesDataResult& result, DaySaleClass saleClass, const DaySaleParts& parts, MoneyCents total, MoneyCents counted) {
    switch (saleClass) {
        case DaySaleClass::cash:
            ++result.cashCount;
            result.cashAmount = result.cashAmount + counted;
            return;
        case DaySaleClass::card:
            ++result.cardCount;
            result.cardAmount = result.cardAmount + counted;
            return;
        case DaySaleClass::debt:
            ++result.debtCount;
            result.debtAmount = result.debtAmount + counted;
            return;
        case DaySaleClass::mixed:
            ++result.mixedCount;
            result.mixedCash = result.mixedCash + parts.cash;
            result.mixedCard = result.mixedCard + parts.card;
            result.mixedDebt = result.mixedDebt + parts.debt;
            result.mixedTotal = result.mixedTotal + total;
            // The shares also go into the plain amounts, so these hold all the day's money, while
            // the plain counts stay as they are. A mixed sale of 60.00 cash and 40.00 card raises
            // cashAmount by 60.00, cardAmount by 40.00 and only mixedCount by one.
            result.cashAmount = result.cashAmount + parts.cash;
            result.cardAmount = result.cardAmount + parts.card;
            result.debtAmount = result.debtAmount + parts.debt;
            return;
    }
}

// Which of the day's sales rows a pass reads.
QString daySalesCondition(EndOfDayRepository::DaySalesPart part) {
    switch (part) {
        case EndOfDayRepository::DaySalesPart::counterSales: return kCounterSaleCondition;
        case EndOfDayRepository::DaySalesPart::refundReceipts: return kRefundReceiptCondition;
        // The outer brackets matter because the callers join this with AND. Without them OR would
        // bind more loosely, and one of the two kinds would escape the day condition.
        case EndOfDayRepository::DaySalesPart::both:
            return QStringLiteral("((%1) OR %2)").arg(kCounterSaleCondition, kRefundReceiptCondition);
    }
    // Reached only by a value outside the enumeration, which then reads as counter sales.
    return kCounterSaleCondition;
}

std::optional<QString> receiptDetailOf(const SqliteValue& receipt) {
    const auto number = detailOf(receipt);
    // No number means no detail, so the report does not show a bare "Fiş: " label.
    if (!number) return std::nullopt;
    return QStringLiteral("Fiş: ") + *number;
}

}  // namespace

// The sales pass has to come first, because the refunds are built from the receipts it finds. The
// sales are moved out only after that.
DaySalesReading EndOfDayRepository::fetchDaySales(const QString& dayKey) {
    const DayBounds day = boundsOf(dayKey);
    DaySalesPass pass = readDaySales(day, DaySalesPart::both);
    DaySalesReading reading;
    reading.refunds = isCoreNextSchema() ? coreRefunds(day, pass.refundReceipts) : legacyRefunds(day, pass.refundReceipts);
    reading.sales = std::move(pass.sales);
    reading.totals = pass.totals;
    return reading;
}

// Both passes fill the same DaySalesPass, so the callers need not know which schema was read.
DaySalesPass EndOfDayRepository::readDaySales(const DayBounds& day, DaySalesPart part) {
    return isCoreNextSchema() ? coreSalesPass(day, part) : legacySalesPass(day, part);
}

// The bound values are those of the day condition alone. The two sale conditions are pasted in as
// text and must not bring placeholders of their own.
DaySalesPass EndOfDayRepository::legacySalesPass(const DayBounds& day, DaySalesPart part) {
    DbArguments arguments;
    const QString onDay = day.filter(QStringLiteral("s.created_at"), arguments);
    std::optional<Timestamp> now;  // asked once, and only for a time that does not read
    DaySalesPass pass;
    SalesDataResult& result = pass.sales;
    // Columns by position: a busy day's thousand rows are read without a row record each. Only a
    // mixed sale's breakdown is read, so the other sales cost no ledger lookup.
    gateway_.rawQueryEach(
        QStringLiteral("SELECT s.id, COALESCE(c.name, '%1') AS customer_name, s.total_amount, s.paid_amount, "
                       "LOWER(COALESCE(s.payment_method, 'cash')) AS method, "
                       "CASE WHEN %2 THEN NULL WHEN LOWER(COALESCE(s.payment_method, 'cash')) IN ('karma', 'mixed') THEN "
                       "(SELECT ft.metadata FROM financial_transactions ft WHERE ft.reference_id = s.id "
                       "AND ft.type = 'sale' LIMIT 1) END AS metadata, s.created_at, %2 AS is_refund, s.receipt_no, "
                       "s.discount_amount, ABS(COALESCE(s.total_amount, 0)) AS size "
                       "FROM sales s LEFT JOIN customers c ON c.id = s.customer_id "
                       "WHERE COALESCE(s.is_deleted, 0) = 0 AND %3 AND %4 ORDER BY s.created_at DESC")
            .arg(kGeneralCustomer, kRefundReceiptCondition, daySalesCondition(part), onDay),
        arguments, [&](const SqliteStatement& row) {
            // Positions follow the SELECT list: 0 id, 1 customer, 2 total, 3 paid, 4 method, 5
            // metadata, 6 time, 7 refund mark, 8 receipt number, 9 discount, 10 size. A column
            // added in the middle shifts all those after it. Refund receipts leave here, before
            // they could reach revenue or the sale lines.
            if (row.columnInt64(7) != 0) {
                RefundReceiptLine receipt;
                receipt.id = textOf(row.columnValue(0));
                receipt.receiptNo = textOf(row.columnValue(8)).trimmed();
                receipt.receiptDetail = receiptDetailOf(row.columnValue(8));
                receipt.partyName = textOf(row.columnValue(1), kGeneralCustomer);
                receipt.method = textOf(row.columnValue(4), QStringLiteral("cash"));
                // Taken from the absolute `size` column: a receipt stored as -40.00 is reported as
                // 40.00.
                receipt.total = legacyCents(row.columnValue(10));
                receipt.createdAt = storedTime(row.columnValue(6));
                pass.refundReceipts.push_back(std::move(receipt));
                return;
            }
            // Each row to the kuruş first, then added: a sum of doubles drifts over a busy day.
            pass.totals.revenue = pass.totals.revenue + legacyCents(row.columnValue(2));
            pass.totals.discount = pass.totals.discount + legacyCents(row.columnValue(9));
            SaleDetailLine line;
            line.id = textOf(row.columnValue(0));
            line.partyName = textOf(row.columnValue(1), kGeneralCustomer);
            line.total = legacyCents(row.columnValue(2));
            line.paymentMethod = textOf(row.columnValue(4), QStringLiteral("cash"));
            if (const auto at = storedTime(row.columnValue(6))) {
                line.createdAt = *at;
            } else {
                // All rows with an unreadable time share this one instant, so they stay together
                // when the report sorts by time. A refund receipt gets no such substitute and goes
                // on without a time.
                if (!now) now = clock_.now();
                line.createdAt = *now;
            }
            const MoneyCents paid = legacyCents(row.columnValue(3));
            DaySaleParts parts;
            // Debt unless the method word says otherwise: a word that is neither cash, card nor
            // mixed puts the whole total on account.
            DaySaleClass saleClass = DaySaleClass::debt;
            const QString& method = line.paymentMethod;
            if (isCashWord(method)) {
                saleClass = DaySaleClass::cash;
                // The method word alone decides here. `paid_amount` plays no part for a plain cash
                // or card sale.
                parts.cash = line.total;
            } else if (isCardWord(method)) {
                saleClass = DaySaleClass::card;
                parts.card = line.total;
            } else if (method == QLatin1String("karma") || method == QLatin1String("mixed")) {
                saleClass = DaySaleClass::mixed;
                const PaymentBreakdown breakdown = readPaymentBreakdown(optionalText(row.columnValue(5)));
                parts = {breakdown.cash, breakdown.card, breakdown.debt};
                // No breakdown could be read, so the sale's own figures stand in, with the paid
                // part taken as cash. A total of 100.00 with 70.00 paid becomes 70.00 cash and
                // 30.00 debt.
                if (parts.cash == MoneyCents::zero && parts.card == MoneyCents::zero && parts.debt == MoneyCents::zero) {
                    parts.debt = atLeastZeroOfDay(line.total - paid);
                    parts.cash = paid;
                }
            } else {
                parts.debt = line.total;
            }
            // On this schema a plain sale counts with its full total, so both amounts are the
            // same.
            addDaySale(result, saleClass, parts, line.total, line.total);
            line.cashPart = parts.cash;
            line.cardPart = parts.card;
            line.debtPart = parts.debt;
            result.lines.push_back(std::move(line));
        });
    return pass;
}

namespace {

// One core sale of the pass with its payment rows folded in as they are read.
struct CoreDaySaleRow {
    QString id;
    QString party;
    MoneyCents total;
    MoneyCents paid;
    // Without a value when the column is NULL, and the debt is then worked out from total and
    // paid. A stored 0 is different: it says that nothing is owed.
    std::optional<MoneyCents> debt;
    MoneyCents discount;
    // Kept as stored and read as a time only once per sale, after all rows are in.
    SqliteValue createdAt;
    bool isRefund = false;
    SqliteValue receiptNo;
    MoneyCents size;
    // Tells a sale without payment rows from one whose rows add up to 0. The two are classified
    // differently.
    bool hasPayments = false;
    DaySaleParts paidParts;
    // Filled for refunds only: the method in lower case with the absolute amount of each payment
    // row. A sale's payments go to `paidParts` instead.
    std::vector<std::pair<QString, MoneyCents>> splits;
};

// Empties the row as it goes: id, party and splits are moved out, so the row is not to be read
// afterwards. The method is left unset, as `splits` tells how the money went back.
RefundReceiptLine coreRefundReceipt(CoreDaySaleRow& row) {
    RefundReceiptLine receipt;
    receipt.id = std::move(row.id);
    receipt.receiptNo = textOf(row.receiptNo).trimmed();
    receipt.receiptDetail = receiptDetailOf(row.receiptNo);
    receipt.partyName = std::move(row.party);
    receipt.total = row.size;
    receipt.splits = std::move(row.splits);
    receipt.createdAt = storedTime(row.createdAt);
    return receipt;
}

}  // namespace

// Works in two steps, because a sale can be classified only when its last payment row has been
// read. The statement fills `rows`, and the loop after it turns each entry into a receipt or a
// sale line.
DaySalesPass EndOfDayRepository::coreSalesPass(const DayBounds& day, DaySalesPart part) {
    DbArguments arguments;
    const QString onDay = day.filter(QStringLiteral("s.created_at"), arguments);
    // One pass: each sale comes with its payment rows (one row per payment, or one without), next
    // to each other (the id breaks a tie of times), each added to its sale's parts as it is read.
    // Columns by position: a busy day's thousand rows are read without a row record each.
    std::vector<CoreDaySaleRow> rows;
    gateway_.rawQueryEach(
        QStringLiteral("SELECT s.id, COALESCE(c.name, '%1') AS customer_name, s.total_cents, s.paid_cents, s.debt_cents, "
                       "s.created_at, sp.sale_id, sp.payment_type, sp.amount_cents, %2 AS is_refund, s.receipt_no, "
                       "s.discount_cents, ABS(COALESCE(s.total_cents, 0)) AS size, ABS(COALESCE(sp.amount_cents, 0)) AS split "
                       "FROM sales s LEFT JOIN customers c ON c.id = s.customer_id LEFT JOIN sale_payments sp ON sp.sale_id = s.id "
                       "WHERE %3 AND %4 ORDER BY s.created_at DESC, s.id")
            .arg(kGeneralCustomer, kRefundReceiptCondition, daySalesCondition(part), onDay),
        arguments, [&rows](const SqliteStatement& row) {
            QString id = textOf(row.columnValue(0));
            // Only the last entry is compared, which relies on the ORDER BY keeping a sale's rows
            // together. Total and discount are taken from the first row alone: a sale of 100.00
            // with two payments arrives as two rows but counts as 100.00, not 200.00.
            if (rows.empty() || rows.back().id != id) {
                CoreDaySaleRow sale;
                sale.id = std::move(id);
                sale.party = textOf(row.columnValue(1), kGeneralCustomer);
                sale.total = coreCents(row.columnValue(2));
                sale.paid = coreCents(row.columnValue(3));
                if (!row.isNull(4)) sale.debt = coreCents(row.columnValue(4));
                sale.createdAt = row.columnValue(5);
                sale.isRefund = row.columnInt64(9) != 0;
                if (sale.isRefund) sale.receiptNo = row.columnValue(10);
                sale.discount = coreCents(row.columnValue(11));
                sale.size = coreCents(row.columnValue(12));
                rows.push_back(std::move(sale));
            }
            // The LEFT JOIN found no payment row. The sale itself is kept, and hasPayments stays
            // false.
            if (row.isNull(6)) return;
            CoreDaySaleRow& sale = rows.back();
            if (sale.isRefund) {
                const QString method = textOf(row.columnValue(7)).toLower();
                const MoneyCents split = coreCents(row.columnValue(13));
                // A split without a method or an amount would say nothing about how the money went
                // back, so it is left out.
                if (!method.isEmpty() && isSomething(split)) sale.splits.emplace_back(method, split);
                return;
            }
            sale.hasPayments = true;
            const MoneyCents amount = coreCents(row.columnValue(8));
            switch (classifyPaymentWord(textOf(row.columnValue(7)).toLower())) {
                case PaymentWord::card: sale.paidParts.card = sale.paidParts.card + amount; break;
                case PaymentWord::debt: sale.paidParts.debt = sale.paidParts.debt + amount; break;
                // A payment word that is not recognised counts as cash, so its amount is not lost
                // from the day.
                case PaymentWord::cash:
                case PaymentWord::other: sale.paidParts.cash = sale.paidParts.cash + amount; break;
            }
        });

    std::optional<Timestamp> now;  // asked once, and only for a time that does not read
    DaySalesPass pass;
    SalesDataResult& result = pass.sales;
    for (CoreDaySaleRow& row : rows) {
        // Receipts go their own way before anything is added up, so refunds do not touch revenue,
        // discount or the sale counts.
        if (row.isRefund) {
            pass.refundReceipts.push_back(coreRefundReceipt(row));
            continue;
        }
        pass.totals.revenue = pass.totals.revenue + row.total;
        pass.totals.discount = pass.totals.discount + row.discount;
        SaleDetailLine line;
        line.id = std::move(row.id);
        line.partyName = std::move(row.party);
        line.total = row.total;
        if (const auto at = storedTime(row.createdAt)) {
            line.createdAt = *at;
        } else {
            if (!now) now = clock_.now();
            line.createdAt = *now;
        }
        const MoneyCents paid = row.paid;
        // The stored debt wins. Without one, a total of 100.00 with 60.00 paid owes 40.00.
        const MoneyCents debt = row.debt ? *row.debt : atLeastZeroOfDay(line.total - paid);
        DaySaleParts parts;
        DaySaleClass saleClass = DaySaleClass::cash;
        MoneyCents counted = line.total;
        // With no payment rows, paid and debt decide. For a total of 100.00: nothing paid and
        // 100.00 owed is a debt sale, nothing owed is a cash sale of 100.00, and 60.00 paid with
        // 40.00 owed is mixed, the paid part taken as cash.
        if (!row.hasPayments) {
            if (isSomething(debt) && !isSomething(paid)) {
                saleClass = DaySaleClass::debt;
                parts.debt = line.total;
            } else if (!isSomething(debt)) {
                parts.cash = line.total;
            } else {
                saleClass = DaySaleClass::mixed;
                parts.cash = paid;
                parts.debt = debt;
            }
        } else {
            parts = row.paidParts;
            // The payment rows may hold only the money received, with the rest in the sale's own
            // debt. A single cash row of 60.00 and a debt of 40.00 then give two parts, and the
            // sale is mixed rather than cash.
            if (!isSomething(parts.debt) && isSomething(debt)) parts.debt = debt;
            const int nonZero = int(isSomething(parts.cash)) + int(isSomething(parts.card)) + int(isSomething(parts.debt));
            if (nonZero >= 2) {
                saleClass = DaySaleClass::mixed;
            } else if (isSomething(parts.card)) {
                saleClass = DaySaleClass::card;
                // With payment rows, a plain sale counts with what those rows add up to, which may
                // differ from its total. The detail line still shows the total.
                counted = parts.card;
            } else if (!isSomething(parts.debt)) {
                // Payment rows are there but no part has an amount, so the whole total is taken as
                // cash. Otherwise the sale would be counted with nothing in it.
                if (!isSomething(parts.cash)) parts.cash = line.total;
                counted = parts.cash;
            } else {
                saleClass = DaySaleClass::debt;
                counted = parts.debt;
            }
        }
        addDaySale(result, saleClass, parts, line.total, counted);
        // The word comes from the class, not from the payment rows, so core sales show one of four
        // fixed words, with "karma" for mixed as the legacy data has it.
        switch (saleClass) {
            case DaySaleClass::cash: line.paymentMethod = QStringLiteral("cash"); break;
            case DaySaleClass::card: line.paymentMethod = QStringLiteral("card"); break;
            case DaySaleClass::debt: line.paymentMethod = QStringLiteral("debt"); break;
            case DaySaleClass::mixed: line.paymentMethod = QStringLiteral("karma"); break;
        }
        // These are the final parts, after the debt and cash substitutions above, so a line agrees
        // with the amounts its sale added to the totals.
        line.cashPart = parts.cash;
        line.cardPart = parts.card;
        line.debtPart = parts.debt;
        result.lines.push_back(std::move(line));
    }
    return pass;
}

}  // namespace korvala
