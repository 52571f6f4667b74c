#pragma once

#include <QString>

#include "platform/json.h"

namespace korvala {

class SqliteConnection;

// Two stored columns of `products` that the catalogue's order and search read instead of
// folding every row per page: `name_sort_key` (turkish_sort_key of the name) and `search_text`
// (the folded texts a short search looks in). Writers may fill them through the connection's
// fold functions; plain-SQL triggers fill them for every other writer, also programs without
// those functions, and the open fills rows written before the columns existed.
class ProductCatalogueColumns {
public:
    enum class Engine { legacy, core };

    // Adds what is missing (columns, triggers, index) and fills rows without values. A file
    // that has it all is left byte for byte as it was. False when any step failed (logged).
    static bool ensure(SqliteConnection& db, Engine engine);
    // Whether the products table of this file has both columns and their index.
    static bool present(SqliteConnection& db);

    // The separator between the folded texts of `search_text`: no search of it is served by
    // the column, since a match could span two texts.
    static constexpr char16_t separator = u'\x01';

    // The column values from a row's own columns (`row` is "NEW", an alias or empty), through
    // the connection's functions: for writers and the fill at open.
    static QString sortKeyValueSql(const QString& row);
    static QString searchTextValueSql(Engine engine, const QString& row);
    // Both columns set in `row` from its own texts, as the connection's functions compute them,
    // so the writer's own statement stores them and no trigger rewrites the row. A row whose
    // texts are not all text or null is left to the triggers.
    static void fillRow(Engine engine, Json& row);
    // The same values in plain SQL, as the triggers compute them.
    static QString plainSortKeySql(const QString& column);
    static QString plainSearchTextSql(Engine engine, const QString& row);
};

}  // namespace korvala
