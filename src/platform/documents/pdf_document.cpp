#include "platform/documents/pdf_document.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/errors.h"

namespace korvala {

namespace {

// The painter's font and pen change only when an item asks for others: setting them is most
// of the cost of a short text.
struct PainterState {
    double size = -1;
    bool bold = false;
    QColor textColor;
    bool isTextPen = false;
    bool isBoxPen = false;
    double boxStroke = -1;
    QColor boxFill;
};

void draw(QPainter& painter, PainterState& state, const PdfLayout& layout, const PdfItem& item) {
    if (const auto* text = std::get_if<PdfText>(&item)) {
        if (text->size != state.size || text->bold != state.bold) {
            painter.setFont(layout.font(text->size, text->bold));
            state.size = text->size;
            state.bold = text->bold;
        }
        if (!state.isTextPen || text->color != state.textColor) {
            painter.setPen(text->color);
            state.textColor = text->color;
            state.isTextPen = true;
        }
        painter.drawText(text->baseline, text->text);
        state.isBoxPen = false;
        return;
    }
    state.isTextPen = false;
    if (const auto* box = std::get_if<PdfBox>(&item)) {
        if (!state.isBoxPen || box->strokeWidth != state.boxStroke || box->fill != state.boxFill) {
            painter.setPen(box->strokeWidth > 0 ? QPen(Qt::black, box->strokeWidth) : QPen(Qt::NoPen));
            painter.setBrush(box->fill.isValid() ? QBrush(box->fill) : QBrush(Qt::NoBrush));
            state.boxStroke = box->strokeWidth;
            state.boxFill = box->fill;
        }
        painter.drawRect(box->rect);
        state.isBoxPen = true;
        return;
    }
    state.isBoxPen = false;
    if (const auto* rule = std::get_if<PdfRule>(&item)) {
        painter.setPen(QPen(Qt::black, rule->width));
        painter.drawLine(rule->line);
    } else if (const auto* image = std::get_if<PdfImage>(&item)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(image->rect, image->image);
    }
}

}  // namespace

QByteArray PdfDocument::toBytes() const { return render(layout_, title_); }

QByteArray PdfDocument::render(const PdfLayout& layout, const QString& title) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Korvala"));
        if (!title.isEmpty()) writer.setTitle(title);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(layout.setup().size, QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) throw StateError(QStringLiteral("PDF oluşturulamadı."));
        PainterState state;
        bool isFirst = true;
        for (const PdfPage& page : layout.pages()) {
            if (!isFirst && !writer.newPage()) {
                painter.end();
                throw StateError(QStringLiteral("PDF oluşturulamadı: yeni sayfa açılamadı."));
            }
            isFirst = false;
            for (const PdfItem& item : page.items) draw(painter, state, layout, item);
        }
        if (!painter.end()) throw StateError(QStringLiteral("PDF oluşturulamadı."));
    }
    if (!bytes.startsWith("%PDF")) throw StateError(QStringLiteral("PDF oluşturulamadı."));
    return bytes;
}

}  // namespace korvala
