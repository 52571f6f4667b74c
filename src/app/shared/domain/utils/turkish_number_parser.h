#pragma once

#include <QString>
#include <optional>

#include "domain/models/money_cents.h"

namespace korvala {

// Reads a number typed the Turkish way ("1.250,50", "₺ 12,5", "100 TL") or the English way
// ("1,250.50"); a miss is an empty optional. With `treatSingleDotThreeDigitsAsThousands`
// a single dot before exactly three digits groups thousands ("1.250" is 1250, "0.250" 0.25).
std::optional<double> parseTurkishDouble(const std::optional<QString>& text,
                                         bool treatSingleDotThreeDigitsAsThousands = false);

// Amount fields: parseTurkishDouble with the thousands reading of a single dot.
std::optional<double> parseTurkishCurrency(const std::optional<QString>& text);
// An amount read to whole kuruş (halves away from zero); none for a miss or a value past the
// kuruş range. Amount fields read a single dot before three digits as thousands; a keypad
// that types "." as its decimal point passes false.
std::optional<MoneyCents> parseTurkishMoney(const std::optional<QString>& text,
                                            bool treatSingleDotThreeDigitsAsThousands = true);

}  // namespace korvala
