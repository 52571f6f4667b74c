#include "infrastructure/repositories/sqlite_audit_repository.h"

#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/sql_text.h"

namespace korvala {

namespace {

const QString chainedRows = QStringLiteral("record_hash IS NOT NULL AND record_hash <> ''");

SqliteValue value(const std::optional<QString>& text) { return text ? SqliteValue(*text) : SqliteValue(); }

std::optional<QString> optionalText(const SqliteRow& row, const QString& column) {
    return row.isNull(column) ? std::nullopt : row.text(column);
}

// Stored form of a bound: UTC with three fraction digits, comparable as text with the stamps.
QString boundText(const Timestamp& time) { return Timestamp::fromMilliseconds(time.epochMilliseconds()).toUtcIso(); }

AuditEvent toEvent(const SqliteRow& row) {
    AuditEvent event;
    event.id = row.textOr(QStringLiteral("id"));
    event.eventType = row.textOr(QStringLiteral("event_type"));
    event.entityType = row.textOr(QStringLiteral("entity_type"));
    event.entityId = optionalText(row, QStringLiteral("entity_id"));
    event.userId = optionalText(row, QStringLiteral("user_id"));
    event.userName = optionalText(row, QStringLiteral("user_name"));
    event.oldValue = optionalText(row, QStringLiteral("old_value"));
    event.newValue = optionalText(row, QStringLiteral("new_value"));
    event.timestamp = Timestamp::parse(row.textOr(QStringLiteral("timestamp"))).value_or(Timestamp{});
    event.deviceId = optionalText(row, QStringLiteral("device_id"));
    event.notes = optionalText(row, QStringLiteral("notes"));
    event.previousHash = optionalText(row, QStringLiteral("previous_hash"));
    event.recordHash = optionalText(row, QStringLiteral("record_hash"));
    return event;
}

std::vector<AuditEvent> toEvents(const DbRows& rows) {
    std::vector<AuditEvent> events;
    events.reserve(rows.size());
    for (const auto& row : rows) events.push_back(toEvent(row));
    return events;
}

}  // namespace

AuditEvent SqliteAuditRepository::append(const AuditEvent& event) {
    return db_.transaction([&] {
        const DbRows latest = db_.rawQuery(QStringLiteral("SELECT record_hash, timestamp FROM audit_events WHERE ") +
                                           chainedRows + QStringLiteral(" ORDER BY timestamp DESC, id DESC LIMIT 1"));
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
    QString sql = QStringLiteral("SELECT * FROM audit_events WHERE 1 = 1");
    DbArguments arguments;
    if (eventType && !eventType->isEmpty()) {
        sql += QStringLiteral(" AND event_type = ?");
        arguments.emplace_back(*eventType);
    }
    // Stamps are UTC; the bounds are absolute times, so a local day's bounds arrive converted.
    if (start) {
        sql += QStringLiteral(" AND timestamp >= ?");
        arguments.emplace_back(boundText(*start));
    }
    if (end) {
        sql += QStringLiteral(" AND timestamp <= ?");
        arguments.emplace_back(boundText(*end));
    }
    sql += QStringLiteral(" ORDER BY timestamp DESC, id DESC");
    return toEvents(db_.rawQuery(sql, arguments));
}

std::vector<AuditEvent> SqliteAuditRepository::search(const QString& text) {
    const QString pattern = sql_text::containsPattern(text);
    return toEvents(db_.rawQuery(
        QStringLiteral("SELECT * FROM audit_events WHERE user_name LIKE ?1 ESCAPE '\\' OR notes LIKE ?1 ESCAPE '\\' "
                       "OR entity_id LIKE ?1 ESCAPE '\\' OR event_type LIKE ?1 ESCAPE '\\' "
                       "OR entity_type LIKE ?1 ESCAPE '\\' ORDER BY timestamp DESC, id DESC"),
        {pattern}));
}

namespace {

const QString chainQuery = QStringLiteral("SELECT * FROM audit_events WHERE ") + chainedRows + QStringLiteral(" ORDER BY timestamp, id");

AuditIntegrityReport checkRows(const DbRows& rows) {
    std::optional<QString> expectedPrevious;
    for (const auto& row : rows) {
        const AuditEvent event = toEvent(row);
        const auto previous =
            event.previousHash && !event.previousHash->isEmpty() ? event.previousHash : std::optional<QString>();
        if (previous != expectedPrevious) {
            return {false, AuditIntegrityReport::Break::previousHashMismatch, event.id};
        }
        // The stored text is hashed as it is: re-formatting it could hide or invent a change.
        const QString hash = AuditEvent::hashOf(AuditEvent::hashInput(
            event.id, event.eventType, event.entityType, event.entityId, event.userId, event.userName, event.oldValue,
            event.newValue, row.textOr(QStringLiteral("timestamp")), event.deviceId, event.notes, event.previousHash));
        if (hash != event.recordHash) return {false, AuditIntegrityReport::Break::recordHashMismatch, event.id};
        expectedPrevious = event.recordHash;
    }
    return {};
}

}  // namespace

AuditIntegrityReport SqliteAuditRepository::checkIntegrity() { return checkRows(db_.rawQuery(chainQuery)); }

AuditIntegrityReport SqliteAuditRepository::checkIntegrityOn(SqliteConnection& connection) {
    return checkRows(connection.query(chainQuery));
}

std::pair<Timestamp, Timestamp> SqliteAuditRepository::localDayBounds(const QDate& day) {
    const QDate next = day.addDays(1);
    const Timestamp start = Timestamp::fromLocal(day.year(), day.month(), day.day());
    const Timestamp end = Timestamp::fromLocal(next.year(), next.month(), next.day()).plusMicroseconds(-1);
    return {start, end};
}

}  // namespace korvala
