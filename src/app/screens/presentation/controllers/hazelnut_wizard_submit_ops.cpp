/*
 * Stores the operation the wizard has collected and then carries out what follows it: printing, a
 * WhatsApp text, the producer receipt and the closing notice. submitWizard raises isSubmitting and
 * picks one path by mode; the path copies the state, makes its write through the controller and
 * works from that copy and the result. A failure that leaves a path lowers the flag and shows the
 * failure notice, so the user can try again under the same operationKey. After the write, print
 * failures become warnings in the notice, while text, PDF and dialog failures are only logged.
 * Cancellation is passed up through the helpers and ends the submission silently.
 */
#include "presentation/controllers/hazelnut_wizard_submit_ops.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/models/money_cents.h"
#include "domain/services/whatsapp_sender.h"
#include "domain/utils/turkish_number_parser.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "platform/errors.h"
#include "platform/guarded_task_runner.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "presentation/controllers/hazelnut_receipt_service.h"

namespace korvala {

namespace {

const QString kSubmitTag = QStringLiteral("[HazelnutWizard]");
const QString kOffsetDebt = QStringLiteral("OFFSET_DEBT");
const QString kAccountCredit = QStringLiteral("ACCOUNT_CREDIT");
const QString kCashPaid = QStringLiteral("CASH_PAID");

QString submitFailureText(const std::exception_ptr& failure) { return ErrorBoundary::errorText(failure); }

constexpr std::chrono::milliseconds kPrintLimit{30000};
constexpr std::chrono::milliseconds kSendLimit{30000};

// Turns an empty or blank field into none, so an optional value is either absent or has visible
// text.
std::optional<QString> noneWhenBlank(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

QString submitKg(double value) { return NumberFormatting::toTurkishQuantity(value); }
QString submitLira(double value) { return NumberFormatting::toTurkishCurrency(value); }

double submitRemainingOf(const std::vector<CustomerHazelnutEscrowEntity>& escrows, double above) {
    double sum = 0.0;
    for (const CustomerHazelnutEscrowEntity& escrow : escrows) {
        if (escrow.remainingKg > above) sum += escrow.remainingKg;
    }
    return sum;
}

// The balance the documents show after the operation; the entity holds lira.
CustomerEntity withBalance(CustomerEntity customer, MoneyCents balance) {
    customer.balance = balance.toLira();
    return customer;
}

}  // namespace

HazelnutWizardSubmitOps::HazelnutWizardSubmitOps(HazelnutWizardState& state, HazelnutWizardSubmitPorts ports)
    : state_(state), ports_(std::move(ports)) {}

// The flag alone is not enough, since there must be advances to offset. requiredRight and
// submitEscrowIntake both ask here, so the right named and the write made follow the same
// decision.
bool HazelnutWizardSubmitOps::isOffsetWanted(const HazelnutWizardDialogState& state) {
    return state.isAdvanceOffset && !state.openAdvances.empty();
}

// An escrow intake only moves stock and asks for the inventory right; with an offset it also
// settles advances and, like the other modes, asks for the payments right. The text is the
// operation's name for the user.
HazelnutSubmitRight HazelnutWizardSubmitOps::requiredRight(const HazelnutWizardDialogState& state) {
    switch (state.mode) {
        case HazelnutWizardMode::intakeEscrow:
            if (isOffsetWanted(state)) return {Permission::paymentsRecord, QStringLiteral("Avans Mahsuplu Giriş")};
            return {Permission::inventoryAdjust, QStringLiteral("Emanet Fındık Girişi")};
        case HazelnutWizardMode::intakeDirect: return {Permission::paymentsRecord, QStringLiteral("Fındık Alımı")};
        case HazelnutWizardMode::priceCut: return {Permission::paymentsRecord, QStringLiteral("Fiyat Kesimi")};
        case HazelnutWizardMode::advance: return {Permission::paymentsRecord, QStringLiteral("Hasat Avansı")};
    }
    return {Permission::paymentsRecord, QStringLiteral("Fındık İşlemi")};
}

// Asked afresh by each path. The paths call it before their write, so a missing controller fails
// the submission with nothing stored.
std::shared_ptr<HazelnutController> HazelnutWizardSubmitOps::controller() const {
    std::shared_ptr<HazelnutController> found = ports_.controller ? ports_.controller() : nullptr;
    if (!found) throw StateError(QStringLiteral("Fındık işlemleri hazır değil."));
    return found;
}

void HazelnutWizardSubmitOps::log(const QString& line) const {
    if (ports_.log) {
        ports_.log(line);
    } else {
        qDebug().noquote() << line;
    }
}

bool HazelnutWizardSubmitOps::hasPhone(const CustomerEntity& customer) const {
    return !customer.phone.trimmed().isEmpty();
}

// Goes along with the write and is true when this class means to send its own text. The two
// conditions repeat those in sendText; change them together.
bool HazelnutWizardSubmitOps::isEventSuppressed(const CustomerEntity& customer) const {
    return state_.state().sendWhatsApp && hasPhone(customer);
}

// Does nothing without a customer or while a submission is running. After a success the flag stays
// raised, so a second call on the same state returns at once.
QCoro::Task<> HazelnutWizardSubmitOps::submitWizard() {
    const HazelnutWizardDialogState& start = state_.state();
    if (!start.customer || start.isSubmitting) co_return;
    // Customer and mode are copied because start refers to the live state, which setSubmitting
    // replaces on the next step.
    const CustomerEntity customer = *start.customer;
    const HazelnutWizardMode mode = start.mode;
    state_.setSubmitting(true);
    std::exception_ptr failure;
    try {
        switch (mode) {
            case HazelnutWizardMode::intakeEscrow: {
                QCoro::Task<> path = submitEscrowIntake(customer);
                co_await std::move(path);
                break;
            }
            case HazelnutWizardMode::intakeDirect: {
                QCoro::Task<> path = submitDirectPurchase(customer);
                co_await std::move(path);
                break;
            }
            case HazelnutWizardMode::priceCut: {
                QCoro::Task<> path = submitPriceCut(customer);
                co_await std::move(path);
                break;
            }
            case HazelnutWizardMode::advance: {
                QCoro::Task<> path = submitAdvance(customer);
                co_await std::move(path);
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested before the log line, so a cancelled submission leaves no log, shows no notice and
    // does not touch the state.
    if (!failure || ErrorBoundary::isCancellation(failure)) co_return;
    log(kSubmitTag + QStringLiteral(" Kayıt hatası: ") + submitFailureText(failure));
    // If the wizard has gone in the meantime, the failure is only logged: there is no form left to
    // unlock.
    if (!isShown()) co_return;
    state_.setSubmitting(false);
    if (ports_.notify) {
        AppNotice notice;
        notice.text = kFailureText;
        notice.backgroundColor = kFailureRed;
        ports_.notify(std::move(notice));
    }
}

// Ties the task to the ports' anchor and gives it a time limit. Without an anchor the task is
// returned as it is and the limit has no effect.
template <typename T>
QCoro::Task<T> HazelnutWizardSubmitOps::guard(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    if (!ports_.anchor) return task;
    return GuardedTaskRunner::guarded(ports_.anchor, std::move(task), limit);
}

// A failed read yields default settings instead of an error. It is called after the write, where
// an exception would report a stored operation as failed.
Settings HazelnutWizardSubmitOps::printerSettings(HazelnutController& controller) {
    try {
        return controller.resolvePrinterSettings();
    } catch (...) {
        log(kSubmitTag + QStringLiteral(" Yazıcı ayarları okunamadı: ") + submitFailureText(std::current_exception()));
        return Settings{};
    }
}

// Turns a job's outcome into a value: none when it finished, otherwise the text the caller adds to
// its warnings. The operation is already stored by then, so a printer fault must not escape as an
// exception.
template <typename T>
QCoro::Task<std::optional<QString>> HazelnutWizardSubmitOps::printJob(QCoro::Task<T> job) {
    std::exception_ptr failure;
    try {
        QCoro::Task<T> running = guard(std::move(job), kPrintLimit);
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return std::nullopt;
    // Cancellation is no printer fault. It is rethrown so the calling path stops here instead of
    // going on to the text and the notice.
    if (ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
    co_return submitFailureText(failure);
}

// Sends one message to the customer, or quietly nothing when the option is off, there is no phone
// or the wizard is gone. Failures are logged and do not reach the warnings. The arguments are
// taken by value because they must last across the wait.
QCoro::Task<> HazelnutWizardSubmitOps::sendText(CustomerEntity customer, QString eventKey,
                                                std::function<QString(const QString&)> text) {
    if (!state_.state().sendWhatsApp || !hasPhone(customer) || !isShown()) co_return;
    std::exception_ptr failure;
    try {
        std::shared_ptr<WhatsAppSender> sender = ports_.whatsApp ? ports_.whatsApp() : nullptr;
        // Thrown into this method's own try, so a missing sender ends as a log line like any other
        // sending error.
        if (!sender) throw StateError(QStringLiteral("WhatsApp gönderimi hazır değil."));
        QString business;
        try {
            business = ports_.businessName ? ports_.businessName() : QString();
        } catch (...) {
            business.clear();
        }
        // A failed read, a missing getter and a blank name all end here with the default name, so
        // the name cannot stop the message.
        if (business.trimmed().isEmpty()) business = HazelnutReceiptService::kDefaultBusiness;
        // Built inside the try and only when a message is really due, so an error while formatting
        // is logged too.
        const QString message = text(business);
        QCoro::Task<> sending = guard(sender->sendWhatsApp(eventKey, message, customer.phone.trimmed()), kSendLimit);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
    if (failure) log(kSubmitTag + QStringLiteral(" WhatsApp hatası: ") + submitFailureText(failure));
}

void HazelnutWizardSubmitOps::offerPdf(CustomerEntity producer, HazelnutPriceCutEntity cut, std::optional<QString> receiptNo,
                                       std::optional<QString> warehouseName) {
    // Opening the PDF is an extra after the write; any exception stops here and becomes a log
    // line.
    try {
        controller()->openMustahsilPdf(producer, cut, receiptNo, warehouseName);
    } catch (...) {
        log(kSubmitTag + QStringLiteral(" PDF hatası: ") + submitFailureText(std::current_exception()));
    }
}

// Runs only if the option was ticked, a dialog is provided and the wizard is still shown. The path
// waits for the dialog to end before it closes the wizard.
QCoro::Task<> HazelnutWizardSubmitOps::openGibDialog(CustomerEntity producer, HazelnutPriceCutEntity cut) {
    if (!state_.state().openEProducerReceiptDialog || !ports_.gibMustahsilDialog || !isShown()) co_return;
    std::exception_ptr failure;
    try {
        // The duration passed is zero, not one of the two 30-second limits: here a person is
        // filling in a form.
        QCoro::Task<> dialog = guard(ports_.gibMustahsilDialog(std::move(producer), std::move(cut)), {});
        co_await std::move(dialog);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && ErrorBoundary::isCancellation(failure)) std::rethrow_exception(failure);
    if (failure) log(kSubmitTag + QStringLiteral(" e-Müstahsil hatası: ") + submitFailureText(failure));
}

std::optional<AppNoticeAction> HazelnutWizardSubmitOps::pdfAction(CustomerEntity producer, HazelnutPriceCutEntity cut,
                                                                  std::optional<QString> receiptNo,
                                                                  std::optional<QString> warehouseName) {
    // The notice outlives the wizard: the action holds the controller getter, not the ops.
    const auto controllerOf = ports_.controller;
    // Copied for the same reason as the getter: the member function log needs this object, which
    // may be gone when the button is pressed.
    const auto logLine = ports_.log;
    AppNoticeAction action;
    action.label = kPdfAction;
    action.textColor = QColor(Qt::white);
    // Everything is captured by value. The controller is looked up at the press, so a controller
    // replaced since then is the one used, and a missing one is logged.
    action.onPressed = [controllerOf, logLine, producer = std::move(producer), cut = std::move(cut), receiptNo, warehouseName] {
        try {
            std::shared_ptr<HazelnutController> found = controllerOf ? controllerOf() : nullptr;
            if (!found) throw StateError(QStringLiteral("Fındık işlemleri hazır değil."));
            found->openMustahsilPdf(producer, cut, receiptNo, warehouseName);
        } catch (...) {
            const QString line = kSubmitTag + QStringLiteral(" PDF hatası: ") + submitFailureText(std::current_exception());
            if (logLine) {
                logLine(line);
            } else {
                qDebug().noquote() << line;
            }
        }
    };
    return action;
}

// The common end of all four paths. The notice is given even if the wizard has already gone,
// because the operation is stored and the user should learn of it.
void HazelnutWizardSubmitOps::closeWithNotice(const QStringList& warnings, const QString& warningText,
                                              const QString& successText, std::optional<AppNoticeAction> action) {
    if (isShown() && ports_.close) ports_.close();
    if (!ports_.notify) return;
    AppNotice notice;
    // Warnings replace the success text. Two of them, "Makbuz: a" and "Etiket: b", come out as the
    // warning text followed by "Makbuz: a | Etiket: b".
    notice.text = warnings.isEmpty() ? successText : warningText + warnings.join(QStringLiteral(" | "));
    notice.backgroundColor = warnings.isEmpty() ? kSuccessGreen : kWarningOrange;
    notice.action = std::move(action);
    ports_.notify(std::move(notice));
}

QCoro::Task<> HazelnutWizardSubmitOps::submitEscrowIntake(CustomerEntity customer) {
    // A copy, because the live state may change during the waits below while documents and notice
    // must describe what was stored.
    const HazelnutWizardDialogState s = state_.state();
    const std::optional<WarehouseEntity> warehouse = s.selectedWarehouse();
    // Checked before the write, so the submission fails with nothing stored and the user can
    // choose a warehouse.
    if (!warehouse) throw StateError(QStringLiteral("Depo seçilmedi."));
    const std::shared_ptr<HazelnutController> ctrl = controller();
    const Timestamp now = ports_.clock ? ports_.clock->now() : SystemClock::instance().now();

    CustomerHazelnutEscrowEntity escrow;
    // The opening's key is the escrow's id: a retry finds the stored intake.
    escrow.id = s.operationKey;
    escrow.customerId = customer.id;
    escrow.warehouseId = warehouse->id;
    escrow.warehouseName = warehouse->name;
    // A blank ticket is numbered by the store, inside the write.
    escrow.receiptNo = noneWhenBlank(s.ticketNumberText);
    escrow.grossKg = s.grossKg();
    escrow.sackCount = s.sackCount();
    escrow.tareKg = s.effectiveTareKg();
    escrow.netKg = s.calculatedNetKg();
    escrow.rendiment = s.rendiment();
    // A new escrow starts with its whole net weight remaining. What an offset takes away is read
    // from the result, not from this entity.
    escrow.remainingKg = escrow.netKg;
    escrow.status = QStringLiteral("active");
    escrow.notes = noneWhenBlank(s.noteText);
    escrow.createdAt = now;
    escrow.updatedAt = now;
    // Stays none when the field is empty or unreadable, unlike the figure getters, which fall back
    // to a number. The store thus sees that no market price was given.
    const std::optional<double> market = parseTurkishCurrency(s.marketPriceText.trimmed());
    const EscrowAdvanceSettlementResult result =
        ctrl->addEscrowWithAdvanceSettlement(isOffsetWanted(s), market, escrow, isEventSuppressed(customer));

    // Stored: nothing below may fail the submission.
    if (market && *market > 0) ctrl->saveLastBasePrice50(*market);
    // Starts with this escrow's own rest in case the read below fails. With 300 kg from before and
    // 200 kg now, the receipt shows 500, or 200 if the escrows cannot be read.
    double totalEscrow = result.escrow.remainingKg;
    try {
        totalEscrow = submitRemainingOf(ctrl->getCustomerEscrows(customer.id), 0.0);
    } catch (...) {
        log(kSubmitTag + QStringLiteral(" Emanet okuma uyarısı: ") + submitFailureText(std::current_exception()));
    }
    const Settings settings = printerSettings(*ctrl);
    QStringList warnings;
    // From here on result.escrow is used instead of the local escrow, because it carries what the
    // store decided, such as a receipt number for a blank ticket.
    if (s.printReceipt) {
        QCoro::Task<std::optional<QString>> job =
            printJob(ctrl->printEscrow(customer, result.escrow, totalEscrow, std::nullopt, settings));
        if (const std::optional<QString> failed = co_await std::move(job)) warnings << QStringLiteral("Makbuz: ") + *failed;
    }
    // Without sacks there is nothing to label, even with the option ticked.
    if (s.printSackLabels && s.sackCount() > 0) {
        QCoro::Task<std::optional<QString>> job = printJob(ctrl->printSackLabels(customer, result.escrow, s.sackCount(), settings));
        if (const std::optional<QString> failed = co_await std::move(job)) warnings << QStringLiteral("Etiket: ") + *failed;
    }
    QCoro::Task<> text = sendText(customer, QStringLiteral("hazelnut_escrow_created"),
                                  [customer, stored = result.escrow, totalEscrow](const QString& business) {
                                      return HazelnutReceiptService::formatEscrowWhatsAppMessage(business, customer, stored,
                                                                                                 totalEscrow);
                                  });
    co_await std::move(text);

    const QString receipt = result.escrow.receiptNo.value_or(QString());
    const QString place = result.escrow.warehouseName.value_or(warehouse->name);
    // Two wordings: with offsetKg 120 and escrowKg 380 the notice names both amounts, with no
    // offset it names only the net weight. An offset of up to 0.001 kg counts as none.
    const QString success =
        result.offsetKg > 0.001
            ? place + QStringLiteral(": ") + receipt + QStringLiteral(" ile ") + submitKg(result.offsetKg) +
                  QStringLiteral(" kg avanstan düşüldü (") + submitLira(result.offsetAmount.toLira()) + QStringLiteral("), ") +
                  submitKg(result.escrowKg) + QStringLiteral(" kg emanete alındı.")
            : place + QStringLiteral(": ") + receipt + QStringLiteral(" ile ") + submitKg(result.escrow.netKg) +
                  QStringLiteral(" kg emanet fındık kaydedildi.");
    // No PDF action: an intake into escrow has no price cut a producer receipt could be made from.
    closeWithNotice(warnings, receipt + QStringLiteral(" kaydedildi ancak yazdırma uyarısı: "), success, std::nullopt);
}

// Records intake and price cut in one write. The documents are then made from the returned escrow
// and cut, not from the fields.
QCoro::Task<> HazelnutWizardSubmitOps::submitDirectPurchase(CustomerEntity customer) {
    const HazelnutWizardDialogState s = state_.state();
    const std::optional<WarehouseEntity> warehouse = s.selectedWarehouse();
    if (!warehouse) throw StateError(QStringLiteral("Depo seçilmedi."));
    const std::shared_ptr<HazelnutController> ctrl = controller();

    DirectPurchaseRequest request;
    request.customerId = customer.id;
    request.customerName = customer.name;
    request.warehouseId = warehouse->id;
    request.grossKg = s.grossKg();
    // Only one kind of tare is passed on. Ten sacks at 1 kg give 10, 1.0 and 0.0; a manual tare of
    // 12 kg gives 0, 0.0 and 12, whatever the sack fields still hold.
    request.sackCount = s.isManualTare ? 0 : s.sackCount();
    request.tarePerSackKg = s.isManualTare ? 0.0 : s.tarePerSack();
    request.manualTotalTareKg = s.isManualTare ? s.manualTareKg() : 0.0;
    request.rendiment = s.rendiment();
    request.basePrice50 = s.basePrice50();
    request.stopajRate = s.withholdingRate;
    request.borsaRate = s.exchangeFeeRate;
    request.settlementType = s.settlementType;
    request.receiptNo = noneWhenBlank(s.ticketNumberText);
    request.notes = noneWhenBlank(s.noteText);
    request.operationKey = s.operationKey;
    const DirectPurchaseResult result = ctrl->recordDirectPurchase(request, isEventSuppressed(customer));

    // The new balance is worked out from the customer and the result instead of being read again.
    // At -1000 with 600 offset the documents show -400; a credit of 1500 on 0 shows 1500; cash
    // leaves the balance unchanged.
    const MoneyCents before = MoneyCents::fromLira(customer.balance);
    MoneyCents after = before;
    if (s.settlementType == kOffsetDebt) after = before + result.debtOffsetAmount;
    if (s.settlementType == kAccountCredit) after = before + MoneyCents::fromLira(result.priceCut.totalAmount);
    const CustomerEntity documented = withBalance(customer, after);
    const double debt = result.debtOffsetAmount.toLira();
    const double cash = result.cashPaidAmount.toLira();
    const Settings settings = printerSettings(*ctrl);
    QStringList warnings;
    if (s.printReceipt) {
        // The 0.0 is the kg left in escrow: everything bought here is cut at once.
        QCoro::Task<std::optional<QString>> job = printJob(ctrl->printPriceCut(documented, result.escrow, result.priceCut, 0.0, cash, debt, settings));
        if (const std::optional<QString> failed = co_await std::move(job)) warnings << QStringLiteral("Makbuz: ") + *failed;
    }
    // customer supplies the phone number, while the message uses documented and so shows the
    // balance after the purchase.
    QCoro::Task<> text = sendText(customer, QStringLiteral("hazelnut_price_cut"), [documented, result, cash, debt](const QString& business) {
        return HazelnutReceiptService::formatPriceCutWhatsAppMessage(business, documented, result.escrow, result.priceCut, 0.0,
                                                                     cash, debt);
    });
    co_await std::move(text);
    if (s.openA4ProducerReceipt) offerPdf(documented, result.priceCut, result.escrow.receiptNo, result.warehouseName);
    // Has to come before closeWithNotice, since the dialog is skipped once the wizard is no longer
    // shown.
    QCoro::Task<> gib = openGibDialog(documented, result.priceCut);
    co_await std::move(gib);

    const QString cutKg = submitKg(result.priceCut.cutKg);
    // The PDF action is offered whether or not the A4 option was ticked, so the receipt can still
    // be opened from the notice.
    closeWithNotice(warnings, cutKg + QStringLiteral(" kg doğrudan alım kaydedildi ancak yazdırma uyarısı: "),
                    cutKg + QStringLiteral(" kg doğrudan alım kaydedildi. Net: ") + submitLira(result.priceCut.totalAmount),
                    pdfAction(documented, result.priceCut, result.escrow.receiptNo, result.warehouseName));
}

// Cuts either the chosen escrow or the customer's pool. Both branches fill the same variables
// (escrow, cut, after, remaining, debtOffset, cashPaid), so printing, text and notice below need
// not know which one ran.
QCoro::Task<> HazelnutWizardSubmitOps::submitPriceCut(CustomerEntity customer) {
    const HazelnutWizardDialogState s = state_.state();
    const std::shared_ptr<HazelnutController> ctrl = controller();
    const MoneyCents before = MoneyCents::fromLira(customer.balance);
    // The debt as a positive amount: a balance of -800 gives 800, a credit of 200 gives 0.
    const double owed = before.isNegative() ? -before.toLira() : 0.0;
    CustomerHazelnutEscrowEntity escrow;
    HazelnutPriceCutEntity cut;
    MoneyCents after = before;
    double remaining = 0.0;
    std::optional<double> debtOffset;
    std::optional<double> cashPaid;

    if (s.targetEscrow) {
        EscrowPriceCutRequest request;
        request.escrowId = s.targetEscrow->id;
        request.customerName = customer.name;
        request.notes = noneWhenBlank(s.noteText);
        request.settlementType = s.settlementType;
        request.basePrice50 = parseTurkishCurrency(s.basePriceText.trimmed()).value_or(0.0);
        request.cutKg = parseTurkishDouble(s.cutKgText.trimmed()).value_or(0.0);
        request.stopajRate = s.withholdingRate;
        request.borsaRate = s.exchangeFeeRate;
        request.operationKey = s.operationKey;
        cut = ctrl->cutEscrowPrice(customer.id, request, isEventSuppressed(customer));

        ctrl->saveLastBasePrice50(request.basePrice50);
        if (s.settlementType == kOffsetDebt) {
            // What the cut itself booked against the debt, not a balance read again, which a
            // write in between would move; the rest went out of the till.
            double offset = std::min(cut.totalAmount, owed);
            // Without a transaction nothing was booked, so the offset is 0. Otherwise the booked
            // amount replaces the estimate, which stays only if the ledger gives none or fails.
            // For a total of 1000 against a debt of 600 the estimate is 600.
            if (!cut.financialTransactionId) {
                offset = 0.0;
            } else if (ports_.ledgerAmount) {
                try {
                    if (std::optional<double> booked = ports_.ledgerAmount(customer.id, *cut.financialTransactionId)) {
                        // Only the size matters here; the sign the ledger keeps is dropped,
                        // because the offset is added to the balance below.
                        offset = std::abs(*booked);
                    }
                } catch (...) {
                    log(kSubmitTag + QStringLiteral(" Kesim sonrası bakiye okuma uyarısı: ") + submitFailureText(std::current_exception()));
                }
            }
            debtOffset = offset;
            // Subtracted in cents, so no floating point residue appears as cash, and held at zero
            // if the offset exceeds the total. With 1000 and 600 the cash part is 400 and a
            // balance of -600 becomes 0.
            cashPaid = std::max(MoneyCents::fromLira(cut.totalAmount) - MoneyCents::fromLira(offset), MoneyCents::zero).toLira();
            after = before + MoneyCents::fromLira(offset);
        } else if (s.settlementType == kCashPaid) {
            // Paid in cash: the balance stays as it was and debtOffset stays none.
            cashPaid = cut.totalAmount;
        } else {
            // The whole amount is credited to the account; neither an offset nor a cash part is
            // reported.
            after = before + MoneyCents::fromLira(cut.totalAmount);
        }
        // First an estimate from the chosen escrow, 300 minus 120 leaving 180 and never below
        // zero. If the read below succeeds, the sum of the customer's open escrows takes its
        // place.
        remaining = std::max(s.targetEscrow->remainingKg - cut.cutKg, 0.0);
        try {
            remaining = submitRemainingOf(ctrl->getCustomerEscrows(customer.id), 0.01);
        } catch (...) {
            log(kSubmitTag + QStringLiteral(" Emanet okuma uyarısı: ") + submitFailureText(std::current_exception()));
        }
        // This is the escrow as it was before the cut, so its own remainingKg is the old one. The
        // documents get the new figure separately as remaining.
        escrow = *s.targetEscrow;
    } else {
        // Taken from the copied state and used only for the first escrow, which lends its receipt
        // number and warehouse to the documents.
        const std::vector<CustomerHazelnutEscrowEntity> pool = s.effectiveCutEscrows();
        BulkPriceCutRequest request;
        request.customerId = customer.id;
        request.customerName = customer.name;
        request.notes = noneWhenBlank(s.noteText);
        request.settlementType = s.settlementType;
        request.basePrice50 = parseTurkishCurrency(s.basePriceText.trimmed()).value_or(0.0);
        request.requestedKg = s.cutKg();
        request.stopajRate = s.withholdingRate;
        request.borsaRate = s.exchangeFeeRate;
        request.operationKey = s.operationKey;
        const BulkPriceCutResult result = ctrl->cutBulkEscrowPrice(request, isEventSuppressed(customer));

        ctrl->saveLastBasePrice50(s.basePrice50());
        if (!pool.empty()) escrow = pool.front();
        // Replaces that escrow's own figures with those of the whole cut, so the document does not
        // show one lot's rest and yield for all of them.
        escrow.remainingKg = result.remainingEscrowKg;
        escrow.rendiment = result.rendiment;
        if (result.priceCuts.size() > 1) {
            // One receipt number cannot stand for several lots: three cuts are shown as "3 Parti
            // Toplu Kesim", while a single cut keeps the number of the escrow.
            escrow.receiptNo = QString::number(result.priceCuts.size()) + QStringLiteral(" Parti Toplu Kesim");
        }
        // From here a single cut is put together from the totals, because the printing, text and
        // PDF calls take one cut. It serves the documents only and is not stored; its id is that
        // of the first real cut.
        cut.id = result.priceCuts.empty() ? QStringLiteral("bulk-cut") : result.priceCuts.front().id;
        cut.escrowId = escrow.id;
        cut.customerId = customer.id;
        cut.customerName = customer.name;
        cut.cutKg = result.cutKg;
        cut.rendiment = result.rendiment;
        cut.basePrice50 = result.basePrice50;
        cut.effectivePrice = result.effectivePrice;
        // The result holds money in cents and the entity in lira, so each amount is converted when
        // it is copied.
        cut.grossAmount = result.grossAmount.toLira();
        cut.stopajRate = result.stopajRate;
        cut.stopajAmount = result.stopajAmount.toLira();
        cut.borsaRate = result.borsaRate;
        cut.borsaAmount = result.borsaAmount.toLira();
        cut.totalAmount = result.totalAmount.toLira();
        cut.settlementType = result.settlementType;
        cut.financialTransactionId = result.financialTransactionId;
        cut.notes = result.notes;
        cut.createdAt = result.createdAt;
        cut.isDirectPurchase = false;
        if (s.settlementType == kOffsetDebt) after = before + result.debtOffsetAmount;
        if (s.settlementType == kAccountCredit) after = before + result.totalAmount;
        // Set for every settlement type, so in a pool cut the documents get both figures from the
        // result, even when one is zero.
        debtOffset = result.debtOffsetAmount.toLira();
        cashPaid = result.cashPaidAmount.toLira();
        remaining = result.remainingEscrowKg;
    }

    // The customer as the documents show them, with the balance from whichever branch ran. The
    // stored customer is not changed here.
    const CustomerEntity documented = withBalance(customer, after);
    const Settings settings = printerSettings(*ctrl);
    QStringList warnings;
    if (s.printReceipt) {
        QCoro::Task<std::optional<QString>> job = printJob(ctrl->printPriceCut(documented, escrow, cut, remaining, cashPaid, debtOffset, settings));
        if (const std::optional<QString> failed = co_await std::move(job)) warnings << QStringLiteral("Makbuz: ") + *failed;
    }
    QCoro::Task<> text = sendText(customer, QStringLiteral("hazelnut_price_cut"),
                                  [documented, escrow, cut, remaining, cashPaid, debtOffset](const QString& business) {
                                      return HazelnutReceiptService::formatPriceCutWhatsAppMessage(
                                          business, documented, escrow, cut, remaining, cashPaid, debtOffset);
                                  });
    co_await std::move(text);

    const QString cutKg = submitKg(cut.cutKg);
    closeWithNotice(warnings, cutKg + QStringLiteral(" kg fındık kesildi ancak yazdırma uyarısı: "),
                    cutKg + QStringLiteral(" kg fındık kesildi. Net: ") + submitLira(cut.totalAmount),
                    pdfAction(documented, cut, escrow.receiptNo, escrow.warehouseName));
}

// Stores an advance payment. Price, discount and commitment depend on the type, and a figure that
// does not belong to it is passed as none, even if its field still holds text from an earlier
// choice.
QCoro::Task<> HazelnutWizardSubmitOps::submitAdvance(CustomerEntity customer) {
    const HazelnutWizardDialogState s = state_.state();
    const std::shared_ptr<HazelnutController> ctrl = controller();
    const HazelnutAdvanceType type = s.advanceType;
    const std::optional<double> fixedPrice =
        type == HazelnutAdvanceType::fixedKg ? std::optional(s.advanceFixedPriceVal()) : std::nullopt;
    const std::optional<double> discount =
        type == HazelnutAdvanceType::discounted ? std::optional(s.advanceDiscountVal()) : std::nullopt;
    // Computed by the state for fixedKg and read from the field for freeTl, where an empty or
    // unreadable text gives none. A discounted advance has no commitment.
    std::optional<double> commitment;
    if (type == HazelnutAdvanceType::fixedKg) commitment = s.advanceCommitmentKg();
    if (type == HazelnutAdvanceType::freeTl) commitment = parseTurkishDouble(s.commitmentKgText.trimmed());
    const std::optional<QString> typedSeason = noneWhenBlank(s.seasonText);
    const Timestamp now = ports_.clock ? ports_.clock->now() : SystemClock::instance().now();
    const std::optional<QString> note = noneWhenBlank(s.noteText);
    // Parsed straight into cents, so the amount stored does not pass through a double. An
    // unreadable text counts as zero.
    const MoneyCents amount = parseTurkishMoney(s.advanceAmountText.trimmed()).value_or(MoneyCents::zero);

    HazelnutAdvanceRequest request;
    request.advanceType = type;
    request.amount = amount;
    request.commitmentKg = commitment;
    request.customerId = customer.id;
    request.customerName = customer.name;
    request.discountPerKg = discount;
    request.fixedPricePerKg = fixedPrice;
    request.notes = note;
    request.paymentMethod = s.advancePaymentMethod;
    // Only the request falls back to the current year's season. The receipt and the message below
    // get typedSeason and so name a season only if the field has one.
    request.season = typedSeason.value_or(now.toLocalIso().left(4) + QStringLiteral(" Hasat Dönemi"));
    request.operationKey = s.operationKey;
    ctrl->recordAdvancePayment(request);

    if (fixedPrice && *fixedPrice > 0) ctrl->saveLastBasePrice50(*fixedPrice);
    const Settings settings = printerSettings(*ctrl);
    QStringList warnings;
    if (s.printReceipt) {
        // Filled from the values that went into the request, so the receipt repeats the stored
        // figures.
        HazelnutAdvance printed;
        printed.advanceType = type;
        printed.amount = amount.toLira();
        printed.commitmentKg = commitment;
        printed.discountPerKg = discount;
        printed.fixedPricePerKg = fixedPrice;
        printed.notes = note;
        printed.paymentMethod = s.advancePaymentMethod;
        printed.seasonYear = typedSeason;
        QCoro::Task<std::optional<QString>> job = printJob(ctrl->printAdvance(printed, customer, settings));
        if (const std::optional<QString> failed = co_await std::move(job)) warnings << QStringLiteral("Makbuz: ") + *failed;
    }
    // The text is built later, inside sendText, so the lambda owns copies of all it needs. now is
    // the moment taken before the write, not the moment of sending.
    QCoro::Task<> text = sendText(
        customer, QStringLiteral("debt_created"),
        [type, commitment, customer, discount, fixedPrice, amount, note, method = s.advancePaymentMethod, typedSeason,
         now](const QString& business) {
            return HazelnutReceiptService::formatAdvanceWhatsAppMessage(type, business, commitment, customer, discount,
                                                                        fixedPrice, amount.toLira(), note, method,
                                                                        typedSeason, QDateTime::fromMSecsSinceEpoch(now.epochMilliseconds()));
        });
    co_await std::move(text);

    const QString head = customer.name + QStringLiteral(" adına ") + submitLira(amount.toLira());
    // An advance has no price cut, so the notice carries no PDF action.
    closeWithNotice(warnings, head + QStringLiteral(" hasat avansı kaydedildi ancak yazdırma uyarısı: "),
                    head + QStringLiteral(" hasat avansı kaydedildi."), std::nullopt);
}

}  // namespace korvala
