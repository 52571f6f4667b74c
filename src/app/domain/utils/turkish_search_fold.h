#pragma once

#include <QString>

namespace korvala {

// The search form of text: İ, I → i, Ş → s, Ç → c, Ğ → g, Ü → u, Ö → o, lower case, the
// combining dot above removed, ı → i, ş → s, ç → c, ğ → g, ü → u, ö → o, trimmed.
// Both sides of a Turkish-insensitive comparison go through it.
QString foldTurkishForSearch(const QString& text);

}  // namespace korvala
