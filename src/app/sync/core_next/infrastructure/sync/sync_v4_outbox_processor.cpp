/*
 * Drains the queue of local changes in sync_events to the server and writes the outcome back to
 * each row. A cycle first repairs rows left over from earlier runs, then picks a batch, marks it
 * as in flight, pushes it and applies the answer row by row. When the server refuses a batch as a
 * whole, it is split and sent again group by group to find the rows at fault. The sync_state
 * column carries the progress between cycles, so an interrupted run is picked up by the next one.
 */
#include "core_next/infrastructure/sync/sync_v4_outbox_processor.h"

#include <QDebug>
#include <QHash>
#include <QSet>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"
#include "platform/uuid.h"

namespace korvala::core_next {

namespace {

// Fed into the name-based UUIDs for event ids that are no UUIDs. Another value would give the same
// events different ids, and answers naming the old ones would no longer be matched.
const QString kOidNamespace = QStringLiteral("6ba7b812-9dad-11d1-80b4-00c04fd430c8");
// Used in two places: as the server's reason for a rejection in applyAnswer(), and as a stored
// last_error that heal() looks for.
const QString kStaleReset = QStringLiteral("stale_before_operational_reset");
const QString kUnacknowledged = QStringLiteral("unacknowledged_by_server");
const QString kMaxAttempts = QStringLiteral("max_attempts_exceeded: ");

// A group starts at its earliest event, so its key comes from the other rows and no index holds
// it: the events without a group (most of a long queue) are read in time order from their own
// index up to the batch's size, and only the grouped unsent events are sorted; the two meet in
// one order and one limit. A row without state counts as pending. Rows of one moment go in the
// order they were written (a stock move's product row after the order or sale it follows), so
// the server's revisions keep that order for every device reading them.
const QString kSelectBatch = QStringLiteral(
    "SELECT * FROM ("
    "SELECT * FROM (SELECT e.*, e.rowid AS written, e.client_timestamp AS group_start, e.rowid AS group_first "
    "FROM sync_events e "
    "WHERE e.group_id IS NULL AND (e.sync_state IN ('PENDING', 'TRANSIENT_ERROR') OR e.sync_state IS NULL) "
    "ORDER BY e.client_timestamp, e.rowid LIMIT 100) "
    "UNION ALL "
    "SELECT * FROM (SELECT e.*, e.rowid AS written, "
    "(SELECT MIN(g.client_timestamp) FROM sync_events g WHERE g.group_id = e.group_id) AS group_start, "
    "(SELECT MIN(g.rowid) FROM sync_events g WHERE g.group_id = e.group_id) AS group_first FROM sync_events e "
    "WHERE e.group_id IS NOT NULL AND (e.sync_state IN ('PENDING', 'TRANSIENT_ERROR') OR e.sync_state IS NULL) "
    "ORDER BY group_start, group_first, e.causal_sequence, e.client_timestamp, e.rowid LIMIT 100)) "
    "ORDER BY group_start, group_first, causal_sequence, client_timestamp, written LIMIT 100");
// Has no limit, so it shows how long a group really is when the batch query may have cut it.
const QString kSelectGroup = QStringLiteral(
    "SELECT * FROM sync_events WHERE group_id = ? AND sync_state IN ('PENDING', 'TRANSIENT_ERROR') "
    "ORDER BY causal_sequence, client_timestamp, rowid");
const QString kSetState = QStringLiteral(
    "UPDATE sync_events SET sync_state = ?, attempts = ?, last_error = ?, base_revision = ? WHERE event_id = ?");
// The condition on the update keeps an older answer from overwriting a newer version: with
// revision 12 stored, an answer with 10 changes nothing, while another 12 replaces the payload.
const QString kUpsertVersion = QStringLiteral(
    "INSERT INTO sync_entity_versions (entity_type, entity_id, revision, payload_json) VALUES (?, ?, ?, ?) "
    "ON CONFLICT(entity_type, entity_id) DO UPDATE SET revision = excluded.revision, "
    "payload_json = excluded.payload_json WHERE excluded.revision >= sync_entity_versions.revision");

// The prefixes keep a group id and an event id with the same text apart. An empty group id counts
// as none, so such a row stands alone.
QString groupKey(const SyncMutation& row) {
    return row.groupId && !row.groupId->isEmpty() ? QStringLiteral("grp:") + *row.groupId
                                                  : QStringLiteral("evt:") + row.eventId;
}

// Adds the row counts only. The sent count and the error message are left to the caller, since
// isolate() sets them for the whole batch.
OutboxProcessResult& operator+=(OutboxProcessResult& sum, const OutboxProcessResult& part) {
    sum.syncedCount += part.syncedCount;
    sum.conflictCount += part.conflictCount;
    sum.rejectedCount += part.rejectedCount;
    sum.transientCount += part.transientCount;
    return sum;
}

// Overwrites all four columns at once: no error text clears the old one to NULL, and callers that
// want to keep the attempts or the base revision must pass the old values.
void setState(SqliteConnection& connection, const SyncMutation& row, const QString& state, int attempts,
              const std::optional<QString>& lastError, std::int64_t baseRevision) {
    connection.executeCached(kSetState, {state, static_cast<std::int64_t>(attempts),
                                         lastError ? SqliteValue(*lastError) : SqliteValue(), baseRevision, row.eventId});
}

// Tries the row's own id first and then its normalised lower-case form, under which the server may
// have answered. The pointer leads into the hash and holds only while the hash is not changed.
template <class Value>
const Value* lookUp(const QHash<QString, Value>& index, const SyncMutation& row) {
    if (const auto found = index.constFind(row.eventId); found != index.cend()) return &*found;
    const QString normalised = SyncV4OutboxProcessor::normalisedEventId(row.eventId).toLower();
    if (const auto found = index.constFind(normalised); found != index.cend()) return &*found;
    return nullptr;
}

// Answers may name a UUID in either letter case.
template <class Value>
void indexUnder(QHash<QString, Value>& index, const QString& id, const Value& value) {
    // The first entry for an id wins, so a duplicate later in the answer is ignored. UUIDs get a
    // second, lower-case key for lookUp() to fall back on.
    if (!index.contains(id)) index.insert(id, value);
    if (SyncMutation::isCanonicalUuid(id) && !index.contains(id.toLower())) index.insert(id.toLower(), value);
}

}  // namespace

// The client cannot be copied and is held by reference, so it must outlive the processor.
SyncV4OutboxProcessor::SyncV4OutboxProcessor(std::shared_ptr<CoreAppDatabase> database, SyncV4HttpClient& client)
    : database_(std::move(database)), client_(client) {}

// Codes that judge the content of a mutation. Sending the same payload again would not change the
// verdict, so rows with such a code are rejected at once instead of being repeated. The comparison
// is exact, including case.
bool SyncV4OutboxProcessor::isValidationCode(const QString& code) {
    static const QSet<QString> codes{
        QStringLiteral("invalid_mutation"),       QStringLiteral("invalid_sale"),
        QStringLiteral("invalid_sale_item"),      QStringLiteral("sale_total_mismatch"),
        QStringLiteral("invalid_credit_payment"), QStringLiteral("invalid_full_payment"),
        QStringLiteral("invalid_customer"),       QStringLiteral("immutable_sale"),
        QStringLiteral("immutable_refund"),       QStringLiteral("sale_payload_conflict"),
        QStringLiteral("mutation_payload_conflict"), QStringLiteral("refund_actor_required"),
    };
    return codes.contains(code);
}

// A version 5 UUID depends only on the namespace and the name, so the same event id leads to the
// same result in each run. Ids that are already canonical UUIDs come back unchanged.
QString SyncV4OutboxProcessor::normalisedEventId(const QString& eventId) {
    return SyncMutation::isCanonicalUuid(eventId) ? eventId : uuidV5(kOidNamespace, eventId);
}

std::int64_t SyncV4OutboxProcessor::cursor() const {
    return integerSetting(*database_->targetDb(), SyncV4PullIngestionService::kCursorKey);
}

QCoro::Task<OutboxProcessResult> SyncV4OutboxProcessor::processOutbox() {
    return cycles_.run<OutboxProcessResult>([this] { return runCycle(); });
}

// Brings stuck rows back into the queue before a batch is picked. It must not run while a push is
// out, because it resets the rows in flight.
void SyncV4OutboxProcessor::heal() {
    SqliteConnection& connection = *database_->targetDb();
    try {
        const std::int64_t at = cursor();
        // Rows still in flight at the start of a cycle belong to a run that ended before recording
        // an outcome; the batch query would not find them in that state.
        connection.executeCached(QStringLiteral("UPDATE sync_events SET sync_state = 'PENDING' WHERE sync_state = 'IN_FLIGHT'"));
        // Goes by the error text and not by the state, so rejected rows with these errors get a
        // fresh start too; synced rows have no last_error and are not touched. MAX only raises the
        // base: 40 with the cursor at 55 becomes 55, while 60 stays.
        connection.executeCached(
            QStringLiteral("UPDATE sync_events SET sync_state = 'PENDING', base_revision = MAX(base_revision, ?), "
                           "attempts = 0, last_error = NULL WHERE last_error IS NOT NULL AND (last_error = ? "
                           "OR instr(last_error, 'stale') > 0 OR instr(last_error, 'chk_inventory_movement_type') > 0 "
                           "OR instr(last_error, 'inventory_movements_created_by_fkey') > 0)"),
            {at, kStaleReset});
        // Counts an attempt for the repush, on top of the one applyAnswer() added when it recorded
        // the conflict. Once the limit is reached, the row stays in conflict.
        connection.executeCached(
            QStringLiteral("UPDATE sync_events SET sync_state = 'PENDING', base_revision = MAX(base_revision, ?), "
                           "attempts = attempts + 1, last_error = 'auto_rebased_conflict' "
                           "WHERE sync_state = 'CONFLICT' AND attempts < ?"),
            {at, static_cast<std::int64_t>(kConflictRepushLimit)});
        // Before the first pull there is no revision to give; the rows keep their 0.
        if (at != 0) {
            connection.executeCached(
                QStringLiteral("UPDATE sync_events SET base_revision = ? "
                               "WHERE sync_state IN ('PENDING', 'TRANSIENT_ERROR') AND base_revision = 0"),
                {at});
        }
    } catch (const std::exception& error) {
        // A failed repair is only logged; the cycle goes on with the rows as they are.
        qDebug().noquote() << "[SyncOutbox] Auto-heal base_revision error: " + failureText(error);
    }
}

// Picks the next rows to send without tearing a group apart where that can be avoided. The order
// of the query is kept, because the server is to see the changes in the order they were made.
std::vector<SyncMutation> SyncV4OutboxProcessor::selectBatch() {
    SqliteConnection& connection = *database_->targetDb();
    std::vector<SyncMutation> batch;
    for (const SqliteRow& row : connection.queryCached(kSelectBatch)) batch.push_back(SyncMutation::fromDbRow(row));
    if (batch.empty()) return batch;

    try {
        const std::int64_t at = cursor();
        if (at > 0) {
            for (SyncMutation& row : batch) {
                // Reaches rows without a state, which the query selects but the last update in
                // heal() passes over. The value changes in memory only and is stored when the
                // outcome is recorded.
                if (row.baseRevision == 0) row = row.withBaseRevision(at);
            }
        }
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SyncOutbox] Cursor rebase error: " + failureText(error);
    }

    // The query keeps the rows of a group next to each other, so only the last group can have been
    // cut by the limit, and only when the batch is full.
    const std::optional<QString> cutGroup = batch.back().groupId;
    if (batch.size() != static_cast<std::size_t>(kBatchLimit) || !cutGroup || cutGroup->isEmpty()) return batch;
    std::vector<SyncMutation> group;
    for (const SqliteRow& row : connection.queryCached(kSelectGroup, {*cutGroup})) group.push_back(SyncMutation::fromDbRow(row));
    QSet<QString> held;
    std::size_t others = 0;
    for (const SyncMutation& row : batch) {
        if (row.groupId == cutGroup) held.insert(row.eventId);
        else ++others;
    }
    if (static_cast<std::size_t>(held.size()) >= group.size()) return batch;
    if (others + group.size() <= static_cast<std::size_t>(kBatchLimit)) {
        for (const SyncMutation& row : group) {
            if (!held.contains(row.eventId)) batch.push_back(row);
        }
    } else if (others > 0) {
        // A group that does not fit is held back whole. With a limit of 100, 95 other rows and 5
        // rows of a group of 12, the 5 are dropped and the 95 go out; the group waits for a later
        // batch.
        std::erase_if(batch, [&](const SyncMutation& row) { return row.groupId == cutGroup; });
    }
    // If the cut group fills the whole batch there is nothing else to send first, so it goes out
    // in parts; holding it back would leave the batch empty in every cycle.
    return batch;
}

// Done in one transaction, so either the whole batch is marked or none of it.
void SyncV4OutboxProcessor::markInFlight(const std::vector<SyncMutation>& batch) {
    database_->transaction([&](SqliteConnection& connection) {
        for (const SyncMutation& row : batch) {
            connection.executeCached(QStringLiteral("UPDATE sync_events SET sync_state = 'IN_FLIGHT' WHERE event_id = ?"),
                                     {row.eventId});
        }
    });
}

// Runs one cycle and turns a failed push into row states and a result instead of throwing.
// Refusals of the content lead to isolation or rejection; other failures leave the rows to be
// repeated.
QCoro::Task<OutboxProcessResult> SyncV4OutboxProcessor::runCycle() {
    heal();
    std::vector<SyncMutation> batch = selectBatch();
    if (batch.empty()) co_return OutboxProcessResult{};
    std::exception_ptr failure;
    try {
        // The batch is passed as a copy, so the rows are still at hand for the error paths below.
        co_return co_await pushAndApply(batch);
    } catch (...) {
        // Kept for later because isolate() has to be awaited, which C++ does not allow inside a
        // handler.
        failure = std::current_exception();
    }

    const int size = static_cast<int>(batch.size());
    OutboxProcessResult result;
    result.sentCount = size;
    bool shouldIsolate = false;
    std::optional<QString> refusal;
    QString text;
    DeadLetter deadLetter = DeadLetter::allowed;
    try {
        // Thrown again only to sort it by type. The handlers go from the special to the general,
        // as the general ones would also take the others.
        std::rethrow_exception(failure);
    } catch (const SyncConflictException& error) {
        text = error.message();
        // Only a conflict with a validation code is final. Any other one falls through to
        // recordTransient() and is sent again.
        if (error.errorCode() && isValidationCode(*error.errorCode())) {
            // With two or more rows it is unknown which one was refused, so they are sent
            // separately; a single row is the culprit itself.
            shouldIsolate = size >= 2;
            refusal = *error.errorCode();
        }
    } catch (const SyncBadRequestException& error) {
        text = error.message();
        shouldIsolate = size >= 2;
        refusal = error.message();
    } catch (const SyncException& error) {
        text = error.message();
        // A network failure says nothing about the rows, so it may repeat any number of times
        // without rejecting them.
        if (error.isNetworkFamily()) deadLetter = DeadLetter::never;
    } catch (const std::exception& error) {
        text = failureText(error);
    }

    if (shouldIsolate) co_return co_await isolate(std::move(batch));
    if (refusal) {
        recordRefused(batch, *refusal);
        // One is exact here: a refused batch of two or more has already gone to isolate().
        result.rejectedCount = 1;
    } else {
        recordTransient(batch, text, deadLetter);
        result.transientCount = size;
    }
    result.errorMessage = text;
    co_return result;
}

// The rows are marked before the request leaves, so a run that breaks off in between can be
// recognised by heal(). Exceptions go to the caller, which must record an outcome for the rows.
QCoro::Task<OutboxProcessResult> SyncV4OutboxProcessor::pushAndApply(std::vector<SyncMutation> batch) {
    markInFlight(batch);
    const SyncPushResponseDto answer = co_await client_.push(batch);
    co_return applyAnswer(batch, answer);
}

// Records an outcome for each row of the batch, in one transaction. If the answer names a row more
// than once, an acknowledgement goes before a conflict and a conflict before a rejection. A row it
// does not name at all is treated as a failed attempt.
OutboxProcessResult SyncV4OutboxProcessor::applyAnswer(const std::vector<SyncMutation>& batch,
                                                       const SyncPushResponseDto& answer) {
    QHash<QString, std::int64_t> acknowledged;
    QHash<QString, std::int64_t> conflicts;
    QHash<QString, QString> rejections;
    for (const SyncPushAckResult& ack : answer.results) indexUnder(acknowledged, ack.mutationId, ack.revision);
    for (const SyncPushConflict& conflict : answer.conflicts) indexUnder(conflicts, conflict.mutationId, conflict.serverRevision);
    for (const SyncPushRejected& rejected : answer.rejected) {
        // A rejection without an id cannot be tied to a row, so the row concerned ends up as
        // unacknowledged.
        if (rejected.mutationId) indexUnder(rejections, *rejected.mutationId, rejected.error);
    }
    const std::int64_t at = cursor();

    OutboxProcessResult result;
    result.sentCount = static_cast<int>(batch.size());
    database_->transaction([&](SqliteConnection& connection) {
        for (const SyncMutation& row : batch) {
            const int attempt = row.attempts + 1;
            if (const std::int64_t* revision = lookUp(acknowledged, row)) {
                // A revision of 0 or less is not taken as a new base; the row keeps the one it was
                // sent with.
                setState(connection, row, QStringLiteral("SYNCED"), row.attempts, std::nullopt,
                         *revision > 0 ? *revision : row.baseRevision);
                // The payload that was sent is stored as the entity's known version, under the
                // revision the server gave it.
                connection.executeCached(kUpsertVersion,
                                         {row.entityType, row.entityId, *revision, dumpJson(row.payload)});
                ++result.syncedCount;
            } else if (const std::int64_t* serverRevision = lookUp(conflicts, row)) {
                const std::int64_t base = *serverRevision > 0 ? *serverRevision : row.baseRevision;
                // The server's revision becomes the new base, so a repush made by heal() builds on
                // the state that caused the conflict.
                setState(connection, row, QStringLiteral("CONFLICT"), attempt,
                         QStringLiteral("Sunucu revizyonu ile çakışma (rev: %1); explicit_merge_required").arg(base), base);
                ++result.conflictCount;
            } else if (const QString* error = lookUp(rejections, row); error && *error == kStaleReset) {
                // Not the row's fault, so the attempts start again at 0 and the base moves up to
                // the cursor if that is higher.
                setState(connection, row, QStringLiteral("PENDING"), 0, QStringLiteral("rebased_after_stale_reset"),
                         std::max(row.baseRevision, at));
                ++result.transientCount;
            } else {
                const QString reason = error ? *error : kUnacknowledged;
                // A validation code ends it at once, other reasons only at the limit. The attempt
                // counted is the current one: a row with kAttemptLimit - 1 earlier attempts is
                // rejected now, with the limit prefix before the reason.
                const bool isFinal = (error && isValidationCode(*error)) || attempt >= kAttemptLimit;
                const bool isLimit = isFinal && !(error && isValidationCode(*error));
                setState(connection, row, isFinal ? QStringLiteral("REJECTED") : QStringLiteral("TRANSIENT_ERROR"), attempt,
                         isLimit ? kMaxAttempts + reason : reason, row.baseRevision);
                ++(isFinal ? result.rejectedCount : result.transientCount);
            }
        }
    });
    return result;
}

// Rejects the rows regardless of how many attempts they had; the error is stored without the limit
// prefix.
void SyncV4OutboxProcessor::recordRefused(const std::vector<SyncMutation>& rows, const QString& error) {
    database_->transaction([&](SqliteConnection& connection) {
        for (const SyncMutation& row : rows) {
            setState(connection, row, QStringLiteral("REJECTED"), row.attempts + 1, error, row.baseRevision);
        }
    });
}

// Counts a failed attempt and leaves the rows to be sent again. They are rejected at the limit
// only if the caller allows it; otherwise the count just goes on rising.
void SyncV4OutboxProcessor::recordTransient(const std::vector<SyncMutation>& rows, const QString& text,
                                            DeadLetter deadLetter) {
    database_->transaction([&](SqliteConnection& connection) {
        for (const SyncMutation& row : rows) {
            const int attempt = row.attempts + 1;
            const bool isDead = deadLetter == DeadLetter::allowed && attempt >= kAttemptLimit;
            setState(connection, row, isDead ? QStringLiteral("REJECTED") : QStringLiteral("TRANSIENT_ERROR"), attempt,
                     isDead ? kMaxAttempts + text : text, row.baseRevision);
        }
    });
}

// Sends a refused batch again in pieces, so that one bad row does not hold up the rest. Rows of
// one group stay together, and a row without a group forms its own piece. The pieces keep the
// order in which their first rows stood in the batch.
QCoro::Task<OutboxProcessResult> SyncV4OutboxProcessor::isolate(std::vector<SyncMutation> batch) {
    std::vector<std::vector<SyncMutation>> groups;
    QHash<QString, std::size_t> positions;
    for (const SyncMutation& row : batch) {
        const QString key = groupKey(row);
        const auto found = positions.constFind(key);
        if (found == positions.cend()) {
            positions.insert(key, groups.size());
            groups.push_back({row});
        } else {
            groups[*found].push_back(row);
        }
    }

    OutboxProcessResult total;
    total.sentCount = static_cast<int>(batch.size());
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const std::vector<SyncMutation>& group = groups[index];
        std::exception_ptr failure;
        try {
            // Each piece is marked, sent and recorded on its own, so what was settled for earlier
            // pieces stays when a later one fails.
            total += co_await pushAndApply(group);
            continue;
        } catch (...) {
            failure = std::current_exception();
        }
        const int size = static_cast<int>(group.size());
        bool shouldStop = false;
        DeadLetter deadLetter = DeadLetter::allowed;
        try {
            std::rethrow_exception(failure);
        } catch (const SyncBadRequestException& error) {
            // The refusal concerns this piece alone, so the loop goes on with the next one.
            recordRefused(group, error.message());
            total.rejectedCount += size;
            total.errorMessage = error.message();
        } catch (const SyncConflictException& error) {
            total.errorMessage = error.message();
            if (error.errorCode() && isValidationCode(*error.errorCode())) {
                recordRefused(group, *error.errorCode());
                total.rejectedCount += size;
            } else {
                recordTransient(group, error.message(), DeadLetter::allowed);
                total.transientCount += size;
            }
        } catch (const SyncException& error) {
            // Such a failure, for instance a lost connection or a server error, would most likely
            // hit the next pieces as well, so the rest is not sent.
            shouldStop = true;
            total.errorMessage = error.message();
            // Neither a lost connection nor a demand for a newer protocol is caused by the rows,
            // so neither may use up their attempts and get them rejected.
            if (error.isNetworkFamily() || dynamic_cast<const SyncProtocolUpgradeRequiredException*>(&error)) {
                deadLetter = DeadLetter::never;
            }
        } catch (const std::exception& error) {
            shouldStop = true;
            total.errorMessage = failureText(error);
        }
        if (shouldStop) {
            // Starts at the failed piece itself. With five pieces and a failure at index 2, pieces
            // 2, 3 and 4 are recorded; the unsent ones were marked in flight with the full batch
            // and need a state from which they are picked again.
            for (std::size_t later = index; later < groups.size(); ++later) {
                // The message is present here, because both branches that ask to stop have set it.
                recordTransient(groups[later], *total.errorMessage, deadLetter);
                total.transientCount += static_cast<int>(groups[later].size());
            }
            break;
        }
    }
    co_return total;
}

}  // namespace korvala::core_next
