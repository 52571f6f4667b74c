#pragma once

#include <QString>
#include <optional>

#include "domain/models/money_cents.h"

namespace korvala {

// The largest amount a person may type anywhere in the shop (a price, a count, an expense, a
// payout, a discount, a collection): ₺10.000.000. A figure past it is a slip of the keyboard,
// not a shop's business, and would carry into the stock value, the drawer and the reports.
inline constexpr MoneyCents kShopAmountCeiling{1'000'000'000};

// None for an amount up to the ceiling; else the Turkish refusal naming the ceiling, with
// `what` ("Fiyat", "Sayılan tutar") as its subject.
std::optional<QString> amountCeilingError(MoneyCents amount, const QString& what = QStringLiteral("Tutar"));

}  // namespace korvala
