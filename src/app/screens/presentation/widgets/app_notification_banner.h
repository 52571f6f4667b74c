#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "platform/state/state_notifier.h"

class QLabel;
class QPushButton;

namespace korvala {

class AppNotificationHost;
struct AppNotificationState;

// The banner of the notice queue: a window of its own kept above the anchor's window and its
// dialogs, at the top of the window in front, inside its content (inset when floating, full
// width when fixed). It never takes the
// keyboard from the screen below. Mounts the host while it lives.
class AppNotificationBanner final : public QWidget {
    Q_OBJECT

public:
    static constexpr int floatingMaxWidth = 640;
    static constexpr int margin = 24;

    AppNotificationBanner(QWidget* anchor, AppNotificationHost& host);
    ~AppNotificationBanner() override;

    QLabel* textLabel() const { return text_; }
    QPushButton* actionButton() const { return action_; }
    QPushButton* secondActionButton() const { return secondAction_; }
    QPushButton* closeButton() const { return close_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render(const AppNotificationState& state);
    void place();
    // The main window, or the dialog open in front of it.
    QWidget* hostWindow() const;

    QPointer<QWidget> anchor_;
    QPointer<QWidget> watched_;
    AppNotificationHost& host_;
    QLabel* text_;
    QPushButton* action_;
    QPushButton* secondAction_;
    QPushButton* close_;
    QColor background_;
    bool isFloating_ = true;
    std::uint64_t renderedCount_ = 0;
    ListenerSubscription subscription_;
};

}  // namespace korvala
