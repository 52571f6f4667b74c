// The refund and totals reads of the end-of-day repository.
#include <QSet>

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/end_of_day_reading.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/end_of_day_sql.h"
#include "infrastructure/repositories/end_of_day_words.h"

namespace korvala {

using namespace end_of_day;

namespace {

void addRefund(RefundDataResult& result, const QString& method, MoneyCents amount) {
    switch (classifyPaymentWord(method)) {
        case PaymentWord::card: result.cardRefunds = result.cardRefunds + amount; return;
        case PaymentWord::cash: result.cashRefunds = result.cashRefunds + amount; return;
        case PaymentWord::debt:
        case PaymentWord::other: result.otherRefunds = result.otherRefunds + amount; return;
    }
}

std::optional<QString> receiptDetail(const SqliteValue& receipt) {
    const auto number = detailOf(receipt);
    if (!number) return std::nullopt;
    return QStringLiteral("Fiş: ") + *number;
}

DailyMovementLine refundMovement(const SqliteRow& row, const QString& title, MoneyCents amount, const QString& method,
                                 std::optional<QString> detail, Timestamp at) {
    return {textOf(row.value(QStringLiteral("id"))), QStringLiteral("refund"), title,
            textOf(row.value(QStringLiteral("customer_name")), kGeneralCustomer), amount, method, QStringLiteral("out"),
            std::move(detail), at};
}

}  // namespace

TotalsRaw EndOfDayRepository::fetchTotals(const QString& dayKey) {
    const DayBounds day = boundsOf(dayKey);
    DbArguments arguments;
    TotalsRaw totals;
    if (isCoreNextSchema()) {
        const QString where = coreCounterSaleFilter(day, arguments);
        const DbRows rows = gateway_.rawQuery(
            QStringLiteral("SELECT COALESCE(SUM(s.total_cents), 0) AS revenue, COALESCE(SUM(s.discount_cents), 0) AS discount "
                           "FROM sales s WHERE %1")
                .arg(where),
            arguments);
        if (!rows.empty()) {
            totals.revenue = coreCents(rows.front().value(QStringLiteral("revenue")));
            totals.discount = coreCents(rows.front().value(QStringLiteral("discount")));
        }
        return totals;
    }
    // Each row to the kuruş first, then added: a sum of doubles drifts over a busy day.
    const QString where = legacyCounterSaleFilter(day, arguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT s.total_amount, s.discount_amount FROM sales s WHERE %1").arg(where), arguments)) {
        totals.revenue = totals.revenue + legacyCents(row.value(QStringLiteral("total_amount")));
        totals.discount = totals.discount + legacyCents(row.value(QStringLiteral("discount_amount")));
    }
    return totals;
}

RefundDataResult EndOfDayRepository::fetchRefunds(const QString& dayKey) {
    const DayBounds day = boundsOf(dayKey);
    return isCoreNextSchema() ? coreRefunds(day) : legacyRefunds(day);
}

RefundDataResult EndOfDayRepository::legacyRefunds(const DayBounds& day) {
    const Timestamp now = SystemClock::instance().now();
    RefundDataResult result;
    QSet<QString> refundIds;
    if (hasTable(QStringLiteral("refunds"))) {
        DbArguments arguments;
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
    DbArguments arguments;
    const QString onDay = day.filter(QStringLiteral("s.created_at"), arguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT s.id, s.receipt_no, LOWER(COALESCE(s.payment_method, 'cash')) AS method, "
                            "ABS(COALESCE(s.total_amount, 0)) AS total, s.created_at, COALESCE(c.name, '%1') AS customer_name "
                            "FROM sales s LEFT JOIN customers c ON c.id = s.customer_id "
                            "WHERE (LOWER(COALESCE(s.status, '')) = 'refund' OR s.receipt_no LIKE 'REF-%') "
                            "AND COALESCE(s.is_deleted, 0) = 0 AND %2 ORDER BY s.created_at DESC")
                 .arg(kGeneralCustomer, onDay),
             arguments)) {
        const QString id = textOf(row.value(QStringLiteral("id")));
        const QString receipt = textOf(row.value(QStringLiteral("receipt_no"))).trimmed();
        if (refundIds.contains(id) ||
            (receipt.startsWith(QLatin1String("REF-")) && refundIds.contains(receipt.mid(4)))) {
            continue;
        }
        const QString method = textOf(row.value(QStringLiteral("method")), QStringLiteral("cash"));
        const MoneyCents total = legacyCents(row.value(QStringLiteral("total")));
        addRefund(result, method, total);
        if (!isSomething(total)) continue;
        result.movements.push_back(refundMovement(row, QStringLiteral("İade Fişi"), total, method,
                                                  receiptDetail(row.value(QStringLiteral("receipt_no"))),
                                                  storedTime(row.value(QStringLiteral("created_at")), now)));
    }
    return result;
}

RefundDataResult EndOfDayRepository::coreRefunds(const DayBounds& day) {
    const Timestamp now = SystemClock::instance().now();
    RefundDataResult result;
    DbArguments arguments;
    const QString onDay = day.filter(QStringLiteral("s.created_at"), arguments);
    const DbRows rows = gateway_.rawQuery(
        QStringLiteral("SELECT s.id, s.receipt_no, s.created_at, COALESCE(c.name, '%1') AS customer_name, "
                       "ABS(COALESCE(s.total_cents, 0)) AS total_cents, sp.payment_type AS split_method, "
                       "ABS(COALESCE(sp.amount_cents, 0)) AS split_cents FROM sales s "
                       "LEFT JOIN customers c ON c.id = s.customer_id "
                       "LEFT JOIN sale_payments sp ON sp.sale_id = s.id AND sp.amount_cents != 0 "
                       "WHERE (LOWER(COALESCE(s.status, '')) = 'refund' OR s.receipt_no LIKE 'REF-%') AND %2 "
                       "ORDER BY s.created_at DESC")
            .arg(kGeneralCustomer, onDay),
        arguments);
    struct Receipt {
        const SqliteRow* first;
        std::vector<std::pair<QString, MoneyCents>> splits;
    };
    std::vector<Receipt> receipts;
    QHash<QString, std::size_t> indexOf;
    for (const SqliteRow& row : rows) {
        const QString id = textOf(row.value(QStringLiteral("id")));
        auto found = indexOf.constFind(id);
        if (found == indexOf.constEnd()) {
            found = indexOf.insert(id, receipts.size());
            receipts.push_back({&row, {}});
        }
        const QString method = textOf(row.value(QStringLiteral("split_method"))).toLower();
        const MoneyCents split = coreCents(row.value(QStringLiteral("split_cents")));
        if (!method.isEmpty() && isSomething(split)) receipts[*found].splits.emplace_back(method, split);
    }
    for (const Receipt& receipt : receipts) {
        const SqliteRow& row = *receipt.first;
        const MoneyCents total = coreCents(row.value(QStringLiteral("total_cents")));
        QString label = QStringLiteral("cash");
        if (receipt.splits.empty()) {
            result.cashRefunds = result.cashRefunds + total;
        } else {
            for (const auto& [method, amount] : receipt.splits) addRefund(result, method, amount);
            label = receipt.splits.size() == 1 ? receipt.splits.front().first : QStringLiteral("mixed");
        }
        if (!isSomething(total)) continue;
        result.movements.push_back(refundMovement(row, QStringLiteral("İade Fişi"), total, label,
                                                  receiptDetail(row.value(QStringLiteral("receipt_no"))),
                                                  storedTime(row.value(QStringLiteral("created_at")), now)));
    }

    DbArguments ledgerArguments;
    const QString ledgerDay = day.filter(QStringLiteral("le.created_at"), ledgerArguments);
    for (const SqliteRow& row : gateway_.rawQuery(
             QStringLiteral("SELECT le.id, le.entry_type, le.amount_cents, le.description, le.created_at, "
                            "COALESCE(c.name, '%1') AS customer_name FROM ledger_entries le "
                            "LEFT JOIN customers c ON c.id = le.customer_id "
                            "WHERE UPPER(le.entry_type) IN ('REFUND_CASH', 'REFUND_CARD') AND %2 ORDER BY le.created_at DESC")
                 .arg(kGeneralCustomer, ledgerDay),
             ledgerArguments)) {
        const MoneyCents amount = coreCents(row.value(QStringLiteral("amount_cents")));
        if (!isSomething(amount)) continue;
        const bool card = textOf(row.value(QStringLiteral("entry_type"))).toUpper() == QLatin1String("REFUND_CARD");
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
