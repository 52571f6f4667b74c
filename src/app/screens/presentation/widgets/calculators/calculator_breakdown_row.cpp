/*
 * Paints one summary line by hand from stored texts and colours, with no child widgets. The layout
 * runs from the right: the value column has a fixed width, the percent text sits beside it, and
 * the label gets what is left and is shortened to fit. Rows line up only if their owner gives them
 * the same value column width.
 */
#include "presentation/widgets/calculators/calculator_breakdown_row.h"

#include <QPainter>

#include "config/theme/pos_color_palette.h"

namespace korvala {

namespace {

constexpr int kDot = 10;
constexpr int kGap = 10;

}  // namespace

CalculatorBreakdownRow::CalculatorBreakdownRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("calculatorBreakdownRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CalculatorBreakdownRow::setContent(QColor dot, const QString& label, const QString& percentText,
                                        const QString& valueText, std::optional<QColor> valueColor) {
    // Unchanged content returns early, so repeated updates cause no repaint.
    if (dot == dot_ && label == label_ && percentText == percent_ && valueText == value_ && valueColor == valueColor_) return;
    dot_ = dot;
    label_ = label;
    percent_ = percentText;
    value_ = valueText;
    valueColor_ = valueColor;
    setAccessibleName(label_ + QLatin1Char(' ') + percent_ + QLatin1Char(' ') + value_);
    update();
}

void CalculatorBreakdownRow::setValueColumnWidth(int width) {
    if (width == valueColumn_) return;
    valueColumn_ = width;
    // The column width is part of both size hints, so the parent layout has to ask for them again.
    updateGeometry();
    update();
}

QSize CalculatorBreakdownRow::sizeHint() const {
    const QFontMetrics metrics(font());
    return {kDot + kGap + metrics.horizontalAdvance(label_) + kGap + metrics.horizontalAdvance(percent_) + kGap + valueColumn_,
            metrics.height() + 8};
}

QSize CalculatorBreakdownRow::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // Reserves 60 pixels for the label whatever its length, since painting can shorten it.
    return {kDot + kGap + 60 + metrics.horizontalAdvance(percent_) + kGap + valueColumn_, metrics.height() + 8};
}

void CalculatorBreakdownRow::paintEvent(QPaintEvent*) {
    const PosColorPalette& colors = posColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot_);
    painter.drawRoundedRect(QRectF(0, (height() - kDot) / 2.0, kDot, kDot), 2, 2);

    QFont bold = font();
    bold.setWeight(QFont::Bold);
    const QRect valueBox(width() - valueColumn_, 0, valueColumn_, height());
    painter.setFont(bold);
    painter.setPen(valueColor_.value_or(colors.textPrimary));
    // Measured with the bold font it is drawn in. Cutting on the left keeps the end of a long
    // value readable.
    painter.drawText(valueBox, Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetrics(bold).elidedText(value_, Qt::ElideLeft, valueColumn_));

    const QFontMetrics metrics(font());
    painter.setFont(font());
    const int percentWidth = metrics.horizontalAdvance(percent_) + 2;
    const int percentRight = valueBox.left() - kGap;
    painter.setPen(colors.textSecondary);
    painter.drawText(QRect(percentRight - percentWidth, 0, percentWidth, height()), Qt::AlignRight | Qt::AlignVCenter, percent_);
    const int labelLeft = kDot + kGap;
    // In a row 300 wide with a 96 column and a percent text 30 wide, the percent ends at 194 and
    // the label gets 194 - 32 - 10 - 20 = 132. In a very narrow row the width stops at 0 instead
    // of going negative.
    const int labelWidth = std::max(0, percentRight - percentWidth - kGap - labelLeft);
    painter.setPen(colors.textPrimary);
    painter.drawText(QRect(labelLeft, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(label_, Qt::ElideRight, labelWidth));
}

}  // namespace korvala
