#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "infrastructure/database/db_executor.h"
#include "infrastructure/database/db_gateway.h"
#include "platform/json.h"
#include "platform/sqlite.h"

namespace korvala {

// Rows as JSON objects, the map form the legacy records read.
std::vector<Json> queryMaps(DbExecutor& db, const QString& sql, const std::vector<SqliteValue>& args = {});
// INSERT of the object's keys as columns (values bound); `verb` may be "INSERT OR REPLACE".
std::int64_t insertMap(DbExecutor& db, const QString& table, const Json& values,
                       const QString& verb = QStringLiteral("INSERT"));
// UPDATE of the object's keys as columns; the where-clause's values follow.
int updateMap(DbExecutor& db, const QString& table, const Json& values, const QString& where,
              const std::vector<SqliteValue>& whereArgs);
// First column of the first row as an integer (0 when absent or NULL).
std::int64_t queryCount(DbExecutor& db, const QString& sql, const std::vector<SqliteValue>& args = {});
double queryReal(DbExecutor& db, const QString& sql, const std::vector<SqliteValue>& args = {});
// Applies `changes` to the row `id` of `table` and queues its DELETE in the same transaction.
// Returns the changed row count; a missing id writes no outbox row.
int softDeleteWithOutbox(DbGateway& db, const QString& table, const QString& entityType, const QString& id,
                         const Json& changes);

}  // namespace korvala
