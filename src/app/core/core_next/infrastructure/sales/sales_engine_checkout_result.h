#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core_next/domain/models/sale_order_entity.h"
#include "platform/json.h"

namespace korvala {

// Outcome of one engine checkout as the legacy side receives it.
struct SalesEngineCheckoutResult {
    bool success = false;
    std::optional<QString> saleId;
    std::optional<QString> customerId;
    std::optional<MoneyCents> discount;
    std::optional<MoneyCents> total;
    std::optional<MoneyCents> paid;
    std::vector<SaleOrderItemEntity> items;
    std::optional<Timestamp> createdAt;
    std::optional<QString> idempotencyKey;
    std::optional<QString> errorMessage;

    static SalesEngineCheckoutResult failure(QString errorMessage, std::optional<QString> idempotencyKey);

    // The legacy sale map, keys in the legacy order; lira as decimals, weighed lines in kg.
    // `createdBy` is the creator's user id ("Kasiyer" when none).
    Json toSaleEntityMap(const std::optional<QString>& createdBy, const QString& paymentMethod,
                         const Clock& clock = SystemClock::instance()) const;

    bool operator==(const SalesEngineCheckoutResult&) const = default;
};

}  // namespace korvala
