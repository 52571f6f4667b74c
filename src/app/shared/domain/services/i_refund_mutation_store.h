#pragma once

#include <QString>
#include <vector>

namespace korvala {

// One sale line to take back: `sale_items.id` and the quantity in the line's selling unit.
struct RefundLineRequest {
    QString saleItemId;
    double quantity = 0.0;

    bool operator==(const RefundLineRequest&) const = default;
};

// Writes a whole sale return in one transaction: refund, its lines, stock, the sale's refund
// state, the customer's ledger row and the outbox changes.
class IRefundMutationStore {
public:
    virtual ~IRefundMutationStore() = default;

    // The new refund's id. Throws ArgumentError for a bad request, StateError for a sale that
    // cannot take the return.
    virtual QString create(const std::vector<RefundLineRequest>& lines, const QString& reason,
                           const QString& refundMethod, const QString& saleId) = 0;
};

}  // namespace korvala
