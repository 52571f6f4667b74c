/*
 * Multiplies price by quantity over a cart or a stored item list and rounds once, after the whole
 * sum: two lines of 1.004 give 2.01, where rounding each line would give 2.00. In stored items a
 * missing or null figure counts as 0, while one of another type throws.
 */
#include "domain/utils/math_engine.h"

#include <cmath>

#include "domain/repositories/product_entity.h"
#include "platform/errors.h"

namespace korvala {

namespace {

double numberAt(const Json& item, const char* key) {
    const auto found = item.find(key);
    if (found == item.end() || found->is_null()) return 0.0;
    if (!found->is_number()) {
        throw ArgumentError(QStringLiteral("Tutar sayı değil: %1").arg(QString::fromUtf8(key)));
    }
    return found->get<double>();
}

double unitPriceOf(const Json& item) {
    for (const char* key : {"unit_price", "unitPrice", "price"}) {
        const auto found = item.find(key);
        // The first filled key decides, even when it holds 0 or a non-number; later keys are not
        // tried.
        if (found != item.end() && !found->is_null()) return numberAt(item, key);
    }
    return 0.0;
}

}  // namespace

double MathEngine::roundTL(double amount) {
    if (!std::isfinite(amount)) throw ArgumentError(QStringLiteral("Geçersiz tutar."));
    return std::round(amount * 100.0) / 100.0;
}

double MathEngine::calculateCartTotal(const std::vector<std::pair<ProductEntity, double>>& cart) {
    double sum = 0.0;
    for (const auto& [product, quantity] : cart) sum += product.price * quantity;
    return roundTL(sum);
}

double MathEngine::calculateMappedItemsTotal(const std::vector<Json>& items) {
    double sum = 0.0;
    for (const Json& item : items) {
        // Entries that are not objects add nothing instead of throwing.
        if (!item.is_object()) continue;
        sum += numberAt(item, "quantity") * unitPriceOf(item);
    }
    return roundTL(sum);
}

}  // namespace korvala
