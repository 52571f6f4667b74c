/*
 * Draws a pill-shaped button whose selection is set from outside: a click only emits the signal,
 * and the owner answers with setSelected. That call flips selected_ at once, which drives the
 * border, label weight and text colour, while progress_ follows through the animation and drives
 * the fill alone.
 */
#include "presentation/widgets/calculators/calculator_choice_chip.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "config/theme/pos_color_palette.h"
#include "presentation/widgets/calculators/calculator_colors.h"

namespace korvala {

namespace {

// Mixes each channel linearly, alpha included: t = 0 gives from, t = 1 gives to, and a channel
// going from 0.2 to 0.6 is 0.3 at t = 0.25.
QColor blend(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

}  // namespace

// A chip created as selected starts with its full fill, without an animation.
CalculatorChoiceChip::CalculatorChoiceChip(const QString& label, bool selected, QWidget* parent)
    : QAbstractButton(parent), selected_(selected), progress_(selected ? 1.0 : 0.0), animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("calculatorChoiceChip"));
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_->setDuration(kFillMilliseconds);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
}

void CalculatorChoiceChip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setAccessibleDescription(selected ? QStringLiteral("seçili") : QString());
    animation_->stop();
    // Starts from the fill as it is now, so a change halfway does not jump: deselecting at 0.6
    // runs from 0.6 to 0, again over the full duration.
    animation_->setStartValue(progress_);
    animation_->setEndValue(selected ? 1.0 : 0.0);
    animation_->start();
    update();
}

QFont CalculatorChoiceChip::labelFont() const {
    QFont font = this->font();
    font.setWeight(selected_ ? QFont::Bold : QFont::Medium);
    return font;
}

QSize CalculatorChoiceChip::sizeHint() const {
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    // Sized for the heavier label, so selecting a chip never moves its neighbours.
    const QFontMetrics metrics(bold);
    // A label 60 wide and 18 high gives 88 by 34, as 18 + 14 stays below the minimum height.
    return {metrics.horizontalAdvance(text()) + 28, std::max(34, metrics.height() + 14)};
}

void CalculatorChoiceChip::keyPressEvent(QKeyEvent* event) {
    // Space is left to the base class, which handles it already.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CalculatorChoiceChip::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    const QColor green = calculatorGreen(this);
    // In the dark theme both ends of the blend are the page background, so the fill stays the same
    // and only the border and label weight mark the selection.
    const QColor selectedFill = colors.isDark ? colors.pageBackground : colors.success.tint;
    const QColor selectedText = colors.isDark ? colors.textPrimary : colors.success.text;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal borderWidth = selected_ || hasFocus() ? 2.0 : 1.0;
    // A pen is centred on its path, so moving the box in by half the pen width keeps the whole
    // border inside the widget.
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    const qreal radius = box.height() / 2;
    painter.setBrush(blend(colors.pageBackground, selectedFill, progress_));
    QColor border = selected_ ? green : colors.border;
    if (hasFocus() && !selected_) border = colors.textSecondary;
    painter.setPen(QPen(border, borderWidth));
    painter.drawRoundedRect(box, radius, radius);
    if (hasFocus() && selected_) {
        // The focus of a selected chip: a thin ring just inside its green border.
        painter.setPen(QPen(colors.textSecondary, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // The smaller radius keeps the ring parallel to the border: a chip 34 high has a radius of
        // 16, and the ring, 26 high, one of 13.
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), radius - 3, radius - 3);
    }
    painter.setFont(labelFont());
    // The blend factor is only 0 or 1 here, so the text colour changes at once while the fill is
    // still moving.
    painter.setPen(isEnabled() ? blend(colors.textPrimary, selectedText, selected_ ? 1.0 : 0.0) : colors.textMuted);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace korvala
