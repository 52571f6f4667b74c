#pragma once

#include <QString>
#include <optional>

namespace korvala {

// The ASCII digits of the text only; "" for an absent text.
QString normalizeTaxId(const std::optional<QString>& text);
// The published check rule of the 11-digit citizen identity number (T.C. Kimlik No).
bool isValidTckn(const QString& text);
// Empty when acceptable, else the Turkish message to show. Ten digits pass as a tax number
// (VKN) without a check-digit test.
std::optional<QString> validateTurkishTaxId(const std::optional<QString>& text, bool allowConsumerPlaceholder = false,
                                            bool required = false);

}  // namespace korvala
