#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core_next/domain/models/core_enums.h"
#include "domain/models/money_cents.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

// One line of a core sale (`sale_items` row). Quantity is pieces, or grams when weighed.
struct SaleOrderItemEntity {
    QString id;
    QString saleId;
    QString productId;
    QString barcode;
    QString productName;
    MoneyCents unitPrice;
    std::int64_t quantity = 0;
    MoneyCents discount;
    int vatRate = 20;
    MoneyCents total;
    bool isWeighed = false;

    // Throws StateError("invalid_row_value: …") for a missing or mistyped required column.
    // `is_weighed` is not a stored column: true only when the row carries it as 1.
    static SaleOrderItemEntity fromMap(const SqliteRow& row);

    bool operator==(const SaleOrderItemEntity&) const = default;
};

// One payment part of a sale (`sale_payments` row).
struct PaymentSplitEntity {
    PaymentType type = PaymentType::cash;
    MoneyCents amount;
    std::optional<QString> referenceNote;

    bool operator==(const PaymentSplitEntity&) const = default;
};

// A completed core sale as the checkout returns it.
struct SaleOrderEntity {
    QString id;
    QString receiptNo;
    std::optional<QString> customerId;
    MoneyCents subtotal;
    MoneyCents discount;
    MoneyCents vatTotal;
    MoneyCents total;
    MoneyCents paid;
    MoneyCents debt;
    std::vector<SaleOrderItemEntity> items;
    std::vector<PaymentSplitEntity> payments;
    Timestamp createdAt;

    bool operator==(const SaleOrderEntity&) const = default;
};

}  // namespace korvala
