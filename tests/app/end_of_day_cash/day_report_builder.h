/*
 * Puts end-of-day reports together in memory, so that a rule which only reads a report can be
 * tested without a database. Two small helpers turn plain literals into a movement line and a
 * payment line, and the full day is assembled from them. The day's amounts depend on one another
 * across its sections, so a change to one has to be carried to its counterparts.
 */
#pragma once

#include <QString>
#include <initializer_list>
#include <optional>

#include "infrastructure/repositories/end_of_day_records.h"
#include "platform/timestamp.h"

namespace korvala::testing {

// A day's report written by hand, for the rules that only read one.
inline DailyMovementLine movement(const char* kind, const char* direction, std::int64_t cents = 1000,
                                  const char* method = "cash", Timestamp at = Timestamp::fromLocal(2025, 3, 10, 12, 0)) {
    DailyMovementLine line;
    // The id comes from the kind alone, so two lines of the same kind share an id unless the
    // caller sets another.
    line.id = QStringLiteral("m-") + QString::fromUtf8(kind);
    line.kind = QString::fromUtf8(kind);
    line.direction = QString::fromUtf8(direction);
    line.title = QStringLiteral("Tezgah Satışı");
    line.partyName = QStringLiteral("Şükrü Öğüt");
    line.amount = MoneyCents(cents);
    line.paymentMethod = QString::fromUtf8(method);
    line.createdAt = at;
    return line;
}

inline PaymentTypeLine paymentLine(const char* label, int count, std::int64_t cents,
                                   std::optional<QString> note = std::nullopt) {
    return PaymentTypeLine{QString::fromUtf8(label), count, MoneyCents(cents), std::move(note)};
}

// 10 March 2025: two cash sales and one on account, a card sale, a delivered order and a
// collection; 250,00 opening cash and one expense.
inline EndOfDayReport busyDay() {
    EndOfDayReport report;
    report.date = Timestamp::fromLocal(2025, 3, 10);
    // Gross less discount and refund is 512050 - 2050 - 10000 = 500000, which equals the payment
    // lines (184050 + 90000 + 105950 = 380000) plus the delivered orders (120000).
    report.grossTotal = MoneyCents(512050);
    report.discountTotal = MoneyCents(2050);
    report.refundTotal = MoneyCents(10000);
    report.orderDeliveryTotal = MoneyCents(120000);
    report.paymentTypeLines = {paymentLine("Nakit Satış", 2, 184050), paymentLine("Kredi Kartı", 1, 90000),
                               paymentLine("Vadeli (Açık Hesap)", 1, 105950)};
    // One line for each sale counted above (2 + 1 + 1), left at the default contents: only the
    // number of lines carries meaning.
    report.saleLines.resize(4);
    report.orderBreakdown.deliveredCount = 1;
    report.orderBreakdown.deliveredTotal = MoneyCents(120000);
    // Cash and card make up the delivered 120000, and both return below as order collections.
    report.orderBreakdown.cashToday = MoneyCents(70000);
    report.orderBreakdown.cardToday = MoneyCents(50000);
    report.orderBreakdown.pendingCount = 2;
    report.orderBreakdown.pendingTotal = MoneyCents(64000);
    CashFlowSummary& flow = report.cashFlow;
    flow.openingCash = MoneyCents(25000);
    flow.cashSales = MoneyCents(184050);
    flow.orderCollectionCash = MoneyCents(70000);
    flow.accountCollectionCash = MoneyCents(30000);
    flow.cashRefunds = MoneyCents(10000);
    // The drawer then holds 25000 + 184050 + 70000 + 30000 - 10000 - 8550 = 290500. The same 8550
    // appears as the expense item and as the expense movement.
    flow.expensesTotal = MoneyCents(8550);
    flow.cardSales = MoneyCents(90000);
    flow.orderCollectionCard = MoneyCents(50000);
    flow.collectionEntries.resize(1);
    flow.expenseItems = {CashExpenseItem{QStringLiteral("exp_1"), MoneyCents(8550), QStringLiteral("Yemek & Çay"), {}, {}}};
    report.receivables.newDebt = MoneyCents(105950);
    report.receivables.collectedToday = MoneyCents(30000);
    report.receivables.totalReceivables = MoneyCents(840000);
    DailyMovementLine sale = movement("sale", "in", 92025, "cash", Timestamp::fromLocal(2025, 3, 10, 16, 5));
    DailyMovementLine expense = movement("expense", "out", 8550, "cash", Timestamp::fromLocal(2025, 3, 10, 13, 40));
    expense.title = QStringLiteral("Kasa Gideri (Yemek & Çay)");
    expense.partyName = QStringLiteral("Kasa Çıkışı");
    DailyMovementLine collection = movement("collection", "in", 30000, "cash", Timestamp::fromLocal(2025, 3, 10, 9, 15));
    collection.title = QStringLiteral("Cari Tahsilat");
    collection.partyName = QStringLiteral("İlkay Çağlar");
    // Newest first: 16:05, 13:40, 09:15.
    report.movements = {sale, expense, collection};
    return report;
}

}  // namespace korvala::testing
