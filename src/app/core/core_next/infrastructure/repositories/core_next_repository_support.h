#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {

class CoreAppDatabase;

// What every core repository shares: the core connection it works on, the clock and the id
// source. The connection belongs to the CoreAppDatabase handle; a repository never closes it.
struct CoreNextRepositoryContext {
    std::shared_ptr<SqliteConnection> connection;
    const Clock* clock = &SystemClock::instance();
    std::shared_ptr<UuidSource> uuids = std::make_shared<RandomUuidSource>();

    static CoreNextRepositoryContext fromCoreAppDatabase(const CoreAppDatabase& database);

    SqliteConnection& db() const { return *connection; }
    Timestamp now() const { return clock->now(); }
    std::int64_t nowMs() const { return clock->now().epochMilliseconds(); }
    QString newId(const QString& prefix) const { return prefix + uuids->next(); }
};

namespace core_repo {

// Hands each result row to `onRow` as a row record whose column names are read once: for
// reads of thousands of rows, which `query` would first keep whole. The statement is cached.
void forEachRow(SqliteConnection& db, const QString& sql, const std::vector<SqliteValue>& args,
                const std::function<void(const SqliteRow&)>& onRow);
// A column of the statement's current row, as SqliteRow's readers give it, for long reads where
// a row record per row costs more than the row.
std::optional<QString> textAt(const SqliteStatement& row, int column);
std::int64_t int64At(const SqliteStatement& row, int column, std::int64_t fallback);
std::optional<std::int64_t> timeAt(const SqliteStatement& row, int column);

// Lira (legacy double) to kuruş, half away from zero; kuruş back to lira.
std::int64_t toCents(double lira);
double toLira(std::int64_t cents);

// Stored time readers: a number is epoch milliseconds, an integer text too, an ISO text is
// parsed; anything else is none.
std::optional<std::int64_t> parseTimestampMs(const SqliteValue& value);
Timestamp timestampOr(const SqliteValue& value, Timestamp fallback);

// Optional text trimmed; none when blank.
std::optional<QString> trimmedOrNull(const std::optional<QString>& text);
SqliteValue nullableText(const std::optional<QString>& text);
// A column value as the flexible date readers take it.
Json toJson(const SqliteValue& value);
// Local calendar day of a time, and the local midnight that starts a day.
QDate localDate(Timestamp time);
Timestamp localMidnight(QDate date);

}  // namespace core_repo
}  // namespace korvala
