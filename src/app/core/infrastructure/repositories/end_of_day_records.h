#pragma once

#include <QString>
#include <cstdint>
#include <optional>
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

}  // namespace korvala
