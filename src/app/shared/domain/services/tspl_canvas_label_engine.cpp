/*
 * Provides the shared steps for printing a label as one bitmap. geometryOf turns millimetres into
 * dots, blankCanvas makes an image of that size, and the drawing helpers paint on it. rasterRows
 * then reduces the image to one bit per dot, and labelCommands wraps those rows in printer
 * commands. The geometry passed to labelCommands should be the one the canvas was made from, since
 * SIZE comes from the geometry and BITMAP from the canvas.
 */
#include "domain/services/tspl_canvas_label_engine.h"

#include <QPainter>

#include <zint.h>

#include <memory>

#include "domain/services/label_font_loader.h"
#include "domain/services/label_text_measurer.h"
#include "domain/services/tspl_label_helpers.h"
#include "platform/errors.h"

namespace korvala {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

}  // namespace

// One loader serves the whole process, so its loading state is shared by all labels.
LabelFontLoader& TsplCanvasLabelEngine::fontLoader() {
    static LabelFontLoader loader(LabelFontLoader::defaultCandidates());
    return loader;
}

std::optional<QString> TsplCanvasLabelEngine::ensureFontLoaded() { return fontLoader().ensureLoaded(); }

CanvasLabelGeometry TsplCanvasLabelEngine::geometryOf(int widthMm, int heightMm, int dpi,
                                                      std::optional<int> printableWidthDots) {
    CanvasLabelGeometry g;
    g.widthMm = clampTo(widthMm, 20, 150);
    g.heightMm = clampTo(heightMm, 15, 120);
    g.dpi = dpi < 100 ? 203 : dpi;
    const int labelWidth = roundHalfAway(g.dots(g.widthMm));
    const int headLimit = roundHalfAway(g.dots(48));
    // At 203 dpi a 50 mm label is 400 dots wide but is cut to the 384 dots of 48 mm; a 60 mm label
    // keeps its 480.
    int renderWidth = g.widthMm > 54 ? labelWidth : std::min(labelWidth, headLimit);
    // A width of 100 dots or less is ignored, and a larger one can only narrow the canvas.
    if (printableWidthDots && *printableWidthDots > 100) renderWidth = std::min(renderWidth, *printableWidthDots);
    // Rounds up to whole bytes, so 401 dots become 51 bytes and a width of 408.
    g.rowBytes = (renderWidth + 7) / 8;
    g.width = 8 * g.rowBytes;
    g.height = roundHalfAway(g.dots(g.heightMm));
    g.sideMargin = roundHalfAway(g.dots(g.widthMm > 54 ? 4 : 3));
    g.topMargin = roundHalfAway(g.dots(1.5));
    g.bottomMargin = roundHalfAway(g.dots(2.5));
    return g;
}

QImage TsplCanvasLabelEngine::blankCanvas(const CanvasLabelGeometry& geometry) {
    QImage canvas(geometry.width, geometry.height, QImage::Format_RGBA8888);
    setOneDotPerPoint(canvas);
    canvas.fill(Qt::white);
    return canvas;
}

std::optional<std::vector<bool>> TsplCanvasLabelEngine::code128Modules(const QString& data) {
    const QByteArray bytes = data.toUtf8();
    if (bytes.isEmpty()) return std::nullopt;
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) return std::nullopt;
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    // Tells zint that the input bytes are UTF-8, matching the conversion above.
    symbol->input_mode = UNICODE_MODE;
    const int result =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<int>(bytes.size()));
    // Codes below ZINT_ERROR are only warnings, and the symbol is still usable.
    if (result >= ZINT_ERROR || symbol->width <= 0 || symbol->rows <= 0) return std::nullopt;
    std::vector<bool> modules(static_cast<size_t>(symbol->width));
    for (int column = 0; column < symbol->width; ++column) {
        // Code 128 has a single row, so row 0 is enough. Modules are packed lowest bit first:
        // module 10 is bit 2 of byte 1.
        modules[static_cast<size_t>(column)] = (symbol->encoded_data[0][column >> 3] >> (column & 7)) & 1;
    }
    return modules;
}

void TsplCanvasLabelEngine::drawBars(QPainter& painter, const std::vector<bool>& modules, const QRectF& band) {
    // The width may be fractional: 300 dots over 120 modules gives 2.5 each. Every bar is placed
    // from its index, so rounding errors do not add up along the band. An empty list draws
    // nothing.
    const double moduleWidth = band.width() / static_cast<double>(modules.size());
    for (size_t index = 0; index < modules.size(); ++index) {
        if (!modules[index]) continue;
        painter.fillRect(QRectF(band.left() + static_cast<double>(index) * moduleWidth, band.top(), moduleWidth,
                                band.height()),
                         Qt::black);
    }
}

void TsplCanvasLabelEngine::drawBlock(QPainter& painter, const QFont& font, const LabelTextBlock& block, double x,
                                      double y) {
    painter.setFont(font);
    for (qsizetype index = 0; index < block.lines.size(); ++index) {
        // drawText expects the baseline, hence the ascent. With y 10, ascent 18 and line height
        // 22, the second line's baseline is at 50.
        painter.drawText(QPointF(x, y + block.ascent + static_cast<double>(index) * block.lineHeight), block.lines[index]);
    }
}

QString TsplCanvasLabelEngine::formatCompactPhone(const QString& phone) {
    QString digits;
    for (const QChar character : phone) {
        if (character >= u'0' && character <= u'9') digits += character;
    }
    // The length test keeps a ten-digit number that merely starts with 90. "+90 555 000 00 00"
    // becomes 5550000000.
    if (digits.startsWith(QLatin1String("90")) && digits.size() > 10) digits.remove(0, 2);
    if (digits.startsWith(u'0')) digits.remove(0, 1);
    return digits;
}

QByteArray TsplCanvasLabelEngine::rasterRows(const QImage& canvas) {
    if (canvas.isNull() || canvas.width() <= 0 || canvas.height() <= 0) {
        throw StateError(QStringLiteral("Canvas rasterization failed for shelf label"));
    }
    const QImage rgba = canvas.convertToFormat(QImage::Format_RGBA8888);
    const int rowBytes = (rgba.width() + 7) / 8;
    // A set bit stays white, so starting from 0xFF also leaves the padding bits at the end of a
    // row white.
    QByteArray rows(static_cast<qsizetype>(rowBytes) * rgba.height(), static_cast<char>(0xFF));
    auto* out = reinterpret_cast<unsigned char*>(rows.data());
    for (int row = 0; row < rgba.height(); ++row) {
        const uchar* pixel = rgba.constScanLine(row);
        unsigned char* rowOut = out + static_cast<qsizetype>(row) * rowBytes;
        for (int column = 0; column < rgba.width(); ++column, pixel += 4) {
            // The weights add up to 256, so the shift by 8 keeps the result within 0..255.
            const int luminance = (77 * pixel[0] + 150 * pixel[1] + 29 * pixel[2]) >> 8;
            // The highest bit is the leftmost dot: column 10 clears 0x20 in byte 1. Nearly
            // transparent pixels stay white whatever their colour.
            if (pixel[3] > 50 && luminance < 200) rowOut[column >> 3] &= static_cast<unsigned char>(~(0x80 >> (column & 7)));
        }
    }
    return rows;
}

QByteArray TsplCanvasLabelEngine::labelCommands(const CanvasLabelGeometry& geometry, int gapMm, int direction,
                                                const QImage& canvas) {
    const QByteArray rows = rasterRows(canvas);
    TsplBuffer out;
    writeLabelHeader(out, geometry.widthMm, geometry.heightMm, gapMm, direction, false);
    out.addAll(bitmapCommand(0, 0, (canvas.width() + 7) / 8, canvas.height(), rows));
    out.writeln(QStringLiteral("PRINT 1,1"));
    return out.bytes();
}

}  // namespace korvala
