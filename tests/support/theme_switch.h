#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "config/theme/theme_mode_notifier.h"
#include "config/theme/theme_providers.h"
#include "platform/state/provider_container.h"

namespace korvala::testing {

// The widgets that `change` (a switch of theme, font or style) deleted before it returned, as
// "Class#objectName". Such a change passes over every widget of the application from a list
// taken before it began: one deleted while it runs is visited after it was freed.
inline QStringList widgetsDeletedBy(const std::function<void()>& change) {
    std::vector<std::pair<QPointer<QWidget>, QString>> watched;
    for (QWidget* widget : QApplication::allWidgets()) {
        watched.emplace_back(widget, QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName());
    }
    change();
    QStringList deleted;
    for (const auto& [widget, name] : watched) {
        if (!widget) deleted.append(name);
    }
    return deleted;
}

// One step of the theme switches a screen must bear while it is open.
struct ThemeSwitch {
    const char* name;
    std::function<void(ProviderContainer&, QWidget& app)> apply;
};

// Light, dark, the desktop's (light) and the desktop turning dark while the application follows
// it. `app` is the application's root (MyApp), which applies every one.
inline std::vector<ThemeSwitch> themeSwitches() {
    const auto chosen = [](ThemeMode mode) {
        return [mode](ProviderContainer& container, QWidget&) { container.read(themeModeProvider.notifier)->setThemeMode(mode); };
    };
    return {
        {"light", chosen(ThemeMode::light)},
        {"dark", chosen(ThemeMode::dark)},
        {"system light",
         [](ProviderContainer& container, QWidget&) {
             qputenv("KORVALA_THEME", "light");
             container.read(themeModeProvider.notifier)->setThemeMode(ThemeMode::system);
         }},
        {"desktop turns dark",
         [](ProviderContainer&, QWidget& app) {
             qputenv("KORVALA_THEME", "dark");
             QEvent changed(QEvent::ThemeChange);
             QCoreApplication::sendEvent(&app, &changed);
         }},
    };
}

}  // namespace korvala::testing
