/*
 * Breaks text into lines with QTextLayout and reports line texts, widths and heights in dots.
 * Metrics and line breaking both use the same one-pixel image as their device, so they agree with
 * each other and don't depend on the screen. The steps build on each other: lines are broken
 * first, the last one is shortened if text was left over, and only then are widths measured.
 */
#include "domain/services/label_text_measurer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace korvala {

namespace {

// The longest start of `line` that, followed by the ellipsis, stays within the width.
QString elided(const QString& line, const QString& ellipsis, const QFontMetricsF& metrics, double maximumWidth) {
    // Cuts one character at a time from the end. If not even the ellipsis fits, the ellipsis alone
    // is returned and layout() flags the overflow.
    QString kept = line;
    while (!kept.isEmpty() && metrics.horizontalAdvance(kept + ellipsis) > maximumWidth) kept.chop(1);
    return kept + ellipsis;
}

}  // namespace

void setOneDotPerPoint(QImage& image) {
    // 72 dots per inch: a point size equals a pixel size, fractions included.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
}

const QPaintDevice* labelMeasureDevice() {
    // Built once and kept for the life of the program, so the returned pointer stays valid.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGBA8888);
        setOneDotPerPoint(image);
        return image;
    }();
    return &device;
}

QFont QtLabelTextMeasurer::fontFor(const LabelTextStyle& style) const {
    QFont font = family_.isEmpty() ? QFont() : QFont(family_);
    // QFont rejects point sizes of zero or less, hence the floor of 1.
    font.setPointSizeF(std::max(1.0, style.size));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(style.weight, 100, 900)));
    font.setItalic(style.isItalic);
    font.setKerning(true);
    return font;
}

LabelTextBlock QtLabelTextMeasurer::layout(const QString& text, const LabelTextStyle& style, double maximumWidth,
                                           int maximumLines, const QString& ellipsis) const {
    const QFont font = fontFor(style);
    auto* device = const_cast<QPaintDevice*>(labelMeasureDevice());
    const QFontMetricsF metrics(font, device);
    LabelTextBlock block;
    block.ascent = metrics.ascent();
    block.lineHeight = metrics.height();
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // unlimitedWidth is infinity, which a text line can't be given, so a million dots stands in
    // for it.
    const double lineWidth = std::isfinite(maximumWidth) ? maximumWidth : 1e6;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        // The line past the limit is created only to learn that text remains: with a limit of 2, a
        // valid third line sets didOverflow and is not stored.
        if (maximumLines > 0 && static_cast<int>(block.lines.size()) == maximumLines) {
            block.didOverflow = true;
            break;
        }
        block.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Guarantees one line, so last() below has an element and the block is at least one line high.
    if (block.lines.isEmpty()) block.lines << QString();
    if (block.didOverflow && !ellipsis.isEmpty()) {
        QString& last = block.lines.last();
        last = elided(last, ellipsis, metrics, lineWidth);
    }
    for (const QString& line : block.lines) {
        const double width = std::min(metrics.horizontalAdvance(line), maximumWidth);
        // Catches a line that is still too wide, such as a single character broader than the
        // limit. This runs after the shortening step, so it sets the flag but adds no ellipsis.
        if (metrics.horizontalAdvance(line) > maximumWidth) block.didOverflow = true;
        block.lineWidths.push_back(width);
        block.width = std::max(block.width, width);
    }
    block.height = block.lineHeight * static_cast<double>(block.lines.size());
    return block;
}

}  // namespace korvala
