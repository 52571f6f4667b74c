/*
 * Draws the connection light from two sources, the realtime status and the sync state. A change in
 * either one runs refresh(), which reads both again, derives one look from them and then updates
 * size and picture. The width of the surrounding window chooses between pill and square, so the
 * widget also watches that window's resize events.
 */
#include "presentation/widgets/connection_status_led.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "config/theme/pos_color_palette.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/state/provider_container.h"
#include "providers/realtime_providers.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

constexpr int kPillHeight = 30;
constexpr int kPadding = 10;
constexpr int kPillSymbol = 14;
constexpr int kGap = 5;
constexpr int kSquare = 32;
constexpr int kSquareSymbol = 19;

// Shared by sizeHint() and paintEvent(): the label has to be measured in the font it is drawn
// with, or it would no longer fit its pill.
QFont labelFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

// Builds the outline from three circles and a rounded base, in fractions of the box's width, so
// the box is expected to be square. Winding fill keeps the overlaps filled, and simplified()
// merges the parts into one shape.
QPainterPath cloud(const QRectF& box) {
    const double s = box.width();
    const QPointF o = box.topLeft();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QPointF(o.x() + 0.28 * s, o.y() + 0.62 * s), 0.20 * s, 0.20 * s);
    path.addEllipse(QPointF(o.x() + 0.52 * s, o.y() + 0.46 * s), 0.27 * s, 0.27 * s);
    path.addEllipse(QPointF(o.x() + 0.76 * s, o.y() + 0.63 * s), 0.19 * s, 0.19 * s);
    path.addRoundedRect(QRectF(o.x() + 0.08 * s, o.y() + 0.56 * s, 0.87 * s, 0.26 * s), 0.12 * s, 0.12 * s);
    return path.simplified();
}

// The cloud is filled; its mark is cut out in the light's background colour.
void drawSymbol(QPainter& painter, ConnectionLightLook::Symbol symbol, const QRectF& box, const QColor& color,
                const QColor& cutColor) {
    const double s = box.width();
    const QPointF o = box.topLeft();
    const auto at = [&](double x, double y) { return QPointF(o.x() + x * s, o.y() + y * s); };
    // Stroke widths grow with the symbol but have a floor: a 14 px symbol gets a cut of about 1.9
    // px, and below 11.25 px the floor of 1.5 applies.
    const QPen cut(cutColor, std::max(1.5, s / 7.5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Leaves the painter with the cut pen and no brush, which the marks drawn after it rely on.
    const auto fillCloud = [&] {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(cloud(box));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(cut);
    };
    switch (symbol) {
        case ConnectionLightLook::Symbol::cloudOff: {
            fillCloud();
            // The same line is drawn twice: first wide in the background colour, then thinner in
            // the foreground. What remains of the first is a narrow gap between the stroke and the
            // cloud.
            painter.drawLine(at(0.10, 0.08), at(0.90, 0.92));
            painter.setPen(QPen(color, std::max(1.2, s / 11.0), Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(at(0.10, 0.08), at(0.90, 0.92));
            return;
        }
        case ConnectionLightLook::Symbol::syncArrows: {
            painter.setPen(QPen(color, std::max(1.4, s / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QRectF ring(at(0.16, 0.16), at(0.84, 0.84));
            // Qt counts arc angles in sixteenths of a degree. Two arcs of 130° starting at 40° and
            // 220° leave gaps of 50°, where the arrow heads sit.
            painter.drawArc(ring, 40 * 16, 130 * 16);
            painter.drawArc(ring, 220 * 16, 130 * 16);
            painter.drawPolyline(QPolygonF({at(0.60, 0.08), at(0.78, 0.22), at(0.58, 0.34)}));
            painter.drawPolyline(QPolygonF({at(0.40, 0.92), at(0.22, 0.78), at(0.42, 0.66)}));
            return;
        }
        case ConnectionLightLook::Symbol::cloudUpload:
            fillCloud();
            painter.drawLine(at(0.52, 0.72), at(0.52, 0.46));
            painter.drawPolyline(QPolygonF({at(0.41, 0.56), at(0.52, 0.45), at(0.63, 0.56)}));
            return;
        case ConnectionLightLook::Symbol::cloudDone:
            fillCloud();
            painter.drawPolyline(QPolygonF({at(0.38, 0.60), at(0.48, 0.70), at(0.67, 0.50)}));
            return;
    }
}

}  // namespace

ConnectionStatusLed::ConnectionStatusLed(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("connectionStatusLed"));
    setFocusPolicy(Qt::NoFocus);
    realtimeSubscription_ =
        container_.read(connectionStateProvider.notifier)->addListener([this](const RealtimeStatus&) { refresh(); }, false);
    // Without a sync notifier only the realtime listener is set, and refresh() works with a
    // default SyncState.
    if (const std::shared_ptr<SyncNotifier> sync = container_.read(syncProvider))
        syncSubscription_ = sync->addListener([this](const SyncState&) { refresh(); }, false);
    refresh();
}

std::pair<QColor, QColor> ConnectionStatusLed::colorsOf(ConnectionLightLook::Tone tone, bool isDark) {
    const PosColorPalette& palette = PosColorPalette::of(isDark);
    switch (tone) {
        case ConnectionLightLook::Tone::offline: return {palette.danger.tint, palette.danger.text};
        case ConnectionLightLook::Tone::connected: return {palette.success.tint, palette.success.text};
        // The palette's blue and amber tones are other shades: these two keep the light's own.
        case ConnectionLightLook::Tone::syncing: return {QColor(isDark ? 0x1C232E : 0xDBEAFE), PosFixedColors::infoBlue};
        case ConnectionLightLook::Tone::waiting:
            return {QColor(isDark ? 0x272219 : 0xFEF7E6), QColor(isDark ? 0xD4A754 : 0x92400E)};
    }
    // Reached only by a value outside the enumerators; it then shows the offline colours.
    return {palette.danger.tint, palette.danger.text};
}

void ConnectionStatusLed::refresh() {
    // Both states are read here instead of being taken from the listeners' arguments, since each
    // listener knows only its own half.
    const RealtimeStatus realtime = container_.read(connectionStateProvider.notifier)->state();
    const std::shared_ptr<SyncNotifier> sync = container_.read(syncProvider);
    look_ = ConnectionLightLook::of(realtime, sync ? sync->state() : SyncState());
    setToolTip(look_.toolTip);
    setAccessibleName(look_.label);
    // A new label changes the pill's width, so the size is set again before the repaint.
    updateForm();
    update();
}

void ConnectionStatusLed::showEvent(QShowEvent* event) {
    // The top-level window is looked up on show because the light may have been placed in another
    // one since it was built. The filter moves along with it; a light that is itself the window
    // gets none.
    QWidget* top = window();
    if (top != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        if (top && top != this) top->installEventFilter(this);
    }
    updateForm();
    QWidget::showEvent(event);
}

bool ConnectionStatusLed::eventFilter(QObject* watched, QEvent* event) {
    // Only listens: the base call lets the event go on to the window.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) updateForm();
    return QWidget::eventFilter(watched, event);
}

void ConnectionStatusLed::updateForm() {
    // Measures the window and not the light, so the light's own change of size cannot flip the
    // form back. A window of 680 px gives the pill, 679 px the square. isPill_ must be set before
    // sizeHint() is asked, as that reads it.
    const bool isPill = window()->width() >= kPillFromWidth;
    if (isPill != isPill_) isPill_ = isPill;
    setFixedSize(sizeHint());
    updateGeometry();
}

QSize ConnectionStatusLed::sizeHint() const {
    if (!isPill_) return {kSquare, kSquare};
    // A label 60 px wide gives 10 + 14 + 5 + 60 + 10 = 99 px.
    const int text = QFontMetrics(labelFont(this)).horizontalAdvance(look_.label);
    return {kPadding + kPillSymbol + kGap + text + kPadding, kPillHeight};
}

void ConnectionStatusLed::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [background, foreground] = colorsOf(look_.tone, posColors(this).isDark);
    if (!isPill_) {
        const QRectF box((kSquare - kSquareSymbol) / 2.0, (kSquare - kSquareSymbol) / 2.0, kSquareSymbol, kSquareSymbol);
        drawSymbol(painter, look_.symbol, box, foreground, background);
        return;
    }
    QColor border = foreground;
    border.setAlphaF(0.25);
    painter.setPen(QPen(border, 1));
    painter.setBrush(background);
    // The half-pixel inset keeps the 1 px border, which is centred on its path, inside the widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const QRectF symbol(kPadding, (kPillHeight - kPillSymbol) / 2.0, kPillSymbol, kPillSymbol);
    drawSymbol(painter, look_.symbol, symbol, foreground, background);
    painter.setPen(foreground);
    painter.setFont(labelFont(this));
    // Takes back exactly what sizeHint() added around the label: 99 − 20 − 14 − 5 = 60 px.
    const QRectF text(kPadding + kPillSymbol + kGap, 0, width() - kPadding * 2 - kPillSymbol - kGap, kPillHeight);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, look_.label);
}

}  // namespace korvala
