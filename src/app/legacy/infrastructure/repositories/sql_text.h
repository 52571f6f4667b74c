#pragma once

#include <QString>
#include <vector>

#include "platform/json.h"
#include "platform/sqlite.h"

// Small SQL-building helpers of the legacy repositories. Only fixed fragments and
// placeholders are ever put into SQL text; every user value is bound.
namespace korvala::sql_text {

// "?,?,?" for `count` values.
QString placeholders(int count);
// The column folded the way the search index folds it (search_fold, registered on every
// connection): NULL as empty, Turkish letters to their ASCII bases, ASCII lower case.
QString foldedColumn(const QString& column);
// The escape character of every LIKE built here: ... LIKE ? ESCAPE '\'.
inline constexpr char likeEscape = '\\';
// "%text%" escaped for LIKE ... ESCAPE '\'.
QString containsPattern(const QString& text);
// The search form of text: Turkish letters to their ASCII bases, lower case, trimmed.
QString foldForSearch(const QString& text);

// A row as a JSON object (column order kept; blobs as Base64 text).
Json rowToJson(const SqliteRow& row);
// One column's value as rowToJson holds it.
Json valueToJson(const SqliteValue& value);
// A JSON scalar as a bound value (objects and arrays as their JSON text).
SqliteValue toSqlValue(const Json& value);

}  // namespace korvala::sql_text
