#include "platform/documents/pdf_document.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/errors.h"

namespace korvala {

namespace {

void draw(QPainter& painter, const PdfLayout& layout, const PdfItem& item) {
    if (const auto* text = std::get_if<PdfText>(&item)) {
        painter.setFont(layout.font(text->size, text->bold));
        painter.setPen(text->color);
        painter.drawText(text->baseline, text->text);
    } else if (const auto* box = std::get_if<PdfBox>(&item)) {
        painter.setPen(box->strokeWidth > 0 ? QPen(Qt::black, box->strokeWidth) : QPen(Qt::NoPen));
        painter.setBrush(box->fill.isValid() ? QBrush(box->fill) : QBrush(Qt::NoBrush));
        painter.drawRect(box->rect);
    } else if (const auto* rule = std::get_if<PdfRule>(&item)) {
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
        bool isFirst = true;
        for (const PdfPage& page : layout.pages()) {
            if (!isFirst && !writer.newPage()) {
                painter.end();
                throw StateError(QStringLiteral("PDF oluşturulamadı: yeni sayfa açılamadı."));
            }
            isFirst = false;
            for (const PdfItem& item : page.items) draw(painter, layout, item);
        }
        if (!painter.end()) throw StateError(QStringLiteral("PDF oluşturulamadı."));
    }
    if (!bytes.startsWith("%PDF")) throw StateError(QStringLiteral("PDF oluşturulamadı."));
    return bytes;
}

}  // namespace korvala
