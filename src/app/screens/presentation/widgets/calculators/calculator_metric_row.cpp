/*
 * Paints a label and value pair directly, without child labels. The setters store the new text and
 * request a repaint; painting and both size hints measure with the same two font methods, so the
 * space asked for matches what is drawn. When the row is narrow the value is served first and the
 * label is shortened to what remains.
 */
#include "presentation/widgets/calculators/calculator_metric_row.h"

#include <QPainter>

#include "config/theme/pos_color_palette.h"

namespace korvala {

CalculatorMetricRow::CalculatorMetricRow(const QString& label, const QString& value, bool emphasized, QWidget* parent)
    : QWidget(parent), label_(label), value_(value), emphasized_(emphasized) {
    setObjectName(QStringLiteral("calculatorMetricRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label_);
}

// The character count stands in for the width: going from "9,50" to "8,75" just repaints, while
// "10,50" also asks the layout for a new size.
void CalculatorMetricRow::setValue(const QString& value, std::optional<QColor> valueColor) {
    if (value == value_ && valueColor == valueColor_) return;
    const bool widthChanged = value.size() != value_.size();
    value_ = value;
    valueColor_ = valueColor;
    if (widthChanged) updateGeometry();
    update();
}

void CalculatorMetricRow::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    setAccessibleName(label_);
    updateGeometry();
    update();
}

// Sizes relative to the application font (13 and 14 against its 10-point default), so the
// font-size setting scales them.
QFont CalculatorMetricRow::labelFont() const {
    QFont font = this->font();
    // With a 10-point font this gives 9.75 points, or 10.5 when emphasized.
    font.setPointSizeF(font.pointSizeF() * (emphasized_ ? 1.4 : 1.3) * 0.75);
    font.setWeight(emphasized_ ? QFont::Bold : QFont::Medium);
    return font;
}

QFont CalculatorMetricRow::valueFont() const {
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * (emphasized_ ? 1.5 : 1.4) * 0.75);
    font.setWeight(emphasized_ ? QFont::ExtraBold : QFont::Bold);
    return font;
}

// The 16 pixels cover the 12-pixel gap and 2 pixels of value slack that paintEvent() subtracts, so
// at this width the label keeps 2 pixels to spare and is not shortened.
QSize CalculatorMetricRow::sizeHint() const {
    const QFontMetrics label(labelFont());
    const QFontMetrics value(valueFont());
    return {label.horizontalAdvance(label_) + 16 + value.horizontalAdvance(value_), std::max(label.height(), value.height()) + 6};
}

QSize CalculatorMetricRow::minimumSizeHint() const {
    const QFontMetrics value(valueFont());
    return {value.horizontalAdvance(value_) + 40, sizeHint().height()};
}

void CalculatorMetricRow::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics valueMetrics(valueFont());
    // A pixel of slack: elidedText cuts a text that exactly fills its width.
    const int needed = valueMetrics.horizontalAdvance(value_) + 2;
    // A value wider than the row is cut at its left end, so its last digits and any unit stay
    // readable.
    const int valueWidth = std::min(width(), needed);
    painter.setFont(valueFont());
    painter.setPen(valueColor_.value_or(colors.textPrimary));
    painter.drawText(QRect(width() - valueWidth, 0, valueWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                     valueWidth < needed ? valueMetrics.elidedText(value_, Qt::ElideLeft, valueWidth) : value_);
    // Clamped because a value filling the row would make this negative.
    const int labelWidth = std::max(0, width() - valueWidth - 12);
    painter.setFont(labelFont());
    painter.setPen(emphasized_ ? colors.textPrimary : colors.textSecondary);
    painter.drawText(QRect(0, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(labelFont()).elidedText(label_, Qt::ElideRight, labelWidth));
}

}  // namespace korvala
