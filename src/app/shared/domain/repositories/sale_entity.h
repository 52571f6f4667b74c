#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// A counter sale of the legacy database (`sales` with its `sale_items` lines). Money is lira.
struct SaleEntity {
    QString id;
    // Empty for the walk-in customer.
    QString customerId;
    double totalAmount = 0.0;
    double paidAmount = 0.0;
    double discountAmount = 0.0;
    // "cash", "card", "debt" or "karma".
    QString paymentMethod = QStringLiteral("cash");
    // "processing", "pending", "partial", "completed" or "cancelled".
    QString status = QStringLiteral("completed");
    Timestamp createdAt;
    // Item maps as the sale service builds them, or `sale_items` rows when read back.
    std::vector<Json> items;
    std::optional<QString> idempotencyKey;
    int isSynced = 0;
    std::optional<QString> createdBy;
    // Returns leave `status` alone: what went back is kept apart, in lira, with the refund state
    // "completed", "partially_refunded" or "refunded".
    double refundedAmount = 0.0;
    QString refundState = QStringLiteral("completed");

    // Tolerant of rows from sync and older schemas; never fails. Items start empty.
    static SaleEntity fromMap(const Json& map, const Clock& clock = SystemClock::instance());
    // The row keys with kuruş shadows; no items, no updated_at.
    Json toMap() const;
    [[nodiscard]] SaleEntity copyWith(double newPaidAmount, const QString& newStatus) const;

    bool operator==(const SaleEntity&) const = default;
};

// One line of a sale request.
struct SaleItemInput {
    std::optional<QString> saleItemId;
    QString productId;
    std::optional<QString> productName;
    // As entered in the cart: pieces, or grams for weighed goods.
    std::int64_t quantity = 0;
    // In the selling unit: pieces, or kilograms for weighed goods.
    double saleQuantity = 0.0;
    double unitPrice = 0.0;

    double effectiveQuantity() const { return saleQuantity > 0 ? saleQuantity : static_cast<double>(quantity); }
    Json toMap() const;

    bool operator==(const SaleItemInput&) const = default;
};

}  // namespace korvala
