#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

#include "domain/services/label_text_measurer.h"
#include "domain/services/tspl_canvas_label_engine.h"
#include "domain/services/tspl_label_layout_engine.h"

namespace korvala {

// A laid-out text and the top-left corner of its box; with `centredIn` each line is centred in
// that width.
struct PlacedLabelText {
    LabelTextStyle style;
    LabelTextBlock block;
    double x = 0;
    double y = 0;
    std::optional<double> centredIn;
};

// Where everything of one shelf label goes, in dots.
struct ShelfLabelLayout {
    CanvasLabelGeometry geometry;
    double middleTop = 0;
    std::optional<QRectF> logoTarget;
    QRect logoSource;
    std::optional<PlacedLabelText> businessName;
    std::optional<PlacedLabelText> brand;
    PlacedLabelText name;
    double separatorY = 0;
    PlacedLabelText origin;
    PlacedLabelText code;
    PlacedLabelText unitPrice;
    QRectF barcodeBand;
    QString barcodeData;
    PlacedLabelText currency;
    PlacedLabelText lira;
    PlacedLabelText kurus;
    bool showsPrice = true;
    std::optional<PlacedLabelText> vatNote;
};

// The default product label: drawn on a canvas in the label font and sent as one BITMAP.
class TsplCanvasShelfLabelGenerator {
public:
    TsplCanvasShelfLabelGenerator() = delete;

    // One label from SIZE to PRINT. Without a family the label font is loaded first; a family
    // that failed to load draws in the default one.
    static QByteArray generateShelfLabelBytes(const TsplLabelInput& input, const std::optional<QString>& fontFamily);

    static ShelfLabelLayout layout(const TsplLabelInput& input, const std::optional<QImage>& logo,
                                   const LabelTextMeasurer& measurer);
    static QImage draw(const ShelfLabelLayout& layout, const std::optional<QImage>& logo, const QString& family);

    // The lira part with "." between thousands and the two kuruş digits.
    static std::pair<QString, QString> priceParts(double price);
};

}  // namespace korvala
