#pragma once

#include <QSet>
#include <QString>
#include <optional>

#include "platform/timestamp.h"
#include "platform/uuid.h"

namespace korvala {

class DatabaseManager;

// Stored words of a journal row's state: never rename. `unknown`: the request reached the
// terminal but no answer came back, so the card may be charged; `notCharged` ("not_charged"):
// such a row the cashier closed as not charged, whose key is never used again.
enum class TerminalPaymentIntentState { pending, authorized, committed, unreconciled, unknown, notCharged };

QString storedName(TerminalPaymentIntentState state);
std::optional<TerminalPaymentIntentState> terminalPaymentIntentStateFromName(const QString& name);

// One row of "terminal_payment_intents".
struct TerminalPaymentIntent {
    QString id;
    QString idempotencyKey;
    QString terminalTransactionId;
    double amount = 0.0;
    QString currency;
    std::optional<QString> authorizationCode;
    TerminalPaymentIntentState state = TerminalPaymentIntentState::pending;
    QString contextType;
    std::optional<QString> contextId;
    std::optional<QString> errorMessage;
    QString createdAt;
    QString updatedAt;

    // The terminal approved it at some point (an approval may carry an empty code).
    bool holdsApproval() const { return authorizationCode.has_value(); }
};

// The journal of card attempts, on the legacy database's own connection (outside the write
// queue), one row per idempotency key. Each call is one statement, so no transaction is held
// across a terminal wait. Database errors reach the caller.
//
// Marks check the state they leave: a committed row never changes again, and an approval is
// only recorded on a pending row. A refused mark, or one on an unknown id, changes nothing,
// logs a warning and returns false.
class TerminalPaymentJournal {
public:
    explicit TerminalPaymentJournal(DatabaseManager& database, const Clock& clock = SystemClock::instance(),
                                    UuidSource* uuids = nullptr);

    std::optional<TerminalPaymentIntent> findByIdempotencyKey(const QString& idempotencyKey) const;
    std::optional<TerminalPaymentIntent> findById(const QString& id) const;

    // The id of the row with this key when there is one (changing nothing); else a new pending row.
    QString recordPending(const QString& idempotencyKey, const QString& transactionId, double amount,
                          const QString& contextType, const std::optional<QString>& contextId);
    // A declined or failed attempt goes back to pending before the terminal is asked again, so
    // a crash during the retry leaves a row that refuses a further attempt.
    bool markRetrying(const QString& id);
    bool markAuthorized(const QString& id, const QString& authorizationCode);
    bool markCommitted(const QString& id, const QString& contextId);
    bool markUnreconciled(const QString& id, const QString& errorMessage);

    // Resolving a pending or unknown row whose answer was lost.
    bool markOutcomeUnknown(const QString& id, const QString& errorMessage);
    // Charged after all: an approval, with the code when one is known and why it is trusted.
    bool markChargedAfterAll(const QString& id, const QString& authorizationCode, const QString& note);
    // The cashier says it did not charge: the row is closed and its key retired.
    bool markNotChargedByCashier(const QString& id, const QString& note);

    // Rows whose attempt runs in this process right now; any other pending row was cut off.
    void setInFlight(const QString& id, bool isInFlight);
    bool isInFlight(const QString& id) const { return inFlight_.contains(id); }

private:
    struct Mark {
        TerminalPaymentIntentState state;
        std::optional<QString> contextId;
        std::optional<QString> errorMessage;
        std::optional<QString> authorizationCode;
    };
    // `condition` is a fixed text of this class, never built from input.
    std::optional<TerminalPaymentIntent> findOne(const QString& condition, const QString& value) const;
    bool mark(const QString& id, const Mark& change, const QString& allowedCondition);
    QString nowText() const;

    DatabaseManager& database_;
    const Clock& clock_;
    RandomUuidSource randomUuids_;
    UuidSource* const uuids_;
    QSet<QString> inFlight_;
};

}  // namespace korvala
