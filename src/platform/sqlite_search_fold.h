#pragma once

struct sqlite3;

namespace korvala {

// The SQL function search_fold(x): the text of x (empty for NULL) with Turkish letters
// folded to their Latin bases (İ I ı → i, Ş ş → s, Ç ç → c, Ğ ğ → g, Ü ü → u, Ö ö → o) and
// ASCII lower-cased, byte for byte as LOWER over nested REPLACE calls gives it, in one pass.
// Deterministic, so it may appear in indexes and views of this process's connections.
void registerSearchFold(sqlite3* database);

}  // namespace korvala
