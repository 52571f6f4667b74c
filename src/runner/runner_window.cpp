#include "runner/runner_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace korvala {

RunnerWindow::RunnerWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window keeps the size it was given: a taller page or panel scrolls or gives way
    // inside it instead of pushing its bottom off the screen.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
}

RunnerWindow::~RunnerWindow() = default;

bool RunnerWindow::create(const QString& title, QPoint origin, QSize size) {
    destroyWindow();
    setWindowTitle(title);
    // Like the Windows window: the origin places the frame, the size is in logical pixels.
    move(origin);
    resize(size);
    isFittedWithFrame_ = false;
    fitToScreen();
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
        case QEvent::Move:
        case QEvent::Resize:
            // The window manager may put its frame around the window after the first turn of the
            // loop: fitted without it, the window stood a title bar taller than a 720 px screen.
            if (isFittedWithFrame_ && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                currentFrame() != fittedFrame_) {
                fitToScreen();
            }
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

QRect RunnerWindow::fitToScreen(QPoint origin, QSize size, const QRect& available, const QMargins& frame) {
    if (!available.isValid()) return {origin, size};
    const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    const QSize client = size.boundedTo(room).expandedTo(QSize(1, 1));
    // The frame's corner, kept where it was asked for when the whole window fits there.
    const int left = std::clamp(origin.x(), available.left(),
                                std::max(available.left(), available.right() + 1 - client.width() - frame.left() - frame.right()));
    const int top = std::clamp(origin.y(), available.top(),
                               std::max(available.top(), available.bottom() + 1 - client.height() - frame.top() - frame.bottom()));
    return {QPoint(left + frame.left(), top + frame.top()), client};
}

QMargins RunnerWindow::currentFrame() const {
    const QRect frameRect = frameGeometry();
    const QRect client = geometry();
    return {client.left() - frameRect.left(), client.top() - frameRect.top(), frameRect.right() - client.right(),
            frameRect.bottom() - client.bottom()};
}

void RunnerWindow::fitToScreen() {
    QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    const QRect client = geometry();
    const QMargins frame = currentFrame();
    fittedFrame_ = frame;
    const QPoint frameCorner = client.topLeft() - QPoint(frame.left(), frame.top());
    const QRect fitted = fitToScreen(frameCorner, client.size(), shown->availableGeometry(), frame);
    if (fitted.size() != size()) resize(fitted.size());
    // move() places the frame's corner: moved by as much as the client has to go.
    if (fitted.topLeft() != client.topLeft()) move(pos() + fitted.topLeft() - client.topLeft());
}

void RunnerWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isFittedWithFrame_) return;
    isFittedWithFrame_ = true;
    // The window manager frames the window only once it is mapped.
    QTimer::singleShot(0, this, [this] { fitToScreen(); });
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
