/*
 * Carries the legacy outbox rows that are not marked SYNCED into the core table sync_events, and
 * counts the ones that are still unpushed or not yet carried. One state mapping decides both what
 * a row becomes in the core and whether it counts as unpushed. One id rule names a row both when
 * it is written and when it is looked for later, so the two sides must keep sharing it. A legacy
 * file without the outbox table gives zero everywhere.
 */
#include "core_next/infrastructure/migration/migration_bridge_outbox.h"

#include <QHash>
#include <QSet>

namespace korvala::migration_bridge {

namespace {

const QString kOutboxTable = QStringLiteral("sync_outbox_v4");
// The IS NULL test is needed: in SQL a NULL state compared with != gives NULL, not true, so such
// rows would drop out of the result.
const QString kUnsettledRows = QStringLiteral("SELECT * FROM sync_outbox_v4 WHERE state IS NULL OR state != 'SYNCED'");

// Legacy outbox states; the stored words are the legacy file's own.
enum class LegacyOutboxState { pending, inFlight, sending, failed, conflict, rejected, deadLetter };

// The match is exact and case-sensitive: "PENDING" is found, "pending" is not and gives nullopt,
// which coreOutboxState then treats as a row to push.
std::optional<LegacyOutboxState> legacyOutboxStateFromWord(const QString& word) {
    static const QHash<QString, LegacyOutboxState> table = {
        {QStringLiteral("PENDING"), LegacyOutboxState::pending},   {QStringLiteral("IN_FLIGHT"), LegacyOutboxState::inFlight},
        {QStringLiteral("SENDING"), LegacyOutboxState::sending},   {QStringLiteral("FAILED"), LegacyOutboxState::failed},
        {QStringLiteral("CONFLICT"), LegacyOutboxState::conflict}, {QStringLiteral("REJECTED"), LegacyOutboxState::rejected},
        {QStringLiteral("DEAD_LETTER"), LegacyOutboxState::deadLetter},
    };
    const auto found = table.constFind(word);
    return found == table.constEnd() ? std::nullopt : std::optional(*found);
}

// Every row the server may not have seen is pushed again (it de-duplicates by mutation id);
// only what it refused for good waits for review. A word the core does not know would leave
// the row unresolved for ever, so it is pushed too.
QString coreOutboxState(const std::optional<QString>& word) {
    // A missing word and an unknown word both end as nullopt here, so they share the one early
    // return.
    const auto state = word ? legacyOutboxStateFromWord(*word) : std::nullopt;
    if (!state) return QStringLiteral("PENDING");
    // Without a default label a compiler can warn when a new state is added but not mapped; the
    // return after the switch covers a value outside the list.
    switch (*state) {
        case LegacyOutboxState::pending:
        case LegacyOutboxState::inFlight:
        case LegacyOutboxState::sending:
        case LegacyOutboxState::failed:
            return QStringLiteral("PENDING");
        case LegacyOutboxState::conflict:
            return QStringLiteral("CONFLICT");
        case LegacyOutboxState::rejected:
        case LegacyOutboxState::deadLetter:
            return QStringLiteral("REJECTED");
    }
    return QStringLiteral("PENDING");
}

// A row without a mutation id gets one built from its legacy id, so row 42 becomes
// "legacy-mutation-42". The result must stay the same from call to call, because
// legacyOutboxRowsMissingFromCore builds it again to find the row in the core.
QString eventIdOf(const SqliteRow& row) {
    return textOf(row, QStringLiteral("mutation_id")).value_or(QStringLiteral("legacy-mutation-") + textOr(row, QStringLiteral("id")));
}

}  // namespace

// Asks the mapping instead of listing states again: NULL and FAILED map to PENDING and give true,
// DEAD_LETTER maps to REJECTED and gives false.
bool isUnpushedLegacyOutboxState(const std::optional<QString>& state) {
    return coreOutboxState(state) == QStringLiteral("PENDING");
}

int migrateOutbox(const MigrationRun& run, LegacyOutboxRows rows) {
    if (!legacyTableExists(run.legacy, kOutboxTable)) return 0;
    int count = 0;
    for (const SqliteRow& row : run.legacy.query(kUnsettledRows)) {
        const std::optional<QString> state = textOf(row, QStringLiteral("state"));
        // Leaves out the rows that would become PENDING, so only CONFLICT and REJECTED ones go on;
        // rows left out here are not counted.
        if (rows == LegacyOutboxRows::refusedForGood && isUnpushedLegacyOutboxState(state)) continue;
        ++count;
        const QString eventId = eventIdOf(row);
        // The order key falls back to the legacy row id, and to 0 in the insert if that is absent
        // too.
        auto causal = integerOf(row, QStringLiteral("causal_sequence"));
        if (!causal) causal = integerOf(row, QStringLiteral("id"));
        run.writer.write(QStringLiteral("INSERT OR IGNORE INTO sync_events (event_id, entity_type, entity_id, operation, "
                                        "payload_json, base_revision, client_timestamp, sync_state, attempts, last_error, "
                                        "group_id, causal_sequence) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {eventId, textOf(row, QStringLiteral("entity_type")).value_or(QStringLiteral("unknown")),
                          textOr(row, QStringLiteral("entity_id")),
                          textOf(row, QStringLiteral("operation")).value_or(QStringLiteral("UPSERT")),
                          textOf(row, QStringLiteral("payload")).value_or(QStringLiteral("{}")),
                          integerOf(row, QStringLiteral("base_revision")).value_or(0),
                          epochMs(row, QStringLiteral("created_at"), run.nowMs()), coreOutboxState(state),
                          integerOf(row, QStringLiteral("attempts")).value_or(0),
                          nullable(textOf(row, QStringLiteral("last_error"))), nullable(textOf(row, QStringLiteral("group_id"))),
                          causal.value_or(0)},
                         QStringLiteral("sync_events"), eventId);
    }
    return count;
}

// Compares event ids only, not states or payloads. If the core has no sync_events table the set
// stays empty and every unsettled legacy row counts as missing.
std::int64_t legacyOutboxRowsMissingFromCore(SqliteConnection& legacy, SqliteConnection& core) {
    if (!legacyTableExists(legacy, kOutboxTable)) return 0;
    QSet<QString> carried;
    if (core.tableExists(QStringLiteral("sync_events"))) {
        for (const SqliteRow& row : core.query(QStringLiteral("SELECT event_id FROM sync_events")))
            carried.insert(row.textOr(QStringLiteral("event_id")));
    }
    std::int64_t missing = 0;
    for (const SqliteRow& row : legacy.query(kUnsettledRows))
        if (!carried.contains(eventIdOf(row))) ++missing;
    return missing;
}

// Rows refused for good pass the SQL filter but not the state test: with states NULL, FAILED,
// REJECTED and SYNCED the result is 2.
std::int64_t unpushedLegacyOutboxRows(SqliteConnection& legacy) {
    if (!legacyTableExists(legacy, kOutboxTable)) return 0;
    std::int64_t unpushed = 0;
    for (const SqliteRow& row : legacy.query(QStringLiteral("SELECT state FROM sync_outbox_v4 WHERE state IS NULL OR state != 'SYNCED'")))
        if (isUnpushedLegacyOutboxState(textOf(row, QStringLiteral("state")))) ++unpushed;
    return unpushed;
}

}  // namespace korvala::migration_bridge
