/*
 * Runs a sync pass between the local SQLite database and the cloud: waiting outbox rows are pushed
 * first, then changes are pulled from a stored cursor and applied page by page. A push round marks
 * its rows SENDING before the request, and the cloud's answer decides whether a row is deleted,
 * marked as conflicting or refused, or sent once more. A pulled page normally commits together
 * with its cursor; when that transaction fails, the changes are applied one by one and the failing
 * ones are parked in a quarantine table that a later pass replays. A push failure is carried along
 * as an exception pointer, so sync() still pulls and rethrows it at the end. pushOutbox() shares
 * the push loop but pulls nothing.
 */
#include "infrastructure/sync_v4/sync_v4_service.h"

#include <QDebug>
#include <map>

#include "domain/services/device_manager.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_executor_impl.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/api_exception.h"
#include "infrastructure/repositories/sql_text.h"
#include "infrastructure/services/data_reset_service.h"
#include "infrastructure/sync_v4/company_profile_sync.h"
#include "infrastructure/sync_v4/product_image_sync.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"
#include "infrastructure/sync_v4/sync_pull_response_dto.h"
#include "infrastructure/sync_v4/sync_push_response_dto.h"
#include "infrastructure/sync_v4/sync_requests.h"
#include "infrastructure/sync_v4/sync_value_rules.h"
#include "infrastructure/sync_v4/sync_v4_materializer.h"
#include "infrastructure/sync_v4/sync_v4_recovery.h"
#include "platform/crypto.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

// Starts with a space because settleRound() puts the count straight in front of it, so two
// conflicts read "2 kayıt ...".
const QString kConflictText = QStringLiteral(" kayıt başka bir aygıttaki daha yeni değişiklikle çakıştı.");
// The one refusal code that settleRound() may turn into a success, after comparing payload hashes.
const QString kMutationIdReused = QStringLiteral("mutation_id_reused");

// Reads a member as text whatever its JSON type: a string comes back as it is, a number 42 as
// "42", and a missing or null member, or a value that is no object, as an empty string.
QString memberText(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return {};
    return found->is_string() ? fromStd(found->get<std::string>()) : fromStd(found->dump());
}

// The cloud hands a device its own changes back. One that comes while a later change of the same
// row still waits to be sent is older than the row here; applied, it would put the earlier
// figures back until that later change comes round in its turn.
bool isOwnChangeBehindOutbox(DbExecutor& db, const Json& change, const QString& device) {
    // The cheap comparison comes first, so changes of other devices cost no query. With an empty
    // device id nothing counts as our own and every change is applied.
    if (device.isEmpty() || memberText(change, "device_id").trimmed() != device) return false;
    // Rows in CONFLICT, REJECTED or DEAD_LETTER are not waiting to be sent, so they do not keep
    // the cloud's version from being applied.
    return !db.rawQuery(QStringLiteral("SELECT 1 FROM sync_outbox_v4 WHERE entity_type = ? AND entity_id = ? AND "
                                       "state IN ('PENDING', 'SENDING', 'IN_FLIGHT', 'FAILED') LIMIT 1"),
                        {memberText(change, "entity_type"), memberText(change, "entity_id")})
                .empty();
}

// Gives the scope of a reset change and an empty string for anything else, so an ordinary change
// whose payload happens to have a "scope" member is not taken for a reset.
QString scopeOf(const Json& change) {
    if (memberText(change, "entity_type") != QLatin1String("system_reset")) return {};
    const auto payload = change.find("payload");
    return payload != change.end() && payload->is_object() ? memberText(*payload, "scope") : QString();
}

// Runs the body in one transaction and commits only after it has returned, so an exception leaves
// nothing committed. The whole lambda may run again when the file is locked: a body that fills
// captured variables must reset them at its start.
template <class Body>
auto inTransaction(SqliteConnection& db, Body&& body) {
    return DatabaseManager::retryOnLock([&] {
        SqliteTransaction transaction(db);
        TransactionExecutorImpl executor(transaction);
        // A void result cannot be held in a variable across the commit, so bodies without a value
        // need a branch of their own.
        if constexpr (std::is_void_v<decltype(body(executor))>) {
            body(executor);
            transaction.commit();
        } else {
            // Computed before the commit but handed out after it, so a caller does not get a
            // result whose rows were not stored.
            auto value = body(executor);
            transaction.commit();
            return value;
        }
    });
}

// Orders a page by the same dependencyOrder() that the push uses, so changes are applied in that
// order and not in the one the cloud listed them in.
std::vector<Json> normalisedChanges(const std::vector<SyncPullChangeDto>& changes) {
    std::vector<Json> maps;
    maps.reserve(changes.size());
    for (const SyncPullChangeDto& change : changes) maps.push_back(change.toMap());
    return SyncV4Recovery::dependencyOrder(maps);
}

// The same batch sent again carries the same key, so a retried round is one action.
QString batchKey(const Json& body) {
    // Hashes the serialised body, so a batch that differs in a single row, or only in its order,
    // gets another key.
    return crypto::sha256Hex(dumpJsonBytes(body));
}

// hasRow tells a stored cursor of 0 from no cursor at all, which the returned number cannot:
// pullAll() bootstraps only in the second case.
std::int64_t cursorOf(DbExecutor& db, bool& hasRow) {
    const auto rows = db.rawQuery(QStringLiteral("SELECT cursor FROM sync_cursor_v4 WHERE key = 'global' LIMIT 1"));
    hasRow = !rows.empty();
    return hasRow ? rows.front().int64Or(QStringLiteral("cursor"), 0) : 0;
}

// Rows of `sent` the answer left SENDING go back to PENDING unless already in `resent`; every
// row of `sent` joins `resent`. The mutation ids held back.
QStringList resendUnnamedPushRowsOnce(SqliteConnection& db, const DbRows& sent, QSet<QString>& resent) {
    // Example: row X goes unnamed in one round, is not yet in `resent` and returns to PENDING.
    // Sent again and still unnamed, it is found in `resent`, stays SENDING and is listed here.
    QStringList heldBack;
    DatabaseManager::retryOnLock([&] {
        // The lambda may be run again on a locked file; without this the ids of the earlier
        // attempt would be listed twice.
        heldBack.clear();
        SqliteTransaction transaction(db);
        TransactionExecutorImpl executor(transaction);
        for (const SqliteRow& row : sent) {
            const QString mutation = row.textOr(QStringLiteral("mutation_id"));
            const auto still = executor.rawQuery(QStringLiteral("SELECT 1 AS n FROM sync_outbox_v4 WHERE id = ? AND state = 'SENDING'"),
                                                 {row.value(QStringLiteral("id"))});
            // settleRound() has already deleted the rows the answer named or given them another
            // state, so only a row still SENDING was left out.
            if (still.empty()) continue;
            if (resent.contains(mutation)) {
                heldBack << mutation;
                continue;
            }
            executor.rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'PENDING' WHERE id = ?"), {row.value(QStringLiteral("id"))});
        }
        transaction.commit();
    });
    // Done after the transaction on purpose: filled inside the lambda, a repeated attempt would
    // find its own rows in `resent` and hold back rows that were sent only once.
    for (const SqliteRow& row : sent) resent.insert(row.textOr(QStringLiteral("mutation_id")));
    return heldBack;
}

}  // namespace

// Fills in do-nothing substitutes, so the rest of the class can call these options without
// checking them. The client, preferences and clock get no default although the sync code
// dereferences them, so the caller must supply them.
SyncV4Service::SyncV4Service(Options options) : options_(std::move(options)) {
    if (!options_.images) options_.images = std::make_shared<NoProductImageSync>();
    if (!options_.catalogSourceResetter) options_.catalogSourceResetter = []() -> QCoro::Task<> { co_return; };
    if (!options_.companyId) options_.companyId = [] { return QString(); };
    if (!options_.database) options_.database = &DatabaseManager::instance();
}

SyncV4Service::~SyncV4Service() = default;

// Reports progress to an optional hook. It runs inline, once even inside the open page
// transaction, so an exception thrown by the hook there stops that page's commit.
void SyncV4Service::step(const QString& name) const {
    if (options_.onStep) options_.onStep(name);
}

QString SyncV4Service::deviceId() const { return DeviceManager::resolveDeviceId(*options_.preferences); }

// Decides by case-sensitive substrings of the error text. The answer matters for the outbox: a
// transient failure does not raise the attempts count of the rows that were being sent.
bool SyncV4Service::isTransientNetworkFailure(const QString& errorText) {
    // The last marker is this client's own text for a transport failure.
    static const QStringList markers{
        QStringLiteral("SocketException"),  QStringLiteral("TimeoutException"),     QStringLiteral("ClientException"),
        QStringLiteral("HandshakeException"), QStringLiteral("Failed host lookup"), QStringLiteral("No Internet connection"),
        QStringLiteral("Connection refused"), QStringLiteral("Network is unreachable"),
        QStringLiteral("Network error during request")};
    for (const QString& marker : markers)
        if (errorText.contains(marker)) return true;
    return false;
}

// Narrower than isProductImageReset(): an "operational" reset only clears pictures, while a
// "catalog" reset clears pictures and also resets the catalogue source.
bool SyncV4Service::isCatalogReset(const Json& change) { return scopeOf(change) == QLatin1String("catalog"); }

bool SyncV4Service::isProductImageReset(const Json& change) {
    const QString scope = scopeOf(change);
    return scope == QLatin1String("operational") || scope == QLatin1String("catalog");
}

// Can be called repeatedly, because both statements do nothing once the table and index exist. It
// has to run before any code that reads or writes sync_quarantine_v4.
void SyncV4Service::ensureQuarantineTable(DbExecutor& db) {
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_quarantine_v4 (id INTEGER PRIMARY KEY AUTOINCREMENT, source TEXT NOT NULL, "
        "mutation_id TEXT, entity_type TEXT NOT NULL, entity_id TEXT, operation TEXT, payload TEXT, "
        "error_message TEXT NOT NULL, quarantined_at TEXT NOT NULL)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_quarantine_v4_created ON sync_quarantine_v4(quarantined_at)"));
}

// Recomputes each customer's balance from the ledger view and returns how many rows were changed.
// The LEFT JOIN gives a customer without entries 0, and a sum closer to zero than 0.009 becomes
// exactly 0.0, so 0.004 is stored as 0. A sum of 12.34 gives balance 12.34 and balance_minor 1234.
// Rows whose balance already agrees within 0.000001 are left alone, which keeps the returned count
// to real corrections.
int SyncV4Service::reconcileCustomerBalances(DbExecutor& db) {
    return db.rawUpdate(QStringLiteral(
        "UPDATE customers SET balance = ledger.value, balance_minor = CAST(ROUND(ledger.value * 100) AS INTEGER) "
        "FROM (SELECT c.id AS customer, CASE WHEN ABS(COALESCE(SUM(e.balance_effect), 0.0)) < 0.009 THEN 0.0 "
        "ELSE COALESCE(SUM(e.balance_effect), 0.0) END AS value FROM customers c "
        "LEFT JOIN v_customer_ledger_effect e ON e.customer_id = c.id GROUP BY c.id) AS ledger "
        "WHERE customers.id = ledger.customer AND ABS(COALESCE(customers.balance, 0.0) - ledger.value) > 0.000001"));
}

// Takes the caller's executor instead of opening a transaction, so the cursor can be committed
// together with the changes it covers.
void SyncV4Service::storeCursor(DbExecutor& db, std::int64_t cursor) {
    db.rawInsert(QStringLiteral("INSERT OR REPLACE INTO sync_cursor_v4 (key, cursor) VALUES ('global', ?)"), {cursor});
}

// Tries the page as one transaction first and falls back to one transaction per change. Either way
// the cursor is stored only when each change has been applied, skipped as our own older one, or
// parked. The device id is needed only for that skip.
SyncV4PageOutcome SyncV4Service::applyChangeBatchWithQuarantine(SqliteConnection& db, const std::vector<Json>& changes,
                                                                std::int64_t cursor, QSet<QString>& touched,
                                                                const QString& source, const QString& device) {
    // An empty page still stores its cursor. After an empty bootstrap this is what creates the
    // cursor row, so the next pass pulls instead of bootstrapping again.
    if (changes.empty()) {
        inTransaction(db, [&](DbExecutor& executor) { storeCursor(executor, cursor); });
        return {};
    }
    {
        // Created outside the page transaction, so the table is there for the isolated mode even
        // when the page is rolled back.
        DbExecutorImpl executor(db);
        ensureQuarantineTable(executor);
    }
    SyncV4Materializer materializer(*options_.clock);
    try {
        // Collected apart from `touched`, so the types are handed on only once the page has been
        // committed.
        QSet<QString> pageTouched;
        const int reconciled = inTransaction(db, [&](DbExecutor& executor) {
            pageTouched.clear();
            int delta = 0;
            for (const Json& change : changes) {
                const QString type = memberText(change, "entity_type");
                // Noted before the skip below, so a change that is not applied still marks its
                // type as touched.
                if (!type.isEmpty()) pageTouched.insert(type);
                if (isOwnChangeBehindOutbox(executor, change, device)) continue;
                delta += materializer.apply(executor, change);
            }
            // Run once after the last change rather than per change, so the balances take in all
            // ledger rows of the page.
            delta += reconcileCustomerBalances(executor);
            storeCursor(executor, cursor);
            step(QStringLiteral("page before commit"));
            return delta;
        });
        touched.unite(pageTouched);
        step(QStringLiteral("page committed"));
        // The first figure counts the whole page, including own changes that were skipped. The
        // last adds up what the materializer returned and the corrected balances.
        return {static_cast<int>(changes.size()), 0, reconciled};
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SyncV4] Page transaction failed:" << error.what()
                           << "Switching to isolated row quarantine mode.";
    }

    SyncV4PageOutcome outcome;
    // Keeps the first parking failure while the loop goes on, so one change that cannot be parked
    // does not stop the others from being tried.
    std::exception_ptr unparked;
    const QString now = options_.clock->now().toUtcIso();
    for (const Json& change : changes) {
        const QString type = memberText(change, "entity_type");
        if (!type.isEmpty()) touched.insert(type);
        try {
            // A transaction for each change, so a failing one undoes only itself. With three
            // changes of which the second fails, two count as applied, one is quarantined, and the
            // cursor still moves past all three.
            outcome.reconciledDelta += inTransaction(db, [&](DbExecutor& executor) {
                return isOwnChangeBehindOutbox(executor, change, device) ? 0 : materializer.apply(executor, change);
            });
            ++outcome.applied;
            continue;
        } catch (const std::exception& error) {
            const QString id = memberText(change, "entity_id");
            qDebug().noquote() << "[SyncV4] Change failed:" << type << id << error.what();
            const auto mutation = change.find("mutation_id");
            const auto payload = change.find("payload");
            try {
                DbExecutorImpl executor(db);
                // Runs after the change's own transaction has ended in the exception, so the
                // parked row is not undone with it. A missing mutation id is stored as SQL NULL,
                // which lets the replay leave the member out again.
                executor.rawInsert(
                    QStringLiteral("INSERT INTO sync_quarantine_v4 (source, mutation_id, entity_type, entity_id, operation, "
                                   "payload, error_message, quarantined_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {source,
                     mutation != change.end() && !mutation->is_null() ? SqliteValue(memberText(change, "mutation_id"))
                                                                      : SqliteValue(),
                     type, id, memberText(change, "operation"),
                     payload != change.end() && !payload->is_null() ? dumpJson(*payload) : QString(),
                     QString::fromUtf8(error.what()), now});
                ++outcome.quarantined;
            } catch (const std::exception& parkError) {
                // Neither applied nor parked: the cursor must not pass it, or it is lost.
                qDebug().noquote() << "[SyncV4] Quarantine insert failed:" << parkError.what();
                if (!unparked) unparked = std::current_exception();
            }
        }
    }
    // Leaves before the cursor is stored, so the next pull asks for this page again. Changes
    // already committed by the loop will then come a second time.
    if (unparked) std::rethrow_exception(unparked);
    inTransaction(db, [&](DbExecutor& executor) {
        // If nothing was applied, no ledger row has changed through this page and the
        // recomputation can be left out.
        if (outcome.applied > 0) outcome.reconciledDelta += reconcileCustomerBalances(executor);
        storeCursor(executor, cursor);
    });
    qDebug().noquote() << "[SyncV4] Isolated mode applied" << outcome.applied << "quarantined" << outcome.quarantined
                       << "cursor" << cursor;
    return outcome;
}

// Gives parked changes another try, oldest first and at most kReplayBatch in one pass. The bound
// is the highest id before the pull, so rows parked during this same pass are not retried at once.
// Rows parked as 'unknown_entity_type' are not selected.
void SyncV4Service::replayRecoverableQuarantineRows(SqliteConnection& db, std::int64_t bound, QSet<QString>& touched) {
    DbExecutorImpl reader(db);
    const auto rows = reader.rawQuery(QStringLiteral("SELECT * FROM sync_quarantine_v4 WHERE id <= ? AND error_message != "
                                                     "'unknown_entity_type' ORDER BY id ASC LIMIT ?"),
                                      {bound, std::int64_t{kReplayBatch}});
    SyncV4Materializer materializer(*options_.clock);
    for (const SqliteRow& row : rows) {
        const QString type = row.textOr(QStringLiteral("entity_type"));
        const QString id = row.textOr(QStringLiteral("entity_id"));
        const QString payloadText = row.textOr(QStringLiteral("payload"));
        // Without type, id or payload no change can be rebuilt. Such a row is passed over and
        // stays in the table.
        if (type.isEmpty() || id.isEmpty() || payloadText.isEmpty()) continue;
        try {
            const Json payload = parseJson(payloadText);
            if (!payload.is_object()) continue;
            // Rebuilds the shape that the materializer gets from a pulled page. A row without an
            // operation is replayed as UPSERT.
            Json change{{"entity_type", toStd(type)}, {"entity_id", toStd(id)},
                        {"operation", toStd(row.textOr(QStringLiteral("operation"), QStringLiteral("UPSERT")))},
                        {"payload", payload}};
            if (!row.isNull(QStringLiteral("mutation_id"))) change["mutation_id"] = toStd(row.textOr(QStringLiteral("mutation_id")));
            // Applying and deleting share a transaction, so a change is not applied while its
            // parked row stays behind, nor the row deleted without its change being applied.
            inTransaction(db, [&](DbExecutor& executor) {
                materializer.apply(executor, change);
                executor.rawDelete(QStringLiteral("DELETE FROM sync_quarantine_v4 WHERE id = ?"), {row.value(QStringLiteral("id"))});
            });
            touched.insert(type);
            qDebug().noquote() << "[SyncV4] Healed quarantined change" << type << id;
        } catch (const std::exception& error) {
            // The row is still in the table, so a later pass can try it again, and the remaining
            // rows of this batch go on.
            qDebug().noquote() << "[SyncV4] Quarantined change deferred" << type << id << error.what();
        }
    }
}

// Turns the cloud's answer to one batch into outbox states: settled rows are deleted, conflicting
// ones become CONFLICT, and refused ones REJECTED or DEAD_LETTER. Rows the answer does not name
// stay SENDING for resendUnnamedPushRowsOnce() to handle.
void SyncV4Service::settleRound(SqliteConnection& db, const std::vector<Json>& batch, const Json& answer,
                                SyncV4Result& result) {
    const SyncPushResponseDto response = SyncPushResponseDto::fromJson(answer);
    QSet<QString> acknowledged;
    for (const SyncPushAckResult& ack : response.results)
        if (!ack.mutationId.isEmpty()) acknowledged.insert(ack.mutationId);
    QSet<QString> conflicted;
    for (const SyncPushConflict& conflict : response.conflicts)
        if (!conflict.mutationId.isEmpty()) conflicted.insert(conflict.mutationId);
    QSet<QString> rejected;
    for (const SyncPushRejected& refusal : response.rejected)
        if (refusal.mutationId && !refusal.mutationId->isEmpty()) rejected.insert(*refusal.mutationId);

    int failed = 0;
    QStringList errors;
    QSet<QString> settled;
    // One transaction for the whole answer, so the outbox does not show it half processed.
    inTransaction(db, [&](DbExecutor& executor) {
        // The lambda may be repeated on a locked file, so its results start afresh each time.
        failed = 0;
        errors.clear();
        settled = acknowledged;
        // A refused repeat of a mutation id whose every send carried the payload held now:
        // the cloud stored that very change when an earlier answer was lost.
        for (const SyncPushRejected& refusal : response.rejected) {
            if (!refusal.mutationId || refusal.error != kMutationIdReused) continue;
            const auto rows = executor.rawQuery(
                QStringLiteral("SELECT payload, sent_payload_hash FROM sync_outbox_v4 WHERE mutation_id = ? AND state = 'SENDING'"),
                {*refusal.mutationId});
            // Without a stored hash there is no proof of what was sent, so the refusal stands.
            if (rows.empty() || rows.front().isNull(QStringLiteral("sent_payload_hash"))) continue;
            // sent_payload_hash keeps the hash of the first send. If the payload held now gives
            // the same hash, the cloud has this very content; if it was altered since, the hashes
            // differ and the row is treated as refused.
            if (rows.front().textOr(QStringLiteral("sent_payload_hash")) ==
                SyncOutboxV4::payloadHash(rows.front().textOr(QStringLiteral("payload"))))
                settled.insert(*refusal.mutationId);
        }
        // Takes the recognised repeats out, so a mutation id is not deleted as settled and also
        // counted as refused.
        QSet<QString> refused = rejected;
        refused.subtract(settled);
        if (!settled.isEmpty()) {
            // Must come before the flag update below: its NOT EXISTS looks at the outbox, and the
            // settled row itself would otherwise keep the entity unsynced.
            for (const QString& mutation : settled)
                executor.rawDelete(QStringLiteral("DELETE FROM sync_outbox_v4 WHERE mutation_id = ?"), {mutation});
            // The answer is matched by mutation id only, so entity type and id are taken from the
            // batch that was sent.
            for (const Json& row : batch) {
                const QString entityId = memberText(row, "entity_id");
                if (!settled.contains(memberText(row, "mutation_id")) || entityId.isEmpty()) continue;
                const QString entityType = memberText(row, "entity_type");
                const auto table = SyncV4Materializer::tableOf(entityType);
                if (!table) continue;
                try {
                    // An inner transaction for each row, so a failed flag update is dropped alone
                    // and the surrounding settlement goes on.
                    SqliteTransaction mark(executor.sqliteConnection());
                    // A later change of the entity still waiting keeps it unsynced.
                    executor.rawUpdate(QStringLiteral("UPDATE \"%1\" SET is_synced = 1 WHERE id = ? AND NOT EXISTS (SELECT 1 "
                                                      "FROM sync_outbox_v4 o WHERE o.entity_type = ? AND o.entity_id = ? AND "
                                                      "o.state IN ('PENDING', 'SENDING', 'CONFLICT', 'REJECTED'))")
                                           .arg(*table),
                                       {entityId, entityType, entityId});
                    mark.commit();
                } catch (const std::exception&) {
                    // A table without the flag, or a row gone meanwhile: the outbox row still goes.
                }
            }
        }
        if (!conflicted.isEmpty()) {
            for (const QString& mutation : conflicted)
                executor.rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'CONFLICT' WHERE mutation_id = ?"), {mutation});
            for (const SyncPushConflict& conflict : response.conflicts)
                executor.insert(QStringLiteral("sync_conflicts_v4"), conflict.toDbRow(*options_.clock), ConflictAlgorithm::replace);
            // Counts distinct mutation ids, so an id the answer lists twice counts as one failure.
            failed += static_cast<int>(conflicted.size());
            errors << QString::number(conflicted.size()) + kConflictText;
        }
        if (!refused.isEmpty()) {
            // SQLite evaluates both assignments against the old row. A row at one below the limit
            // becomes REJECTED and reaches the limit; refused again at the limit, it becomes
            // DEAD_LETTER.
            for (const QString& mutation : refused)
                executor.rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = CASE WHEN attempts >= ? THEN 'DEAD_LETTER' "
                                                  "ELSE 'REJECTED' END, attempts = attempts + 1 WHERE mutation_id = ?"),
                                   {std::int64_t{kMaxAttemptsBeforeDeadLetter}, mutation});
            failed += static_cast<int>(refused.size());
        }
        for (const SyncPushRejected& refusal : response.rejected) {
            // A refusal recognised as an earlier success must not show up as an error. One without
            // a mutation id is still reported, under "bilinmeyen", although it is not part of the
            // failed count.
            if (refusal.mutationId && settled.contains(*refusal.mutationId)) continue;
            errors << refusal.mutationId.value_or(QStringLiteral("bilinmeyen")) + QStringLiteral(": ") + refusal.error;
        }
    });
    // Added only after the commit, since adding inside the lambda would count a repeated attempt
    // twice.
    result.failed += failed;
    result.errors << errors;
    result.synced += static_cast<int>(settled.size());
}

// Sends batch after batch until no sendable row is left. Errors are put into `failure` rather than
// thrown, so that sync() can still pull; the caller must check it.
QCoro::Task<> SyncV4Service::pushRounds(SqliteConnection& db, const QString& device, SyncV4Result& result,
                                        std::exception_ptr& failure) {
    // Example: rows 5 and 8 are both PENDING for the same entity. The first round takes only 5,
    // and 8 is selected once 5 is neither PENDING nor SENDING, even if 5 ended as a conflict.
    const auto readBatch = [&] {
        return DatabaseManager::retryOnLock([&] {
            // One row per entity and round, the oldest first: the batch's dependency order may
            // not put a later change of an entity before an earlier one still unsettled.
            return DbExecutorImpl(db).rawQuery(
                QStringLiteral("SELECT * FROM sync_outbox_v4 o WHERE o.state = 'PENDING' AND NOT EXISTS (SELECT 1 FROM "
                               "sync_outbox_v4 e WHERE e.entity_type = o.entity_type AND e.entity_id = o.entity_id AND "
                               "e.state IN ('PENDING', 'SENDING') AND e.id < o.id) ORDER BY o.id ASC LIMIT ?"),
                {std::int64_t{SyncRequests::kMaxPushMutations}});
        });
    };
    // A row the answer named neither way goes out once more in this pass; left out again, it
    // sits out the pass as SENDING (so a later change of its entity still waits behind it) and
    // goes back to PENDING when the pass ends, not at the next pass's start.
    QSet<QString> resentUnnamed;
    bool isHoldingUnnamed = false;
    // Called when no request is under way, so the rows still SENDING are the ones held back. A
    // failure is only logged, because the next pass frees SENDING rows at its start as well.
    const auto releaseUnnamed = [&] {
        if (!isHoldingUnnamed) return;
        try {
            DatabaseManager::retryOnLock([&] {
                DbExecutorImpl(db).rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'PENDING' WHERE state = 'SENDING'"));
            });
        } catch (const std::exception& error) {
            qDebug().noquote() << "[SyncV4] Could not free the rows the cloud left unanswered:" << error.what();
        }
    };
    while (true) {
        DbRows rows;
        try {
            rows = readBatch();
        } catch (...) {
            failure = std::current_exception();
            releaseUnnamed();
            co_return;
        }
        // Empty also when the remaining PENDING rows all wait behind a held one; freeing the held
        // rows here lets a later pass send them.
        if (rows.empty()) {
            releaseUnnamed();
            co_return;
        }
        std::vector<Json> entries;
        // The ordering works on JSON entries while the request needs the database rows, so the id
        // leads back from one to the other. The pointers refer into `rows`, which must not be
        // changed while the map is in use.
        std::map<std::int64_t, const SqliteRow*> byId;
        for (const SqliteRow& row : rows) {
            entries.push_back(sql_text::rowToJson(row));
            byId[row.int64Or(QStringLiteral("id"), 0)] = &row;
        }
        const std::vector<Json> ordered = SyncV4Recovery::dependencyOrder(entries);
        DbRows orderedRows;
        for (const Json& entry : ordered) orderedRows.push_back(*byId.at(entry["id"].get<std::int64_t>()));
        try {
            // COALESCE keeps the hash of the first send through all later ones, because
            // settleRound() compares against what the cloud may have stored then.
            DatabaseManager::retryOnLock([&] {
                SqliteTransaction transaction(db);
                TransactionExecutorImpl executor(transaction);
                // Written before the request leaves: from here on the cloud may know the mutation id.
                for (const SqliteRow& row : orderedRows)
                    executor.rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'SENDING', "
                                                      "sent_payload_hash = COALESCE(sent_payload_hash, ?) WHERE id = ?"),
                                       {SyncOutboxV4::payloadHash(row.textOr(QStringLiteral("payload"))), row.value(QStringLiteral("id"))});
                transaction.commit();
            });
        } catch (...) {
            failure = std::current_exception();
            releaseUnnamed();
            co_return;
        }
        step(QStringLiteral("push %1").arg(orderedRows.size()));
        std::exception_ptr roundFailure;
        QString failureText;
        try {
            // Row order goes into the body and so into its key, which is why the body is built
            // from the ordered rows.
            const Json body = SyncRequests::pushBody(device, orderedRows);
            const ApiResponse response = co_await options_.client->post(SyncRequests::kPushPath, body, batchKey(body));
            // The order matters: settling first takes the named rows out of SENDING, and what
            // remains in that state is what the answer left out.
            settleRound(db, ordered, response.json(), result);
            const QStringList unnamed = resendUnnamedPushRowsOnce(db, orderedRows, resentUnnamed);
            if (!unnamed.isEmpty()) {
                isHoldingUnnamed = true;
                qDebug().noquote() << "[SyncV4] The cloud's answer named none of" << unnamed.join(QStringLiteral(", "));
            }
        } catch (const std::exception& error) {
            // Also catches errors raised after the cloud has answered, such as one while settling.
            // The rows then go out again, and the stored hash lets a mutation_id_reused refusal be
            // recognised.
            roundFailure = std::current_exception();
            failureText = ApiException::textOf(error);
        }
        if (roundFailure) {
            // Being offline is not the row's fault: with attempts at 2, a refused connection
            // leaves it at 2, and any other error makes it 3.
            const bool transient = isTransientNetworkFailure(failureText);
            try {
                DatabaseManager::retryOnLock([&] {
                    // Covers all SENDING rows, including those held back as unnamed, so
                    // releaseUnnamed() is not needed on this path.
                    DbExecutorImpl(db).rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'PENDING', attempts = attempts + ? "
                                                                "WHERE state = 'SENDING'"),
                                                 {std::int64_t{transient ? 0 : 1}});
                });
            } catch (const std::exception& error) {
                qDebug().noquote() << "[SyncV4] Could not free the rows of a failed push:" << error.what();
            }
            step(QStringLiteral("push failed"));
            // The first failed round ends the pushing; the rows stay PENDING for a later pass.
            failure = roundFailure;
            co_return;
        }
    }
}

// Bootstraps when no cursor is stored, then pulls until the cloud has no more. Errors are thrown,
// but pages already committed stay and the next pass goes on from their cursor.
QCoro::Task<> SyncV4Service::pullAll(SqliteConnection& db, const QString& device, SyncV4Result& result, bool& imageReset,
                                     bool& catalogReset) {
    bool hasCursorRow = false;
    DbExecutorImpl reader(db);
    std::int64_t cursor = cursorOf(reader, hasCursorRow);
    // The flags are only ever raised, so a reset on an early page is still known after the last
    // one, when sync() acts on it.
    const auto noteResets = [&](const std::vector<Json>& changes) {
        for (const Json& change : changes) {
            imageReset = imageReset || isProductImageReset(change);
            catalogReset = catalogReset || isCatalogReset(change);
        }
    };
    // No cursor row means that this database has not completed a bootstrap page. The bootstrap
    // gives the cursor from which the normal pull below carries on.
    if (!hasCursorRow) {
        const ApiResponse response = co_await options_.client->get(SyncRequests::bootstrapPath(device));
        const SyncBootstrapResponseDto page = SyncBootstrapResponseDto::fromJson(response.json());
        const std::vector<Json> changes = normalisedChanges(page.changes);
        noteResets(changes);
        cursor = page.nextCursor;
        step(QStringLiteral("bootstrap %1").arg(changes.size()));
        const SyncV4PageOutcome outcome =
            applyChangeBatchWithQuarantine(db, changes, cursor, result.touchedEntityTypes, QStringLiteral("bootstrap"), device);
        result.pulled += static_cast<int>(changes.size());
        result.reconciled += outcome.reconciledDelta;
    }
    while (true) {
        const ApiResponse response = co_await options_.client->get(SyncRequests::pullPath(cursor, device));
        const SyncPullResponseDto page = SyncPullResponseDto::fromJson(response.json(), cursor);
        // A server that lost its place would have this computer pull, and apply, old changes again.
        if (page.nextCursor < cursor) throw SyncFormatError(QStringLiteral("Sync cursor moved backwards."));
        const std::vector<Json> changes = normalisedChanges(page.changes);
        noteResets(changes);
        step(QStringLiteral("pull %1").arg(changes.size()));
        const SyncV4PageOutcome outcome =
            applyChangeBatchWithQuarantine(db, changes, page.nextCursor, result.touchedEntityTypes, QStringLiteral("pull"), device);
        result.pulled += static_cast<int>(changes.size());
        result.reconciled += outcome.reconciledDelta;
        // A page with fewer changes than kPullLimit is the last one. A full page whose cursor did
        // not move ends the loop as well, since asking again from the same place would repeat
        // without end.
        if (static_cast<int>(changes.size()) < SyncRequests::kPullLimit || page.nextCursor <= cursor) co_return;
        cursor = page.nextCursor;
    }
}

// Pushes without pulling. Conflicts and refusals are reported in the result, while a failed round
// is thrown.
QCoro::Task<SyncV4Result> SyncV4Service::pushOutbox() {
    DatabaseManager::waitForWriteLock(QStringLiteral("SyncV4Service.pushOutbox"));
    SqliteConnection& db = options_.database->getDatabase();
    {
        DbExecutorImpl executor(db);
        SyncOutboxV4::ensureSchema(executor);
    }
    DatabaseManager::retryOnLock([&] {
        // A batch is read from PENDING rows only, so rows an interrupted pass left in these states
        // would not be sent again, and a SENDING row would also hold back later changes of its
        // entity.
        DbExecutorImpl(db).rawUpdate(
            QStringLiteral("UPDATE sync_outbox_v4 SET state = 'PENDING' WHERE state IN ('SENDING', 'IN_FLIGHT', 'FAILED')"));
    });
    SyncV4Result result;
    std::exception_ptr failure;
    co_await pushRounds(db, deviceId(), result, failure);
    if (failure) std::rethrow_exception(failure);
    step(QStringLiteral("done"));
    co_return result;
}

// Runs a full pass. Profile and picture steps may fail without ending it; a failed push is kept
// until the end, and a failure while pulling ends the pass at once.
QCoro::Task<SyncV4Result> SyncV4Service::sync() {
    DatabaseManager::waitForWriteLock(QStringLiteral("SyncV4Service.sync"));
    DatabaseManager& manager = *options_.database;
    manager.getDatabase();
    step(QStringLiteral("gate"));

    bool profileChanged = false;
    try {
        // Owns the executor behind the reference that the callback returns. Each call replaces it,
        // so a reference from an earlier call must not be used after the next one, and this
        // pointer must outlive the profile sync.
        std::unique_ptr<DbExecutorImpl> profileExecutor;
        CompanyProfileSync profile(options_.client, options_.preferences,
                                   [&manager, &profileExecutor]() -> DbExecutor& {
                                       profileExecutor = std::make_unique<DbExecutorImpl>(manager.getDatabase());
                                       return *profileExecutor;
                                   },
                                   *options_.clock);
        profileChanged = co_await profile.syncCompanyProfile();
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SyncV4] Company profile sync failed:" << error.what();
    }
    step(QStringLiteral("profile"));
    const QString device = deviceId();

    try {
        // The token source may be kept by the image service after this call. A weak pointer keeps
        // it from holding the client alive, and it gives no token once the client is gone.
        std::weak_ptr<ApiClient> client = options_.client;
        options_.images->setAccessTokenSource([client]() -> std::optional<QString> {
            const auto held = client.lock();
            return held ? held->jwtToken() : std::nullopt;
        });
        co_await options_.images->start(options_.companyId());
        co_await options_.images->prepareLocalPictures(manager.getDatabase());
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SyncV4] Picture preparation skipped:" << error.what();
    }

    SqliteConnection& db = manager.getDatabase();
    {
        DbExecutorImpl executor(db);
        SyncOutboxV4::ensureSchema(executor);
    }
    SyncV4Recovery::runAll(db, *options_.preferences);
    step(QStringLiteral("repair"));
    // Rows left SENDING by an earlier pass must be PENDING again before the first batch is read,
    // or they would be passed over and block their entities.
    DatabaseManager::retryOnLock([&] {
        DbExecutorImpl(db).rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET state = 'PENDING' WHERE state = 'SENDING'"));
    });

    SyncV4Result result;
    std::exception_ptr pushFailure;
    co_await pushRounds(db, device, result, pushFailure);

    // Read before the pull, so it marks off the rows parked by earlier passes. An empty table
    // gives 0, which skips the replay.
    std::int64_t replayBound = 0;
    {
        DbExecutorImpl executor(db);
        ensureQuarantineTable(executor);
        const auto rows = executor.rawQuery(QStringLiteral("SELECT COALESCE(MAX(id), 0) AS bound FROM sync_quarantine_v4"));
        // An aggregate without GROUP BY returns one row even for an empty table, so front() is
        // valid here.
        replayBound = rows.front().int64Or(QStringLiteral("bound"), 0);
    }
    // The profile does not come through the change feed, so it is added by hand as one pulled item
    // of type "settings".
    if (profileChanged) {
        result.touchedEntityTypes.insert(QStringLiteral("settings"));
        result.pulled += 1;
    }
    bool imageReset = false;
    bool catalogReset = false;
    co_await pullAll(manager.getDatabase(), device, result, imageReset, catalogReset);

    SqliteConnection& after = manager.getDatabase();
    // Replayed after the pull, because rows that a parked change depends on may have arrived in
    // this pass.
    if (replayBound > 0) {
        replayRecoverableQuarantineRows(after, replayBound, result.touchedEntityTypes);
        step(QStringLiteral("replay"));
    }
    // The replay does not recompute balances itself, so this run takes in the ledger rows it
    // healed.
    result.reconciled += inTransaction(after, [](DbExecutor& executor) { return reconcileCustomerBalances(executor); });
    if (imageReset) {
        // Another computer's reset: the pictures this one still has to upload are its only copy.
        DataResetService::clearSharedProductImages(
            options_.supportDirectory, options_.preferences->getStringList(kPendingPictureUploadsKey).value_or(QStringList()));
        step(QStringLiteral("pictures cleared"));
    }
    // Waits until all pages are committed and runs once, however many catalogue resets came in.
    if (catalogReset) {
        co_await options_.catalogSourceResetter();
        step(QStringLiteral("catalogue source reset"));
    }
    // Comes after the clearing, so the fetch looks at the picture files as a reset left them. A
    // failure here costs only the pictures, not the changes already pulled.
    try {
        const int fetched = co_await options_.images->fetchMissingPictures(manager.getDatabase());
        result.pulled += fetched;
        // A picture that arrives shows only once the catalogue's screens draw again (none named: all do).
        if (fetched > 0 && !result.touchedEntityTypes.isEmpty()) result.touchedEntityTypes.insert(QStringLiteral("product"));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SyncV4] Picture fetch skipped:" << error.what();
    }
    // Thrown only now, so a device whose push fails still receives the cloud's changes. The caller
    // then gets the exception instead of the result.
    if (pushFailure) std::rethrow_exception(pushFailure);
    step(QStringLiteral("done"));
    co_return result;
}

}  // namespace korvala
