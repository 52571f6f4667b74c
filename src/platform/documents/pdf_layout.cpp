#include "platform/documents/pdf_layout.h"

#include <QFontMetricsF>
#include <algorithm>

namespace korvala {

namespace {

const QColor kHeaderFill(230, 230, 230);
constexpr double kEdgeWidth = 0.5;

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
    return font;
}

double PdfLayout::textWidth(const QString& text, double size, bool isBold) const {
    return QFontMetricsF(font(size, isBold), &measure_).horizontalAdvance(text);
}

double PdfLayout::lineHeight(double size, bool isBold) const {
    return QFontMetricsF(font(size, isBold), &measure_).lineSpacing();
}

QStringList PdfLayout::wrap(const QString& text, double size, bool isBold, double width) const {
    const QFontMetricsF metrics(font(size, isBold), &measure_);
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (QString word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + u' ' + word;
            if (metrics.horizontalAdvance(joined) <= width) {
                line = joined;
                continue;
            }
            if (!line.isEmpty()) lines << line;
            line.clear();
            // A word wider than the line is cut where it must be.
            while (metrics.horizontalAdvance(word) > width && word.size() > 1) {
                qsizetype fits = 1;
                while (fits < word.size() && metrics.horizontalAdvance(word.left(fits + 1)) <= width) ++fits;
                if (word.at(fits - 1).isHighSurrogate() && fits > 1) --fits;
                lines << word.left(fits);
                word = word.mid(fits);
            }
            line = word;
        }
        lines << line;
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

PdfText PdfLayout::textAt(const QString& text, double left, double right, double top, double size, bool isBold,
                          PdfAlign align, const QColor& color) const {
    const QFontMetricsF metrics(font(size, isBold), &measure_);
    PdfText run;
    run.text = text;
    run.size = size;
    run.bold = isBold;
    run.color = color;
    run.width = metrics.horizontalAdvance(text);
    double x = left;
    if (align == PdfAlign::right) x = right - run.width;
    if (align == PdfAlign::center) x = left + (right - left - run.width) / 2;
    run.baseline = QPointF(x, top + metrics.ascent());
    return run;
}

void PdfLayout::paragraph(const QString& text, const PdfTextStyle& style) {
    const QRectF content = contentRect();
    const double height = lineHeight(style.size, style.bold);
    for (const QString& line : wrap(text, style.size, style.bold, content.width())) {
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

void PdfLayout::beginTable(const QList<PdfColumn>& columns, const PdfTextStyle& style) {
    columns_ = columns;
    tableStyle_ = style;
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
    drawRow(titles, true, true);
}

void PdfLayout::tableRow(const QStringList& cells, bool isBold) {
    if (!isInTable_) return;
    const double height = rowHeight(cells, isBold);
    const double bottom = setup_.size.height() - setup_.margins.bottom();
    if (y_ + height > bottom) {
        // A new page holds the header; a row is moved only when the page has rows of its own.
        const double headerBottom = setup_.margins.top() + rowHeight({}, true);
        if (y_ > headerBottom + 0.01) newPage();
    }
    drawRow(cells, isBold, false);
}

double PdfLayout::rowHeight(const QStringList& cells, bool isBold) const {
    const QRectF content = contentRect();
    double weights = 0;
    for (const PdfColumn& column : columns_) weights += std::max(column.weight, 0.0);
    int lines = 1;
    for (qsizetype index = 0; index < columns_.size() && index < cells.size(); ++index) {
        const double width = content.width() * std::max(columns_[index].weight, 0.0) / std::max(weights, 1e-9);
        const QStringList wrapped = wrap(cells[index], tableStyle_.size, isBold, width - 2 * kCellPadding);
        lines = std::max(lines, static_cast<int>(wrapped.size()));
    }
    return lines * lineHeight(tableStyle_.size, isBold) + 2 * kCellPadding;
}

void PdfLayout::drawRow(const QStringList& cells, bool isBold, bool isHeader) {
    const QRectF content = contentRect();
    const double height = rowHeight(cells, isBold);
    double weights = 0;
    for (const PdfColumn& column : columns_) weights += std::max(column.weight, 0.0);
    const double spacing = lineHeight(tableStyle_.size, isBold);
    double left = content.left();
    for (qsizetype index = 0; index < columns_.size(); ++index) {
        const PdfColumn& column = columns_[index];
        const double width = content.width() * std::max(column.weight, 0.0) / std::max(weights, 1e-9);
        const QRectF cell(left, y_, width, height);
        page().items.emplace_back(PdfBox{cell, isHeader ? kHeaderFill : QColor(), kEdgeWidth});
        const QString text = index < cells.size() ? cells[index] : QString();
        const QStringList lines = wrap(text, tableStyle_.size, isBold, width - 2 * kCellPadding);
        double top = y_ + kCellPadding;
        for (const QString& line : lines) {
            if (!line.isEmpty()) {
                page().items.emplace_back(textAt(line, cell.left() + kCellPadding, cell.right() - kCellPadding, top,
                                                 tableStyle_.size, isBold, column.align, tableStyle_.color));
            }
            top += spacing;
        }
        left += width;
    }
    y_ += height;
}

}  // namespace korvala
