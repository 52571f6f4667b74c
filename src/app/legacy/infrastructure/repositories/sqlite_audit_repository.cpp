#include "infrastructure/repositories/sqlite_audit_repository.h"

#include <sqlite3.h>

#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/statement_columns.h"
#include "platform/crypto.h"
#include "platform/sqlite.h"
#include "platform/sqlite_value_text.h"

namespace korvala {

namespace {

const QString chainedRows = QStringLiteral("record_hash IS NOT NULL AND record_hash <> ''");

SqliteValue value(const std::optional<QString>& text) { return text ? SqliteValue(*text) : SqliteValue(); }

// Stored form of a bound: UTC with three fraction digits, comparable as text with the stamps.
QString boundText(const Timestamp& time) { return Timestamp::fromMilliseconds(time.epochMilliseconds()).toUtcIso(); }

// A text column as the row's map form gives it, read straight from the statement; none for
// NULL or a missing column.
std::optional<QString> columnText(const SqliteStatement& row, int column) {
    if (column < 0) return std::nullopt;
    sqlite3_stmt* statement = row.handle();
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL: return std::nullopt;
        case SQLITE_TEXT: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(statement, column)) : QString();
        }
        default: return sqliteValueText(row.columnValue(column));
    }
}

// One string per distinct value of a column with few of them (types, users, devices), so a
// long list holds and frees a handful of strings there instead of one per row.
class SharedColumnTexts {
public:
    std::optional<QString> read(const SqliteStatement& row, int column) {
        sqlite3_stmt* statement = row.handle();
        if (column < 0 || sqlite3_column_type(statement, column) != SQLITE_TEXT) return columnText(row, column);
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        if (!bytes) return QString();
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        const std::string_view stored(bytes, size);
        for (const Entry& entry : entries_) {
            if (entry.bytes == stored) return entry.text;
        }
        QString text = QString::fromUtf8(bytes, static_cast<qsizetype>(size));
        if (entries_.size() < kLimit) entries_.push_back({std::string(stored), text});
        return text;
    }

private:
    static constexpr std::size_t kLimit = 32;
    struct Entry {
        std::string bytes;
        QString text;
    };
    std::vector<Entry> entries_;
};

// The same event read by column index, for lists of tens of thousands of events.
class EventRowReader {
public:
    // `stampText` receives the stored stamp as it is, for the chain's hash.
    AuditEvent read(const SqliteStatement& row, QString* stampText = nullptr) {
        columns_.locate(row);
        const auto text = [this, &row](int field) { return columnText(row, columns_.at(field)); };
        const auto shared = [this, &row](int field) { return shared_[field].read(row, columns_.at(field)); };
        AuditEvent event;
        event.id = text(id).value_or(QString());
        event.eventType = shared(eventType).value_or(QString());
        event.entityType = shared(entityType).value_or(QString());
        event.entityId = text(entityId);
        event.userId = shared(userId);
        event.userName = shared(userName);
        event.oldValue = text(oldValue);
        event.newValue = text(newValue);
        const QString stamp = text(timestamp).value_or(QString());
        event.timestamp = Timestamp::parse(stamp).value_or(Timestamp{});
        if (stampText) *stampText = stamp;
        event.deviceId = shared(deviceId);
        event.notes = text(notes);
        event.previousHash = text(previousHash);
        event.recordHash = text(recordHash);
        return event;
    }
    // Where the id and the stamp sit in the statement last read.
    int idColumn() const { return columns_.at(id); }
    int timestampColumn() const { return columns_.at(timestamp); }

private:
    enum Field { id, eventType, entityType, entityId, userId, userName, oldValue, newValue, timestamp, deviceId, notes,
                 previousHash, recordHash, fieldCount };
    static constexpr const char* kNames[] = {"id",        "event_type", "entity_type", "entity_id", "user_id",
                                             "user_name", "old_value",  "new_value",   "timestamp", "device_id",
                                             "notes",     "previous_hash", "record_hash"};
    StatementColumnIndex columns_{kNames, fieldCount};
    std::array<SharedColumnTexts, fieldCount> shared_{};
};

struct EventsQuery {
    QString sql;
    DbArguments arguments;
};

EventsQuery eventsQuery(const std::optional<QString>& eventType, const std::optional<Timestamp>& start,
                        const std::optional<Timestamp>& end) {
    EventsQuery query{QStringLiteral("SELECT * FROM audit_events WHERE 1 = 1"), {}};
    if (eventType && !eventType->isEmpty()) {
        query.sql += QStringLiteral(" AND event_type = ?");
        query.arguments.emplace_back(*eventType);
    }
    // Stamps are UTC; the bounds are absolute times, so a local day's bounds arrive converted.
    if (start) {
        query.sql += QStringLiteral(" AND timestamp >= ?");
        query.arguments.emplace_back(boundText(*start));
    }
    if (end) {
        query.sql += QStringLiteral(" AND timestamp <= ?");
        query.arguments.emplace_back(boundText(*end));
    }
    return query;
}

EventsQuery searchQuery(const QString& text) {
    return {QStringLiteral("SELECT * FROM audit_events WHERE user_name LIKE ?1 ESCAPE '\\' OR notes LIKE ?1 ESCAPE '\\' "
                           "OR entity_id LIKE ?1 ESCAPE '\\' OR event_type LIKE ?1 ESCAPE '\\' "
                           "OR entity_type LIKE ?1 ESCAPE '\\'"),
            {sql_text::containsPattern(text)}};
}

// The events of a statement, newest first: "timestamp DESC, id DESC" as SQLite compares the
// stored values (NULL lowest, then numbers, text and blobs, bytes in order, a prefix first).
// Sorted here on the two keys alone: SQLite's sorter carries the whole rows and spills a long
// list of them to a temporary file.
class NewestFirstEvents {
public:
    void add(const SqliteStatement& row) {
        AuditEvent event = reader_.read(row);
        keys_.push_back({valueOf(row, reader_.timestampColumn()), valueOf(row, reader_.idColumn()), events_.size()});
        events_.push_back(std::move(event));
    }

    std::vector<AuditEvent> take() {
        const auto isNewer = [this](const Key& left, const Key& right) {
            const int byTime = compare(left.timestamp, right.timestamp);
            return byTime != 0 ? byTime > 0 : compare(left.id, right.id) > 0;
        };
        // A trail is mostly read back in the order it was written, oldest first.
        if (std::is_sorted(keys_.rbegin(), keys_.rend(), isNewer)) {
            std::reverse(events_.begin(), events_.end());
            keys_.clear();
            bytes_.clear();
            return std::move(events_);
        }
        std::sort(keys_.begin(), keys_.end(), isNewer);
        std::vector<AuditEvent> sorted;
        sorted.reserve(events_.size());
        for (const Key& key : keys_) sorted.push_back(std::move(events_[key.index]));
        events_.clear();
        keys_.clear();
        bytes_.clear();
        return sorted;
    }

private:
    // SQLite's storage classes in its order of comparison.
    enum class Rank { null, number, text, blob };
    struct Value {
        Rank rank = Rank::null;
        double number = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    struct Key {
        Value timestamp;
        Value id;
        std::size_t index;
    };

    Value valueOf(const SqliteStatement& row, int column) {
        Value value;
        if (column < 0) return value;
        sqlite3_stmt* statement = row.handle();
        switch (sqlite3_column_type(statement, column)) {
            case SQLITE_NULL: return value;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                value.rank = Rank::number;
                value.number = sqlite3_column_double(statement, column);
                return value;
            case SQLITE_TEXT: value.rank = Rank::text; break;
            default: value.rank = Rank::blob; break;
        }
        // The stored bytes, as the BINARY collation compares them.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        value.offset = bytes_.size();
        value.size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        if (bytes) bytes_.append(bytes, value.size);
        return value;
    }

    int compare(const Value& left, const Value& right) const {
        if (left.rank != right.rank) return left.rank < right.rank ? -1 : 1;
        switch (left.rank) {
            case Rank::null: return 0;
            case Rank::number: return left.number < right.number ? -1 : (right.number < left.number ? 1 : 0);
            default: {
                const std::string_view a(bytes_.data() + left.offset, left.size);
                const std::string_view b(bytes_.data() + right.offset, right.size);
                return a.compare(b);
            }
        }
    }

    EventRowReader reader_;
    std::vector<AuditEvent> events_;
    std::vector<Key> keys_;
    std::string bytes_;
};

std::vector<AuditEvent> readOn(SqliteConnection& connection, const EventsQuery& query) {
    NewestFirstEvents events;
    connection.queryEachCached(query.sql, query.arguments, [&](const SqliteStatement& row) { events.add(row); });
    return events.take();
}

std::vector<AuditEvent> readThrough(DbGateway& db, const EventsQuery& query) {
    NewestFirstEvents events;
    db.rawQueryEach(query.sql, query.arguments, [&](const SqliteStatement& row) { events.add(row); });
    return events.take();
}

}  // namespace

AuditEvent SqliteAuditRepository::append(const AuditEvent& event) {
    return db_.transaction([&] {
        // The newest time first, on its index, then the highest id at that time: one ordering of
        // both would sort the whole trail at every event.
        const DbRows latest = db_.rawQuery(
            QStringLiteral("SELECT record_hash, timestamp FROM audit_events WHERE %1 AND timestamp = "
                           "(SELECT timestamp FROM audit_events WHERE %1 ORDER BY timestamp DESC LIMIT 1) "
                           "ORDER BY id DESC LIMIT 1")
                .arg(chainedRows));
        AuditEvent stored = event;
        stored.timestamp = Timestamp::fromMilliseconds(event.timestamp.epochMilliseconds());
        stored.previousHash.reset();
        if (!latest.empty()) {
            stored.previousHash = latest.front().text(QStringLiteral("record_hash"));
            // A clock set back must not put the event before its predecessor in the chain.
            const auto previousTime = Timestamp::parse(latest.front().textOr(QStringLiteral("timestamp")));
            if (previousTime && stored.timestamp <= *previousTime) {
                stored.timestamp = Timestamp::fromMilliseconds(previousTime->epochMilliseconds()).plusMilliseconds(1);
            }
        }
        stored.recordHash = stored.computeRecordHash();
        db_.rawInsert(QStringLiteral("INSERT INTO audit_events (id, event_type, entity_type, entity_id, user_id, "
                                     "user_name, old_value, new_value, timestamp, device_id, notes, previous_hash, "
                                     "record_hash) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                      {stored.id, stored.eventType, stored.entityType, value(stored.entityId), value(stored.userId),
                       value(stored.userName), value(stored.oldValue), value(stored.newValue), stored.timestampText(),
                       value(stored.deviceId), value(stored.notes), value(stored.previousHash), *stored.recordHash});
        return stored;
    });
}

std::vector<AuditEvent> SqliteAuditRepository::getEvents(const std::optional<QString>& eventType,
                                                         const std::optional<Timestamp>& start,
                                                         const std::optional<Timestamp>& end) {
    return readThrough(db_, eventsQuery(eventType, start, end));
}

std::vector<AuditEvent> SqliteAuditRepository::search(const QString& text) { return readThrough(db_, searchQuery(text)); }

std::vector<AuditEvent> SqliteAuditRepository::getEventsOn(SqliteConnection& connection, const std::optional<QString>& eventType,
                                                           const std::optional<Timestamp>& start,
                                                           const std::optional<Timestamp>& end) {
    return readOn(connection, eventsQuery(eventType, start, end));
}

std::vector<AuditEvent> SqliteAuditRepository::searchOn(SqliteConnection& connection, const QString& text) {
    return readOn(connection, searchQuery(text));
}

namespace {

const QString chainQuery = QStringLiteral("SELECT * FROM audit_events WHERE ") + chainedRows + QStringLiteral(" ORDER BY timestamp, id");

// The hash input of one row written straight from the stored UTF-8, as the JSON dump of
// `AuditEvent::hashInput` would write it: the fields in that order, strings escaped alike.
// Declines (false) a row it cannot write byte for byte the same way: a column that is not
// text or null, text that is not valid UTF-8, or text opening with a byte-order mark.
class ChainRowWriter {
public:
    enum Field { id, eventType, entityType, entityId, userId, userName, oldValue, newValue, timestamp, deviceId, notes,
                 previousHash, recordHash, fieldCount };

    bool write(const SqliteStatement& row) {
        columns_.locate(row);
        sqlite3_stmt* statement = row.handle();
        for (int field = 0; field < fieldCount; ++field) {
            const int column = columns_.at(field);
            Text& text = texts_[field];
            text = {};
            if (column < 0) continue;
            const int type = sqlite3_column_type(statement, column);
            if (type == SQLITE_NULL) continue;
            if (type != SQLITE_TEXT) return false;
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            const int size = sqlite3_column_bytes(statement, column);
            const QByteArrayView view(bytes, size);
            if (view.startsWith("\xEF\xBB\xBF") || (!isAscii(bytes, size) && !view.isValidUtf8())) return false;
            text = {bytes, size, true};
        }
        input_.clear();
        member("{\"id\":", id, false);
        member(",\"event_type\":", eventType, false);
        member(",\"entity_type\":", entityType, false);
        member(",\"entity_id\":", entityId, true);
        member(",\"user_id\":", userId, true);
        member(",\"user_name\":", userName, true);
        member(",\"old_value\":", oldValue, true);
        member(",\"new_value\":", newValue, true);
        member(",\"timestamp\":", timestamp, false);
        member(",\"device_id\":", deviceId, true);
        member(",\"notes\":", notes, true);
        member(",\"previous_hash\":", previousHash, true);
        input_ += '}';
        return true;
    }

    const std::string& input() const { return input_; }
    // The field as stored; none when null or absent.
    std::optional<std::string_view> text(Field field) const {
        const Text& text = texts_[field];
        return text.isPresent ? std::optional(std::string_view(text.bytes, static_cast<std::size_t>(text.size))) : std::nullopt;
    }

private:
    struct Text {
        const char* bytes = nullptr;
        int size = 0;
        bool isPresent = false;
    };

    // Eight bytes at a time: the stored text is mostly plain ASCII that needs no escape.
    static constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    static constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    static std::uint64_t word(const char* bytes) {
        std::uint64_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    static bool isAscii(const char* bytes, int size) {
        int i = 0;
        for (; i + 8 <= size; i += 8) {
            if (word(bytes + i) & kHighs) return false;
        }
        for (; i < size; ++i) {
            if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
        }
        return true;
    }
    // Whether any of the eight bytes is below 0x20, '"' or '\\'.
    static bool mayNeedEscape(std::uint64_t bytes) {
        const auto hasZero = [](std::uint64_t value) { return (value - kOnes) & ~value & kHighs; };
        return ((bytes - kOnes * 0x20) & ~bytes & kHighs) | hasZero(bytes ^ (kOnes * '"')) | hasZero(bytes ^ (kOnes * '\\'));
    }

    // `prefix` is the separator, the quoted name and the colon.
    void member(std::string_view prefix, Field field, bool isNullable) {
        input_ += prefix;
        const Text& text = texts_[field];
        if (!text.isPresent && isNullable) {
            input_ += "null";
            return;
        }
        input_ += '"';
        // Runs of bytes that need no escape are copied whole.
        int run = 0;
        int i = 0;
        while (i < text.size) {
            if (i + 8 <= text.size && !mayNeedEscape(word(text.bytes + i))) {
                i += 8;
                continue;
            }
            for (const int stop = std::min(i + 8, text.size); i < stop; ++i) {
                const auto byte = static_cast<unsigned char>(text.bytes[i]);
                if (byte > 0x1F && byte != '"' && byte != '\\') continue;
                input_.append(text.bytes + run, static_cast<std::size_t>(i - run));
                escape(byte);
                run = i + 1;
            }
        }
        input_.append(text.bytes + run, static_cast<std::size_t>(text.size - run));
        input_ += '"';
    }
    void escape(unsigned char byte) {
        switch (byte) {
            case '"': input_ += "\\\""; return;
            case '\\': input_ += "\\\\"; return;
            case '\b': input_ += "\\b"; return;
            case '\f': input_ += "\\f"; return;
            case '\n': input_ += "\\n"; return;
            case '\r': input_ += "\\r"; return;
            case '\t': input_ += "\\t"; return;
            default: break;
        }
        if (byte > 0x1F) {
            input_ += static_cast<char>(byte);
            return;
        }
        static constexpr char hex[] = "0123456789abcdef";
        input_ += "\\u00";
        input_ += hex[byte >> 4];
        input_ += hex[byte & 0xF];
    }

    static constexpr const char* kNames[] = {"id",        "event_type", "entity_type", "entity_id", "user_id",
                                             "user_name", "old_value",  "new_value",   "timestamp", "device_id",
                                             "notes",     "previous_hash", "record_hash"};
    StatementColumnIndex columns_{kNames, fieldCount};
    std::array<Text, fieldCount> texts_{};
    std::string input_;
};

// Follows the chain row by row as the statement hands them over; the first break is the answer.
// Most rows are hashed from their stored bytes; a row the writer declines goes through the event.
class ChainCheck {
public:
    void visit(const SqliteStatement& row) {
        if (!report_.isValid) return;
        if (writer_.write(row)) {
            visitWritten(row);
            return;
        }
        QString stamp;
        const AuditEvent event = reader_.read(row, &stamp);
        const auto previous =
            event.previousHash && !event.previousHash->isEmpty() ? event.previousHash : std::optional<QString>();
        if (previous != expected()) {
            report_ = {false, AuditIntegrityReport::Break::previousHashMismatch, event.id};
            return;
        }
        // The stored text is hashed as it is: re-formatting it could hide or invent a change.
        const QString hash = AuditEvent::hashOf(AuditEvent::hashInput(event.id, event.eventType, event.entityType, event.entityId,
                                                                      event.userId, event.userName, event.oldValue, event.newValue,
                                                                      stamp, event.deviceId, event.notes, event.previousHash));
        if (hash != event.recordHash) {
            report_ = {false, AuditIntegrityReport::Break::recordHashMismatch, event.id};
            return;
        }
        expectedPrevious_ = event.recordHash->toStdString();
    }
    const AuditIntegrityReport& report() const { return report_; }

private:
    std::optional<QString> expected() const {
        return expectedPrevious_ ? std::optional(QString::fromStdString(*expectedPrevious_)) : std::nullopt;
    }
    QString idOf() const {
        const std::optional<std::string_view> id = writer_.text(ChainRowWriter::id);
        return id ? QString::fromUtf8(id->data(), static_cast<qsizetype>(id->size())) : QString();
    }
    void visitWritten(const SqliteStatement&) {
        std::optional<std::string_view> previous = writer_.text(ChainRowWriter::previousHash);
        if (previous && previous->empty()) previous.reset();
        const bool isLinked = previous ? expectedPrevious_ && *previous == *expectedPrevious_ : !expectedPrevious_;
        if (!isLinked) {
            report_ = {false, AuditIntegrityReport::Break::previousHashMismatch, idOf()};
            return;
        }
        const std::string& input = writer_.input();
        const QByteArray digest = crypto::sha256(QByteArray::fromRawData(input.data(), static_cast<qsizetype>(input.size())));
        static constexpr char hex[] = "0123456789abcdef";
        std::array<char, 64> hash{};
        for (int i = 0; i < 32; ++i) {
            const auto byte = static_cast<unsigned char>(digest[i]);
            hash[std::size_t(2 * i)] = hex[byte >> 4];
            hash[std::size_t(2 * i + 1)] = hex[byte & 0xF];
        }
        const std::optional<std::string_view> stored = writer_.text(ChainRowWriter::recordHash);
        if (!stored || *stored != std::string_view(hash.data(), hash.size())) {
            report_ = {false, AuditIntegrityReport::Break::recordHashMismatch, idOf()};
            return;
        }
        expectedPrevious_ = std::string(*stored);
    }

    EventRowReader reader_;
    ChainRowWriter writer_;
    std::optional<std::string> expectedPrevious_;
    AuditIntegrityReport report_;
};

}  // namespace

AuditIntegrityReport SqliteAuditRepository::checkIntegrity() {
    ChainCheck check;
    db_.rawQueryEach(chainQuery, {}, [&check](const SqliteStatement& row) { check.visit(row); });
    return check.report();
}

AuditIntegrityReport SqliteAuditRepository::checkIntegrityOn(SqliteConnection& connection) {
    ChainCheck check;
    connection.queryEachCached(chainQuery, {}, [&check](const SqliteStatement& row) { check.visit(row); });
    return check.report();
}

std::pair<Timestamp, Timestamp> SqliteAuditRepository::localDayBounds(const QDate& day) {
    const QDate next = day.addDays(1);
    const Timestamp start = Timestamp::fromLocal(day.year(), day.month(), day.day());
    const Timestamp end = Timestamp::fromLocal(next.year(), next.month(), next.day()).plusMicroseconds(-1);
    return {start, end};
}

}  // namespace korvala
