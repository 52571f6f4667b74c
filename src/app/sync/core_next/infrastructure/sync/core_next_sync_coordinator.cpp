/*
 * Runs one sync pass: local changes are pushed in a bounded number of cycles, the server's changes
 * are pulled, and what the pull made possible or newly queued is pushed again. Troubles are
 * gathered as texts instead of ending the pass at once, so a failed push still lets the pull run;
 * at the end any of them makes the pass throw. The highest event rowid, taken before the first
 * push, separates older events from those queued during the pass. A separate repair runs a full
 * bootstrap until a marker in app_settings says it is complete.
 */
#include "core_next/infrastructure/sync/core_next_sync_coordinator.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <tuple>

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "core_next/infrastructure/sync/sync_v4_outbox_processor.h"
#include "infrastructure/services/data_reset_service.h"
#include "platform/sqlite.h"

namespace korvala::core_next {

namespace {

// Stands in when a troubled cycle brings no message of its own. The retry after a conflict removes
// exactly this text from the problems, so both places must use the same constant.
const QString kPushIncomplete = QStringLiteral("sync_push_incomplete");

std::int64_t countOf(SqliteConnection& connection, const QString& sql, const std::vector<SqliteValue>& arguments = {}) {
    return connection.queryInt64(sql, arguments).value_or(0);
}

QString troubleText(const OutboxProcessResult& cycle) { return cycle.errorMessage.value_or(kPushIncomplete); }

// A push cycle whose raised failure is kept as text, so the pass can go on to the pull.
struct Cycle {
    // Empty when the cycle raised an exception; failure then holds its text.
    std::optional<OutboxProcessResult> result;
    QString failure;
};

QCoro::Task<Cycle> runCycle(SyncV4OutboxProcessor& processor) {
    Cycle cycle;
    try {
        // Only exceptions derived from std::exception are turned into text; others pass through to
        // the caller.
        cycle.result = co_await processor.processOutbox();
    } catch (const std::exception& error) {
        cycle.failure = failureText(error);
    }
    co_return cycle;
}

// Grouped by the stored values, which the unresolved events' index holds in that order, so the
// count walks the index alone; the shown keys (no state as "NULL", no error as empty) are merged
// and ranked here, as few as the distinct keys.
QString unresolvedBreakdown(SqliteConnection& connection, std::int64_t highWaterMark) {
    // Events above the mark that are pending and untried are left out: they were queued during
    // this pass and are no failure of it. The pass asks for a follow-up push for them instead.
    const auto rows = connection.query(
        QStringLiteral("SELECT sync_state, entity_type, last_error, COUNT(*) AS cnt FROM sync_events "
                       "WHERE (sync_state IS NULL OR sync_state NOT IN ('SYNCED', 'RESOLVED_LOCAL')) "
                       "AND NOT (rowid > ? AND sync_state = 'PENDING' AND attempts = 0) "
                       "GROUP BY sync_state, entity_type, last_error"),
        {highWaterMark});
    struct Group {
        QString state;
        QString type;
        QString error;
        std::int64_t count = 0;
    };
    std::vector<Group> found;
    for (const SqliteRow& row : rows) {
        Group group{row.textOr(QStringLiteral("sync_state"), QStringLiteral("NULL")), row.textOr(QStringLiteral("entity_type")),
                    row.textOr(QStringLiteral("last_error")), row.int64Or(QStringLiteral("cnt"), 0)};
        // Rows that the database keeps apart can look the same once shown, such as a missing error
        // and an empty one, so their counts are added up.
        const auto same = std::find_if(found.begin(), found.end(), [&](const Group& other) {
            return other.state == group.state && other.type == group.type && other.error == group.error;
        });
        if (same != found.end()) {
            same->count += group.count;
        } else {
            found.push_back(std::move(group));
        }
    }
    // Largest group first; the tie rule makes the text the same for the same set of events.
    std::sort(found.begin(), found.end(), [](const Group& a, const Group& b) {
        if (a.count != b.count) return a.count > b.count;
        // Byte order of the stored text, as the database's own ordering has it.
        return std::make_tuple(a.state.toUtf8(), a.type.toUtf8(), a.error.toUtf8()) <
               std::make_tuple(b.state.toUtf8(), b.type.toUtf8(), b.error.toUtf8());
    });
    // Keeps the message short: smaller groups beyond the fifth are not named.
    if (found.size() > 5) found.resize(5);
    QStringList groups;
    for (const Group& row : found) {
        // Three pending events of one type read "PENDING:type:3", followed by the error in square
        // brackets when there is one.
        QString group = row.state + QLatin1Char(':') + row.type + QLatin1Char(':') + QString::number(row.count);
        const QString error = row.error.trimmed();
        if (!error.isEmpty()) group += QLatin1Char('[') + error + QLatin1Char(']');
        groups << group;
    }
    return groups.join(QStringLiteral(", "));
}

}  // namespace

namespace {

// The reset's floor keeps it from being carried out twice, so its pictures go now or never.
std::optional<QString> clearPicturesAfterReset(const QSet<QString>& resetScopes, const std::optional<QString>& supportDirectory) {
    // Without a reset in the pulled changes the pictures stay untouched.
    if (resetScopes.isEmpty()) return std::nullopt;
    try {
        DataResetService::clearProductImages(supportDirectory);
    } catch (const std::exception& error) {
        // Returned as text so that each caller decides: the pass adds it to its problems and goes
        // on, the bootstrap repair throws it.
        return QStringLiteral("sync_reset_pictures_failed: ") + failureText(error);
    }
    return std::nullopt;
}

}  // namespace

CoreNextSyncCoordinator::CoreNextSyncCoordinator(std::shared_ptr<CoreAppDatabase> database, SyncV4HttpClient& client,
                                                 const PullIngestorTable& ingestors, std::optional<QString> supportDirectory)
    : database_(std::move(database)), client_(client), ingestors_(ingestors), supportDirectory_(std::move(supportDirectory)) {}

QMap<QString, int> CoreNextSyncCoordinator::parkedChanges(SqliteConnection& connection) {
    QMap<QString, int> parked;
    for (const SqliteRow& row : connection.query(QStringLiteral("SELECT entity_type, COUNT(*) AS cnt FROM sync_inbox GROUP BY 1"))) {
        parked.insert(row.textOr(QStringLiteral("entity_type")), static_cast<int>(row.int64Or(QStringLiteral("cnt"), 0)));
    }
    return parked;
}

QCoro::Task<PullWorkerResult> CoreNextSyncCoordinator::synchronize() {
    // Checked before anything is read or sent, since the ingestion below is set up with this id.
    if (client_.deviceId().trimmed().isEmpty()) {
        throw StateError(QStringLiteral("Cihaz kimliği boş: eşitleme başlatılamadı (sync_device_id_missing)."));
    }
    SqliteConnection& connection = *database_->targetDb();
    // Must be read before the first push. Taken later, it would count events queued meanwhile as
    // old ones, and these would then fail the pass as unresolved. An empty table gives 0.
    const std::int64_t highWaterMark = countOf(connection, QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM sync_events"));
    SyncV4OutboxProcessor processor(database_, client_);
    SyncV4PullIngestionService ingestion(database_, client_.deviceId(), ingestors_);
    SyncV4PullWorker worker(client_, ingestion, 200, 3, std::chrono::milliseconds(50));
    QStringList problems;

    bool hadConflicts = false;
    int cyclesThatSent = 0;
    // Ends at a raised failure, at reported trouble, at a cycle that sent nothing, or at the
    // limit. Reaching the limit is no problem in itself; events still unsent show up in the
    // breakdown at the end.
    for (int cycle = 0; cycle < kMaxPushCycles; ++cycle) {
        const Cycle cycled = co_await runCycle(processor);
        const std::optional<OutboxProcessResult>& outcome = cycled.result;
        if (!outcome) {
            problems << QStringLiteral("sync_push_failed: ") + cycled.failure;
            // Leaves only the loop, so the pull below still runs.
            break;
        }
        if (outcome->sentCount > 0) ++cyclesThatSent;
        if (outcome->hasTrouble()) {
            problems << troubleText(*outcome);
            // Remembered because conflicts get another push once the pull is complete.
            hadConflicts = hadConflicts || outcome->conflictCount > 0;
            break;
        }
        if (outcome->sentCount == 0) break;
    }

    // Runs whatever the push gave. A pull that succeeded but stopped with more waiting is also
    // noted as a problem, and it bars the second push.
    PullWorkerResult pull = co_await worker.pullAll();
    if (!pull.success) problems << pull.errorMessage.value_or(QStringLiteral("sync_pull_failed"));
    else if (pull.hasMore) problems << QStringLiteral("sync_pull_incomplete");
    // Looks at the reset scopes even when the pull failed, because a reset may have been applied
    // before the failure.
    if (const std::optional<QString> failed = clearPicturesAfterReset(pull.resetScopes, supportDirectory_)) problems << *failed;

    if (pull.success && !pull.hasMore) {
        // The conflict retry has the full number of cycles again, while the other branch below
        // only uses up what the first push left.
        if (hadConflicts) {
            for (int cycle = 0; cycle < kMaxPushCycles; ++cycle) {
                const Cycle cycled = co_await runCycle(processor);
                const std::optional<OutboxProcessResult>& outcome = cycled.result;
                if (!outcome) {
                    problems << QStringLiteral("sync_push_retry_failed: ") + cycled.failure;
                    break;
                }
                // Adds no text of its own: the problem noted by the first push is still in the
                // list and fails the pass.
                if (outcome->hasTrouble()) break;
                // The retry counts as done when nothing is left to send or when its last cycle had
                // no trouble. Only the general text is then withdrawn; a message that came with
                // the first push stays and still fails the pass.
                if (outcome->sentCount == 0 || cycle == kMaxPushCycles - 1) {
                    problems.removeAll(kPushIncomplete);
                    break;
                }
            }
        } else if (problems.isEmpty() && cyclesThatSent < kMaxPushCycles) {
            // Events queued since the mark, for example while the pull was running. The count is
            // taken once and only decides whether to push at all; after that the loop stops when a
            // cycle sends nothing.
            const std::int64_t fresh = countOf(
                connection, QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE rowid > ? AND sync_state = 'PENDING'"),
                {highWaterMark});
            // What the first push left of its cycles.
            for (int cycle = 0; fresh > 0 && cycle < kMaxPushCycles - cyclesThatSent; ++cycle) {
                const Cycle cycled = co_await runCycle(processor);
                const std::optional<OutboxProcessResult>& outcome = cycled.result;
                if (!outcome) {
                    problems << QStringLiteral("sync_push_failed: ") + cycled.failure;
                    break;
                }
                if (outcome->hasTrouble()) {
                    problems << troubleText(*outcome);
                    break;
                }
                if (outcome->sentCount == 0) break;
            }
        }
    }

    // The final check on the outbox itself: an older event that is neither synced nor resolved
    // locally fails the pass even if no cycle reported trouble.
    const QString breakdown = unresolvedBreakdown(connection, highWaterMark);
    if (!breakdown.isEmpty()) problems << QStringLiteral("sync_outbox_unresolved(") + breakdown + QLatin1Char(')');
    // Parked changes wait for their entity's local rows or for a build that knows their type;
    // they are shown, and fail no pass, or one type a newer server sends would fail every one.
    if (!problems.isEmpty()) throw StateError(problems.join(QStringLiteral("; ")));
    // Reached only by a pass without problems, so a failed one returns no parked counts.
    pull.parkedChanges = parkedChanges(connection);

    // The same events the breakdown leaves out. One that was tried and is still pending has
    // already failed the pass above, so what is counted here was never attempted and only needs
    // another push.
    const bool hasFreshRows =
        countOf(connection,
                QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE rowid > ? AND sync_state = 'PENDING' AND attempts = 0"),
                {highWaterMark}) > 0;
    co_return hasFreshRows ? pull.withFollowUpPush() : pull;
}

QCoro::Task<bool> CoreNextBootstrapRepair::runIfNeeded(std::shared_ptr<CoreAppDatabase> database, SyncV4PullWorker& worker,
                                                        std::optional<QString> supportDirectory) {
    SqliteConnection& connection = *database->targetDb();
    const auto marker = connection.queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"), {kMarkerKey});
    // A missing marker or any other value means the repair has yet to be completed.
    if (marker == QStringLiteral("completed")) co_return false;
    // Whether any is unsent, not how many: the first one found answers.
    if (countOf(connection, QStringLiteral("SELECT EXISTS (SELECT 1 FROM sync_events WHERE sync_state IN "
                                           "('PENDING', 'TRANSIENT_ERROR') OR sync_state IS NULL)")) > 0) {
        // Unsent local changes put the bootstrap off. The marker is not written, so a later call
        // tries again once they have gone out.
        co_return false;
    }
    const PullBatchResult result = co_await worker.bootstrap();
    if (!result.success) {
        // Thrown before the marker is written, so the next call repeats the bootstrap. The same
        // holds for pictures that could not be cleared.
        throw StateError(QStringLiteral("sync_bootstrap_repair_failed: ") + result.errorMessage.value_or(QStringLiteral("unknown")));
    }
    if (const std::optional<QString> failed = clearPicturesAfterReset(result.resetScopes, supportDirectory)) throw StateError(*failed);
    // A type this build cannot apply would hold the marker back, and repeat the whole
    // bootstrap, on every pass until an update.
    if (countOf(connection, QStringLiteral("SELECT COUNT(*) FROM sync_inbox WHERE error <> 'unsupported_entity_type'")) == 0) {
        // Replaces an earlier value under the same key, so there is one marker however often the
        // repair has run.
        database->targetDb()->execute(
            QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, 'completed', ?)"),
            {kMarkerKey, QDateTime::currentMSecsSinceEpoch()});
    }
    // Tells whether the bootstrap applied anything, not whether it ran: a completed one without
    // changes gives false, just like a skipped one.
    co_return result.appliedCount > 0;
}

}  // namespace korvala::core_next
