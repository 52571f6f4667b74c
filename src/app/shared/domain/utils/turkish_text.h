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
// The Turkish letters folded to their ASCII base letters and the lira sign to "TL", for output
// that cannot show them (printer fonts, a PDF without a Unicode font); other characters pass.
QString foldTurkishToAscii(const QString& text);
// The text as given when the output shows Unicode, else folded.
QString safeText(const QString& text, bool supportsUnicode);
// The shop's VAT categories: the objects of a JSON array, in order; anything unreadable
// gives an empty list and is not reported.
std::vector<Json> decodeVatCategoryList(const std::optional<QString>& text);

}  // namespace korvala
