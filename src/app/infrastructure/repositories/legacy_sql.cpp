/*
 * Passes each legacy statement on to the one SqliteConnection it was given.
 */
#include "infrastructure/repositories/legacy_sql.h"

namespace korvala {

std::vector<SqliteRow> ConnectionLegacySql::rawQuery(const QString& sql, const std::vector<SqliteValue>& args) {
    return connection_.query(sql, args);
}

std::int64_t ConnectionLegacySql::rawInsert(const QString& sql, const std::vector<SqliteValue>& args) {
    // The row id is read right after the insert, before another insert on this connection can
    // replace it.
    connection_.execute(sql, args);
    return connection_.lastInsertRowId();
}

int ConnectionLegacySql::rawUpdate(const QString& sql, const std::vector<SqliteValue>& args) {
    return connection_.execute(sql, args);
}

void ConnectionLegacySql::execute(const QString& sql) { connection_.exec(sql); }

void ConnectionLegacySql::transaction(const std::function<void()>& body) {
    SqliteTransaction guard(connection_);
    body();
    // Reached only when body returns; a throw destroys the guard uncommitted.
    guard.commit();
}

}  // namespace korvala
