#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace korvala {

class LabelFontLoader;
struct LabelTextBlock;

// A canvas label's size in dots: one canvas pixel per printer dot, rows padded to whole bytes.
struct CanvasLabelGeometry {
    int widthMm = 50;
    int heightMm = 30;
    int dpi = 203;
    int rowBytes = 0;
    int width = 0;   // 8 × rowBytes
    int height = 0;
    int sideMargin = 0;
    int topMargin = 0;
    int bottomMargin = 0;

    double dots(double millimetres) const { return millimetres * dpi / 25.4; }
    int right() const { return width - sideMargin; }
    int contentWidth() const { return right() - sideMargin; }
};

// The parts every bitmap label shares: the font, the canvas size, the bars and the commands.
class TsplCanvasLabelEngine {
public:
    TsplCanvasLabelEngine() = delete;

    // The label font family for this run, loaded on the first call only.
    static std::optional<QString> ensureFontLoaded();
    static LabelFontLoader& fontLoader();

    // Sizes clamped (width 20..150 mm, height 15..120 mm, dpi under 100 read as 203); media of
    // 54 mm or less prints at most 48 mm, and a printable width over 100 dots narrows it further.
    static CanvasLabelGeometry geometryOf(int widthMm, int heightMm, int dpi, std::optional<int> printableWidthDots);

    // A white canvas of the geometry's size at one dot per point.
    static QImage blankCanvas(const CanvasLabelGeometry& geometry);

    // The Code 128 modules of `data` (true is a bar), or nothing when the symbol refuses the data.
    static std::optional<std::vector<bool>> code128Modules(const QString& data);
    // The modules spread evenly over `band`, each bar filled black.
    static void drawBars(QPainter& painter, const std::vector<bool>& modules, const QRectF& band);
    // Every line of `block` from its top-left corner, in the painter's pen colour.
    static void drawBlock(QPainter& painter, const QFont& font, const LabelTextBlock& block, double x, double y);
    // Digits only, without a leading 90 of a long number or a leading 0.
    static QString formatCompactPhone(const QString& phone);

    // The rows of a canvas as BITMAP data: a dark opaque pixel clears its bit.
    // Throws StateError when the image holds no pixels.
    static QByteArray rasterRows(const QImage& canvas);

    // SIZE to PRINT around the canvas drawn as one BITMAP at the top-left corner.
    static QByteArray labelCommands(const CanvasLabelGeometry& geometry, int gapMm, int direction, const QImage& canvas);
};

}  // namespace korvala
