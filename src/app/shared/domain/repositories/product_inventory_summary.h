#pragma once

#include <cstdint>

namespace korvala {

// Inventory figures of the product list.
struct ProductInventorySummary {
    std::int64_t productCount = 0;
    double totalQuantity = 0.0;
    double stockValue = 0.0;
    std::int64_t criticalCount = 0;

    bool operator==(const ProductInventorySummary&) const = default;
    // Field by field: the whole moved by one product's share.
    ProductInventorySummary operator+(const ProductInventorySummary& other) const {
        return {productCount + other.productCount, totalQuantity + other.totalQuantity, stockValue + other.stockValue,
                criticalCount + other.criticalCount};
    }
    ProductInventorySummary operator-(const ProductInventorySummary& other) const {
        return {productCount - other.productCount, totalQuantity - other.totalQuantity, stockValue - other.stockValue,
                criticalCount - other.criticalCount};
    }
};

}  // namespace korvala
