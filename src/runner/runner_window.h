#pragma once

#include <QCoreApplication>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

#include "platform/system_theme.h"

namespace korvala {

// The runner's top-level window: made hidden at a logical origin and size (Qt scales for the
// screen's DPI), one content widget filling it, following the system's light or dark theme.
// A derived window fills in onCreate/onDestroy and shows itself when its content is ready.
class RunnerWindow : public QWidget {
    Q_OBJECT

public:
    RunnerWindow();
    ~RunnerWindow() override;

    // Makes the window (hidden) and runs onCreate; false when that fails. A second call first
    // undoes the first.
    bool create(const QString& title, QPoint origin, QSize size);
    void setContentWidget(QWidget* content);
    // Closing the window then ends the event loop with code 0 (through `exit`, which tests
    // replace: a real exit outside QApplication::exec spoils every later event loop).
    void setExitOnClose(bool exitOnClose, std::function<void(int)> exit = &QCoreApplication::exit) {
        exitOnClose_ = exitOnClose;
        exit_ = std::move(exit);
    }
    SystemThemeMode appliedTheme() const { return theme_; }

    // Where a window asked for at `origin` with a client area of `size` goes on a screen whose
    // free area (without panels) is `available`, when the window manager adds `frame` around
    // it: the client rectangle, shrunk so that frame and all fit, moved inside. Pure.
    static QRect fitToScreen(QPoint origin, QSize size, const QRect& available, const QMargins& frame);

public slots:
    // A second start asked for us: restore when minimised, raise and activate. A window that
    // has not shown its first screen yet stays hidden.
    void bringToFront();

protected:
    virtual bool onCreate() { return true; }
    virtual void onDestroy() {}
    // Undoes create(): runs onDestroy and hides the window.
    void destroyWindow();

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // What the window manager's frame adds on each side; none before it frames the window.
    virtual QMargins currentFrame() const;

private:
    void applySystemTheme();
    // Fits the window to its screen's free area with the frame it has now.
    void fitToScreen();
    QWidget* content_ = nullptr;
    bool exitOnClose_ = false;
    std::function<void(int)> exit_;
    bool isCreated_ = false;
    // The frame is known once the window manager has put it around the shown window.
    bool isFittedWithFrame_ = false;
    QMargins fittedFrame_;
    SystemThemeMode theme_ = SystemThemeMode::light;
};

}  // namespace korvala
