#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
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

// One statement giving one row: the number of live orders (is_deleted 0 or NULL; the status
// is never NULL) of each of `statuses`, as s0, s1, ... in order, and of every other status
// together, as others. Each number is one range of the live orders' status index, so no order
// is grouped, compared or read from the table.
struct LiveStatusCounts {
    QString sql;
    std::vector<SqliteValue> args;
};
LiveStatusCounts liveOrderStatusCounts(const std::vector<QString>& statuses);
// The chips' counts, "all" first and then one entry a status, filled by one liveOrderStatusCounts
// statement for the statuses after the first entry: "all" is every live order.
void readLiveStatusCounts(const std::function<std::vector<SqliteRow>(const LiveStatusCounts&)>& query,
                          std::vector<std::pair<QString, std::int64_t>>& counts);

// A row as a JSON object (column order kept; blobs as Base64 text).
Json rowToJson(const SqliteRow& row);
// One column's value as rowToJson holds it.
Json valueToJson(const SqliteValue& value);
// A JSON scalar as a bound value (objects and arrays as their JSON text).
SqliteValue toSqlValue(const Json& value);

}  // namespace korvala::sql_text
