#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/json.h"

namespace korvala {

// Case by Turkish rules: İ ↔ i and I ↔ ı; every other letter by the plain Unicode mapping
// (which may lengthen the text, as ß gives SS).
QString turkishToLower(const QString& text);
QString turkishToUpper(const QString& text);
// Trimmed, one blank between words, each word capitalised the Turkish way ("ıslak MENDİL"
// gives "Islak Mendil").
QString canonicalTurkishCategoryName(const QString& text);
// The shop's VAT categories: the objects of a JSON array, in order; anything unreadable
// gives an empty list and is not reported.
std::vector<Json> decodeVatCategoryList(const std::optional<QString>& text);

}  // namespace korvala
