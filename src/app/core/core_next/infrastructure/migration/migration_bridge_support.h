#pragma once

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/json.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala::migration_bridge {

// Readers of legacy rows, whose columns vary with the file's age: a column the row lacks
// reads as NULL.
bool hasValue(const SqliteRow& row, const QString& column);
// Text form of any value; none for NULL.
std::optional<QString> textOf(const SqliteRow& row, const QString& column);
QString textOr(const SqliteRow& row, const QString& column, const QString& fallback = {});
// The first of the columns that holds a value.
std::optional<QString> firstText(const SqliteRow& row, std::initializer_list<const char*> columns);
std::optional<double> numberOf(const SqliteRow& row, const QString& column);
// Integer part of a number (text that holds one included).
std::optional<std::int64_t> integerOf(const SqliteRow& row, const QString& column);
// Kuruş of a lira value, half away from zero; none counts as 0.
std::int64_t liraCents(std::optional<double> lira);
// A kuruş shadow column read first, as older files keep it: a shadow of 0 beside a non-zero
// lira value is the column's default, never written, so the lira value counts instead.
std::int64_t minorFirstCents(const SqliteRow& row, const QString& minorColumn, const QString& liraColumn);
// Columns the core stores with a fixed type: any other kind of value fails the run.
std::optional<QString> strictText(const SqliteRow& row, const QString& column);
std::optional<std::int64_t> strictInteger(const SqliteRow& row, const QString& column);
SqliteValue nullable(const std::optional<QString>& text);

// Epoch ms of a legacy time: an integer is already epoch ms; other values are read as
// ISO-8601 text (local time without a zone); anything else is `fallback`.
std::int64_t epochMs(const SqliteRow& row, const QString& column, std::int64_t fallback);
std::optional<std::int64_t> optionalEpochMs(const SqliteRow& row, const QString& column);
// ISO-8601 text only: an integer does not parse.
std::optional<std::int64_t> isoEpochMs(const SqliteRow& row, const QString& column);

// The row as a JSON object, column names as keys, values as stored.
Json rowToJson(const SqliteRow& row);

bool legacyTableExists(SqliteConnection& connection, const QString& table);
// Column names of a table the code names; ArgumentError for anything but a plain identifier.
QSet<QString> tableColumns(SqliteConnection& connection, const QString& table);

// Every core write of one run. Statements are prepared once per connection and reused for
// every row; a refusal of SQLite becomes a Turkish message that names the core table and the
// legacy record instead of SQLite's own text.
class CoreRowWriter {
public:
    using RowHook = std::function<void(std::int64_t rowsWritten)>;

    CoreRowWriter(SqliteConnection& core, RowHook afterRow) : core_(core), afterRow_(std::move(afterRow)) {}

    // Returns the number of rows changed (0 when an insert-or-ignore dropped the row).
    int write(const QString& sql, const std::vector<SqliteValue>& values, const QString& table,
              const QString& legacyId);
    SqliteConnection& connection() const { return core_; }

    [[noreturn]] static void failRecord(const QString& table, const QString& legacyId, const QString& reason);
    // A constraint refusal in Turkish; any other error is rethrown as it is.
    [[noreturn]] static void failWrite(const SqliteError& error, const QString& table, const QString& legacyId);

private:
    SqliteConnection& core_;
    const RowHook afterRow_;
    std::int64_t rowsWritten_ = 0;
};

// What every step of a run shares.
struct MigrationRun {
    SqliteConnection& legacy;
    CoreRowWriter& writer;
    const Clock& clock;
    bool fullScope = true;

    SqliteConnection& core() const { return writer.connection(); }
    // Read anew for every row.
    std::int64_t nowMs() const { return clock.now().epochMilliseconds(); }
};

// An insert-or-ignore that left no row of its id lost the record to a clash on another unique
// column; going on would drop it without a word. `table` is a code constant.
void requireRecordKept(const MigrationRun& run, int written, const QString& table, const QString& id,
                       const QString& reason);

// A hidden, deleted product that keeps a line attached whose product no longer exists.
void writePlaceholderProduct(const MigrationRun& run, const QString& id, const QString& barcode, const QString& name,
                             std::int64_t priceCents, QSet<QString>& productIds);

}  // namespace korvala::migration_bridge
