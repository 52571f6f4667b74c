/*
 * Supplies the building blocks of the home page: a painted card, a clickable area, and factories
 * for labels and badges. Both widgets draw their own rounded outline and ask for the palette at
 * each paint, whereas labels and badges keep the colours they were created with. In HomeTapArea
 * mouse and keyboard both end in tap(), and the hover and focus handlers only request a repaint,
 * leaving the look to paintEvent.
 */
#include "presentation/pages/home/home_card_frame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/home_view_model.h"
#include "presentation/widgets/elided_label.h"

namespace korvala {

namespace {

// Works on its own copy, so the caller's colour keeps its alpha.
QColor tintOf(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

}  // namespace

HomeCardFrame::HomeCardFrame(QWidget* parent, int radius) : QFrame(parent), radius_(radius), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(16, 14, 16, 16);
    column_->setSpacing(10);
}

// The row goes to the end of the column, so call this before adding the card's content if the
// title is to stand on top.
ElidedLabel* HomeCardFrame::addTitle(const QString& title, const QColor& accent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* bar = new QFrame(this);
    bar->setFixedSize(4, 18);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(accent.name()));
    row->addWidget(bar);
    ElidedLabel* label = homeLabel(this, title, posColors(this).textPrimary, true);
    row->addWidget(label, 1);
    column_->addLayout(row);
    return label;
}

void HomeCardFrame::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // A 1 px pen is centred on its path. The half-pixel inset puts the line on whole pixels and
    // keeps it inside the widget.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(outline, colors.card);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(outline);
}

HomeTapArea::HomeTapArea(std::function<void()> onTap, QWidget* parent, int radius)
    : QWidget(parent), onTap_(std::move(onTap)), radius_(radius) {
    setAttribute(Qt::WA_Hover);
    // Tests the member, because the parameter has already been moved from.
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        setEnabled(false);
        setToolTip(home_view::unavailableTip);
    }
}

// Public, so it can be called without an input event; it therefore checks the action and the
// enabled state itself.
void HomeTapArea::tap() {
    if (onTap_ && isEnabled()) onTap_();
}

void HomeTapArea::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    // The later rules win: base fill, then hover or focus, then disabled. An area without a fill
    // of its own stays transparent until it is highlighted.
    QColor fill = fill_.isValid() ? fill_ : Qt::transparent;
    // darker() with a factor below 100 brightens: 80 raises the HSV value by a quarter on a dark
    // theme, while 104 lowers it by about 4 % on a light one.
    if (isHovered_ || hasFocus()) fill = fill_.isValid() ? fill_.darker(colors.isDark ? 80 : 104) : colors.hover;
    if (!isEnabled()) fill = tintOf(colors.mutedSurface, 0.6);
    painter.fillPath(outline, fill);
    // border_ is invalid until setFill gives it a colour, so by default an outline appears only
    // with focus.
    const QColor border = hasFocus() ? colors.accent : border_;
    if (border.isValid()) {
        painter.setPen(QPen(border, hasFocus() ? 2 : 1));
        painter.drawPath(outline);
    }
}

void HomeTapArea::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release, so dragging off the area before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void HomeTapArea::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomeTapArea::enterEvent(QEnterEvent* event) {
    isHovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void HomeTapArea::leaveEvent(QEvent* event) {
    isHovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void HomeTapArea::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void HomeTapArea::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

ElidedLabel* homeLabel(QWidget* parent, const QString& text, const QColor& colour, bool isBold, double scale) {
    auto* label = new ElidedLabel(parent);
    QFont font = label->font();
    font.setBold(isBold);
    // The scale is relative to the label's inherited size: 1.7 turns 10 pt into 17 pt.
    if (scale != 1.0) font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
    // name() writes #rrggbb, so any transparency in the colour is lost in the style sheet.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    label->setFullText(text);
    return label;
}

QWidget* homeGlyphBadge(QWidget* parent, const QString& glyph, const QColor& accent, int side, bool isRound) {
    auto* badge = new QLabel(glyph, parent);
    badge->setFixedSize(side, side);
    badge->setAlignment(Qt::AlignCenter);
    const bool isDark = posColors(parent).isDark;
    // The tint needs HexArgb to keep its alpha. Corner and glyph sizes are in pixels: a round
    // badge of side 36 gets radius 18 and an 18 px glyph, a rounded one of side 30 gets radius 10
    // and a 15 px glyph.
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; font-size: %4px; font-weight: 700;")
                             .arg(tintOf(accent, isDark ? 0.18 : 0.12).name(QColor::HexArgb), accent.name())
                             .arg(isRound ? side / 2 : 10)
                             .arg(side / 2));
    return badge;
}

}  // namespace korvala
