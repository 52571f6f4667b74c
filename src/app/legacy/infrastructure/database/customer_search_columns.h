#pragma once

#include <QString>

namespace korvala {

class SqliteConnection;

// The stored column `customers.search_text` that the customer search reads instead of
// folding every customer per keystroke: the search forms of the name, the e-mail and the tax
// number, joined by `separator`. The repository's writers fill it; a plain-SQL trigger fills it
// for every other writer (its fold agrees with the search form on Turkish and ASCII letters),
// and the open fills rows written before the column existed.
class CustomerSearchColumns {
public:
    // Adds what is missing (column, triggers, index) and fills rows without a value. A file
    // that has it all is left byte for byte as it was. False when any step failed (logged).
    static bool ensure(SqliteConnection& db);
    static bool present(SqliteConnection& db);

    // No search holding it is served by the column, since a match could span two texts.
    static constexpr char16_t separator = u'\x01';

    static QString searchText(const QString& name, const QString& email, const QString& taxNumber);
};

}  // namespace korvala
