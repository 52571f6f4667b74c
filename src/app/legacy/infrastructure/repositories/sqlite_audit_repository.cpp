#include "infrastructure/repositories/sqlite_audit_repository.h"

#include <sqlite3.h>

#include <QByteArrayView>
#include <array>
#include <string>
#include <string_view>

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

// The same event read by column index, for lists of tens of thousands of events.
class EventRowReader {
public:
    // `stampText` receives the stored stamp as it is, for the chain's hash.
    AuditEvent read(const SqliteStatement& row, QString* stampText = nullptr) {
        columns_.locate(row);
        const auto text = [this, &row](int field) -> std::optional<QString> {
            const int column = columns_.at(field);
            return column < 0 ? std::nullopt : sqliteValueText(row.columnValue(column));
        };
        AuditEvent event;
        event.id = text(id).value_or(QString());
        event.eventType = text(eventType).value_or(QString());
        event.entityType = text(entityType).value_or(QString());
        event.entityId = text(entityId);
        event.userId = text(userId);
        event.userName = text(userName);
        event.oldValue = text(oldValue);
        event.newValue = text(newValue);
        const QString stamp = text(timestamp).value_or(QString());
        event.timestamp = Timestamp::parse(stamp).value_or(Timestamp{});
        if (stampText) *stampText = stamp;
        event.deviceId = text(deviceId);
        event.notes = text(notes);
        event.previousHash = text(previousHash);
        event.recordHash = text(recordHash);
        return event;
    }

private:
    enum Field { id, eventType, entityType, entityId, userId, userName, oldValue, newValue, timestamp, deviceId, notes,
                 previousHash, recordHash, fieldCount };
    static constexpr const char* kNames[] = {"id",        "event_type", "entity_type", "entity_id", "user_id",
                                             "user_name", "old_value",  "new_value",   "timestamp", "device_id",
                                             "notes",     "previous_hash", "record_hash"};
    StatementColumnIndex columns_{kNames, fieldCount};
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
    query.sql += QStringLiteral(" ORDER BY timestamp DESC, id DESC");
    return query;
}

EventsQuery searchQuery(const QString& text) {
    return {QStringLiteral("SELECT * FROM audit_events WHERE user_name LIKE ?1 ESCAPE '\\' OR notes LIKE ?1 ESCAPE '\\' "
                           "OR entity_id LIKE ?1 ESCAPE '\\' OR event_type LIKE ?1 ESCAPE '\\' "
                           "OR entity_type LIKE ?1 ESCAPE '\\' ORDER BY timestamp DESC, id DESC"),
            {sql_text::containsPattern(text)}};
}

std::vector<AuditEvent> readOn(SqliteConnection& connection, const EventsQuery& query) {
    std::vector<AuditEvent> events;
    EventRowReader reader;
    connection.queryEachCached(query.sql, query.arguments, [&](const SqliteStatement& row) { events.push_back(reader.read(row)); });
    return events;
}

std::vector<AuditEvent> readThrough(DbGateway& db, const EventsQuery& query) {
    std::vector<AuditEvent> events;
    EventRowReader reader;
    db.rawQueryEach(query.sql, query.arguments, [&](const SqliteStatement& row) { events.push_back(reader.read(row)); });
    return events;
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
            if (view.startsWith("\xEF\xBB\xBF") || !view.isValidUtf8()) return false;
            text = {bytes, size, true};
        }
        input_.clear();
        input_ += '{';
        member("id", id, false);
        member("event_type", eventType, false);
        member("entity_type", entityType, false);
        member("entity_id", entityId, true);
        member("user_id", userId, true);
        member("user_name", userName, true);
        member("old_value", oldValue, true);
        member("new_value", newValue, true);
        member("timestamp", timestamp, false);
        member("device_id", deviceId, true);
        member("notes", notes, true);
        member("previous_hash", previousHash, true);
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

    void member(const char* name, Field field, bool isNullable) {
        if (input_.size() > 1) input_ += ',';
        input_ += '"';
        input_ += name;
        input_ += "\":";
        const Text& text = texts_[field];
        if (!text.isPresent && isNullable) {
            input_ += "null";
            return;
        }
        input_ += '"';
        // Runs of bytes that need no escape are copied whole.
        int run = 0;
        for (int i = 0; i < text.size; ++i) {
            const auto byte = static_cast<unsigned char>(text.bytes[i]);
            if (byte > 0x1F && byte != '"' && byte != '\\') continue;
            input_.append(text.bytes + run, static_cast<std::size_t>(i - run));
            escape(byte);
            run = i + 1;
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
