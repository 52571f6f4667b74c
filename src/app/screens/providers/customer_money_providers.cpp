/*
 * Connects the customer's money dialogs to the notifiers, the statement exporter and the WhatsApp
 * outbox. Three builders fill structs of callbacks, which hold a plain container pointer and look
 * up their collaborators when called, so a provider rebuilt between two calls is picked up. Work
 * that has to be awaited goes through coroutines that take their arguments by value and keep the
 * notifier or outbox in a local shared pointer until the call is finished. Besides that pointer,
 * the exporter is the one thing the structs hold on to.
 */
#include "providers/customer_money_providers.h"

#include <utility>

#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "platform/errors.h"
#include "platform/state/provider_container.h"
#include "providers/customer_providers.h"
#include "providers/customer_statement_exporter_provider.h"
#include "providers/installment_providers.h"
#include "providers/network_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

// Loads on demand: when the notifier's state has no value yet, loadSettings runs and the state is
// read a second time. The result is still none if that load leaves no value, so callers have to
// handle an empty optional.
std::optional<Settings> currentSettings(ProviderContainer* container) {
    const std::shared_ptr<SettingsNotifier> settings = container->read(settingsNotifierProvider.notifier);
    if (!settings->state().value()) settings->loadSettings();
    return settings->state().value();
}

// Arguments are taken by value, so they live in the coroutine frame and stay valid across the
// suspension even after the dialog's own strings are gone.
QCoro::Task<> recordManualDebt(ProviderContainer* container, QString customerId, QString note, MoneyCents amount) {
    // Held for the whole call: the list may be rebuilt meanwhile.
    const std::shared_ptr<CustomersController> list = container->read(customersControllerProvider.notifier);
    co_await list->recordManualDebt(std::move(customerId), std::move(note), amount);
}

QCoro::Task<CustomerInstallmentPlanEntity> createPlan(ProviderContainer* container, QString customerId,
                                                      QString description, QString method, Timestamp firstDueDate,
                                                      int count, MoneyCents downPayment, MoneyCents total,
                                                      QString terminalKey) {
    const std::shared_ptr<InstallmentsNotifier> notifier = container->read(installmentsControllerProvider.notifier);
    // The optional is engaged in every case: a blank terminalKey reaches the notifier as an empty
    // string, not as none. payInstallment wraps its key the same way.
    std::optional<QString> key(std::move(terminalKey));
    QCoro::Task<CustomerInstallmentPlanEntity> creating =
        notifier->createPlan(std::move(customerId), std::move(description), std::move(method), firstDueDate, count,
                             downPayment, total, std::move(key));
    co_return co_await std::move(creating);
}

QCoro::Task<> printPlanReceipt(ProviderContainer* container, CustomerEntity customer,
                               CustomerInstallmentPlanEntity plan) {
    const std::shared_ptr<InstallmentsNotifier> notifier = container->read(installmentsControllerProvider.notifier);
    co_await notifier->printPlanReceiptForPlanId(std::move(customer), std::move(plan));
}

QCoro::Task<> payInstallment(ProviderContainer* container, QString customerId, QString installmentId, QString note,
                             QString method, MoneyCents amount, QString terminalKey) {
    const std::shared_ptr<InstallmentsNotifier> notifier = container->read(installmentsControllerProvider.notifier);
    std::optional<QString> key(std::move(terminalKey));
    QCoro::Task<> paying = notifier->payInstallment(std::move(customerId), std::move(installmentId), std::move(note),
                                                    std::move(method), amount, std::move(key));
    co_await std::move(paying);
}

// The remaining count and both amounts arrive already worked out by the caller; nothing is
// recomputed here. nextDueDate may be none and is passed on as it is.
QCoro::Task<> queuePaymentReceipt(ProviderContainer* container, CustomerEntity customer,
                                  CustomerInstallmentEntity installment, std::optional<QString> nextDueDate,
                                  QString method, int remainingCount, MoneyCents amountPaid, MoneyCents remainingDebt,
                                  Settings settings) {
    const std::shared_ptr<InstallmentsNotifier> notifier = container->read(installmentsControllerProvider.notifier);
    QCoro::Task<> queued = notifier->queueInstallmentPaymentReceipt(
        std::move(customer), std::move(installment), std::move(nextDueDate), std::move(method), remainingCount,
        amountPaid, remainingDebt, std::move(settings));
    co_await std::move(queued);
}

// Turns a null outbox into a StateError, so the callers below can use the pointer without a check
// of their own. The returned shared pointer keeps the outbox alive for as long as the caller holds
// it.
std::shared_ptr<WhatsappNotificationOutbox> outboxOf(ProviderContainer* container) {
    std::shared_ptr<WhatsappNotificationOutbox> outbox = container->read(whatsappNotificationOutboxProvider);
    if (!outbox) throw StateError(QStringLiteral("WhatsApp kuyruğu hazır değil."));
    return outbox;
}

// The outbox is looked up inside the coroutine, so a missing one does not throw at the call: the
// StateError is stored in the task and surfaces when it is awaited. enqueue behaves alike.
QCoro::Task<bool> sendDirectly(ProviderContainer* container, Json event) {
    const std::shared_ptr<WhatsappNotificationOutbox> outbox = outboxOf(container);
    co_return co_await outbox->sendSingleDirectly(std::move(event));
}

QCoro::Task<> enqueue(ProviderContainer* container, Json event) {
    const std::shared_ptr<WhatsappNotificationOutbox> outbox = outboxOf(container);
    co_await outbox->enqueue(std::move(event));
}

}  // namespace

// The lambdas are not coroutines themselves: they hand the captured pointer on as an argument, so
// a running task does not depend on the services struct or the closure still existing.
ManualDebtServices manualDebtServices(ProviderContainer& container) {
    ProviderContainer* const c = &container;
    ManualDebtServices services;
    services.recordManualDebt = [c](QString customerId, QString note, MoneyCents amount) {
        return recordManualDebt(c, std::move(customerId), std::move(note), amount);
    };
    services.createPlan = [c](QString customerId, QString description, QString method, Timestamp firstDueDate,
                              int count, MoneyCents downPayment, MoneyCents total, QString terminalKey) {
        return createPlan(c, std::move(customerId), std::move(description), std::move(method), firstDueDate, count,
                          downPayment, total, std::move(terminalKey));
    };
    services.printPlanReceipt = [c](CustomerEntity customer, CustomerInstallmentPlanEntity plan) {
        return printPlanReceipt(c, std::move(customer), std::move(plan));
    };
    services.hasTerminal = [c] { return hasConfiguredPosBridge(*c); };
    return services;
}

InstallmentPaymentServices installmentPaymentServices(ProviderContainer& container) {
    ProviderContainer* const c = &container;
    InstallmentPaymentServices services;
    services.pay = [c](QString customerId, QString installmentId, QString note, QString method, MoneyCents amount,
                       QString terminalKey) {
        return payInstallment(c, std::move(customerId), std::move(installmentId), std::move(note), std::move(method),
                              amount, std::move(terminalKey));
    };
    // Asks whichever notifier the container holds at that moment; no copy of the installments is
    // kept between calls.
    services.planInstallments = [c](const QString& planId) {
        return c->read(installmentsControllerProvider.notifier)->getInstallmentsForPlan(planId);
    };
    services.settings = [c] { return currentSettings(c); };
    services.queueReceipt = [c](CustomerEntity customer, CustomerInstallmentEntity installment,
                                std::optional<QString> nextDueDate, QString method, int remainingCount,
                                MoneyCents amountPaid, MoneyCents remainingDebt, Settings settings) {
        return queuePaymentReceipt(c, std::move(customer), std::move(installment), std::move(nextDueDate),
                                   std::move(method), remainingCount, amountPaid, remainingDebt, std::move(settings));
    };
    services.hasTerminal = [c] { return hasConfiguredPosBridge(*c); };
    return services;
}

StatementExportServices statementExportServices(ProviderContainer& container) {
    ProviderContainer* const c = &container;
    StatementExportServices services;
    // Read once, when the services are built, and then held by them; the other members look up
    // theirs at call time.
    services.exporter = c->read(customerStatementExporterProvider);
    services.sendDirectly = [c](Json event) { return sendDirectly(c, std::move(event)); };
    services.enqueue = [c](Json event) { return enqueue(c, std::move(event)); };
    // Unlike sendDirectly and enqueue this is a plain call, so a missing outbox throws StateError
    // straight out of startFlush.
    services.startFlush = [c] { outboxOf(c)->startFlush(); };
    services.settings = [c] { return currentSettings(c); };
    return services;
}

}  // namespace korvala
