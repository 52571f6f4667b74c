#include "providers/sms_provider.h"

#include <QDebug>

#include "domain/models/settings.h"
#include "domain/notifications/sms_notification_handler.h"
#include "domain/repositories/i_settings_repository.h"
#include "domain/services/sms_service.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/network/sms_cloud_outbox.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "providers/event_providers.h"
#include "providers/network_providers.h"
#include "providers/repository_providers.h"
#include "providers/settings_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::sms_provider_detail {

namespace {

QCoro::Task<> enqueueAndFlush(std::shared_ptr<WhatsappNotificationOutbox> outbox, Json request) {
    co_await outbox->enqueue(std::move(request));
    co_await outbox->flush();
}

std::optional<Settings> loadedSettings(ProviderContainer& container) {
    if (const std::shared_ptr<const AsyncValue<Settings>> state = container.read(settingsNotifierProvider.state)) {
        if (state->value()) return state->value();
    }
    return container.read(settingsRepositoryProvider)->getSettings();
}

QCoro::Task<std::optional<Settings>> loadSettingsFrom(ProviderContainer* container) {
    try {
        co_return loadedSettings(*container);
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("[SmsNotificationHandler] Ayarlar yüklenemedi: ") +
                                  QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

std::optional<Settings> settingsValue(const std::shared_ptr<const AsyncValue<Settings>>& state) {
    if (!state || !state->value()) return std::nullopt;
    return state->value();
}

bool isSameSetting(Settings before, Settings after) {
    before.createdAt = after.createdAt;
    before.updatedAt = after.updatedAt;
    return before == after;
}

}  // namespace

std::shared_ptr<SmsService> createSmsService(Ref& ref) {
    // A save announces the record more than once (stored, then read back with its new time):
    // only a change of what the shop set builds a new service, and so flushes once.
    ProviderContainer* container = &ref.container();
    auto last = std::make_shared<std::optional<Settings>>(settingsValue(ref.read(settingsNotifierProvider.state)));
    auto listening = std::make_shared<ListenerSubscription>(container->listen(
        settingsNotifierProvider.state, [container, last](const std::shared_ptr<const AsyncValue<Settings>>& next) {
            const std::optional<Settings> current = settingsValue(next);
            if (!current || (*last && isSameSetting(**last, *current))) return;
            *last = current;
            if (container->exists(smsServiceProvider)) container->invalidate(smsServiceProvider);
        }));
    ref.onDispose([listening] { listening->cancel(); });
    auto outbox = std::make_shared<SmsCloudOutbox>(ref.watch(apiClientProvider), ref.read(sharedPreferencesProvider));
    outbox->startFlush();
    // The flush ends with its outbox: keep it until the next settings change.
    ref.onDispose([outbox] {});
    return std::make_shared<SmsService>();
}

std::shared_ptr<SmsLogRepository> createSmsLogRepository(Ref& ref) {
    const std::shared_ptr<DatabaseManager> manager = ref.watch(databaseManagerProvider);
    ref.onDispose([manager] {});
    return std::make_shared<SmsLogRepository>(*manager);
}

std::shared_ptr<SmsNotificationHandler> createSmsNotificationHandler(Ref& ref) {
    ProviderContainer* container = &ref.container();
    const std::shared_ptr<WhatsappNotificationOutbox> outbox = ref.watch(whatsappNotificationOutboxProvider);
    outbox->startFlush();
    SmsNotificationHandler::Collaborators collaborators;
    collaborators.events = ref.watch(eventPublisherProvider);
    collaborators.customers = ref.watch(customerRepositoryProvider);
    collaborators.sales = ref.watch(saleRepositoryProvider);
    collaborators.ledger = ref.watch(financialTransactionRepositoryProvider);
    collaborators.smsLogs = ref.watch(smsLogRepositoryProvider);
    collaborators.enqueueWhatsApp = [weak = std::weak_ptr<WhatsappNotificationOutbox>(outbox)](WhatsAppNotice notice) {
        const std::shared_ptr<WhatsappNotificationOutbox> alive = weak.lock();
        if (!alive) throw StateError(QStringLiteral("whatsapp_outbox_gone"));
        return enqueueAndFlush(alive, whatsAppRequestOf(notice));
    };
    collaborators.loadSettings = [container] { return loadSettingsFrom(container); };
    collaborators.getSmsService = [container] { return container->read(smsServiceProvider); };
    ref.read(smsServiceProvider);

    auto handler = std::make_shared<SmsNotificationHandler>(std::move(collaborators));
    const std::shared_ptr<const AsyncValue<Settings>> settings = ref.read(settingsNotifierProvider.state);
    if (settings && settings->value()) handler->setCurrentSettings(*settings->value());
    auto listening = std::make_shared<ListenerSubscription>(
        container->listen(settingsNotifierProvider.state, [weak = std::weak_ptr<SmsNotificationHandler>(handler)](
                                                              const std::shared_ptr<const AsyncValue<Settings>>& next) {
            const std::shared_ptr<SmsNotificationHandler> alive = weak.lock();
            if (alive && next && next->value()) alive->setCurrentSettings(*next->value());
        }));
    ref.onDispose([listening, weak = std::weak_ptr<SmsNotificationHandler>(handler)] {
        listening->cancel();
        if (const std::shared_ptr<SmsNotificationHandler> alive = weak.lock()) alive->dispose();
    });
    return handler;
}

}  // namespace korvala::sms_provider_detail
