#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <optional>

#include "domain/models/money_cents.h"
#include "domain/hardware/payment_terminal_orchestrator.h"
#include "platform/errors.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class TelemetryService;
class TerminalPaymentJournal;
struct TerminalPaymentIntent;

// An approved terminal payment, and the row that journals it.
struct AuthorizedCardPayment {
    QString terminalJournalId;
    TerminalPaymentResult result;
    // Why an approval whose answer was lost is trusted (the cashier's word).
    std::optional<QString> note = std::nullopt;

    // "terminal_journal_id", "terminal_transaction_id", "terminal_authorization_code", and
    // "terminal_note" when there is a note.
    Json ledgerMetadata() const;
    bool operator==(const AuthorizedCardPayment&) const = default;
};

// The terminal approved, but the approval could not be journalled: the card is charged and
// must not be charged again. A critical "card_payment_unrecorded" event keeps the details.
class CardPaymentUnrecordedError : public AppError {
public:
    CardPaymentUnrecordedError(QString message, QString transactionId)
        : AppError(std::move(message)), transactionId_(std::move(transactionId)) {}
    const QString& transactionId() const noexcept { return transactionId_; }

private:
    QString transactionId_;
};

// An earlier request under this key reached the terminal and its answer was lost: only the
// cashier can tell what became of it, through confirmChargedByCashier or
// confirmNotChargedByCashier. Nothing was sent this time.
class CardPaymentOutcomeUnknownError : public AppError {
public:
    CardPaymentOutcomeUnknownError(QString message, QString journalId)
        : AppError(std::move(message)), journalId_(std::move(journalId)) {}
    const QString& journalId() const noexcept { return journalId_; }

private:
    QString journalId_;
};

// Authorises the card part of a payment on the terminal, journalling every attempt. Callers
// store their own record after authorize returns, then call markLocalCommit, or
// markUnreconciled when their store failed: never inside the awaited stretch, and never with
// a database transaction open across it.
//
// A reused idempotency key never charges twice: a row that holds an approval is returned as
// that approval without asking the terminal; a row still running and a key reused with another
// amount are refused (StateError) and leave the row as it was; a declined attempt, or one that
// failed before its request left, is tried again. A row whose request left without an answer
// coming back (or that a crash cut off) is `unknown` and never sent again:
// CardPaymentOutcomeUnknownError leaves it to the cashier, before the terminal is probed.
// A key the cashier closed as not charged is refused for good.
// One authorisation at a time.
class PhysicalCardPaymentService : public std::enable_shared_from_this<PhysicalCardPaymentService> {
public:
    static constexpr const char* kDefaultContextType = "card_payment";

    PhysicalCardPaymentService(std::shared_ptr<IPaymentTerminalAdapter> adapter,
                               std::shared_ptr<TerminalPaymentJournal> journal,
                               const Clock& clock = SystemClock::instance(), TelemetryService* telemetry = nullptr,
                               PaymentTerminalOrchestrator::StepObserver stepObserver = {});

    // Must be called on a service owned by a shared_ptr: a running call keeps it alive.
    // The amount is whole kuruş; the journal row and the terminal's request carry it in lira.
    QCoro::Task<AuthorizedCardPayment> authorize(QString idempotencyKey, MoneyCents amount,
                                                 QString contextType = QString::fromLatin1(kDefaultContextType),
                                                 std::optional<QString> contextId = std::nullopt);
    void markLocalCommit(const AuthorizedCardPayment& payment, const QString& contextId);
    void markUnreconciled(const AuthorizedCardPayment& payment, const std::exception& error);
    void markUnreconciled(const AuthorizedCardPayment& payment, const QString& error);

    // The cashier's answer for an unknown outcome ("Evet"): the approval to record, without a
    // code. Throws StateError when the key's row is not awaiting an answer.
    AuthorizedCardPayment confirmChargedByCashier(const QString& idempotencyKey);
    // "Hayır": the row is closed as not charged and the key may not be used again.
    void confirmNotChargedByCashier(const QString& idempotencyKey);

    // For a card payment taken without the terminal.
    static Json manualLedgerMetadata(const QString& entryContext);
    // "CODE: message" for a HardwareFailure, the message for other errors.
    static QString errorText(const std::exception& error);

    bool isBusy() const { return isBusy_; }

private:
    // The approval a previous row holds; throws when the row refuses a new attempt
    // (CardPaymentOutcomeUnknownError for an unanswered one); none when the terminal is to be
    // asked again.
    std::optional<AuthorizedCardPayment> reuse(const TerminalPaymentIntent& row, MoneyCents amount) const;
    // A pending row that no call of this process runs is one a crash cut off.
    bool isUnanswered(const TerminalPaymentIntent& row) const;
    TerminalPaymentIntent unansweredRow(const QString& idempotencyKey) const;
    QString startAttempt(const std::optional<TerminalPaymentIntent>& previous, const QString& idempotencyKey,
                         const QString& transactionId, MoneyCents amount, const QString& contextType,
                         const std::optional<QString>& contextId);
    AuthorizedCardPayment recordApproval(const QString& journalId, const PaymentRequest& request,
                                         const TerminalPaymentResult& result);
    [[noreturn]] void refuseDecision(const QString& journalId, const TerminalPaymentResult& result);
    TelemetryService& telemetry() const;

    const std::shared_ptr<IPaymentTerminalAdapter> adapter_;
    const std::shared_ptr<TerminalPaymentJournal> journal_;
    const Clock& clock_;
    TelemetryService* const telemetry_;
    const PaymentTerminalOrchestrator::StepObserver stepObserver_;
    bool isBusy_ = false;
};

}  // namespace korvala
