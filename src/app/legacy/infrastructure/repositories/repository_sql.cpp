/*
 * Bridges JSON maps and SQL: rows come out as objects keyed by column name, and objects go in as
 * bound INSERT or UPDATE values. Table names, column names and where-clauses are put into the SQL
 * text as they are, while values are bound as parameters. The soft delete builds on the update
 * helper and pairs it with an outbox entry in one transaction.
 */
#include "infrastructure/repositories/repository_sql.h"

#include <QStringList>
#include <algorithm>
#include <sqlite3.h>

#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"

namespace korvala {

namespace {

// Plain ASCII text goes straight into the map; other text takes the QString road, which also
// replaces bytes that are not UTF-8 as every other read does.
Json columnJson(const SqliteStatement& row, int index) {
    // The type is asked first because SQLite leaves it undefined after a conversion. The text is
    // fetched before its byte count, so the count belongs to the UTF-8 form.
    sqlite3_stmt* const statement = row.handle();
    if (sqlite3_column_type(statement, index) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement, index));
        // SQLite can return a null text pointer when memory runs out; such a column takes the
        // general road below. The accepted text is copied, since SQLite's buffer does not outlive
        // the step.
        if (text && std::all_of(text, text + bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            return std::string(text, bytes);
        }
    }
    return sql_text::valueToJson(row.columnValue(index));
}

}  // namespace

std::vector<Json> queryMaps(DbExecutor& db, const QString& sql, const std::vector<SqliteValue>& args) {
    // Straight from the statement: the rows' name lists are built once, not once per row.
    std::vector<Json> maps;
    // Filled on the first row and reused for the rest, so an empty result never asks for names.
    std::vector<std::string> names;
    bool isUnique = true;
    db.rawQueryEach(sql, args, [&](const SqliteStatement& row) {
        if (names.empty()) {
            for (int i = 0; i < row.columnCount(); ++i) {
                std::string name = toStd(row.columnName(i));
                // A join that selects two columns named id sets this to false, and each row then
                // has a single "id" holding the second one.
                if (std::find(names.begin(), names.end(), name) != names.end()) isUnique = false;
                names.push_back(std::move(name));
            }
        }
        Json map = Json::object();
        if (isUnique) {
            // Appended in column order without a search per column; a repeated name keeps
            // the keyed form below, where the last column of that name wins.
            auto& fields = map.get_ref<Json::object_t&>();
            // Appending straight to the object's storage skips the check for existing keys, which
            // is why this branch needs unique names. It also relies on a Json type that keeps its
            // members in a vector.
            fields.reserve(names.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                fields.emplace_back(names[i], columnJson(row, static_cast<int>(i)));
            }
        } else {
            for (std::size_t i = 0; i < names.size(); ++i) {
                map[names[i]] = columnJson(row, static_cast<int>(i));
            }
        }
        maps.push_back(std::move(map));
    });
    return maps;
}

// Column names come from the repositories' own maps, never from outside input.
std::int64_t insertMap(DbExecutor& db, const QString& table, const Json& values, const QString& verb) {
    // One loop fills both lists, so the nth placeholder meets the nth column. An object with id
    // and name gives "(id, name)" and two bound values. The object needs at least one key, as
    // SQLite rejects an empty column list.
    QStringList columns;
    std::vector<SqliteValue> args;
    for (const auto& [key, value] : values.items()) {
        columns.append(QString::fromStdString(key));
        args.push_back(sql_text::toSqlValue(value));
    }
    // A single arg() call fills the four markers in one pass, so a percent sign inside one part is
    // not taken for a marker.
    return db.rawInsert(QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                            .arg(verb, table, columns.join(QStringLiteral(", ")),
                                 sql_text::placeholders(static_cast<int>(args.size()))),
                        args);
}

int updateMap(DbExecutor& db, const QString& table, const Json& values, const QString& where,
              const std::vector<SqliteValue>& whereArgs) {
    QStringList assignments;
    std::vector<SqliteValue> args;
    for (const auto& [key, value] : values.items()) {
        assignments.append(QString::fromStdString(key) + QStringLiteral(" = ?"));
        args.push_back(sql_text::toSqlValue(value));
    }
    // The where values go last because their placeholders follow those of SET. With {"name": "b"}
    // and "id = ?", the bound order is "b", then the id. An empty object would leave SET without
    // assignments, which SQLite rejects.
    args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    return db.rawUpdate(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assignments.join(QStringLiteral(", ")), where), args);
}

namespace {

// The result points into `rows`, so the caller must hold the rows in a variable while using it.
const SqliteValue* firstValue(const std::vector<SqliteRow>& rows) {
    if (rows.empty() || rows.front().size() == 0) return nullptr;
    return &rows.front().at(0);
}

}  // namespace

std::int64_t queryCount(DbExecutor& db, const QString& sql, const std::vector<SqliteValue>& args) {
    const std::vector<SqliteRow> rows = db.rawQuery(sql, args);
    const SqliteValue* value = firstValue(rows);
    if (!value) return 0;
    if (const auto* integer = std::get_if<std::int64_t>(value)) return *integer;
    // A real result is cut toward zero, so 2.9 counts as 2. Text, like NULL, falls through to 0.
    if (const auto* real = std::get_if<double>(value)) return static_cast<std::int64_t>(*real);
    return 0;
}

double queryReal(DbExecutor& db, const QString& sql, const std::vector<SqliteValue>& args) {
    const std::vector<SqliteRow> rows = db.rawQuery(sql, args);
    const SqliteValue* value = firstValue(rows);
    if (!value) return 0.0;
    if (const auto* integer = std::get_if<std::int64_t>(value)) return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(value)) return *real;
    return 0.0;
}

// The row stays in the table: the delete is an UPDATE with `changes`, and the same map becomes the
// outbox payload. `changes` must therefore hold at least one column.
int softDeleteWithOutbox(DbGateway& db, const QString& table, const QString& entityType, const QString& id,
                         const Json& changes) {
    int changed = 0;
    db.transaction([&] {
        changed = updateMap(db, table, changes, QStringLiteral("id = ?"), {id});
        // Leaves only the lambda; the transaction then ends with nothing queued.
        if (changed == 0) return;
        SyncOutboxV4::enqueue(db, id, entityType, QStringLiteral("DELETE"), changes);
    });
    return changed;
}

}  // namespace korvala
