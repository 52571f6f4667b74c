#include "runner/runner_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>

namespace korvala {

RunnerWindow::RunnerWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

RunnerWindow::~RunnerWindow() = default;

bool RunnerWindow::create(const QString& title, QPoint origin, QSize size) {
    destroyWindow();
    setWindowTitle(title);
    // Like the Windows window: the origin places the frame, the size is in logical pixels.
    move(origin);
    resize(size);
    applySystemTheme();
    isCreated_ = onCreate();
    return isCreated_;
}

void RunnerWindow::destroyWindow() {
    if (!isCreated_) return;
    isCreated_ = false;
    onDestroy();
    hide();
}

void RunnerWindow::setContentWidget(QWidget* content) {
    if (content_ == content) return;
    if (content_) layout()->removeWidget(content_);
    content_ = content;
    if (!content_) return;
    content_->setParent(this);
    layout()->addWidget(content_);
    content_->setFocus();
}

void RunnerWindow::bringToFront() {
    if (!isCreated_) return;
    if (isMinimized()) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        show();
    } else if (!isVisible()) {
        return;
    }
    raise();
    activateWindow();
}

bool RunnerWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ThemeChange:
        case QEvent::ApplicationPaletteChange:
            applySystemTheme();
            break;
        case QEvent::WindowActivate:
            // Into the content, where its own focused field keeps the focus: the field a page
            // focused before the window came up, or the one left when switching away.
            if (content_ && !content_->isAncestorOf(focusWidget())) {
                QWidget* inner = content_->focusWidget();
                (inner ? inner : content_)->setFocus();
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void RunnerWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (exitOnClose_ && exit_) exit_(0);
}

// The title bar belongs to the desktop's window manager here, which already follows the
// desktop theme; the window records the choice so the application can read it.
void RunnerWindow::applySystemTheme() {
    theme_ = SystemTheme::current();
    setProperty("systemTheme", SystemTheme::name(theme_));
}

}  // namespace korvala
