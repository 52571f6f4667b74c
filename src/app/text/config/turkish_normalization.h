#pragma once

#include <QString>

namespace korvala {

// Turkish-aware text folding for search and comparison. Pure.
class TurkishNormalization {
public:
    // Lower case without Turkish marks, trimmed: "İSTANBUL Işık ÇĞÜÖŞ" → "istanbul isik cguos".
    static QString normalizeTurkish(const QString& text);
    // Upper case with Turkish dotted/dotless i, trimmed: "istanbul ılık" → "İSTANBUL ILIK".
    static QString toTurkishUpperCase(const QString& text);
};

// Sort key that orders Turkish text alphabetically under plain text comparison
// ("Cam" < "Çiçek" < "Dal", "Irmak" < "İnci").
QString turkishSortKey(const QString& text);

// The same key as an SQL expression over `sqlExpression` (a column or expression written by
// the program, never outside input), through the turkish_sort_key function every connection
// of ours has. NULL sorts as the empty text.
QString sqliteTurkishSortKey(const QString& sqlExpression);

}  // namespace korvala
