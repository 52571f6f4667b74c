#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "domain/models/money_cents.h"
#include "platform/timestamp.h"

namespace korvala {

// The figures of one shop day as the end-of-day reads return them. Money is whole kuruş on both
// databases: the legacy REAL columns are rounded once, row by row, where they are read.

// One money movement of the day; `amount` is its size, `direction` ("in", "out", "debt") its sense.
struct DailyMovementLine {
    QString id;
    QString kind;
    QString title;
    QString partyName;
    MoneyCents amount;
    QString paymentMethod;
    QString direction;
    std::optional<QString> detail;
    Timestamp createdAt;

    bool operator==(const DailyMovementLine&) const = default;
};

struct SaleDetailLine {
    QString id;
    QString partyName;
    MoneyCents total;
    QString paymentMethod;
    MoneyCents cashPart;
    MoneyCents cardPart;
    MoneyCents debtPart;
    Timestamp createdAt;

    bool operator==(const SaleDetailLine&) const = default;
};

struct CollectionDetailLine {
    QString id;
    Timestamp collectedAt;

    bool operator==(const CollectionDetailLine&) const = default;
};

struct DeliveredOrderLine {
    QString id;
    QString orderNo;
    QString partyName;
    MoneyCents total;
    MoneyCents priorPaid;  // paid before the day
    MoneyCents cashToday;
    MoneyCents cardToday;
    MoneyCents openDebt;   // what is left, never below 0
    std::optional<Timestamp> deliveredAt;

    bool operator==(const DeliveredOrderLine&) const = default;
};

struct OrderBreakdown {
    int deliveredCount = 0;
    MoneyCents deliveredTotal;
    MoneyCents priorPaid;
    MoneyCents cashToday;
    MoneyCents cardToday;
    MoneyCents openDebt;
    int pendingCount = 0;
    MoneyCents pendingTotal;
    int cancelledCount = 0;
    std::vector<DeliveredOrderLine> deliveredOrders;

    bool operator==(const OrderBreakdown&) const = default;
};

// The counter sales of the day by class. The cash, card and debt amounts include the shares of
// the mixed sales; the mixed figures are information beside them.
struct SalesDataResult {
    int cashCount = 0;
    int cardCount = 0;
    int debtCount = 0;
    int mixedCount = 0;
    MoneyCents cashAmount;
    MoneyCents cardAmount;
    MoneyCents debtAmount;
    MoneyCents mixedTotal;
    MoneyCents mixedCash;
    MoneyCents mixedCard;
    MoneyCents mixedDebt;
    std::vector<SaleDetailLine> lines;  // newest first
};

struct TransactionsDataResult {
    MoneyCents orderDepositCash;
    MoneyCents orderDepositCard;
    MoneyCents orderCollectionCash;
    MoneyCents orderCollectionCard;
    MoneyCents accountCollectionCash;
    MoneyCents accountCollectionCard;
    std::vector<CollectionDetailLine> collectionEntries;
    std::vector<DailyMovementLine> movements;
};

struct RefundDataResult {
    MoneyCents cashRefunds;
    MoneyCents cardRefunds;
    MoneyCents otherRefunds;  // refunds neither in cash nor to a card: to the customer's account
    std::vector<DailyMovementLine> movements;
};

struct TotalsRaw {
    MoneyCents revenue;
    MoneyCents discount;
};

// A refund receipt: a sale row that gave money back, as the day's one pass over the sales reads it.
struct RefundReceiptLine {
    QString id;
    QString receiptNo;  // trimmed
    std::optional<QString> receiptDetail;
    QString partyName;
    QString method;  // legacy: the sale's payment method, lower case
    MoneyCents total;  // its size
    std::vector<std::pair<QString, MoneyCents>> splits;  // core: its payment rows, method lower case, sizes
    std::optional<Timestamp> createdAt;
};

// What one pass over the day's sales rows gives: the counter sales, their totals and the refund
// receipts among them.
struct DaySalesPass {
    SalesDataResult sales;
    TotalsRaw totals;
    std::vector<RefundReceiptLine> refundReceipts;
};

// The three readings the closing report takes from the day's sales.
struct DaySalesReading {
    SalesDataResult sales;
    TotalsRaw totals;
    RefundDataResult refunds;
};

// One cash expense taken out of the drawer; `createdAt` is the stored time as text.
struct CashExpenseItem {
    QString id;
    MoneyCents amount;
    QString category;
    QString description;
    QString createdAt;

    bool operator==(const CashExpenseItem&) const = default;
};

struct DailyExpensesResult {
    MoneyCents total;
    std::vector<CashExpenseItem> items;  // newest first
};

// The day's count row as the report reads it: no counted figure for an opening-only row.
struct SavedCashCount {
    MoneyCents opening;
    std::optional<MoneyCents> counted;

    bool operator==(const SavedCashCount&) const = default;
};

struct PaymentTypeLine {
    QString label;
    int count = 0;
    MoneyCents amount;
    std::optional<QString> note;

    bool operator==(const PaymentTypeLine&) const = default;
};

// The drawer arithmetic of the day.
struct CashFlowSummary {
    MoneyCents openingCash;
    MoneyCents cashSales;
    MoneyCents orderDepositCash;
    MoneyCents orderCollectionCash;
    MoneyCents accountCollectionCash;
    MoneyCents cashRefunds;
    MoneyCents accountRefunds;  // shown only: that money never left the drawer
    MoneyCents expensesTotal;
    MoneyCents cardSales;
    MoneyCents orderDepositCard;
    MoneyCents orderCollectionCard;
    MoneyCents accountCollectionCard;
    MoneyCents cardRefunds;
    std::vector<CollectionDetailLine> collectionEntries;
    std::vector<CashExpenseItem> expenseItems;
    std::optional<MoneyCents> actualCash;

    MoneyCents expectedCash() const {
        return openingCash + cashSales + orderDepositCash + orderCollectionCash + accountCollectionCash - cashRefunds -
               expensesTotal;
    }
    // Never below 0: card refunds beyond the day's card takings do not make the terminal owe.
    MoneyCents totalPosCard() const {
        const MoneyCents total =
            cardSales + orderDepositCard + orderCollectionCard + accountCollectionCard - cardRefunds;
        return total.isNegative() ? MoneyCents::zero : total;
    }
};

struct ReceivablesSummary {
    MoneyCents newDebt;         // opened on the day by counter sales and deliveries
    MoneyCents collectedToday;  // collected on customers' accounts
    MoneyCents totalReceivables;

    bool operator==(const ReceivablesSummary&) const = default;
};

struct EndOfDayReport {
    Timestamp date;  // local midnight at the start of the day
    MoneyCents orderDeliveryTotal;
    MoneyCents grossTotal;
    MoneyCents discountTotal;
    MoneyCents refundTotal;
    std::vector<PaymentTypeLine> paymentTypeLines;
    std::vector<SaleDetailLine> saleLines;
    OrderBreakdown orderBreakdown;
    CashFlowSummary cashFlow;
    ReceivablesSummary receivables;
    std::vector<DailyMovementLine> movements;  // newest first

    // The day's one net revenue: every screen, printout and workbook of the day shows this.
    MoneyCents netRevenue() const { return grossTotal - discountTotal - refundTotal; }
};

}  // namespace korvala
