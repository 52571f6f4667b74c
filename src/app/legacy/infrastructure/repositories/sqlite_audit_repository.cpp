#include "infrastructure/repositories/sqlite_audit_repository.h"

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/repositories/statement_columns.h"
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

// Follows the chain row by row as the statement hands them over; the first break is the answer.
class ChainCheck {
public:
    void visit(const SqliteStatement& row) {
        if (!report_.isValid) return;
        QString stamp;
        const AuditEvent event = reader_.read(row, &stamp);
        const auto previous =
            event.previousHash && !event.previousHash->isEmpty() ? event.previousHash : std::optional<QString>();
        if (previous != expectedPrevious_) {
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
        expectedPrevious_ = event.recordHash;
    }
    const AuditIntegrityReport& report() const { return report_; }

private:
    EventRowReader reader_;
    std::optional<QString> expectedPrevious_;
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
