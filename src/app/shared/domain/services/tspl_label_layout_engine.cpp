/*
 * Composes a label from the printer's built-in fonts, a native barcode and an optional logo
 * bitmap, working down the label with a running y. The inputs are first clamped into a Geometry
 * that all later steps read. Each writer for the upper part appends its commands to the shared
 * TsplBuffer and returns the y for the next one. Below the separator bar, barcode and price share
 * the remaining height, and the price moves to the centre when no barcode is printed. Logos are
 * cropped, scaled and reduced to one bit per dot before they enter the buffer.
 */
#include "domain/services/tspl_label_layout_engine.h"

#include <cmath>
#include <cstdlib>

#include "domain/services/image_background.h"
#include "domain/services/tspl_label_helpers.h"

namespace korvala {

namespace {

// There are 25.4 mm to the inch, so 50 mm at 203 dpi is 399.6, rounded to 400 dots.
int dotsOf(double millimetres, int dpi) { return roundHalfAway(millimetres * dpi / 25.4); }

// Any other name counts as 1.0. The factor goes into the logo height; texts keep the fixed
// advances of their fonts.
double tsplFontScaleOf(const QString& fontSize) {
    if (fontSize == u"Küçük") return 0.9;
    if (fontSize == u"Büyük") return 1.15;
    return 1.0;
}

// The label's geometry in dots, fixed once the inputs are clamped.
struct Geometry {
    int widthMm, heightMm, gapMm, dpi;
    int labelWidth, printable, height, margin, start, contentWidth, right;
    double verticalScale, fontScale;

    // Ten characters of advance 16 on 400 printable dots start at (400 - 160) / 2 = 120. A text
    // wider than the area gives a negative start and is moved to the margin.
    int centred(qsizetype characters, int advance) const {
        return clampTo(roundHalfAway((printable - static_cast<double>(characters) * advance) / 2.0), margin, right);
    }
    // Spacings are given for a label 240 dots high, which is 30 mm at 203 dpi, and grow or shrink
    // with the real height.
    int scaled(double dots) const { return roundHalfAway(dots * verticalScale); }
};

Geometry geometryOf(const TsplLabelInput& input) {
    Geometry g{};
    g.widthMm = clampTo(input.widthMm, 20, 120);
    g.heightMm = clampTo(input.heightMm, 15, 120);
    g.gapMm = clampTo(input.gapMm, 0, 10);
    // Catches an unset or zero resolution, which would otherwise collapse every dot size.
    g.dpi = input.dpi < 100 ? 203 : input.dpi;
    g.labelWidth = dotsOf(g.widthMm, g.dpi);
    const auto& asked = input.printableWidthDots;
    // A width of 384 on a label wider than 54 mm is treated as not set, so an 80 mm label uses its
    // full 639 dots at 203 dpi.
    const bool isHeadDefault = asked && *asked == 384 && g.widthMm > 54;
    // At low resolutions a label can be narrower than 140 dots; the label width then wins.
    g.printable = !asked || isHeadDefault ? g.labelWidth : clampTo(*asked, 140, g.labelWidth);
    g.height = dotsOf(g.heightMm, g.dpi);
    // 400 printable dots give a margin of 16, a content width of 368 and a right edge at 384.
    g.margin = roundHalfAway(clampTo(0.04 * g.printable, 12.0, 24.0));
    g.start = roundHalfAway(clampTo(0.05 * g.height, 10.0, 22.0));
    g.contentWidth = g.printable - 2 * g.margin;
    g.right = g.printable - g.margin;
    g.verticalScale = g.height / 240.0;
    g.fontScale = tsplFontScaleOf(input.fontSize);
    return g;
}

// The logo takes precedence; the name is written when no bitmap could be made from the logo bytes.
// With neither, y comes back unchanged and no space is used.
int writeBusiness(TsplBuffer& out, const Geometry& g, const TsplLabelInput& input, int y) {
    const int logoHeight = roundHalfAway(clampTo(0.18 * g.height * g.fontScale, 12.0, 36.0));
    if (const auto bitmap = TsplLabelLayoutEngine::generateTsplBitmap(input.logoBytes, g.printable, y, logoHeight)) {
        out.addAll(bitmap->command);
        return y + bitmap->height + g.scaled(3);
    }
    const QString name = input.model.businessName.value_or(QString()).trimmed();
    if (name.isEmpty()) return y;
    const QString fitted = tspl::fit(name, clampTo(g.contentWidth / 12, 4, 50));
    out.boldText(g.centred(fitted.size(), 12), y, QStringLiteral("2"), 1, 1, fitted);
    return y + 22;
}

// For a content width of 368 the limits are 23 and 30 characters: up to 23 use font "3", up to 30
// font "2", and longer names are wrapped in font "2".
int writeProductName(TsplBuffer& out, const Geometry& g, const QString& productName, int y) {
    const QString name = tspl::ascii(productName).replace(u'"', u'\'');
    const qsizetype length = name.size();
    const int shortLimit = clampTo(g.contentWidth / 16, 6, 26);
    const int longLimit = clampTo(g.contentWidth / 12, 8, 42);
    if (length <= shortLimit) {
        out.boldText(g.centred(length, 16), y, QStringLiteral("3"), 1, 1, name);
        return y + 26;
    }
    if (length > longLimit) {
        // Wrapping collapses blanks that the length above still counts, so this may yield a single
        // line.
        for (const QString& line : tspl::wrapProductName(productName, longLimit)) {
            out.boldText(g.centred(line.size(), 12), y, QStringLiteral("2"), 1, 1, line);
            y += 21;
        }
        return y;
    }
    out.boldText(g.centred(length, 12), y, QStringLiteral("2"), 1, 1, name);
    return y + 22;
}

// The advance of the largest built-in font in which `characters` fit within `room`.
int priceAdvance(qsizetype characters, int room, int extra) {
    // `extra` is space beside the characters. Seven characters with extra 16 need 184 dots at
    // advance 24, so a room of 180 gives 16. The last step, 12, is returned even when it does not
    // fit.
    if (characters * 24 + extra <= room) return 24;
    if (characters * 16 + extra <= room) return 16;
    return 12;
}

QString fontOfAdvance(int advance) {
    return advance == 24 ? QStringLiteral("4") : advance == 16 ? QStringLiteral("3") : QStringLiteral("2");
}

void writePrice(TsplBuffer& out, const Geometry& g, const TsplLabelInput& input, const QString& barcode, int y,
                int lowerHeight) {
    // QString::number writes "." whatever the locale, so the split is reliable; 1299.9 gives
    // "1299" and "90".
    const QStringList parts = QString::number(input.model.price, 'f', 2).split(u'.');
    const QString lira = parts.value(0);
    const QString kurus = parts.size() > 1 ? parts[1] : QStringLiteral("00");
    const int vatY = y + lowerHeight - g.scaled(10);
    if (input.showBarcode && !barcode.isEmpty()) {
        // Estimates where the barcode ends: a Code 128 symbol is 11 modules wide and is printed
        // one dot per module. With 13 characters and margin 16 this is 204, within the bounds 168
        // and 232 for 400 printable dots.
        const int start = clampTo(static_cast<int>(barcode.size()) * 11 + g.margin + 45,
                                  roundHalfAway(0.42 * g.printable), roundHalfAway(0.58 * g.printable));
        const int room = clampTo(g.right - start, 40, g.printable);
        const QString amount = lira + u',' + kurus;
        const int advance = priceAdvance(amount.size(), room, 16);
        // The 16 is the offset of the amount from "TL". With start 204, room 180 and seven
        // characters of advance 16, x is 204 + (180 - 112 - 16) / 2 = 230.
        const int x = clampTo(roundHalfAway(start + (room - amount.size() * advance - 16) / 2.0), start, g.right);
        out.text(x, y + g.scaled(2) + g.scaled(6), QStringLiteral("2"), QStringLiteral("TL"));
        out.boldText(x + 16, y + g.scaled(2), fontOfAdvance(advance), 1, 1, amount);
        if (input.showVat) out.text(x, vatY, QStringLiteral("1"), QStringLiteral("(KDV Dahil)"));
        return;
    }
    // Here "TL " is part of the measured string, so no extra room is passed.
    const QString amount = QStringLiteral("TL ") + lira + u'.' + kurus;
    const int advance = priceAdvance(amount.size(), g.contentWidth, 0);
    out.boldText(g.centred(amount.size(), advance), y + g.scaled(2), fontOfAdvance(advance), 1, 1, amount);
    if (input.showVat) {
        // 88 is the eleven characters of the note at 8 dots each in font "1".
        out.text(clampTo(roundHalfAway((g.printable - 88) / 2.0), g.margin, g.right), vatY, QStringLiteral("1"),
                 QStringLiteral("(KDV Dahil)"));
    }
}

// Nearest neighbour from the centre of each target pixel.
QImage resizeNearest(const QImage& image, int width, int height) {
    QImage resized(width, height, QImage::Format_ARGB32);
    for (int row = 0; row < height; ++row) {
        // The half picks the pixel's centre: reducing four rows to two reads rows 1 and 3. The min
        // keeps the index inside the image.
        const int sourceRow = std::min(image.height() - 1, static_cast<int>((row + 0.5) * image.height() / height));
        for (int column = 0; column < width; ++column) {
            const int sourceColumn = std::min(image.width() - 1, static_cast<int>((column + 0.5) * image.width() / width));
            resized.setPixel(column, row, image.pixel(sourceColumn, sourceRow));
        }
    }
    return resized;
}

// Rows of a logo whose width is a multiple of 8; a pixel standing out from the corners prints.
QByteArray logoRows(const QImage& image) {
    const ImageBackground background = ImageBackground::ofCorners(image);
    const int rowBytes = image.width() / 8;
    // Starts with all bits set, which prints nothing; the loop clears a bit for each dot.
    QByteArray data(static_cast<qsizetype>(rowBytes) * image.height(), static_cast<char>(0xFF));
    for (int row = 0; row < image.height(); ++row) {
        // Reading the line as QRgb needs a 32-bit format, which resizeNearest supplies.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < image.width(); ++column) {
            const QRgb pixel = line[column];
            // On a transparent background opacity alone decides; otherwise the pixel must also
            // differ enough in colour from the background.
            const bool isDot = background.isTransparent() ? qAlpha(pixel) >= 32
                                                          : qAlpha(pixel) >= 128 && background.distance(pixel) >= 45;
            if (!isDot) continue;
            char& byte = data[row * rowBytes + column / 8];
            // The leftmost pixel is the highest bit: column 10 clears 0x20 in the row's second
            // byte.
            byte = static_cast<char>(byte & ~(0x80 >> (column % 8)));
        }
    }
    return data;
}

}  // namespace

QByteArray TsplLabelLayoutEngine::generateLabelBytes(const TsplLabelInput& input) {
    const Geometry g = geometryOf(input);
    // Filtered once here, so the BARCODE command and the price placement agree on whether there is
    // a barcode.
    const QString barcode = tspl::barcode(input.model.barcode.value_or(QString()));
    TsplBuffer out;
    writeLabelHeader(out, g.widthMm, g.heightMm, g.gapMm, input.direction, input.autoDetectGap);
    int y = g.start;
    if (input.showBusinessName) y = writeBusiness(out, g, input, y);
    const QString brand = input.model.brand.value_or(QString()).trimmed();
    if (input.showBrand && !brand.isEmpty()) {
        const QString fitted = tspl::fit(brand, clampTo(g.contentWidth / 8, 4, 50));
        out.text(g.centred(fitted.size(), 8), y, QStringLiteral("1"), fitted);
        y += 14;
    }
    y = writeProductName(out, g, input.model.productName, y);
    // Keeps room for the lower part however much was written above: at a height of 240 the bar
    // lies at 156 or higher, leaving 84 dots.
    y = std::min(y, g.height - roundHalfAway(clampTo(0.35 * g.height, 36.0, 120.0)));

    const int thickness = roundHalfAway(clampTo(0.01 * g.height, 1.0, 3.0));
    out.writeln(QStringLiteral("BAR %1,%2,%3,%4").arg(g.margin).arg(y).arg(g.contentWidth).arg(thickness));
    y += thickness + g.scaled(2);
    // Continuing that case, the bar is 2 thick, y becomes 160, and 240 - 160 - 12 leaves 68 dots,
    // which gives bars 41 high.
    const int lowerHeight = clampTo(g.height - y - g.start, 24, g.height);
    if (input.showBarcode && !barcode.isEmpty()) {
        const int barHeight = roundHalfAway(clampTo(0.6 * lowerHeight, 18.0, 48.0));
        out.writeln(QStringLiteral("BARCODE %1,%2,\"128\",%3,0,0,1,2,\"%4\"")
                        .arg(g.margin)
                        .arg(y)
                        .arg(barHeight)
                        .arg(tsplCommandText(barcode)));
    }
    if (input.showPrice) writePrice(out, g, input, barcode, y, lowerHeight);
    out.writeln(QStringLiteral("PRINT 1,1"));
    return out.bytes();
}

// Missing, empty or undecodable bytes give nullopt, on which writeBusiness falls back to the name.
// The returned height tells it how far to move y.
std::optional<TsplBitmap> TsplLabelLayoutEngine::generateTsplBitmap(const std::optional<QByteArray>& imageBytes,
                                                                    int labelWidthDots, int y, int maximumHeight) {
    if (!imageBytes || imageBytes->isEmpty()) return std::nullopt;
    const QImage decoded = QImage::fromData(*imageBytes);
    if (decoded.isNull()) return std::nullopt;
    const QImage image = cropLogoWhitespace(decoded.convertToFormat(QImage::Format_ARGB32));
    if (image.width() <= 0 || image.height() <= 0 || maximumHeight <= 0) return std::nullopt;

    const int maximumWidth = clampTo(roundHalfAway(0.5 * labelWidthDots), 60, 220);
    // The smaller ratio keeps the proportions: a 300 by 100 logo within 200 by 36 is scaled by
    // 0.36 to 108 by 36. Small logos are enlarged the same way.
    const double scale = std::min(static_cast<double>(maximumWidth) / image.width(),
                                  static_cast<double>(maximumHeight) / image.height());
    const int targetWidth = clampTo(roundHalfAway(image.width() * scale), 16, maximumWidth);
    const int height = clampTo(roundHalfAway(image.height() * scale), 8, maximumHeight);
    // BITMAP counts its width in whole bytes, so 108 is rounded up to 112, or 14 bytes per row.
    const int width = std::max(8, (targetWidth + 7) / 8 * 8);

    const QByteArray data = logoRows(resizeNearest(image, width, height));
    const int rowBytes = width / 8;
    const int x = clampTo(roundHalfAway((labelWidthDots - width) / 2.0), 10, labelWidthDots - width);
    return TsplBitmap{bitmapCommand(x, y, rowBytes, height, data), height};
}

// The top-left pixel stands for the background, and the result is the smallest rectangle holding
// the pixels that differ from it.
QImage TsplLabelLayoutEngine::cropLogoWhitespace(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return source;
    const QRgb reference = image.pixel(0, 0);
    const bool isTransparentReference = qAlpha(reference) < 128;
    // The bounds start inverted so that the first content pixel sets all four; right stays -1 when
    // there is none.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int row = 0; row < image.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < image.width(); ++column) {
            const QRgb pixel = line[column];
            const int distance = std::abs(qRed(pixel) - qRed(reference)) + std::abs(qGreen(pixel) - qGreen(reference)) +
                                 std::abs(qBlue(pixel) - qBlue(reference));
            const bool isContent = isTransparentReference ? qAlpha(pixel) >= 32 : qAlpha(pixel) >= 128 && distance >= 30;
            if (!isContent) continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    // A uniform image is returned whole, since the inverted bounds describe no rectangle.
    if (right < 0) return image;
    return image.copy(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace korvala
