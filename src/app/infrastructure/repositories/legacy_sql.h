#pragma once

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/json.h"
#include "platform/sqlite.h"

namespace korvala {

// The statements the legacy repositories and the outbox run, and the transaction they run
// them in. A transaction joins one already open in the caller; a body that throws rolls the
// whole transaction back and the exception passes on.
class LegacySql {
public:
    virtual ~LegacySql() = default;

    virtual std::vector<SqliteRow> rawQuery(const QString& sql, const std::vector<SqliteValue>& args = {}) = 0;
    // The new row id.
    virtual std::int64_t rawInsert(const QString& sql, const std::vector<SqliteValue>& args) = 0;
    // Rows changed (updates and deletes).
    virtual int rawUpdate(const QString& sql, const std::vector<SqliteValue>& args) = 0;
    virtual void execute(const QString& sql) = 0;
    virtual void transaction(const std::function<void()>& body) = 0;
    virtual bool inTransaction() const = 0;

    // Schema work done once per handle (the outbox tables); not remembered inside a
    // transaction, which could still roll it back.
    bool isSchemaReady(const QString& key) const { return readySchemas_.contains(key); }
    void markSchemaReady(const QString& key) {
        if (!inTransaction()) readySchemas_.insert(key);
    }

private:
    QSet<QString> readySchemas_;
};

// Over one open connection, for callers that hold a bare connection (tests, tools).
class ConnectionLegacySql final : public LegacySql {
public:
    explicit ConnectionLegacySql(SqliteConnection& connection) : connection_(connection) {}

    std::vector<SqliteRow> rawQuery(const QString& sql, const std::vector<SqliteValue>& args = {}) override;
    std::int64_t rawInsert(const QString& sql, const std::vector<SqliteValue>& args) override;
    int rawUpdate(const QString& sql, const std::vector<SqliteValue>& args) override;
    void execute(const QString& sql) override;
    void transaction(const std::function<void()>& body) override;
    bool inTransaction() const override { return connection_.inTransaction(); }

private:
    SqliteConnection& connection_;
};

// Rows as JSON objects, the map form the legacy records read.
std::vector<Json> queryMaps(LegacySql& db, const QString& sql, const std::vector<SqliteValue>& args = {});
// INSERT of the object's keys as columns (values bound); `verb` may be "INSERT OR REPLACE".
std::int64_t insertMap(LegacySql& db, const QString& table, const Json& values,
                       const QString& verb = QStringLiteral("INSERT"));
// UPDATE of the object's keys as columns; the where-clause's values follow.
int updateMap(LegacySql& db, const QString& table, const Json& values, const QString& where,
              const std::vector<SqliteValue>& whereArgs);
// First column of the first row as an integer (0 when absent or NULL).
std::int64_t queryCount(LegacySql& db, const QString& sql, const std::vector<SqliteValue>& args = {});
double queryReal(LegacySql& db, const QString& sql, const std::vector<SqliteValue>& args = {});

}  // namespace korvala
