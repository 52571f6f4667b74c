/*
 * Carries out what the settings hub asks for: saving settings, switching the sound and logging
 * out. Saves run through a guarded task bound to the caller's context object and a time limit, and
 * the ways a save can fail are brought down to one false result with one notice. The sound switch
 * builds a changed copy of the loaded settings and uses the same save path.
 */
#include "presentation/controllers/settings_hub_actions.h"

#include <QDebug>
#include <exception>

#include "domain/services/sound_feedback_service.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/app_notification_host.h"
#include "providers/auth_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

// Upper bound for one save, after which updateSettingField reports failure instead of leaving the
// hub waiting.
constexpr std::chrono::seconds kSaveTimeLimit{90};

// Turns a thrown save error into false, so the caller has one kind of failure to handle. The
// notifier is held by value and stays alive until the save ends.
QCoro::Task<bool> savedOrFalse(std::shared_ptr<SettingsNotifier> notifier, Settings settings) {
    try {
        co_return co_await notifier->updateSettings(std::move(settings));
    } catch (const std::exception& error) {
        qWarning().noquote() << "[Settings] save failed:" << error.what();
        co_return false;
    }
}

}  // namespace

// An empty function selects the standard sound; a given one replaces it.
SettingsHubActions::SettingsHubActions(ProviderContainer& container, std::function<void()> playSaleSuccess)
    : container_(container),
      playSaleSuccess_(playSaleSuccess ? std::move(playSaleSuccess) : [] { SoundFeedbackService::playSaleSuccess(); }) {}

QCoro::Task<bool> SettingsHubActions::updateSettingField(QObject* context, Settings settings) {
    const std::shared_ptr<SettingsNotifier> notifier = container_.read(settingsNotifierProvider.notifier);
    // Stays false when the wait below runs into its limit, so a timeout reaches the same notice as
    // a refused or failed save.
    bool isSaved = false;
    try {
        isSaved = co_await GuardedTaskRunner::guarded(context, savedOrFalse(notifier, std::move(settings)),
                                                      kSaveTimeLimit);
    } catch (const StateError& error) {
        // A gone hub ends here; a save past its limit counts as failed.
        if (error.errorCode() != AppErrorCode::timeout) throw;
    }
    if (!isSaved) {
        AppNotice notice;
        notice.text = saveFailedText;
        notice.backgroundColor = QColor(0xDC, 0x26, 0x26);
        notice.duration = std::chrono::milliseconds(4000);
        AppNotificationHost::show(std::move(notice));
    }
    co_return isSaved;
}

QCoro::Task<> SettingsHubActions::setSoundEnabled(QObject* context, bool isEnabled) {
    const std::shared_ptr<SettingsNotifier> notifier = container_.read(settingsNotifierProvider.notifier);
    const std::optional<Settings>& shown = notifier->state().latest();
    // A save writes a whole Settings value, so without loaded settings there is nothing to base
    // the change on.
    if (!shown) co_return;
    // Copied before the await: shown refers to the notifier's state, which the save may change.
    const Settings changed = shown->copyWith([isEnabled](Settings& s) { s.soundNotificationEnabled = isEnabled; });
    co_await updateSettingField(context, changed);
    if (isEnabled) playSaleSuccess_();
}

// Unlike a save, this sets no time limit and catches nothing, so a failed logout reaches the
// caller as an exception.
QCoro::Task<> SettingsHubActions::logout(QObject* context) {
    const std::shared_ptr<AppAuthNotifier> auth = container_.read(authNotifierProvider.notifier);
    co_await GuardedTaskRunner::guarded(context, auth->logout(logoutMessage));
}

}  // namespace korvala
