#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// A legacy customer order (`orders` with `order_items`). Amounts are derived from the
// items and the discount, never from the stored total.
struct OrderEntity {
    QString id;
    QString orderNumber;
    QString customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    // "created", "preparing", "ready", "shipped", "delivered", "cancelled", "refunded",
    // "partially_refunded".
    QString status = QStringLiteral("created");
    Timestamp orderDate;
    std::optional<Timestamp> expectedDeliveryDate;
    std::optional<Timestamp> actualDeliveryDate;
    std::vector<Json> items;
    std::optional<QString> notes;
    std::optional<QString> createdBy;
    double discountAmount = 0.0;

    // Items start empty; the repository adds the item rows.
    static OrderEntity fromMap(const Json& map, const Clock& clock = SystemClock::instance());
    Json toMap() const;
    [[nodiscard]] OrderEntity copyWith(const QString& newStatus,
                                       const std::optional<QString>& newNotes = std::nullopt) const;

    double subtotalAmount() const;
    // Subtotal less discount, never below 0.
    double totalAmount() const;
    QString displayNumber() const;
    bool isOverdue(const Clock& clock = SystemClock::instance()) const;

    bool operator==(const OrderEntity&) const = default;
};

}  // namespace korvala
