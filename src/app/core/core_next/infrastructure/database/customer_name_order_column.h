#pragma once

#include <QString>

namespace korvala {

class SqliteConnection;

// The stored column `customers.name_folded`, what search_fold gives for the name, and the index
// that holds the listed customers in their name order: a page in name order is read from the
// index instead of folding and sorting every customer first. Plain-SQL triggers keep it for
// every writer (their fold is search_fold byte for byte), so no writer fills it itself.
class CustomerNameOrderColumn {
public:
    // Column, triggers and index where missing, and the rows without a value filled. A file that
    // has it all is left as it was. Joins the caller's transaction; false when it failed (logged).
    static bool ensure(SqliteConnection& db);

    // "c.name_folded ASC, c.name ASC" (or both DESC) for the table aliased `c`.
    static QString orderBy(bool descending = false);
};

}  // namespace korvala
