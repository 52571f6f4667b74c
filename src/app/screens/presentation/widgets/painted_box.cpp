#include "presentation/widgets/painted_box.h"

#include <QPainter>
#include <algorithm>
#include <QPaintEvent>

#include "presentation/widgets/korvala_surface.h"

namespace korvala {

namespace {

// A palette or font set on a widget is sent to it and its children: only a change is set.
void applyText(QWidget& widget, const BoxLook& look) {
    if (look.text.isValid() && (widget.palette().color(QPalette::WindowText) != look.text ||
                                widget.palette().color(QPalette::ButtonText) != look.text)) {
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
    paintRoundedCard(painter, box, fill, look.border, look.radius);
}

// A border takes its pixel from the inside, as a frame's style-sheet border did.
void setBorderMargins(QWidget& widget, const BoxLook& look) {
    const int border = look.border.isValid() ? 1 : 0;
    if (widget.contentsMargins() != QMargins(border, border, border, border)) {
        widget.setContentsMargins(border, border, border, border);
    }
}

}  // namespace

QLabel* toneLabel(QLabel* label, const QColor& color, bool isBold, int pixelSize) {
    if (label->palette().color(QPalette::WindowText) != color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    if (isBold || pixelSize > 0) {
        QFont font = label->font();
        if (isBold) font.setBold(true);
        if (pixelSize > 0) font.setPixelSize(pixelSize);
        if (font != label->font()) label->setFont(font);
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

PaintedFrame::PaintedFrame(const BoxLook& look, QWidget* parent) : QFrame(parent), look_(look) {
    setBorderMargins(*this, look_);
}

void PaintedFrame::setLook(const BoxLook& look) {
    if (look == look_) return;
    look_ = look;
    setBorderMargins(*this, look_);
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

ShareBar::ShareBar(double share, const QColor& fill, const QColor& track, int height, QWidget* parent)
    : QWidget(parent), share_(std::clamp(share, 0.0, 1.0)), fill_(fill), track_(track) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track_);
    const qreal radius = height() / 2;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (share_ <= 0) return;
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(0, 0, width() * share_, height()), radius, radius);
}

}  // namespace korvala
