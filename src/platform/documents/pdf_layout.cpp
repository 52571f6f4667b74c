#include "platform/documents/pdf_layout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace korvala {

namespace {

constexpr double kEdgeWidth = 0.5;

// QTextLayout breaks at separators, expands tabs and orders right-to-left runs on terms of its
// own; such text keeps QPainter's own path, so that it draws exactly as it was measured.
bool isShapedAlike(const QString& text) {
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return false;
        if (code < 0x0590) continue;
        if (c.isSurrogate() || code == 0x2028 || code == 0x2029 || code == 0xFFFC) return false;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return false;
        default:
            break;
        }
    }
    return true;
}

// Letters, digits and punctuation of the Latin alphabets, Turkish among them, with nothing a
// text engine treats on its own (controls, a soft hyphen, a no-break space, combining marks).
bool isPlainLatin(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7F && code <= 0xA0) || code == 0xAD || code >= 0x0250) return false;
    }
    return true;
}

}  // namespace

PdfLayout::PdfLayout(PdfFontSet fonts, PdfPageSetup setup)
    : fonts_(std::move(fonts)), setup_(setup), measure_(1, 1, QImage::Format_Mono) {
    // One pixel per point, as the PDF is drawn.
    const int dotsPerMeter = qRound(72.0 / 0.0254);
    measure_.setDotsPerMeterX(dotsPerMeter);
    measure_.setDotsPerMeterY(dotsPerMeter);
    pages_.emplace_back();
    y_ = setup_.margins.top();
}

QRectF PdfLayout::contentRect() const { return QRectF(QPointF(0, 0), setup_.size).marginsRemoved(setup_.margins); }

QFont PdfLayout::font(double size, bool isBold) const {
    QFont font = isBold ? fonts_.bold : fonts_.regular;
    font.setPointSizeF(size);
    // A ligature comes back out of the document as one letter: a copied "ff" or "fi" (an ETTN,
    // "fiş") would no longer match what was written.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

PdfLayout::Measure& PdfLayout::measure(double size, bool isBold) const {
    const auto key = std::make_pair(size, isBold);
    auto found = measures_.find(key);
    if (found == measures_.end()) {
        const QFont resolved(font(size, isBold), &measure_);
        const QFontMetricsF metrics(resolved, &measure_);
        found = measures_
                    .emplace(key, Measure{resolved, metrics, QRawFont::fromFont(resolved), metrics.lineSpacing(),
                                          metrics.ascent(), {}, {}, {}})
                    .first;
    }
    return found->second;
}

PdfLayout::Line PdfLayout::shaped(const QString& text, double size, bool isBold) const {
    Measure& measure = this->measure(size, isBold);
    if (const auto found = measure.lines.constFind(text); found != measure.lines.constEnd()) return *found;
    Line line = shapedOnce(text, measure);
    measure.lines.insert(text, line);
    return line;
}

PdfLayout::Line PdfLayout::shapedOnce(const QString& text, const Measure& measure) const {
    Line line{text, 0, {}, {}};
    if (isPlainLatin(text) && measure.raw.isValid()) {
        // Unshaped and unkerned, a line is its characters' glyphs side by side: what QTextLayout
        // gives, without building one per cell.
        const QList<quint32> glyphs = measure.raw.glyphIndexesForString(text);
        if (glyphs.size() == text.size() && !glyphs.contains(0)) {
            const QList<QPointF> advances = measure.raw.advancesForGlyphIndexes(glyphs);
            QList<QPointF> positions;
            positions.reserve(advances.size());
            double x = 0;
            for (const QPointF& advance : advances) {
                positions.append(QPointF(x, 0));
                x += advance.x();
            }
            line.glyphs.setRawFont(measure.raw);
            line.glyphs.setGlyphIndexes(glyphs);
            line.glyphs.setPositions(positions);
            line.width = x;
            return line;
        }
    }
    if (isShapedAlike(text)) {
        auto layout = std::make_shared<QTextLayout>(text, measure.font, &measure_);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout->setTextOption(option);
        // Kept, or drawing would shape the line once more.
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine shapedLine = layout->createLine();
        if (shapedLine.isValid()) {
            // Not wrapped: any width past the text will do.
            shapedLine.setLineWidth(1e6);
            // Drawn from the baseline, where PdfText places a line.
            shapedLine.setPosition(QPointF(0, -shapedLine.ascent()));
        }
        layout->endLayout();
        if (shapedLine.isValid() && shapedLine.textLength() == text.size()) {
            line.width = shapedLine.horizontalAdvance();
            line.shaped = std::move(layout);
            return line;
        }
    }
    line.width = measure.metrics.horizontalAdvance(text);
    return line;
}

double PdfLayout::textWidth(const QString& text, double size, bool isBold) const {
    return metrics(size, isBold).horizontalAdvance(text);
}

double PdfLayout::lineHeight(double size, bool isBold) const { return measure(size, isBold).lineSpacing; }

QStringList PdfLayout::wrap(const QString& text, double size, bool isBold, double width) const {
    QStringList texts;
    for (const Line& line : wrapLines(text, size, isBold, width)) texts << line.text;
    return texts;
}

double PdfLayout::wordAdvance(Measure& measure, const QString& word) {
    if (const auto found = measure.words.constFind(word); found != measure.words.constEnd()) return *found;
    const double advance = measure.metrics.horizontalAdvance(word);
    measure.words.insert(word, advance);
    return advance;
}

double PdfLayout::characterAdvances(Measure& measure, const QString& text) {
    double sum = 0;
    for (const QChar c : text) {
        // A surrogate half counts nothing: the sum stays below the text's width.
        if (c.isSurrogate()) continue;
        auto found = measure.characters.constFind(c.unicode());
        if (found == measure.characters.constEnd()) {
            found = measure.characters.insert(c.unicode(), measure.metrics.horizontalAdvance(c));
        }
        sum += *found;
    }
    return sum;
}

std::vector<PdfLayout::Line> PdfLayout::wrapLines(const QString& text, double size, bool isBold, double width) const {
    Measure& measure = this->measure(size, isBold);
    const QFontMetricsF& metrics = measure.metrics;
    const double space = wordAdvance(measure, QStringLiteral(" "));
    // Words and spaces added up give a line's width to within kerning across the spaces; only a
    // sum this near the limit is measured whole, so the breaks are those of whole measuring.
    const double slack = 0.25 * size;
    const bool isOneParagraph = !text.contains(u'\n');
    // Most texts fit their line whole, and the one shaping that says so also draws them. The
    // characters' own advances, far past the width, say a text cannot fit without shaping it.
    if (isOneParagraph && characterAdvances(measure, text) <= 1.3 * width + slack) {
        Line whole = shaped(text, size, isBold);
        if (whole.width <= width) return {std::move(whole)};
    }
    std::vector<Line> lines;
    const auto add = [&](const QString& line) { lines.push_back(shaped(line, size, isBold)); };
    for (const QString& paragraph : isOneParagraph ? QStringList{text} : text.split(u'\n')) {
        QString line;
        double lineWidth = 0;
        for (QString word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const double wordWidth = wordAdvance(measure, word);
            if (line.isEmpty()) {
                if (wordWidth <= width) {
                    line = word;
                    lineWidth = wordWidth;
                    continue;
                }
            } else {
                const QString joined = line + u' ' + word;
                double joinedWidth = lineWidth + space + wordWidth;
                if (std::abs(joinedWidth - width) <= slack) joinedWidth = metrics.horizontalAdvance(joined);
                if (joinedWidth <= width) {
                    line = joined;
                    lineWidth = joinedWidth;
                    continue;
                }
                add(line);
                line.clear();
            }
            // A word wider than the line is cut where it must be.
            while (metrics.horizontalAdvance(word) > width && word.size() > 1) {
                qsizetype fits = 1;
                while (fits < word.size() && metrics.horizontalAdvance(word.left(fits + 1)) <= width) ++fits;
                if (word.at(fits - 1).isHighSurrogate() && fits > 1) --fits;
                add(word.left(fits));
                word = word.mid(fits);
            }
            line = word;
            lineWidth = wordAdvance(measure, word);
        }
        add(line);
    }
    return lines;
}

void PdfLayout::newPage() {
    pages_.emplace_back();
    y_ = setup_.margins.top();
    if (isInTable_) drawTableHeader();
}

void PdfLayout::ensureRoom(double height) {
    const double bottom = setup_.size.height() - setup_.margins.bottom();
    // Something taller than a whole page goes where it is rather than onto page after page.
    if (y_ + height > bottom && y_ > setup_.margins.top() + 0.01) newPage();
}

PdfText PdfLayout::textAt(const Line& line, double left, double right, double top, double size, bool isBold,
                          PdfAlign align, const QColor& color) const {
    const double ascent = measure(size, isBold).ascent;
    PdfText run;
    run.text = line.text;
    run.size = size;
    run.bold = isBold;
    run.color = color;
    run.width = line.width;
    run.glyphs = line.glyphs;
    run.shaped = line.shaped;
    double x = left;
    if (align == PdfAlign::right) x = right - run.width;
    if (align == PdfAlign::center) x = left + (right - left - run.width) / 2;
    run.baseline = QPointF(x, top + ascent);
    return run;
}

PdfText PdfLayout::line(const QString& text, double left, double right, double top, const PdfTextStyle& style) const {
    return textAt(shaped(text, style.size, style.bold), left, right, top, style.size, style.bold, style.align,
                  style.color);
}

void PdfLayout::paragraph(const QString& text, const PdfTextStyle& style) {
    const QRectF content = contentRect();
    const double height = lineHeight(style.size, style.bold);
    for (const Line& line : wrapLines(text, style.size, style.bold, content.width())) {
        ensureRoom(height);
        page().items.emplace_back(
            textAt(line, content.left(), content.right(), y_, style.size, style.bold, style.align, style.color));
        y_ += height;
    }
}

void PdfLayout::space(double points) { y_ += points; }

void PdfLayout::rule(double width) {
    ensureRoom(width);
    const QRectF content = contentRect();
    page().items.emplace_back(PdfRule{QLineF(content.left(), y_, content.right(), y_), width});
    y_ += width;
}

void PdfLayout::image(const QImage& image, const QSizeF& size, PdfAlign align) {
    ensureRoom(size.height());
    const QRectF content = contentRect();
    double x = content.left();
    if (align == PdfAlign::right) x = content.right() - size.width();
    if (align == PdfAlign::center) x = content.left() + (content.width() - size.width()) / 2;
    page().items.emplace_back(PdfImage{QRectF(QPointF(x, y_), size), image});
    y_ += size.height();
}

void PdfLayout::beginTable(const QList<PdfColumn>& columns, const PdfTextStyle& style, const PdfTableHeader& header) {
    columns_ = columns;
    tableStyle_ = style;
    tableHeader_ = header;
    isInTable_ = !columns_.isEmpty();
    if (isInTable_) drawTableHeader();
}

void PdfLayout::endTable() {
    isInTable_ = false;
    columns_.clear();
}

void PdfLayout::drawTableHeader() {
    QStringList titles;
    for (const PdfColumn& column : columns_) titles << column.title;
    drawRow(wrapRow(titles, true), true, true);
}

void PdfLayout::tableRow(const QStringList& cells, bool isBold) {
    if (!isInTable_) return;
    const std::vector<std::vector<Line>> lines = wrapRow(cells, isBold);
    const double height = rowHeight(lines, isBold);
    const double bottom = setup_.size.height() - setup_.margins.bottom();
    if (y_ + height > bottom) {
        // A new page holds the header; a row is moved only when the page has rows of its own.
        const double headerBottom = setup_.margins.top() + lineHeight(tableStyle_.size, true) + 2 * kCellPadding;
        if (y_ > headerBottom + 0.01) newPage();
    }
    drawRow(lines, isBold, false);
}

std::vector<double> PdfLayout::columnWidths() const {
    double weights = 0;
    for (const PdfColumn& column : columns_) weights += std::max(column.weight, 0.0);
    std::vector<double> widths;
    widths.reserve(static_cast<size_t>(columns_.size()));
    for (const PdfColumn& column : columns_) {
        widths.push_back(contentRect().width() * std::max(column.weight, 0.0) / std::max(weights, 1e-9));
    }
    return widths;
}

std::vector<std::vector<PdfLayout::Line>> PdfLayout::wrapRow(const QStringList& cells, bool isBold) const {
    const std::vector<double> widths = columnWidths();
    std::vector<std::vector<Line>> lines;
    lines.reserve(widths.size());
    for (size_t index = 0; index < widths.size(); ++index) {
        const qsizetype at = static_cast<qsizetype>(index);
        lines.push_back(at < cells.size()
                            ? wrapLines(cells[at], tableStyle_.size, isBold, widths[index] - 2 * kCellPadding)
                            : std::vector<Line>());
    }
    return lines;
}

double PdfLayout::rowHeight(const std::vector<std::vector<Line>>& lines, bool isBold) const {
    size_t count = 1;
    for (const std::vector<Line>& cell : lines) count = std::max(count, cell.size());
    return static_cast<double>(count) * lineHeight(tableStyle_.size, isBold) + 2 * kCellPadding;
}

void PdfLayout::drawRow(const std::vector<std::vector<Line>>& lines, bool isBold, bool isHeader) {
    const std::vector<double> widths = columnWidths();
    const double height = rowHeight(lines, isBold);
    const double spacing = lineHeight(tableStyle_.size, isBold);
    // The row's edges before its texts: the drawing then sets the pen once for each.
    double left = contentRect().left();
    for (const double width : widths) {
        page().items.emplace_back(PdfBox{QRectF(left, y_, width, height), isHeader ? tableHeader_.fill : QColor(), kEdgeWidth});
        left += width;
    }
    left = contentRect().left();
    for (size_t index = 0; index < widths.size(); ++index) {
        const double right = left + widths[index];
        double top = y_ + kCellPadding;
        for (const Line& line : lines[index]) {
            if (!line.text.isEmpty()) {
                page().items.emplace_back(textAt(line, left + kCellPadding, right - kCellPadding, top, tableStyle_.size,
                                                 isBold, columns_[static_cast<qsizetype>(index)].align,
                                                 isHeader ? tableHeader_.color : tableStyle_.color));
            }
            top += spacing;
        }
        left = right;
    }
    y_ += height;
}

}  // namespace korvala
