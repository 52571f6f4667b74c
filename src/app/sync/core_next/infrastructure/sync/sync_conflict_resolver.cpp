/*
 * Condenses the unsent outbox rows and the parked inbox rows into grouped counts and sends them to
 * telemetry and, when one is set, to the crash sink. reportSyncFailure is the guarded entry;
 * report finds the database, runs the queries and decides whether to speak. The last signature and
 * its time live in the resolver, so callers sharing an instance share one throttle.
 */
#include "core_next/infrastructure/sync/sync_conflict_resolver.h"

#include <QDebug>
#include <QStringList>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/sync_exceptions.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/sqlite.h"

namespace korvala::core_next {

namespace {

// A function-local static is built on first use, so a sink can be set during start-up whatever the
// order of static initialization.
SyncConflictResolver::CrashSink& crashSink() {
    static SyncConflictResolver::CrashSink sink;
    return sink;
}

// Keeps integers and text; a value of another kind becomes null. That is enough for the two
// grouped queries below, which select text and counts.
Json rowsToJson(const std::vector<SqliteRow>& rows) {
    Json list = Json::array();
    for (const SqliteRow& row : rows) {
        Json object = Json::object();
        for (int index = 0; index < row.size(); ++index) {
            const SqliteValue& value = row.at(index);
            if (const auto* number = std::get_if<std::int64_t>(&value)) object[toStd(row.name(index))] = *number;
            else if (const auto* text = std::get_if<QString>(&value)) object[toStd(row.name(index))] = toStd(*text);
            else object[toStd(row.name(index))] = nullptr;
        }
        list.push_back(object);
    }
    return list;
}

}  // namespace

SyncConflictResolver::SyncConflictResolver(TelemetryService& telemetry, const Clock& clock)
    : telemetry_(telemetry), clock_(clock) {}

SyncConflictResolver& SyncConflictResolver::instance() {
    static SyncConflictResolver resolver(TelemetryService::instance());
    return resolver;
}

void SyncConflictResolver::setCrashSink(CrashSink sink) { crashSink() = std::move(sink); }

void SyncConflictResolver::reportSyncFailure(const QString& error, std::shared_ptr<CoreAppDatabase> database,
                                             const std::optional<QString>& correlationId) noexcept {
    try {
        report(error, std::move(database), correlationId);
    } catch (const std::exception& failure) {
        qDebug().noquote() << "[SyncConflictResolver] Diagnostic report warning: " + failureText(failure);
    }
}

void SyncConflictResolver::report(const QString& error, std::shared_ptr<CoreAppDatabase> database,
                                  const std::optional<QString>& correlationId) {
    if (!database) {
        const auto path = CoreAppDatabase::coreDatabasePathOverride();
        if (path) database = CoreAppDatabase::findActiveByPath(*path);
    }
    if (!database || !database->isOpen()) return;
    SqliteConnection& connection = *database->targetDb();
    // NOT IN yields NULL for a row without a state, hence the separate IS NULL test. Forty rows
    // failing alike form one group with cnt 40. The tie-break on columns 1 to 3 keeps the order
    // steady, which the signature depends on.
    const auto outbox = connection.query(QStringLiteral(
        "SELECT COALESCE(sync_state, 'NULL') AS sync_state, entity_type, COALESCE(last_error, '') AS last_error, "
        "MAX(attempts) AS max_attempts, COUNT(*) AS cnt FROM sync_events "
        "WHERE sync_state IS NULL OR sync_state NOT IN ('SYNCED', 'RESOLVED_LOCAL') "
        "GROUP BY 1, 2, 3 ORDER BY cnt DESC, 1, 2, 3 LIMIT 25"));
    const auto inbox = connection.query(QStringLiteral(
        "SELECT entity_type, COALESCE(error, '') AS error, COUNT(*) AS cnt FROM sync_inbox "
        "GROUP BY 1, 2 ORDER BY cnt DESC, 1, 2 LIMIT 15"));
    if (outbox.empty() && inbox.empty()) return;

    QStringList groups;
    for (const SqliteRow& row : outbox) {
        groups << row.textOr(QStringLiteral("sync_state")) + QLatin1Char(':') + row.textOr(QStringLiteral("entity_type")) +
                      QLatin1Char(':') + QString::number(row.int64Or(QStringLiteral("cnt"), 0)) + QLatin1Char(':') +
                      row.textOr(QStringLiteral("last_error"));
    }
    // Holds the outbox counts but not max_attempts: a group growing from 3 to 4 rows makes a new
    // signature, while further retries alone do not. The inbox adds only its number of groups.
    const QString signature = error + QLatin1Char('|') + QString::number(outbox.size()) + QLatin1Char('|') +
                              QString::number(inbox.size()) + QLatin1Char('|') + groups.join(QLatin1Char(','));
    const Timestamp now = clock_.now();
    // With the same signature, a repeat after 899,999 ms is dropped and one after 900,000 ms goes
    // out. A dropped repeat leaves lastReportAt_ alone, so the window runs from the last report
    // and does not slide.
    if (signature == lastSignature_ && lastReportAt_ &&
        now.epochMilliseconds() - lastReportAt_->epochMilliseconds() < kReportWindowMs) {
        return;
    }
    // Only the latest signature is remembered, so failures alternating between two signatures are
    // each reported.
    lastSignature_ = signature;
    lastReportAt_ = now;

    const Json fields{{"error", toStd(error)}, {"outbox_breakdown", rowsToJson(outbox)}, {"inbox_breakdown", rowsToJson(inbox)}};
    telemetry_.logStructured(QStringLiteral("sync_core_next_stalled"), TelemetryLevel::error, fields, correlationId);
    if (const CrashSink& sink = crashSink()) {
        Json tags{{"module", "sync_v4_core_next"}};
        if (correlationId) tags["correlationId"] = toStd(*correlationId);
        sink(QStringLiteral("CoreNext sync stalled: ") + error, tags, fields);
    }
}

}  // namespace korvala::core_next
