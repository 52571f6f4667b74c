/*
 * Paints the whole QApplication from two pieces of state, the theme mode and the text size, and
 * hosts the current screen. The constructor saves the application's palette, font and style sheet,
 * subscribes to both notifiers and then calls apply(), which recomputes everything from their
 * current state. A change in either notifier, or a ThemeChange event in system mode, runs apply()
 * again. The destructor cancels the subscriptions before putting the saved look back.
 */
#include "config/theme/my_app.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "config/theme/theme_providers.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/app_notification_banner.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

MyApp::MyApp(ProviderContainer& container, QWidget* parent, AppNotificationHost* notifications)
    : QWidget(parent),
      container_(container),
      layout_(new QVBoxLayout(this)),
      banner_(new AppNotificationBanner(this, notifications ? *notifications : AppNotificationHost::instance())),
      previousPalette_(QApplication::palette()),
      previousFont_(QApplication::font()),
      previousStyleSheet_(qApp ? qApp->styleSheet() : QString()) {
    setObjectName(QStringLiteral("myApp"));
    setProperty("posRole", QStringLiteral("page"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    themeSubscription_ =
        container_.read(themeModeProvider.notifier)->addListener([this](const ThemeMode&) { apply(); }, false);
    scaleSubscription_ =
        container_.read(fontScaleProvider.notifier)->addListener([this](const AppFontScale&) { apply(); }, false);
    apply();
}

MyApp::~MyApp() {
    // Cancelled first, so that no notifier can call apply() on an object that is being destroyed.
    themeSubscription_.cancel();
    scaleSubscription_.cancel();
    if (!qApp) return;
    // Stays set until the object is gone: a ThemeChange delivered during the restore then can't
    // make event() paint the theme again.
    isApplying_ = true;
    qApp->setStyleSheet(previousStyleSheet_);
    QApplication::setPalette(previousPalette_);
    QApplication::setFont(previousFont_);
}

void MyApp::setContent(QWidget* content) {
    // Without this check, passing the current widget again would schedule the very widget on
    // display for deletion.
    if (content_ == content) return;
    // Deferred deletion lets the old screen finish when the switch was started from one of its own
    // handlers. Passing null just removes the content.
    if (content_) content_->deleteLater();
    content_ = content;
    if (content) layout_->addWidget(content);
}

SystemThemeMode MyApp::systemMode() const {
    // Uses the saved palette because apply() overwrites the application's one; reading that would
    // return this root's own last choice.
    return SystemTheme::resolve(qEnvironmentVariable("KORVALA_THEME"), qEnvironmentVariable("GTK_THEME"),
                                &previousPalette_);
}

void MyApp::apply() {
    const ThemeMode mode = container_.read(themeModeProvider.notifier)->state();
    const double factor = container_.read(fontScaleProvider.notifier)->factor();
    const bool isDark = ThemeModeNotifier::isDark(mode, systemMode());
    const PosColorPalette& colors = PosColorPalette::of(isDark);
    isApplying_ = true;
    // Starts from the saved font, so family and weight are kept and just the size is replaced:
    // 10.0 * 1.15 gives 11.5 points, and a later switch to 1.3 gives 13.
    QFont font = previousFont_;
    font.setPointSizeF(baseFontPointSize * factor);
    QApplication::setFont(font);
    QApplication::setPalette(AppStyleSheet::palette(colors));
    qApp->setStyleSheet(AppStyleSheet::build(colors, factor));
    isApplying_ = false;
    isDarkApplied_ = isDark;
    appliedFactor_ = factor;
}

bool MyApp::event(QEvent* event) {
    // Another program changed the desktop's theme while ours follows it.
    if (event->type() == QEvent::ThemeChange && !isApplying_ &&
        container_.read(themeModeProvider.notifier)->state() == ThemeMode::system) {
        apply();
    }
    return QWidget::event(event);
}

}  // namespace korvala
