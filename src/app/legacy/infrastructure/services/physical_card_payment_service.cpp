/*
 * Charges a card through the terminal with a journal row written around the request, so that a
 * lost answer can be told from a decline. In authorize, an earlier row under the same key decides
 * first through reuse; then the terminal is probed, the row is opened or reopened, and only after
 * that is the request sent and its outcome written back. The caller finishes with markLocalCommit
 * or markUnreconciled. Rows left without an answer are settled by the two cashier methods, which
 * share the busy flag with authorize so that neither interferes with a running attempt.
 */
#include "infrastructure/services/physical_card_payment_service.h"

#include <QDebug>
#include <cmath>

#include "domain/hardware/hardware_status.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/services/telemetry_service.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "platform/scoped_flag.h"

namespace korvala {

namespace {

const QString kPendingRefusal = QStringLiteral(
    "Bu ödeme için terminale gönderilen önceki işlem sonuçlanmadı; kart tekrar çekilmedi. Terminal fişini kontrol edin.");
const QString kAmountRefusal = QStringLiteral("Bu ödeme daha önce farklı bir tutarla başlatıldı; kart tekrar çekilmedi.");
const QString kUnknownRefusal =
    QStringLiteral("Önceki kart işleminin sonucu POS cihazından alınamadı; kart tekrar çekilmedi.");
const QString kRetiredRefusal = QStringLiteral(
    "Bu ödemenin kart işlemi çekilmedi olarak kapatıldı; aynı ödeme anahtarıyla kart tekrar çekilmez.");
const QString kNotAwaitingRefusal = QStringLiteral("Bu ödeme için sonucu beklenen bir kart işlemi yok.");
const QString kCutOffNote = QStringLiteral("İşlem POS yanıtı beklenirken kesildi.");
// Also a marker in stored data: reuse recognises a cashier's confirmation by comparing the row's
// message with this exact text. Changing it would make earlier confirmations come back without
// their note.
const QString kCashierChargedNote =
    QStringLiteral("POS yanıtı alınamadı; kasiyer işlemin POS cihazında onaylandığını bildirdi.");
const QString kCashierNotChargedNote =
    QStringLiteral("POS yanıtı alınamadı; kasiyer işlemin POS cihazında onaylanmadığını bildirdi.");

// Keeps the row marked as running in this process for as long as the attempt lasts.
class InFlight {
public:
    InFlight(std::shared_ptr<TerminalPaymentJournal> journal, QString id) : journal_(std::move(journal)), id_(std::move(id)) {
        journal_->setInFlight(id_, true);
    }
    // Runs on every way out of the attempt, exceptions included. A mark left behind would make a
    // dead pending row look as if it were still running.
    ~InFlight() { journal_->setInFlight(id_, false); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    std::shared_ptr<TerminalPaymentJournal> journal_;
    QString id_;
};

}  // namespace

Json AuthorizedCardPayment::ledgerMetadata() const {
    Json metadata = Json::object();
    metadata["terminal_journal_id"] = toStd(terminalJournalId);
    metadata["terminal_transaction_id"] = toStd(result.transactionId);
    metadata["terminal_authorization_code"] = toStd(result.authorizationCode);
    if (note) metadata["terminal_note"] = toStd(*note);
    return metadata;
}

PhysicalCardPaymentService::PhysicalCardPaymentService(std::shared_ptr<IPaymentTerminalAdapter> adapter,
                                                       std::shared_ptr<TerminalPaymentJournal> journal,
                                                       const Clock& clock, TelemetryService* telemetry,
                                                       PaymentTerminalOrchestrator::StepObserver stepObserver)
    : adapter_(std::move(adapter)),
      journal_(std::move(journal)),
      clock_(clock),
      telemetry_(telemetry),
      stepObserver_(std::move(stepObserver)) {}

QCoro::Task<AuthorizedCardPayment> PhysicalCardPaymentService::authorize(QString idempotencyKey, MoneyCents amount,
                                                                         QString contextType,
                                                                         std::optional<QString> contextId) {
    // Keeps the service alive while the coroutine is suspended, even when the caller lets go of
    // its own pointer.
    const std::shared_ptr<PhysicalCardPaymentService> self = shared_from_this();
    if (amount <= MoneyCents::zero) {
        throw ArgumentError(QStringLiteral("Kart tutarı sıfırdan büyük olmalıdır."));
    }
    if (isBusy_) throw StateError(QStringLiteral("Başka bir kart ödemesi sürüyor; bitmesini bekleyin."));
    // No suspension lies between the check above and this line, so two calls on the same thread
    // cannot both get past it. The flag stays up across the awaits until the coroutine ends.
    const ScopedFlag busy(isBusy_);

    // Looked up before the probe: an approval already held, or a refusal, needs no terminal.
    const std::optional<TerminalPaymentIntent> previous = journal_->findByIdempotencyKey(idempotencyKey);
    if (previous) {
        if (std::optional<AuthorizedCardPayment> approval = reuse(*previous, amount)) co_return *approval;
    }
    // Probed before a row is opened, so a terminal that is switched off or unpaired leaves no
    // pending row behind.
    const TerminalCapabilities capabilities = co_await adapter_->probe();
    if (!capabilities.paired || !capabilities.saleSupported) {
        throw HardwareFailure(QStringLiteral("POS_NOT_READY"), QStringLiteral("POS eşleştirilmemiş veya satışa hazır değil."));
    }
    const QString transactionId = QStringLiteral("pos-%1").arg(clock_.now().microseconds());
    // The pending row must exist before the request leaves; a crash from here on then leaves a
    // trace that stops a blind second charge.
    const QString journalId = startAttempt(previous, idempotencyKey, transactionId, amount, contextType, contextId);
    // Set directly after the row is opened, with no suspension between, so isUnanswered does not
    // take this live attempt for one that was cut off.
    const InFlight running(journal_, journalId);

    const PaymentRequest request{transactionId, amount.toLira(), idempotencyKey, QStringLiteral("TRY")};
    PaymentTerminalOrchestrator orchestrator(adapter_, stepObserver_);
    TerminalPaymentResult result;
    try {
        result = co_await orchestrator.authorize(request);
    } catch (const TerminalOutcomeUnknown& error) {
        // This handler has to stay before the general one. Marked unreconciled instead, the row
        // would let reuse send the request again, although the card may already be charged.
        journal_->markOutcomeUnknown(journalId, errorText(error));
        throw;
    } catch (const std::exception& error) {
        // Errors other than a lost answer leave the row unreconciled, the one state in which reuse
        // allows the terminal to be asked again.
        journal_->markUnreconciled(journalId, errorText(error));
        throw;
    }
    // refuseDecision does not return, so only an approval reaches the next line.
    if (result.decision != TerminalDecision::approved) refuseDecision(journalId, result);
    co_return recordApproval(journalId, request, result);
}

// The order of the tests matters: the amount first, then a held approval, then the states.
// Returning none is the single path that leads to another request; everything else returns the
// approval or throws.
std::optional<AuthorizedCardPayment> PhysicalCardPaymentService::reuse(const TerminalPaymentIntent& row,
                                                                      MoneyCents amount) const {
    // Compared in whole kuruş because the row keeps lira as a fraction: 149.90 in the row and an
    // amount of 14990 are the same payment. Since this comes first, even an approved row is not
    // handed out for a different amount.
    if (SafeMoney::toCents(row.amount) != amount.value()) {
        qWarning().noquote() << "[CardPayment]" << row.idempotencyKey << "was started for" << SafeMoney::toCents(row.amount)
                             << "kuruş, asked again for" << amount.value();
        throw StateError(kAmountRefusal);
    }
    // Tested before the state, so a row that holds an approval gives it back whatever state it has
    // reached since.
    if (row.holdsApproval()) {
        const TerminalPaymentResult result{TerminalDecision::approved, row.terminalTransactionId, *row.authorizationCode,
                                           std::nullopt};
        std::optional<QString> note;
        // Only the cashier's confirmation becomes a note; another message left on the row is not
        // passed on with the approval.
        if (row.errorMessage == kCashierChargedNote) note = row.errorMessage;
        return AuthorizedCardPayment{row.id, result, note};
    }
    if (row.state == TerminalPaymentIntentState::notCharged) throw StateError(kRetiredRefusal);
    if (isUnanswered(row)) {
        // Nothing is sent, so the terminal need not be reachable for the cashier to answer.
        if (row.state == TerminalPaymentIntentState::pending) journal_->markOutcomeUnknown(row.id, kCutOffNote);
        throw CardPaymentOutcomeUnknownError(kUnknownRefusal, row.id);
    }
    // A decline or a failure before the request left ends here, and authorize goes on to the
    // probe.
    if (row.state == TerminalPaymentIntentState::unreconciled) return std::nullopt;
    // Reached, for instance, by a pending row whose attempt is still running in this process.
    throw StateError(kPendingRefusal);
}

// A held approval settles the matter whatever the state. An unknown row is unanswered as it
// stands, while a pending one counts only without an in-flight mark, which tells a cut-off attempt
// from a live one.
bool PhysicalCardPaymentService::isUnanswered(const TerminalPaymentIntent& row) const {
    if (row.holdsApproval()) return false;
    if (row.state == TerminalPaymentIntentState::unknown) return true;
    return row.state == TerminalPaymentIntentState::pending && !journal_->isInFlight(row.id);
}

// The common gate of both cashier answers. It reads the row afresh, so an answer given to an old
// dialog is refused once the row has been settled.
TerminalPaymentIntent PhysicalCardPaymentService::unansweredRow(const QString& idempotencyKey) const {
    if (isBusy_) throw StateError(QStringLiteral("Başka bir kart ödemesi sürüyor; bitmesini bekleyin."));
    const std::optional<TerminalPaymentIntent> row = journal_->findByIdempotencyKey(idempotencyKey);
    if (!row || !isUnanswered(*row)) throw StateError(kNotAwaitingRefusal);
    return *row;
}

AuthorizedCardPayment PhysicalCardPaymentService::confirmChargedByCashier(const QString& idempotencyKey) {
    const TerminalPaymentIntent row = unansweredRow(idempotencyKey);
    // The journal has the last word: false means the row did not take the change, and then no
    // approval is returned. An approval handed to the caller is therefore one the journal
    // accepted.
    if (!journal_->markChargedAfterAll(row.id, QString(), kCashierChargedNote)) throw StateError(kNotAwaitingRefusal);
    const TerminalPaymentResult result{TerminalDecision::approved, row.terminalTransactionId, QString(), std::nullopt};
    return AuthorizedCardPayment{row.id, result, kCashierChargedNote};
}

void PhysicalCardPaymentService::confirmNotChargedByCashier(const QString& idempotencyKey) {
    const TerminalPaymentIntent row = unansweredRow(idempotencyKey);
    if (!journal_->markNotChargedByCashier(row.id, kCashierNotChargedNote)) throw StateError(kNotAwaitingRefusal);
}

QString PhysicalCardPaymentService::startAttempt(const std::optional<TerminalPaymentIntent>& previous,
                                                 const QString& idempotencyKey, const QString& transactionId,
                                                 MoneyCents amount, const QString& contextType,
                                                 const std::optional<QString>& contextId) {
    // A first attempt inserts a row; a retry reopens the old one and keeps its id, so the key
    // stays with one row.
    if (!previous) return journal_->recordPending(idempotencyKey, transactionId, amount.toLira(), contextType, contextId);
    // The row moved while the terminal was probed: do not ask it.
    if (!journal_->markRetrying(previous->id)) throw StateError(kPendingRefusal);
    return previous->id;
}

// The card is already charged when this runs, so a failed write must not look like a failed
// payment. The row is deliberately not marked unreconciled, since reuse would then allow a second
// charge. If it is still pending, the next call with this key finds it unanswered and leaves it to
// the cashier.
AuthorizedCardPayment PhysicalCardPaymentService::recordApproval(const QString& journalId, const PaymentRequest& request,
                                                                 const TerminalPaymentResult& result) {
    QString failure;
    try {
        // False and an exception are two forms of the same failure; both fill the text and
        // continue to the report below.
        if (journal_->markAuthorized(journalId, result.authorizationCode)) return AuthorizedCardPayment{journalId, result, std::nullopt};
        failure = QStringLiteral("journal row is not pending");
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    Json fields = Json::object();
    fields["journal_id"] = toStd(journalId);
    fields["transaction_id"] = toStd(result.transactionId);
    fields["amount"] = request.amount;
    fields["error"] = toStd(failure);
    // Logged before the throw, so the details are kept even if the caller drops the exception.
    telemetry().logStructured(QStringLiteral("card_payment_unrecorded"), TelemetryLevel::critical, fields);
    throw CardPaymentUnrecordedError(
        QStringLiteral("Kart onaylandı (işlem no: %1) fakat ödeme kaydı yazılamadı. Kartı tekrar çekmeyin; terminal "
                       "fişini saklayın.")
            .arg(result.transactionId),
        result.transactionId);
}

void PhysicalCardPaymentService::refuseDecision(const QString& journalId, const TerminalPaymentResult& result) {
    // The terminal's own message is preferred; without one, the text is built from the name of the
    // decision.
    const QString message = result.errorMessage.value_or(QStringLiteral("POS işlemi onaylanmadı (") +
                                                         memberName(result.decision) + QStringLiteral(")."));
    // Written before the throw, so the same key can be tried again after a decline, with another
    // card for example.
    journal_->markUnreconciled(journalId, message);
    throw HardwareFailure(QStringLiteral("POS_NOT_APPROVED"), message);
}

void PhysicalCardPaymentService::markLocalCommit(const AuthorizedCardPayment& payment, const QString& contextId) {
    journal_->markCommitted(payment.terminalJournalId, contextId);
}

void PhysicalCardPaymentService::markUnreconciled(const AuthorizedCardPayment& payment, const std::exception& error) {
    markUnreconciled(payment, errorText(error));
}

void PhysicalCardPaymentService::markUnreconciled(const AuthorizedCardPayment& payment, const QString& error) {
    // A retry with the key still meets the approval test in reuse first, so a row that holds its
    // approval returns it instead of charging again.
    journal_->markUnreconciled(payment.terminalJournalId, error);
}

// Carries no journal or transaction id, because no terminal row stands behind such a payment; the
// false flag keeps it distinguishable from one the terminal approved.
Json PhysicalCardPaymentService::manualLedgerMetadata(const QString& entryContext) {
    Json metadata = Json::object();
    metadata["card_entry_mode"] = "manual";
    metadata["terminal_authorized"] = false;
    metadata["entry_context"] = toStd(entryContext);
    return metadata;
}

QString PhysicalCardPaymentService::errorText(const std::exception& error) {
    // Tested first so that the failure code stays in the text, as in "POS_NOT_READY: ...".
    if (const auto* failure = dynamic_cast<const HardwareFailure*>(&error)) return failure->text();
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) return appError->message();
    return QString::fromUtf8(error.what());
}

TelemetryService& PhysicalCardPaymentService::telemetry() const {
    // The pointer given at construction is not owned and must outlive the service; null selects
    // the shared instance at the time of use.
    return telemetry_ != nullptr ? *telemetry_ : TelemetryService::instance();
}

}  // namespace korvala
