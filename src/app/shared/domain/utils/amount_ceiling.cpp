/*
 * Refuses amounts above the shop ceiling: 1,000,000,000 kuruş passes, one more gets the message,
 * negative amounts pass.
 */
#include "domain/utils/amount_ceiling.h"

#include "config/number_formatting.h"

namespace korvala {

std::optional<QString> amountCeilingError(MoneyCents amount, const QString& what) {
    if (amount <= kShopAmountCeiling) return std::nullopt;
    return QStringLiteral("%1 en fazla %2 olabilir.").arg(what, NumberFormatting::kurusToTurkishCurrency(kShopAmountCeiling.value()));
}

}  // namespace korvala
