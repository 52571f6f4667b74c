/*
 * Lays text out by plain arithmetic, with no font involved, so a test's expected widths and breaks
 * follow from the font size alone. It first cuts the text into lines, then measures the finished
 * lines, ellipsis included.
 */
#pragma once

#include <cmath>

#include "domain/services/label_text_measurer.h"

namespace korvala::testing {

// Every character half the font size wide, every line as high as the size; lines break at
// whole characters. Sizing rules can be checked by hand against it.
class FixedTextMeasurer final : public LabelTextMeasurer {
public:
    LabelTextBlock layout(const QString& text, const LabelTextStyle& style, double maximumWidth, int maximumLines,
                          const QString& ellipsis) const override {
        LabelTextBlock block;
        const double advance = style.size / 2;
        // Size 10 and width 27 give an advance of 5 and 5 characters a line. At least one
        // character is taken, so the loop below ends.
        const qsizetype perLine = std::isfinite(maximumWidth)
                                      ? static_cast<qsizetype>(std::max(1.0, std::floor(maximumWidth / advance)))
                                      : std::max<qsizetype>(1, text.size());
        QString rest = text;
        // Empty text still yields one empty line.
        while (!rest.isEmpty() || block.lines.isEmpty()) {
            // Zero means no line limit. With one line of 5, "abcdefgh" becomes "abcd…".
            if (maximumLines > 0 && block.lines.size() == maximumLines) {
                block.didOverflow = true;
                block.lines.last() = block.lines.last().left(block.lines.last().size() - ellipsis.size()) + ellipsis;
                break;
            }
            block.lines << rest.left(perLine);
            rest = rest.mid(perLine);
        }
        for (const QString& line : block.lines) {
            const double width = static_cast<double>(line.size()) * advance;
            block.lineWidths.push_back(width);
            block.width = std::max(block.width, width);
        }
        block.ascent = 0.8 * style.size;
        block.lineHeight = style.size;
        block.height = style.size * static_cast<double>(block.lines.size());
        return block;
    }
};

}  // namespace korvala::testing
