/*
 * Supplies the sample data that label tests share: a filled-in label, a layout input wrapping it,
 * and images to place on a label. The layout input is built from the sample label, so changing one
 * field there changes what both helpers hand out. The images are drawn in memory and can be turned
 * into PNG bytes without touching the disk.
 */
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "domain/models/label_model.h"
#include "domain/services/tspl_label_layout_engine.h"

namespace korvala::testing {

inline LabelModel sampleLabel() {
    LabelModel label;
    label.productName = QStringLiteral("Fındık İçi 500 gr");
    label.price = 24.5;
    label.barcode = QStringLiteral("8690000000012");
    label.qrData = QStringLiteral("product|8690000000012");
    label.timestamp = Timestamp::fromLocal(2026, 8, 4, 9, 30);
    label.brand = QStringLiteral("Karadeniz");
    label.businessName = QStringLiteral("Korvala Kuruyemiş");
    return label;
}

inline TsplLabelInput sampleInput() {
    TsplLabelInput input;
    input.model = sampleLabel();
    return input;
}

inline QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 60 × 60 image holding a cross 40 dots across (bars 10 wide) on `background`.
inline QImage crossImage(QColor background, QColor ink) {
    QImage image(60, 60, QImage::Format_ARGB32);
    image.fill(background);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            // The horizontal bar covers x 10 to 49 and y 25 to 34, the vertical bar the same with
            // the axes swapped, leaving a 10 dot margin.
            const bool isBar = (x >= 10 && x < 50 && y >= 25 && y < 35) || (y >= 10 && y < 50 && x >= 25 && x < 35);
            if (isBar) image.setPixelColor(x, y, ink);
        }
    }
    return image;
}

}  // namespace korvala::testing
