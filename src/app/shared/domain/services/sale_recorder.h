#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/sale_entity.h"
#include "platform/json.h"

namespace korvala {

// One line of the counter cart as the engine records it.
struct SaleCartLine {
    QString productId;
    QString productName;
    // Pieces, or net grams when weighed.
    std::int64_t quantity = 0;
    // A piece price, or a kilogram price when weighed.
    MoneyCents unitPrice;
    bool isWeighed = false;

    // Grams of a kilogram price to the kuruş, halves up; none when it does not fit 64 bits.
    std::optional<MoneyCents> charge() const;
    // In the selling unit: pieces, or kilograms for weighed goods.
    double sellingQuantity() const;
};

// A sale's receipt the print queue does not hold yet; the breakdown is the one the receipt shows.
struct PendingSaleReceipt {
    QString saleId;
    std::optional<Json> paymentBreakdown;
};

// The shop prints the sale's receipt.
struct SaleReceiptIntent {
    std::optional<Json> paymentBreakdown;
};

// The cart the cashier confirmed: what the screen showed is what the sale records.
struct SaleCart {
    // Empty for a walk-in sale.
    QString customerId;
    std::vector<SaleCartLine> lines;
    MoneyCents discount;
    // Stays with the cart across failures and restarts, so a replay finds the sale it made.
    QString idempotencyKey;
    // Commits with the sale, so the receipt of a sale whose application died before it was
    // queued is still queued at the next start.
    std::optional<SaleReceiptIntent> receipt;

    // None when a line or the sum does not fit 64 bits.
    std::optional<MoneyCents> subtotal() const;
};

struct SalePayment {
    // "cash", "card", "debt" or "karma".
    QString method;
    // What the customer pays now; the rest of the total stays on account.
    MoneyCents paid;
    // The terminal's ledger and the cash or split breakdown, as stored with the sale.
    std::optional<Json> terminalMetadata;
};

// Who stands at the counter, as the session tells it.
struct SaleActor {
    QString userId;
    QString name;
    QString role;
};

struct RecordedSale {
    SaleEntity sale;
    QString receiptNumber;
    MoneyCents total;
    MoneyCents paid;
    MoneyCents discount;
};

struct SaleReturn {
    // Blank allowed: the engine then makes one.
    QString idempotencyKey;
    // Each with its sale item id and the quantity taken back.
    std::vector<SaleItemInput> items;
    QString reason;
    QString refundMethod;
    QString saleId;
};

struct LaterPayment {
    QString paymentMethod;
    QString saleId;
    std::optional<Json> terminalMetadata;
    MoneyCents amount;
};

// Records a counter sale, a return and a later payment on one engine; the composition root
// picks the engine. Every call either stores all of its write or nothing, and raises the
// engine's own error (its code kept) when it stores nothing.
class SaleRecorder {
public:
    virtual ~SaleRecorder() = default;

    virtual RecordedSale record(const SaleCart& cart, const SalePayment& payment, const SaleActor& actor) = 0;
    virtual void returnItems(const SaleReturn& request, const SaleActor& actor) = 0;
    // UnsupportedError where debts are collected from the customer's account instead.
    virtual void recordLaterPayment(const LaterPayment& payment, const SaleActor& actor) = 0;
    // False where a debt is collected from the customer's account, not from one sale.
    virtual bool takesLaterPaymentsOnTheSale() const = 0;

    // The receipts committed with their sales and not settled yet, oldest first.
    virtual std::vector<PendingSaleReceipt> pendingReceipts() { return {}; }
    // The sale's receipt is queued, or no longer wanted; one already settled is no error.
    virtual void settleReceipt(const QString& saleId) { (void)saleId; }
};

}  // namespace korvala
