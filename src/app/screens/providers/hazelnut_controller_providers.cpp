/*
 * Assembles the hazelnut controller's collaborators as callbacks over the container and adapts the
 * WhatsApp outbox to the event queue interface. The repository is handed over when the controller
 * is built and watched, so a new repository means a new controller; the other parts are read from
 * the container at each call. A missing service is handled case by case: the customer lookup
 * answers none, the stored settings throw, and an absent outbox gives a null queue.
 */
#include "providers/hazelnut_controller_providers.h"

#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/hazelnut_receipt_service.h"
#include "presentation/controllers/list_controller_support.h"
#include "providers/customer_repository_providers.h"
#include "providers/event_providers.h"
#include "providers/hazelnut_providers.h"
#include "providers/network_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/printing_providers.h"
#include "providers/settings_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

namespace {

// Forwards to the outbox and holds no messages itself, so adapters made by separate calls of
// whatsAppEventQueueOf work on whatever outbox they share.
class OutboxEventQueue final : public WhatsAppEventQueue {
public:
    explicit OutboxEventQueue(std::shared_ptr<WhatsappNotificationOutbox> outbox) : outbox_(std::move(outbox)) {}

    QCoro::Task<bool> sendSingleDirectly(Json event) override {
        // The frame refers to this adapter and takes no share in the outbox, so the caller should
        // keep the adapter until the task ends.
        co_return co_await outbox_->sendSingleDirectly(std::move(event));
    }
    QCoro::Task<> enqueue(Json event) override { co_await outbox_->enqueue(std::move(event)); }
    void startFlush() override { outbox_->startFlush(); }

private:
    const std::shared_ptr<WhatsappNotificationOutbox> outbox_;
};

// The whole-family flag wins over a key. A single member is addressed as the name with its key in
// parentheses: provider "p" with key "7" invalidates "p(7)". The text must match the member's name
// in the container exactly.
void refreshByName(ProviderContainer& container, const HazelnutRefresh& refresh) {
    if (refresh.isWholeFamily) {
        container.invalidateFamilyByName(refresh.provider);
    } else if (refresh.key) {
        container.invalidateByName(refresh.provider + QLatin1Char('(') + *refresh.key + QLatin1Char(')'));
    } else {
        container.invalidateByName(refresh.provider);
    }
}

}  // namespace

HazelnutControllerParts hazelnutControllerParts(ProviderContainer& container,
                                                std::shared_ptr<IHazelnutRepository> repository) {
    // The controller lives in the container, so the container outlives every call.
    ProviderContainer* const c = &container;
    HazelnutControllerParts parts;
    parts.repository = std::move(repository);
    parts.refresh = [c](const HazelnutRefresh& refresh) { refreshByName(*c, refresh); };
    parts.requestSync = [c] { requestSyncAfterWrite(*c); };
    parts.events = [c] { return c->read(eventPublisherProvider); };
    parts.findCustomer = [c](const QString& customerId) -> std::optional<CustomerEntity> {
        const std::shared_ptr<ICustomerRepository> customers = c->read(customerRepositoryProvider);
        if (!customers) return std::nullopt;
        return customers->findById(customerId);
    };
    parts.preferences = [c] { return c->read(sharedPreferencesProvider); };
    parts.storedSettings = [c] {
        const std::shared_ptr<ISettingsRepository> settings = c->read(settingsRepositoryProvider);
        // Throws instead of returning default settings, so a missing repository cannot be mistaken
        // for settings that were really stored.
        if (!settings) throw StateError(QStringLiteral("settings_repository_missing"));
        return settings->getSettings();
    };
    parts.heldSettings = [c]() -> std::optional<Settings> {
        // Read only when built: building it would read the store that just failed.
        if (!c->exists(settingsNotifierProvider.notifier)) return std::nullopt;
        return c->read(settingsNotifierProvider.notifier)->state().value();
    };
    parts.printing = [c] { return c->read(printingRepositoryProvider); };
    parts.printService = [c] { return c->read(printingApplicationServiceProvider); };
    return parts;
}

std::shared_ptr<WhatsAppEventQueue> whatsAppEventQueueOf(ProviderContainer& container) {
    std::shared_ptr<WhatsappNotificationOutbox> outbox = container.read(whatsappNotificationOutboxProvider);
    // Callers must expect null here; wrapping a null outbox would only move the failure to the
    // first send.
    if (!outbox) return nullptr;
    return std::make_shared<OutboxEventQueue>(std::move(outbox));
}

namespace hazelnut_controller_providers_detail {

std::shared_ptr<HazelnutController> createController(Ref& ref) {
    std::shared_ptr<IHazelnutRepository> repository = ref.watch(hazelnutRepositoryProvider);
    return std::make_shared<HazelnutController>(hazelnutControllerParts(ref.container(), std::move(repository)));
}

}  // namespace hazelnut_controller_providers_detail

}  // namespace korvala
