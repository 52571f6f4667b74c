/*
 * Returns the settings the notifier already holds; otherwise loads once and reads the state again,
 * because loadSettings reports through that state. A missing notifier gives none, without a log
 * line.
 */
#include "presentation/controllers/print_settings.h"

#include <QDebug>

#include "providers/settings_providers.h"

namespace korvala {

std::optional<Settings> settingsForPrint(ProviderContainer& container, const QString& tag) {
    const std::shared_ptr<SettingsNotifier> notifier = container.read(settingsNotifierProvider.notifier);
    if (!notifier) return std::nullopt;
    if (const std::optional<Settings>& held = notifier->state().value()) return held;
    notifier->loadSettings();
    if (notifier->state().hasError()) {
        qDebug().noquote() << tag << "Settings load error:" << notifier->state().errorMessage();
    }
    return notifier->state().value();
}

}  // namespace korvala
