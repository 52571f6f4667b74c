#pragma once

#include <QByteArray>
#include <QString>

#include "platform/documents/pdf_layout.h"

namespace korvala {

// A PDF drawn from its layout through QPdfWriter and QPainter, one unit a point, with the fonts
// embedded. Runs on the UI thread or on a worker thread.
class PdfDocument {
public:
    explicit PdfDocument(PdfFontSet fonts, PdfPageSetup setup = {}) : layout_(std::move(fonts), setup) {}

    PdfLayout& layout() { return layout_; }
    const PdfLayout& layout() const { return layout_; }
    void setTitle(const QString& title) { title_ = title; }

    // The whole file. Throws StateError (Turkish) when Qt cannot draw it.
    QByteArray toBytes() const;

    static QByteArray render(const PdfLayout& layout, const QString& title = {});

private:
    PdfLayout layout_;
    QString title_;
};

}  // namespace korvala
