/*
 * Keeps card attempts as rows of terminal_payment_intents and moves them from state to state with
 * a guarded UPDATE. An attempt starts in recordPending, which hands back the id that the later
 * marks take. The marks differ in the target state, the optional columns they fill and the
 * condition on the current state; the shared mark runs the statement and learns from its
 * changed-row count whether the move was allowed. The in-flight set lives in memory alone, so it
 * is empty after a restart.
 */
#include "infrastructure/services/terminal_payment_journal.h"

#include <QDebug>

#include "infrastructure/database/database_manager.h"
#include "platform/sqlite.h"

namespace korvala {

namespace {

// Must name every column intentFrom reads, since it looks values up by name.
const QString kColumns = QStringLiteral(
    "id, idempotency_key, terminal_transaction_id, amount, currency, authorization_code, state, context_type, "
    "context_id, error_message, created_at, updated_at");

// Where a mark may start from; conditions are fixed texts, never built from input.
const QString kFromPending = QStringLiteral("state = 'pending'");
// The NULL test keeps out an unreconciled row that once held an approval, so markRetrying cannot
// reopen it for another charge.
const QString kFromUnapproved = QStringLiteral("state = 'unreconciled' AND authorization_code IS NULL");
// An approved row that turned unreconciled can still be committed: markUnreconciled leaves the
// authorization code in place, so this condition still matches.
const QString kFromApproved = QStringLiteral("state IN ('authorized', 'unreconciled') AND authorization_code IS NOT NULL");
const QString kFromOpen = QStringLiteral("state IN ('pending', 'authorized', 'unreconciled')");
// Admits unknown itself, so markOutcomeUnknown can run again on the same row with a newer message.
const QString kFromUnanswered = QStringLiteral("state IN ('pending', 'unknown')");

TerminalPaymentIntent intentFrom(const SqliteRow& row) {
    TerminalPaymentIntent intent;
    intent.id = row.textOr(QStringLiteral("id"));
    intent.idempotencyKey = row.textOr(QStringLiteral("idempotency_key"));
    intent.terminalTransactionId = row.textOr(QStringLiteral("terminal_transaction_id"));
    intent.amount = row.realOr(QStringLiteral("amount"), 0.0);
    intent.currency = row.textOr(QStringLiteral("currency"));
    // Kept optional, because holdsApproval tells a NULL code from an empty one.
    intent.authorizationCode = row.text(QStringLiteral("authorization_code"));
    const QString state = row.textOr(QStringLiteral("state"));
    // An unknown word is treated as pending: it must never pass for a settled row.
    intent.state = terminalPaymentIntentStateFromName(state).value_or(TerminalPaymentIntentState::pending);
    intent.contextType = row.textOr(QStringLiteral("context_type"));
    intent.contextId = row.text(QStringLiteral("context_id"));
    intent.errorMessage = row.text(QStringLiteral("error_message"));
    intent.createdAt = row.textOr(QStringLiteral("created_at"));
    intent.updatedAt = row.textOr(QStringLiteral("updated_at"));
    return intent;
}

// An absent text becomes a null value, which makes COALESCE in mark keep the stored column.
SqliteValue optionalValue(const std::optional<QString>& text) { return text ? SqliteValue(*text) : SqliteValue(); }

}  // namespace

// The kFrom conditions spell these same words by hand. A new state needs a case here, an entry in
// the list of terminalPaymentIntentStateFromName and a decision on which conditions admit it.
QString storedName(TerminalPaymentIntentState state) {
    switch (state) {
        case TerminalPaymentIntentState::pending: return QStringLiteral("pending");
        case TerminalPaymentIntentState::authorized: return QStringLiteral("authorized");
        case TerminalPaymentIntentState::committed: return QStringLiteral("committed");
        case TerminalPaymentIntentState::unreconciled: return QStringLiteral("unreconciled");
        case TerminalPaymentIntentState::unknown: return QStringLiteral("unknown");
        case TerminalPaymentIntentState::notCharged: return QStringLiteral("not_charged");
    }
    return QStringLiteral("pending");
}

// Inverts storedName by trying each state, so the two cannot drift apart. The match is exact:
// "not_charged" gives notCharged, while "Pending" gives nothing.
std::optional<TerminalPaymentIntentState> terminalPaymentIntentStateFromName(const QString& name) {
    for (TerminalPaymentIntentState state :
         {TerminalPaymentIntentState::pending, TerminalPaymentIntentState::authorized,
          TerminalPaymentIntentState::committed, TerminalPaymentIntentState::unreconciled,
          TerminalPaymentIntentState::unknown, TerminalPaymentIntentState::notCharged}) {
        if (storedName(state) == name) return state;
    }
    return std::nullopt;
}

// A null uuids selects the journal's own random source. The database and clock are held by
// reference and must outlive the journal.
TerminalPaymentJournal::TerminalPaymentJournal(DatabaseManager& database, const Clock& clock, UuidSource* uuids)
    : database_(database), clock_(clock), uuids_(uuids != nullptr ? uuids : &randomUuids_) {}

std::optional<TerminalPaymentIntent> TerminalPaymentJournal::findByIdempotencyKey(const QString& idempotencyKey) const {
    return findOne(QStringLiteral("idempotency_key = ?"), idempotencyKey);
}

std::optional<TerminalPaymentIntent> TerminalPaymentJournal::findById(const QString& id) const {
    return findOne(QStringLiteral("id = ?"), id);
}

std::optional<TerminalPaymentIntent> TerminalPaymentJournal::findOne(const QString& condition, const QString& value) const {
    const std::optional<SqliteRow> row = database_.getDatabase().queryOneCached(
        QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM terminal_payment_intents WHERE ") + condition +
            QStringLiteral(" LIMIT 1"),
        {value});
    if (!row) return std::nullopt;
    return intentFrom(*row);
}

QString TerminalPaymentJournal::recordPending(const QString& idempotencyKey, const QString& transactionId, double amount,
                                              const QString& contextType, const std::optional<QString>& contextId) {
    // A known key returns its row whatever the state, and the new amount and context are dropped,
    // so a returned id does not prove that the row is pending.
    if (const std::optional<TerminalPaymentIntent> existing = findByIdempotencyKey(idempotencyKey)) return existing->id;
    const QString id = uuids_->next();
    // Read once, so created_at and updated_at start out equal.
    const QString now = nowText();
    database_.getDatabase().executeCached(
        QStringLiteral("INSERT INTO terminal_payment_intents (id, idempotency_key, terminal_transaction_id, amount, "
                       "currency, state, context_type, context_id, created_at, updated_at) "
                       "VALUES (?, ?, ?, ?, 'TRY', 'pending', ?, ?, ?, ?)"),
        {id, idempotencyKey, transactionId, amount, contextType, optionalValue(contextId), now, now});
    return id;
}

// The message of the failed attempt stays in the row, since an absent value cannot clear a column.
bool TerminalPaymentJournal::markRetrying(const QString& id) {
    return mark(id, {TerminalPaymentIntentState::pending, {}, {}, {}}, kFromUnapproved);
}

bool TerminalPaymentJournal::markAuthorized(const QString& id, const QString& authorizationCode) {
    return mark(id, {TerminalPaymentIntentState::authorized, {}, {}, authorizationCode}, kFromPending);
}

// The given contextId replaces the one from recordPending. A pending or unknown row must first
// gain its approval through markAuthorized or markChargedAfterAll.
bool TerminalPaymentJournal::markCommitted(const QString& id, const QString& contextId) {
    return mark(id, {TerminalPaymentIntentState::committed, contextId, {}, {}}, kFromApproved);
}

// A stored approval decides what can follow: with a code the row may be committed, without one it
// may be retried.
bool TerminalPaymentJournal::markUnreconciled(const QString& id, const QString& errorMessage) {
    return mark(id, {TerminalPaymentIntentState::unreconciled, {}, errorMessage, {}}, kFromOpen);
}

// An unknown row cannot be retried or committed directly; it leaves this state through
// markChargedAfterAll or markNotChargedByCashier.
bool TerminalPaymentJournal::markOutcomeUnknown(const QString& id, const QString& errorMessage) {
    return mark(id, {TerminalPaymentIntentState::unknown, {}, errorMessage, {}}, kFromUnanswered);
}

// Ends in authorized, so the usual markCommitted can follow; the note is stored as the error
// message.
bool TerminalPaymentJournal::markChargedAfterAll(const QString& id, const QString& authorizationCode,
                                                 const QString& note) {
    return mark(id, {TerminalPaymentIntentState::authorized, {}, note, authorizationCode}, kFromUnanswered);
}

// No condition admits not_charged, so no mark moves the row again, and recordPending with its key
// keeps returning this closed row.
bool TerminalPaymentJournal::markNotChargedByCashier(const QString& id, const QString& note) {
    return mark(id, {TerminalPaymentIntentState::notCharged, {}, note, {}}, kFromUnanswered);
}

// The ids form a set, so one removal undoes repeated inserts and removing an absent id does
// nothing.
void TerminalPaymentJournal::setInFlight(const QString& id, bool isInFlight) {
    if (isInFlight) {
        inFlight_.insert(id);
    } else {
        inFlight_.remove(id);
    }
}

// Testing the state and writing it in one statement leaves no gap for another write. For example,
// markCommitted on a pending row matches the id but not the condition, so zero rows change and the
// result is false.
bool TerminalPaymentJournal::mark(const QString& id, const Mark& change, const QString& allowedCondition) {
    // Optional columns are kept with COALESCE, so the statement text stays fixed.
    const int changed = database_.getDatabase().executeCached(
        QStringLiteral("UPDATE terminal_payment_intents SET state = ?, context_id = COALESCE(?, context_id), "
                       "error_message = COALESCE(?, error_message), "
                       "authorization_code = COALESCE(?, authorization_code), updated_at = ? WHERE id = ? AND ") +
            allowedCondition,
        {storedName(change.state), optionalValue(change.contextId), optionalValue(change.errorMessage),
         optionalValue(change.authorizationCode), nowText(), id});
    if (changed > 0) return true;
    // Read only for the warning; a stored word that intentFrom does not recognise is logged as
    // pending.
    const std::optional<TerminalPaymentIntent> row = findById(id);
    qWarning().noquote() << "[TerminalPaymentJournal] mark" << storedName(change.state) << "refused for" << id
                         << (row ? QStringLiteral("in state ") + storedName(row->state) : QStringLiteral("(unknown id)"));
    return false;
}

QString TerminalPaymentJournal::nowText() const { return clock_.now().toUtcIso(); }

}  // namespace korvala
