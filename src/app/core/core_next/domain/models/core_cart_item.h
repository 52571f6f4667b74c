#pragma once

#include <cstdint>

#include "domain/models/money_cents.h"
#include "core_next/domain/models/product_entity.h"

namespace korvala {

// One cart line: pieces at a piece price, or grams at a kilogram price when weighed.
struct CoreCartItem {
    core_next::ProductEntity product;
    std::int64_t quantity = 0;
    MoneyCents unitPrice;
    // Always zero; no computation reads it.
    MoneyCents discount;
    bool isWeighed = false;

    // Whole kuruş, halves away from zero for weighed lines; never below zero.
    MoneyCents lineTotal() const;
    [[nodiscard]] CoreCartItem copyWith(std::int64_t newQuantity) const;

    bool operator==(const CoreCartItem&) const = default;
};

}  // namespace korvala
