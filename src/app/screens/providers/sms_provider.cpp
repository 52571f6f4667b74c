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
#include "infrastructure/services/debt_reminder_run_log.h"
#include "infrastructure/services/debt_reminder_service.h"
#include "providers/auth_providers.h"
#include "presentation/controllers/debt_reminder_tick.h"
#include "presentation/controllers/settings_notifier.h"
#include "platform/state/provider_container.h"
#include "providers/database_providers.h"
#include "providers/event_providers.h"
#include "providers/network_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/settings_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::sms_provider_detail {

namespace {

QCoro::Task<> enqueueAndFlush(std::shared_ptr<WhatsappNotificationOutbox> outbox, Json request) {
    co_await outbox->enqueue(std::move(request));
    co_await outbox->flush();
}

bool isSameSetting(Settings before, Settings after) {
    before.createdAt = after.createdAt;
    before.updatedAt = after.updatedAt;
    return before == after;
}

// The settings the current SMS service was built under, shared by everything that notices a
// change, so that one change builds one service and flushes once.
struct SeenSettings {
    std::optional<Settings> value;
};
const Provider<SeenSettings> seenSettingsProvider{QStringLiteral("smsSeenSettingsProvider"),
                                                  [](Ref&) { return std::make_shared<SeenSettings>(); }};

void noteSettings(ProviderContainer& container, const Settings& current) {
    const std::shared_ptr<SeenSettings> seen = container.read(seenSettingsProvider);
    if (seen->value && isSameSetting(*seen->value, current)) return;
    const bool isChange = seen->value.has_value();
    seen->value = current;
    if (!isChange || !container.exists(smsServiceProvider)) return;
    container.invalidate(smsServiceProvider);
    container.read(smsServiceProvider);
}

// Read from the store at each notice: screens that write the record directly (the sign-up,
// the onboarding) leave no stale copy behind here.
QCoro::Task<std::optional<Settings>> loadSettingsFrom(ProviderContainer* container) {
    try {
        const Settings settings = container->read(settingsRepositoryProvider)->getSettings();
        noteSettings(*container, settings);
        co_return settings;
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("[SmsNotificationHandler] Ayarlar yüklenemedi: ") +
                                  QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

}  // namespace

std::shared_ptr<SmsService> createSmsService(Ref& ref) {
    // Follows the settings screens' saves once they have a notifier; building one here would
    // keep a copy that direct writes of the record leave stale. Notices check at each use.
    ProviderContainer* container = &ref.container();
    if (container->exists(settingsNotifierProvider.notifier)) {
        auto listening = std::make_shared<ListenerSubscription>(container->listen(
            settingsNotifierProvider.state, [container](const std::shared_ptr<const AsyncValue<Settings>>& next) {
                if (next && next->value()) noteSettings(*container, *next->value());
            }));
        // The service being built is the one for these settings.
        if (const auto state = container->read(settingsNotifierProvider.state); state && state->value()) {
            container->read(seenSettingsProvider)->value = *state->value();
        }
        ref.onDispose([listening] { listening->cancel(); });
    }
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
    ref.onDispose([weak = std::weak_ptr<SmsNotificationHandler>(handler)] {
        if (const std::shared_ptr<SmsNotificationHandler> alive = weak.lock()) alive->dispose();
    });
    return handler;
}

std::shared_ptr<DebtReminderService> createDebtReminderService(Ref& ref) {
    ProviderContainer* container = &ref.container();
    DebtReminderService::Collaborators parts;
    parts.customers = ref.watch(customerRepositoryProvider);
    parts.smsLogs = ref.watch(smsLogRepositoryProvider);
    parts.sms = ref.watch(smsServiceProvider);
    parts.outbox = ref.watch(whatsappNotificationOutboxProvider);
    parts.runLog = std::make_shared<DebtReminderRunLog>(ref.read(sharedPreferencesProvider));
    parts.currentCompany = [container] {
        const std::shared_ptr<const AuthUser> user = container->read(currentUserProvider);
        return user ? user->companyId.value_or(QString()) : QString();
    };
    // A reminder the outbox drops unsent no longer counts as sent: the repeat test reminds again.
    parts.outbox->setDropListener([logs = std::weak_ptr<SmsLogRepository>(ref.read(smsLogRepositoryProvider))](
                                      const Json& entry, const QString& reason) {
        const std::shared_ptr<SmsLogRepository> alive = logs.lock();
        if (!alive || jsonString(entry, "event_key") != QLatin1String("balance_reminder")) return;
        alive->updateStatus(QStringLiteral("wa_") + jsonString(entry, "client_event_id"), SmsLogStatus::failed, reason);
    });
    return std::make_shared<DebtReminderService>(std::move(parts));
}

}  // namespace korvala::sms_provider_detail

namespace korvala {

namespace {

// Only the last run changes: the record as stored now, with that one field replaced.
QCoro::Task<bool> storeLastRunIn(ProviderContainer* container, std::optional<Timestamp> lastRun) {
    const std::shared_ptr<SettingsNotifier> notifier = container->read(settingsNotifierProvider.notifier);
    Settings settings = container->read(settingsRepositoryProvider)->getSettings();
    settings.autoDebtReminderLastRun = lastRun;
    co_return co_await notifier->updateSettings(std::move(settings));
}

}  // namespace

DebtReminderTick* startDebtReminderTick(ProviderContainer& container, QObject* parent) {
    ProviderContainer* reach = &container;
    DebtReminderTick::Collaborators parts;
    parts.settings = [reach] { return reach->read(settingsRepositoryProvider)->getSettings(); };
    parts.isSignedIn = [reach] { return reach->read(currentUserProvider) != nullptr; };
    parts.service = [reach] { return reach->read(debtReminderServiceProvider); };
    parts.storeLastRun = [reach](std::optional<Timestamp> lastRun) { return storeLastRunIn(reach, lastRun); };
    parts.runLog = std::make_shared<DebtReminderRunLog>(container.read(sharedPreferencesProvider));
    auto* tick = new DebtReminderTick(std::move(parts), parent);
    tick->start();
    return tick;
}

}  // namespace korvala
