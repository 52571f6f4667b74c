#pragma once

#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/state/state_notifier.h"
#include "platform/system_theme.h"

class QVBoxLayout;

namespace korvala {

class ProviderContainer;
class AppNotificationBanner;
class AppNotificationHost;

// The application's root: it follows the chosen theme and text size and applies them to the
// whole application (palette, font and the one style sheet), and hosts the screens' content
// with the notification banner above it and every dialog. The text size is the base size
// times the chosen factor; the desktop's own text size is not taken into it.
//
// Applies to the QApplication, so dialogs follow too; what was there before is put back when
// the root goes. Main thread; `container` must outlive it.
class MyApp final : public QWidget {
    Q_OBJECT

public:
    static constexpr double baseFontPointSize = 10.0;

    // `notifications` null: the process-wide host.
    explicit MyApp(ProviderContainer& container, QWidget* parent = nullptr,
                   AppNotificationHost* notifications = nullptr);
    ~MyApp() override;

    // Takes ownership; replaces the content shown before.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    AppNotificationBanner* notificationBanner() const { return banner_; }

    bool isDarkApplied() const { return isDarkApplied_; }
    double appliedTextFactor() const { return appliedFactor_; }
    // The desktop's choice of light or dark as it was before this root painted over it.
    SystemThemeMode systemMode() const;

protected:
    bool event(QEvent* event) override;

private:
    void apply();

    ProviderContainer& container_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    AppNotificationBanner* banner_;
    ListenerSubscription themeSubscription_;
    ListenerSubscription scaleSubscription_;
    const QPalette previousPalette_;
    const QFont previousFont_;
    const QString previousStyleSheet_;
    bool isDarkApplied_ = false;
    double appliedFactor_ = 1.0;
    bool isApplying_ = false;
};

}  // namespace korvala
