/*
 * Runs the writes on instalment plans, with a card charge in front where one is needed, and queues
 * the receipts. A write sets loading, authorizes the card if the method and the terminal bridge
 * call for it, stores through the repository, marks the charge as committed, refreshes the
 * customer's data and returns to idle. On failure the state becomes an error and the exception is
 * also rethrown to the awaiting caller. Services are fetched again for each operation; only the
 * action keys last between calls. The receipt methods stay outside this cycle and do not set the
 * state.
 */
#include "presentation/controllers/installments_notifier.h"

#include <algorithm>
#include <utility>

#include "domain/repositories/i_installment_repository.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/printing/printing_application_service.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "platform/errors.h"
#include "presentation/controllers/controller_errors.h"

namespace korvala {

namespace {

// The refusals the repositories would give, asked before a card is charged for the write.
void checkPlan(MoneyCents downPayment, MoneyCents total, int count) {
    // These tests run before the terminal is asked, so a plan refused here never costs the
    // customer a charge. The down payment must lie from zero up to just under the total: for a
    // total of 1000, 999.99 passes and 1000 is refused.
    if (total <= MoneyCents::zero) throw ArgumentError(QStringLiteral("Toplam tutar sıfırdan büyük olmalıdır."));
    if (count < 1) throw ArgumentError(QStringLiteral("Taksit sayısı en az 1 olmalıdır."));
    if (downPayment < MoneyCents::zero) throw ArgumentError(QStringLiteral("Peşinat negatif olamaz."));
    if (downPayment >= total) throw ArgumentError(QStringLiteral("Peşinat toplam tutardan küçük olmalıdır."));
}

}  // namespace

// The clock is read from services_, not from the parameter, which has been moved from by then.
// This relies on services_ being declared before keys_, and on the clock pointer not being null.
InstallmentsNotifier::InstallmentsNotifier(InstallmentsServices services)
    : StateNotifier(InstallmentsState::data({})), services_(std::move(services)), keys_(*services_.clock) {}

// Two spellings of the method mean a card; the match is exact, including case.
bool InstallmentsNotifier::isCardMethod(const QString& method) {
    return method == QLatin1String("card") || method == QLatin1String("credit_card");
}

// Rethrows the stored exception locally just to learn its type and text, then puts both into the
// error state. It does not pass the exception on, so callers throw again themselves.
void InstallmentsNotifier::fail(std::exception_ptr error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        message = userMessageOf(caught);
    } catch (...) {
        message = QStringLiteral("unknown");
    }
    setState(InstallmentsState::error(message, error));
}

// The parameters are taken by value because the coroutine can be suspended at the terminal, when
// references to a caller's locals might no longer hold.
QCoro::Task<CustomerInstallmentPlanEntity> InstallmentsNotifier::createPlan(QString customerId, QString description,
                                                                            QString method, Timestamp firstDueDate,
                                                                            int count, MoneyCents downPayment,
                                                                            MoneyCents total,
                                                                            std::optional<QString> terminalKey) {
    setState(InstallmentsState::loading());
    // Both stand outside the try so that the handler can see whether money was taken. While
    // `authorized` holds a value, there is a charge with no stored plan behind it.
    std::shared_ptr<PhysicalCardPaymentService> cards;
    std::optional<AuthorizedCardPayment> authorized;
    // The key's action is bound to the customer, since the plan has no id yet.
    const QString action = QStringLiteral("inst-plan-down-") + customerId;
    try {
        assertCutoffMaintenanceWritePermitted(QStringLiteral("InstallmentsNotifier.createPlan"));
        checkPlan(downPayment, total, count);
        // A zero down payment, another method or a missing bridge skips the terminal, and the plan
        // is stored directly.
        if (downPayment > MoneyCents::zero && isCardMethod(method) && services_.hasPosBridge()) {
            cards = services_.cards();
            // A key from the caller wins; otherwise the notifier's own key for this action, amount
            // and method is used.
            const QString key = terminalKey ? *terminalKey : keys_.keyFor(action, downPayment, method);
            authorized = co_await cards->authorize(key, downPayment,
                                                   QStringLiteral("installment_down_payment"), customerId);
        }
        InstallmentPlanRequest request;
        request.customerId = customerId;
        request.totalAmount = total.toLira();
        request.downPayment = downPayment.toLira();
        request.installmentCount = count;
        request.firstDueDate = firstDueDate;
        request.description = description;
        request.paymentMethod = method;
        // From here to the end of the try nothing is awaited, so the write and its follow-up run
        // in one stretch on the thread.
        const CustomerInstallmentPlanEntity plan = services_.installments()->createPlan(request);
        // Reached only once the plan is stored. A failed attempt leaves the key in place, so that
        // a retry can meet the same one.
        keys_.finished(action);
        if (authorized) {
            // Emptied before the charge is marked: if a later step such as afterWrite throws, the
            // handler must not report a charge as unreconciled when its plan is stored.
            const AuthorizedCardPayment stored = *std::exchange(authorized, std::nullopt);
            markCommittedOrUnreconciled(*cards, stored, plan.id, plan.id, QStringLiteral("installments_controller"));
        }
        services_.afterWrite(customerId);
        setState(InstallmentsState::data({}));
        co_return plan;
    } catch (const std::exception& error) {
        // A value here means the card was charged and the plan was not stored. `cards` is set
        // whenever `authorized` is, so the pointer is good.
        if (authorized) cards->markUnreconciled(*authorized, error);
        fail(std::current_exception());
        // The caller gets the same exception as the state, so a dialog can react without watching
        // the state.
        throw;
    }
}

// Follows the same course as createPlan, with the instalment's id as the action, so payments on
// two instalments never share a key.
QCoro::Task<> InstallmentsNotifier::payInstallment(QString customerId, QString installmentId, QString note,
                                                   QString method, MoneyCents amount,
                                                   std::optional<QString> terminalKey) {
    setState(InstallmentsState::loading());
    std::shared_ptr<PhysicalCardPaymentService> cards;
    std::optional<AuthorizedCardPayment> authorized;
    const QString action = QStringLiteral("inst-pay-") + installmentId;
    try {
        assertCutoffMaintenanceWritePermitted(QStringLiteral("InstallmentsNotifier.payInstallment"));
        // Held across the wait for the terminal, so the write goes to the same repository the
        // check read from.
        const std::shared_ptr<IInstallmentRepository> installments = services_.installments();
        if (isCardMethod(method) && services_.hasPosBridge()) {
            // Looks for the instalment among this customer's own before the charge; an id that is
            // gone or belongs to someone else stops here with no money taken. Without a card the
            // repository call below is the first to look at the id.
            const std::vector<CustomerInstallmentEntity> own = installments->getInstallmentsForCustomer(customerId);
            const bool exists = std::any_of(own.begin(), own.end(), [&](const CustomerInstallmentEntity& row) {
                return row.id == installmentId;
            });
            if (!exists) throw StateError(QStringLiteral("Taksit bulunamadı."));
            if (amount <= MoneyCents::zero) {
                throw ArgumentError(QStringLiteral("Tahsilat tutarı sıfırdan büyük olmalıdır."));
            }
            cards = services_.cards();
            const QString key = terminalKey ? *terminalKey : keys_.keyFor(action, amount, method);
            authorized = co_await cards->authorize(key, amount,
                                                   QStringLiteral("installment_payment"), installmentId);
        }
        // The repository takes lira, so the exact kuruş amount is converted only at this point,
        // after the card was charged in kuruş.
        installments->payInstallment(installmentId, amount.toLira(), method, note);
        keys_.finished(action);
        if (authorized) {
            const AuthorizedCardPayment stored = *std::exchange(authorized, std::nullopt);
            markCommittedOrUnreconciled(*cards, stored, installmentId, installmentId,
                                        QStringLiteral("installments_controller"));
        }
        services_.afterWrite(customerId);
        setState(InstallmentsState::data({}));
    } catch (const std::exception& error) {
        // As in createPlan, a charge still held here has no stored payment.
        if (authorized) cards->markUnreconciled(*authorized, error);
        fail(std::current_exception());
        throw;
    }
}

// No card is involved, so there is no charge to settle on failure. Anything thrown becomes the
// error state and reaches the caller too.
QCoro::Task<> InstallmentsNotifier::cancelPlan(QString customerId, QString planId) {
    setState(InstallmentsState::loading());
    try {
        services_.installments()->cancelPlan(planId);
        services_.afterWrite(customerId);
        setState(InstallmentsState::data({}));
    } catch (...) {
        fail(std::current_exception());
        throw;
    }
    // Nothing is awaited above, and this statement is what makes the function a coroutine.
    co_return;
}

std::vector<CustomerInstallmentEntity> InstallmentsNotifier::getInstallmentsForPlan(const QString& planId) {
    return services_.installments()->getInstallmentsForPlan(planId);
}

namespace {

// An unset function and a null result are treated alike: both throw, so callers can use the
// pointer without testing it.
std::shared_ptr<PrintingApplicationService> printingOf(const InstallmentsServices& services) {
    std::shared_ptr<PrintingApplicationService> printing = services.printing ? services.printing() : nullptr;
    if (!printing) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
    return printing;
}

}  // namespace

QCoro::Task<> InstallmentsNotifier::printPlanReceiptForPlanId(CustomerEntity customer, CustomerInstallmentPlanEntity plan) {
    // Read before `plan` is moved into the call below, and from the store, so the receipt shows
    // payments made since the caller loaded the plan.
    std::vector<CustomerInstallmentEntity> installments = getInstallmentsForPlan(plan.id);
    std::optional<Settings> settings = services_.settings ? services_.settings() : std::nullopt;
    // Checked before anything is queued; an unset settings function counts as no settings.
    if (!settings) throw StateError(QStringLiteral("Ayarlar yüklenemedi."));
    co_await queueInstallmentPlanReceipt(std::move(customer), std::move(installments), std::move(plan),
                                         std::move(*settings));
}

QCoro::Task<> InstallmentsNotifier::queueInstallmentPlanReceipt(CustomerEntity customer,
                                                                std::vector<CustomerInstallmentEntity> installments,
                                                                CustomerInstallmentPlanEntity plan, Settings settings) {
    // Held while the queue runs: the notifier may be read anew meanwhile.
    const std::shared_ptr<PrintingApplicationService> printing = printingOf(services_);
    co_await printing->queueInstallmentPlanReceipt(std::move(customer), std::move(installments), std::move(plan),
                                                   std::move(settings));
}

QCoro::Task<> InstallmentsNotifier::queueInstallmentPaymentReceipt(CustomerEntity customer,
                                                                   CustomerInstallmentEntity installment,
                                                                   std::optional<QString> nextDueDate, QString method,
                                                                   int remainingCount, MoneyCents amountPaid,
                                                                   MoneyCents remainingDebt, Settings settings) {
    // A local owner again, so the print service outlives the wait whatever the wiring does in the
    // meantime.
    const std::shared_ptr<PrintingApplicationService> printing = printingOf(services_);
    // The receipt prints lira.
    co_await printing->queueInstallmentPaymentReceipt(std::move(customer), std::move(installment),
                                                      std::move(nextDueDate), std::move(method), remainingCount,
                                                      amountPaid.toLira(), remainingDebt.toLira(), std::move(settings));
}

}  // namespace korvala
