#pragma once

#include <utility>
#include <vector>

#include "platform/json.h"

namespace korvala {

struct ProductEntity;

// Totals of legacy carts and stored item lists, rounded to whole kuruş.
class MathEngine {
public:
    MathEngine() = delete;

    // Rounded as SafeMoney::toCents rounds, but a NaN or infinite amount throws ArgumentError.
    static double roundTL(double amount);
    // The cart keeps its insertion order; price × quantity summed in that order.
    static double calculateCartTotal(const std::vector<std::pair<ProductEntity, double>>& cart);
    // Items as stored with an order: "quantity" × the first of "unit_price", "unitPrice",
    // "price" that is present and not null. A value there that is not a number throws.
    static double calculateMappedItemsTotal(const std::vector<Json>& items);
};

}  // namespace korvala
