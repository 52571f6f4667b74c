/*
 * Assembles the callbacks with which the collection flow submits a payment, reads settings and
 * customers, queues a receipt, refreshes lists and plays a sound. They share nothing but a
 * container pointer and read their providers anew at each call, so a rebuilt provider is picked
 * up. The two asynchronous ones go through free coroutines that hold their arguments by value.
 */
#include "providers/collection_providers.h"

#include <utility>

#include "domain/services/sound_feedback_service.h"
#include "infrastructure/printing/printing_application_service.h"
#include "platform/errors.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/cashier_question.h"
#include "providers/print_documents_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

QCoro::Task<bool> submitThroughList(ProviderContainer* container, QString customerId, QString method,
                                    std::optional<QString> note, MoneyCents amount,
                                    std::shared_ptr<CashierQuestion> question) {
    // Held for the whole call: the list may be rebuilt while the terminal answers.
    const std::shared_ptr<CustomersController> list = container->read(collectionCustomersControllerProvider.notifier);
    // The provider hands out the base controller type and the cast is unchecked, so
    // collectionCustomersControllerProvider must go on building a CollectionCustomersController.
    co_return co_await static_cast<CollectionCustomersController&>(*list).submitCollection(
        std::move(customerId), std::move(method), std::move(note), amount, std::move(question));
}

QCoro::Task<> queueCollectionReceipt(ProviderContainer* container, CustomerEntity customer, QString method,
                                     std::optional<QString> note, Settings settings, MoneyCents amount) {
    const std::shared_ptr<PrintingApplicationService> printing = container->read(printingApplicationServiceProvider);
    // Without the printing service the caller gets an error, so a receipt that was not queued does
    // not pass for a queued one.
    if (!printing) throw StateError(QStringLiteral("Yazdırma veritabanı hazır değil."));
    // The receipt prints lira.
    co_await printing->queueCollectionReceipt(std::move(customer), std::move(method), std::move(note),
                                              std::move(settings), amount.toLira());
}

}  // namespace

// The callbacks keep the container's address and not a share in it, so it must outlive the
// returned services.
CollectionSubmissionServices collectionSubmissionServices(ProviderContainer& container) {
    ProviderContainer* const c = &container;
    CollectionSubmissionServices services;
    services.submit = [c](QString customerId, QString method, std::optional<QString> note, MoneyCents amount,
                          std::shared_ptr<CashierQuestion> question) {
        return submitThroughList(c, std::move(customerId), std::move(method), std::move(note), amount,
                                 std::move(question));
    };
    services.settings = [c]() -> std::optional<Settings> {
        const std::shared_ptr<SettingsNotifier> settings = c->read(settingsNotifierProvider.notifier);
        // Loads only when no value is there yet. If there is still none afterwards, the caller
        // gets an empty optional.
        if (!settings->state().value()) settings->loadSettings();
        return settings->state().value();
    };
    services.listedCustomer = [c](const QString& customerId) -> std::optional<CustomerEntity> {
        const std::optional<CustomerList>& listed =
            c->read(collectionCustomersControllerProvider.notifier)->state().latest();
        // An empty answer has two meanings: no list has been loaded, or the customer is not in it.
        if (!listed) return std::nullopt;
        for (const CustomerEntity& customer : *listed) {
            if (customer.id == customerId) return customer;
        }
        return std::nullopt;
    };
    services.queueReceipt = [c](CustomerEntity customer, QString method, std::optional<QString> note,
                                Settings settings, MoneyCents amount) {
        return queueCollectionReceipt(c, std::move(customer), std::move(method), std::move(note), std::move(settings),
                                      amount);
    };
    // The customer id is ignored, as the refresh covers whole lists.
    services.refresh = [c](const QString&) {
        // The collection list already refreshed the customer's own views, the pickers' lists,
        // the lookup and asked for a sync; what it does not know of is left.
        if (c->exists(customersControllerProvider.notifier)) c->invalidate(customersControllerProvider.notifier);
        // The name is plain text, so renaming the provider without changing it here would still
        // compile but miss the dashboard.
        c->invalidateByName(QStringLiteral("dashboardProvider"));
    };
    services.playSuccess = [] { SoundFeedbackService::playSaleSuccess(); };
    return services;
}

}  // namespace korvala
