/*
 * Converts a SyncMutation between three forms: the in-memory struct, a `sync_events` row and the
 * JSON element sent to the server. On the way out, `toDbRow` fixes the column order and
 * `insertInto` binds those values by position. On the way in, `fromDbRow` reads numbers and the
 * payload leniently but insists on the text columns that identify the change. The entity type is
 * lowercased in each of these conversions, so a mixed-case type is stored, read and sent in one
 * spelling.
 */
#include "core_next/domain/models/sync_mutation.h"

#include <QRegularExpression>
#include <cmath>

#include "core_next/domain/models/row_values.h"

namespace korvala {

namespace {

// Hands out a reference even for an absent column; the static null outlives the call, so callers
// treat an absent column and a NULL alike.
const SqliteValue& mutationCell(const SqliteRow& row, const QString& column) {
    static const SqliteValue nullValue;
    return row.contains(column) ? row.value(column) : nullValue;
}

// Reads an integer from whatever type SQLite stored and falls back to 0. Reals lose their fraction
// towards zero (12.9 gives 12, -12.9 gives -12), and NaN or infinity gives 0. Text must be a whole
// number after trimming: " 42 " gives 42, but "12.5" fails to parse and gives 0.
std::int64_t looseInteger(const SqliteValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) {
        return std::isfinite(*real) ? static_cast<std::int64_t>(std::trunc(*real)) : 0;
    }
    QString text;
    if (const auto* stored = std::get_if<QString>(&value)) text = *stored;
    else if (const auto* bytes = std::get_if<QByteArray>(&value)) text = QString::fromUtf8(*bytes);
    bool ok = false;
    const qlonglong parsed = text.trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

// Accepts JSON stored as text or as a blob. NULL, a number, malformed JSON and valid JSON that is
// not an object, such as `[1]`, all become an empty object, so the payload read from a row is an
// object in each case.
Json payloadFrom(const SqliteValue& value) {
    QByteArray text;
    if (const auto* stored = std::get_if<QString>(&value)) text = stored->toUtf8();
    else if (const auto* bytes = std::get_if<QByteArray>(&value)) text = *bytes;
    else return Json::object();
    auto parsed = tryParseJson(text);
    return parsed && parsed->is_object() ? *parsed : Json::object();
}

SqliteValue optionalValue(const std::optional<QString>& text) {
    return text ? SqliteValue(*text) : SqliteValue();
}

}  // namespace

std::vector<std::pair<QString, SqliteValue>> SyncMutation::toDbRow() const {
    return {
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("entity_type"), entityType.toLower()},
        {QStringLiteral("entity_id"), entityId},
        {QStringLiteral("operation"), operation},
        {QStringLiteral("payload_json"), dumpJson(payload)},
        {QStringLiteral("base_revision"), baseRevision},
        {QStringLiteral("client_timestamp"), clientTimestamp},
        {QStringLiteral("sync_state"), syncState},
        {QStringLiteral("attempts"), static_cast<std::int64_t>(attempts)},
        {QStringLiteral("last_error"), optionalValue(lastError)},
        {QStringLiteral("group_id"), optionalValue(groupId)},
        {QStringLiteral("causal_sequence"), static_cast<std::int64_t>(causalSequence)},
    };
}

void SyncMutation::insertInto(SqliteConnection& connection) const {
    // The names here must stay in the same order as the pairs in `toDbRow`: the loop below drops
    // the names and keeps only the values, so a swapped pair would land in the wrong column
    // without an error from the name.
    static const QString sql = QStringLiteral(
        "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, base_revision, "
        "client_timestamp, sync_state, attempts, last_error, group_id, causal_sequence) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<SqliteValue> values;
    for (auto& [column, value] : toDbRow()) values.push_back(std::move(value));
    connection.executeCached(sql, values);
}

SyncMutation SyncMutation::fromDbRow(const SqliteRow& row) {
    using row_values::optionalText;
    using row_values::requiredText;
    SyncMutation mutation;
    mutation.payload = payloadFrom(mutationCell(row, QStringLiteral("payload_json")));
    mutation.eventId = requiredText(row, QStringLiteral("event_id"));
    mutation.entityType = requiredText(row, QStringLiteral("entity_type")).toLower();
    mutation.entityId = requiredText(row, QStringLiteral("entity_id"));
    mutation.operation = requiredText(row, QStringLiteral("operation"));
    mutation.baseRevision = looseInteger(mutationCell(row, QStringLiteral("base_revision")));
    mutation.clientTimestamp = looseInteger(mutationCell(row, QStringLiteral("client_timestamp")));
    mutation.attempts = static_cast<int>(looseInteger(mutationCell(row, QStringLiteral("attempts"))));
    mutation.causalSequence = static_cast<int>(looseInteger(mutationCell(row, QStringLiteral("causal_sequence"))));
    // A row without a state counts as not yet pushed, matching the struct's own default.
    mutation.syncState = optionalText(row, QStringLiteral("sync_state")).value_or(QStringLiteral("PENDING"));
    mutation.lastError = optionalText(row, QStringLiteral("last_error"));
    mutation.groupId = optionalText(row, QStringLiteral("group_id"));
    return mutation;
}

Json SyncMutation::toServerMutationDto() const {
    Json dto = Json::object();
    // The event id travels as the mutation id. Attempts, last error, sync state, group, causal
    // sequence and client timestamp are left out of the element.
    dto["mutation_id"] = toStd(eventId);
    dto["entity_type"] = toStd(entityType.toLower());
    dto["entity_id"] = toStd(entityId);
    dto["operation"] = toStd(operation);
    dto["base_revision"] = baseRevision;
    dto["payload"] = payload;
    return dto;
}

SyncMutation SyncMutation::withBaseRevision(std::int64_t revision) const {
    // The copy keeps its event id, attempts and state, so it still stands for the same mutation;
    // `*this` stays unchanged.
    SyncMutation copy = *this;
    copy.baseRevision = revision;
    return copy;
}

bool SyncMutation::isCanonicalUuid(const QString& text) {
    // The third group must start with the version digit 1 to 5 and the fourth with 8, 9, a or b.
    // Braces or missing dashes do not match. The pattern is static, so it is built once.
    static const QRegularExpression uuidPattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    return uuidPattern.match(text).hasMatch();
}

}  // namespace korvala
