#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace korvala {

// The SQL function search_fold(x): the text of x (empty for NULL) with Turkish letters
// folded to their Latin bases (İ I ı → i, Ş ş → s, Ç ç → c, Ğ ğ → g, Ü ü → u, Ö ö → o) and
// ASCII lower-cased, byte for byte as LOWER over nested REPLACE calls gives it, in one pass.
// And turkish_sort_key(x): the Turkish sort key of x (see turkishSortKey), byte for byte as
// the REPLACE and LOWER chain that built it in SQL gave it.
// And digits_only(x): the ASCII digits of x in order.
// All are deterministic; only this process's connections know them, so they stay out of
// stored SQL (views, triggers, indexes) that other programs may run.
void registerSearchFold(sqlite3* database);

// What search_fold and turkish_sort_key give for this UTF-8 text, for writers that fill the
// stored columns in their own statement.
std::string searchFoldText(std::string_view utf8);
std::string turkishSortKeyText(std::string_view utf8);

}  // namespace korvala
