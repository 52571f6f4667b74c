/*
 * Turns the finished pages of a PdfLayout into the bytes of a PDF held in memory. The layout has
 * already measured, wrapped and placed the content, so drawing walks the pages in order and puts
 * each item at the coordinates it carries. One QPainter, with the font state remembered beside it,
 * serves the whole document from page to page. A failure to begin, to add a page or to finish
 * throws StateError, so no partial bytes are returned.
 */
#include "platform/documents/pdf_document.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/errors.h"

namespace korvala {

namespace {

// The painter's font, pen and brush change only when an item needs others: each change costs
// the page its own operators. Text is filled with the pen's colour alone, so the edges' pen
// draws black text as well.
class PagePainter {
public:
    PagePainter(QPainter& painter, const PdfLayout& layout) : painter_(painter), layout_(layout) {}

    void draw(const std::vector<PdfItem>& items) {
        for (const PdfItem& item : items) {
            if (const auto* text = std::get_if<PdfText>(&item)) {
                drawText(*text);
            } else if (const auto* box = std::get_if<PdfBox>(&item)) {
                // Width 0 has to become NoPen: Qt takes a pen of width 0 as cosmetic and would
                // still draw a hairline.
                usePen(box->strokeWidth > 0 ? QPen(box->stroke, box->strokeWidth) : QPen(Qt::NoPen));
                useBrush(box->fill.isValid() ? QBrush(box->fill) : QBrush(Qt::NoBrush));
                if (box->radius > 0) {
                    painter_.drawRoundedRect(box->rect, box->radius, box->radius);
                } else {
                    painter_.drawRect(box->rect);
                }
            } else if (const auto* rule = std::get_if<PdfRule>(&item)) {
                usePen(QPen(Qt::black, rule->width));
                painter_.drawLine(rule->line);
            } else if (const auto* image = std::get_if<PdfImage>(&item)) {
                painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
                painter_.drawImage(image->rect, image->image);
            }
        }
    }

private:
    void drawText(const PdfText& text) {
        const QPen& pen = painter_.pen();
        // Width is left out of the test because it does not affect text: a black pen 0.5 wide is
        // kept for black text.
        if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.color() != text.color) {
            painter_.setPen(text.color);
        }
        // A glyph run and a shaped layout bring their own font, so both return before the
        // painter's font is set, and fontSize_ and isFontBold_ keep describing the last setFont().
        if (!text.glyphs.isEmpty()) {
            painter_.drawGlyphRun(text.baseline, text.glyphs);
            return;
        }
        if (text.shaped) {
            text.shaped->draw(&painter_, text.baseline);
            return;
        }
        if (text.size != fontSize_ || text.bold != isFontBold_) {
            painter_.setFont(layout_.font(text.size, text.bold));
            fontSize_ = text.size;
            isFontBold_ = text.bold;
        }
        painter_.drawText(text.baseline, text.text);
    }

    void usePen(const QPen& pen) {
        if (painter_.pen() != pen) painter_.setPen(pen);
    }
    void useBrush(const QBrush& brush) {
        if (painter_.brush() != brush) painter_.setBrush(brush);
    }

    QPainter& painter_;
    const PdfLayout& layout_;
    double fontSize_ = -1;
    bool isFontBold_ = false;
};

}  // namespace

QByteArray PdfDocument::toBytes() const { return render(layout_, title_); }

QByteArray PdfDocument::render(const PdfLayout& layout, const QString& title) {
    QByteArray bytes;
    {
        // The inner block ends before the bytes are checked, so painter, writer and buffer are
        // destroyed by then, in that order.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Korvala"));
        if (!title.isEmpty()) writer.setTitle(title);
        // At 72 dots an inch one painter unit is one point, and with zero page margins (0, 0) is
        // the paper's corner: the layout's coordinates, which already include its margins, need no
        // conversion.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(layout.setup().size, QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) throw StateError(QStringLiteral("PDF oluşturulamadı."));
        PagePainter pagePainter(painter, layout);
        bool isFirst = true;
        for (const PdfPage& page : layout.pages()) {
            // begin() has already opened the first page, so three pages take two newPage() calls.
            if (!isFirst && !writer.newPage()) {
                painter.end();
                throw StateError(QStringLiteral("PDF oluşturulamadı: yeni sayfa açılamadı."));
            }
            isFirst = false;
            pagePainter.draw(page.items);
        }
        if (!painter.end()) throw StateError(QStringLiteral("PDF oluşturulamadı."));
    }
    if (!bytes.startsWith("%PDF")) throw StateError(QStringLiteral("PDF oluşturulamadı."));
    return bytes;
}

}  // namespace korvala
