/*
 * Shows the host's current notice as a frameless, translucent tool window that floats over the app
 * without taking keyboard focus. The banner decides nothing itself: each state from the host goes
 * to render(), which hides the window or fills in the text, buttons and colour, and its buttons
 * only call back into the host. place() then sizes the banner and sets it at the top of the window
 * picked by hostWindow(), either the anchor's window or an open modal dialog. Focus changes and
 * filtered window events run place() again while the notice is visible.
 */
#include "presentation/widgets/app_notification_banner.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

AppNotificationBanner::AppNotificationBanner(QWidget* anchor, AppNotificationHost& host)
    : QWidget(anchor, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      anchor_(anchor),
      host_(host),
      text_(new QLabel(this)),
      action_(new QPushButton(this)),
      secondAction_(new QPushButton(this)),
      close_(new QPushButton(QStringLiteral("✕"), this)) {
    setObjectName(QStringLiteral("appNotificationBanner"));
    // Showing a notice must not activate its window, or typing in the window underneath would be
    // interrupted. The NoFocus policies below do the same for clicks on the banner and its
    // buttons.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    text_->setObjectName(QStringLiteral("appNotificationText"));
    text_->setWordWrap(true);
    text_->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
    for (QPushButton* button : {secondAction_, action_, close_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
    }
    action_->setObjectName(QStringLiteral("appNotificationAction"));
    secondAction_->setObjectName(QStringLiteral("appNotificationSecondAction"));
    close_->setObjectName(QStringLiteral("appNotificationClose"));
    close_->setToolTip(QStringLiteral("Kapat"));
    close_->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent; border: none; padding: 4px 8px;"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(text_, 1);
    layout->addWidget(secondAction_);
    layout->addWidget(action_);
    layout->addWidget(close_);
    // No handler hides the banner directly. It changes only when a new state arrives in render().
    connect(action_, &QPushButton::clicked, this, [this] { host_.pressAction(); });
    connect(secondAction_, &QPushButton::clicked, this, [this] { host_.pressSecondAction(); });
    connect(close_, &QPushButton::clicked, this, [this] { host_.dismiss(); });
    if (anchor) anchor->window()->installEventFilter(this);
    // A dialog opening or closing under a shown notice moves it to the window now in front.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (isVisible()) place();
    });
    hide();
    // Listening starts before mount(), so a change made during mounting is not missed. The
    // render() call after it picks up whatever state the host already holds.
    subscription_ = host_.addListener([this](const AppNotificationState& state) { render(state); }, false);
    host_.mount();
    render(host_.state());
}

AppNotificationBanner::~AppNotificationBanner() {
    // The listener goes first, so nothing that unmount() changes can call render() on a banner
    // being destroyed. The host is held by reference and must outlive the banner.
    subscription_.cancel();
    host_.unmount();
}

void AppNotificationBanner::render(const AppNotificationState& state) {
    if (!state.current) {
        hide();
        return;
    }
    // A state with the same shownCount is skipped while the banner is up, so a change within one
    // notice shows only if the count changes too. A hidden banner always goes on, even when the
    // count matches.
    if (state.shownCount == renderedCount_ && isVisible()) return;
    renderedCount_ = state.shownCount;
    const AppNotice& notice = *state.current;
    background_ = notice.backgroundColor.value_or(PosFixedColors::noticeDefault);
    isFloating_ = notice.isFloating;
    text_->setText(notice.text);
    const auto showAction = [](QPushButton* button, const std::optional<AppNoticeAction>& action) {
        button->setVisible(action.has_value());
        if (!action) return;
        const QColor color = action->textColor.value_or(QColor(0xFF, 0xFF, 0xFF));
        button->setText(action->label);
        // name() yields #RRGGBB, so any alpha in the action's colour is dropped.
        button->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none; font-weight: 700;"
                                             " padding: 4px 8px;")
                                  .arg(color.name()));
    };
    showAction(action_, notice.action);
    showAction(secondAction_, notice.secondAction);
    close_->setVisible(notice.isPersistent);
    // Placed before show() so the banner appears at its final spot. The text, button visibility
    // and isFloating_ must be set by now, because place() measures them.
    place();
    show();
    raise();
    update();
}

QWidget* AppNotificationBanner::hostWindow() const {
    QWidget* window = anchor_ ? anchor_->window() : nullptr;
    // Over an open dialog the notice sits in the dialog's own content: at the main window's top it
    // would cover the dialog's title bar whenever the dialog reaches that high.
    QWidget* modal = QApplication::activeModalWidget();
    // A modal that belongs to the anchor's own window is ignored, since the result would be the
    // same window.
    if (modal && modal != this && modal->isVisible() && (!window || modal->window() != window)) return modal->window();
    return window;
}

void AppNotificationBanner::place() {
    QWidget* window = hostWindow();
    if (window != watched_) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = window;
        if (window && (!anchor_ || window != anchor_->window())) window->installEventFilter(this);
    }
    // geometry() leaves out the window frame, so area starts below the title bar, in the screen
    // coordinates that move() expects.
    const QRect area = window ? window->geometry() : QRect(0, 0, 1280, 720);
    const int width = isFloating_ ? std::min(floatingMaxWidth, area.width() - 2 * margin) : area.width();
    // The width is fixed before adjustSize() so the wrapped text gets the height it needs at that
    // width. The floor of 200 can exceed a narrow window: with a full-width notice over a 150 wide
    // area, x becomes area.x() - 25 and the banner overhangs equally on both sides.
    setFixedWidth(std::max(width, 200));
    adjustSize();
    const int x = area.x() + (area.width() - this->width()) / 2;
    // At the top of the content, never over a title bar: at the foot it would cover the counter's
    // pay buttons (and a form's save button) for as long as it shows.
    const int y = area.y() + (isFloating_ ? margin / 3 : 0);
    move(x, y);
}

bool AppNotificationBanner::eventFilter(QObject* watched, QEvent* event) {
    if (isVisible() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) place();
    // A dialog that closes is still the modal one while its hide runs.
    if (isVisible() && event->type() == QEvent::Hide) {
        // Queued, so place() runs after the hide has finished and looks for the modal widget
        // again. Visibility is checked once more because the notice may have gone in the meantime.
        QMetaObject::invokeMethod(this, [this] { if (isVisible()) place(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void AppNotificationBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // With a translucent window this rectangle is the only background, so the corners outside the
    // radius stay see-through. A full-width notice has radius 0 and fills its whole strip.
    painter.setBrush(background_);
    const qreal radius = isFloating_ ? 10.0 : 0.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

}  // namespace korvala
