#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sqlite.h"

namespace korvala {

using DbRows = std::vector<SqliteRow>;
using DbArguments = std::vector<SqliteValue>;
// Column → value, in the order the columns are written.
using DbValues = std::vector<std::pair<QString, SqliteValue>>;

// SQLite's conflict clause for an insert.
enum class ConflictAlgorithm { rollback, abort, fail, ignore, replace };

struct DbQueryOptions {
    std::optional<QStringList> columns;
    QString where;
    DbArguments whereArgs;
    QString orderBy;
    std::optional<int> limit;
    std::optional<int> offset;
};

// The nine statements repositories run. Table and column names are code, not input: names
// that are not plain identifiers are refused with ArgumentError. Values always bind.
class DbExecutor {
public:
    virtual ~DbExecutor() = default;

    virtual DbRows query(const QString& table, const DbQueryOptions& options = {}) = 0;
    virtual DbRows rawQuery(const QString& sql, const DbArguments& arguments = {}) = 0;
    // As rawQuery, handing each row's statement to `onRow` instead of building rows, for hot
    // readers that look their columns up by index. Returns the row count.
    virtual int rawQueryEach(const QString& sql, const DbArguments& arguments,
                             const std::function<void(const SqliteStatement&)>& onRow) = 0;
    // The new row id.
    virtual std::int64_t insert(const QString& table, const DbValues& values,
                                std::optional<ConflictAlgorithm> conflictAlgorithm = std::nullopt) = 0;
    // Rows changed.
    virtual int update(const QString& table, const DbValues& values, const QString& where,
                       const DbArguments& whereArgs = {}) = 0;
    virtual int deleteRows(const QString& table, const QString& where, const DbArguments& whereArgs = {}) = 0;
    virtual std::int64_t rawInsert(const QString& sql, const DbArguments& arguments = {}) = 0;
    virtual int rawUpdate(const QString& sql, const DbArguments& arguments = {}) = 0;
    virtual int rawDelete(const QString& sql, const DbArguments& arguments = {}) = 0;
    // Statements without a result, such as DDL.
    virtual void execute(const QString& sql) = 0;
    // The connection the statements run on, for per-connection memos; may open it.
    virtual SqliteConnection& sqliteConnection() = 0;
};

}  // namespace korvala
