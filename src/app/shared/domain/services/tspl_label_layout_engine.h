#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

#include "domain/models/label_model.h"

namespace korvala {

// What one product label is printed with; the sizes are taken as they come and clamped here.
struct TsplLabelInput {
    LabelModel model;
    int widthMm = 50;
    int heightMm = 30;
    int gapMm = 2;
    int dpi = 203;
    int direction = 0;
    QString fontSize = QStringLiteral("Orta");
    bool autoDetectGap = false;
    std::optional<int> printableWidthDots;
    std::optional<QByteArray> logoBytes;
    bool showBusinessName = true;
    bool showBrand = false;
    bool showBarcode = true;
    bool showPrice = true;
    bool showVat = true;
};

struct TsplBitmap {
    QByteArray command;
    int height = 0;
};

// A product label in the printer's own fonts, positioned in dots.
class TsplLabelLayoutEngine {
public:
    TsplLabelLayoutEngine() = delete;

    // One label from SIZE to PRINT. Throws ArgumentError when a text cannot be written in Latin-1.
    static QByteArray generateLabelBytes(const TsplLabelInput& input);

    // The logo as a centred BITMAP at `y`, or nothing for a missing or unreadable image.
    static std::optional<TsplBitmap> generateTsplBitmap(const std::optional<QByteArray>& imageBytes,
                                                        int labelWidthDots, int y, int maximumHeight);
    // Cut to the pixels that differ from the top-left one; unchanged when none does.
    static QImage cropLogoWhitespace(const QImage& image);
};

}  // namespace korvala
