#include "presentation/widgets/painted_box.h"

#include <QPainter>
#include <algorithm>
#include <QPaintEvent>

#include "presentation/widgets/korvala_surface.h"

namespace korvala {

namespace {

void applyText(QWidget& widget, const BoxLook& look) {
    if (look.text.isValid()) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::WindowText, look.text);
        palette.setColor(QPalette::ButtonText, look.text);
        widget.setPalette(palette);
    }
    QFont font = widget.font();
    font.setBold(look.isBold);
    if (look.pixelSize > 0) font.setPixelSize(look.pixelSize);
    if (font != widget.font()) widget.setFont(font);
}

void paintBox(QPainter& painter, const QRect& box, const BoxLook& look) {
    const bool hasBorder = look.border.isValid();
    if (!look.fill.isValid() && !hasBorder) return;
    const QColor fill = look.fill.isValid() ? look.fill : QColor(Qt::transparent);
    if (look.radius <= 0) {
        painter.fillRect(box, fill);
        if (hasBorder) {
            painter.setPen(look.border);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
        return;
    }
    // Without a border of its own the edge is the fill, so the straight edges are not left open.
    paintRoundedCard(painter, box, fill, hasBorder ? look.border : fill, look.radius);
}

}  // namespace

QLabel* toneLabel(QLabel* label, const QColor& color, bool isBold, int pixelSize) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (isBold || pixelSize > 0) {
        QFont font = label->font();
        if (isBold) font.setBold(true);
        if (pixelSize > 0) font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
}

PaintedBox::PaintedBox(const QString& text, QWidget* parent) : QLabel(text, parent) {}

PaintedBox::PaintedBox(const QString& text, const BoxLook& look, QWidget* parent) : QLabel(text, parent) {
    look_ = look;
    applyText(*this, look_);
    setContentsMargins(look_.paddingX, look_.paddingY, look_.paddingX, look_.paddingY);
}

void PaintedBox::setLook(const BoxLook& look) {
    if (look == look_) return;
    look_ = look;
    applyText(*this, look_);
    setContentsMargins(look_.paddingX, look_.paddingY, look_.paddingX, look_.paddingY);
    update();
}

void PaintedBox::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        paintBox(painter, rect(), look_);
    }
    QLabel::paintEvent(event);
}

PaintedFrame::PaintedFrame(const BoxLook& look, QWidget* parent) : QFrame(parent), look_(look) {}

void PaintedFrame::setLook(const BoxLook& look) {
    if (look == look_) return;
    look_ = look;
    update();
}

void PaintedFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBox(painter, rect(), look_);
}

PaintedButton::PaintedButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void PaintedButton::setLook(const BoxLook& look) {
    if (look == look_) return;
    look_ = look;
    applyText(*this, look_);
    updateGeometry();
    update();
}

QSize PaintedButton::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const int border = look_.border.isValid() ? 1 : 0;
    return QSize(metrics.horizontalAdvance(text()) + 2 * (look_.paddingX + border),
                 metrics.height() + 2 * (look_.paddingY + border));
}

QSize PaintedButton::minimumSizeHint() const { return sizeHint(); }

void PaintedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    BoxLook shown = look_;
    if (!isEnabled()) {
        if (look_.disabledFill.isValid()) shown.fill = look_.disabledFill;
        if (look_.disabledBorder.isValid()) shown.border = look_.disabledBorder;
    }
    const bool isFocusBorder = hasFocus() && look_.focusBorder.isValid();
    if (isFocusBorder) shown.border = look_.focusBorder;
    paintBox(painter, rect(), shown);
    if (hasFocus() && !isFocusBorder) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        const qreal radius = std::max(look_.radius - 1, 0);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
    const QColor ink = !isEnabled() && look_.disabledText.isValid() ? look_.disabledText : palette().color(QPalette::ButtonText);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect().adjusted(look_.paddingX, look_.paddingY, -look_.paddingX, -look_.paddingY),
                     Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

}  // namespace korvala
