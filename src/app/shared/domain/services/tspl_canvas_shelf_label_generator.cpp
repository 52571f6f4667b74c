/*
 * Builds a shelf price label in two steps: layout computes positions and text blocks without
 * painting, and draw paints that result. The layout fills the header from the top and the unit
 * price, bars, code and origin from the bottom up, then places the price, and fits brand and
 * product name into the gap between. Its helpers share one ShelfLabelLayout and read fields set by
 * earlier ones, so their order matters. Both steps must use the same font family, because draw
 * relies on the stored widths and ascents.
 */
#include "domain/services/tspl_canvas_shelf_label_generator.h"

#include <QPainter>
#include <cmath>

#include "domain/services/tspl_label_helpers.h"

namespace korvala {

namespace {

// Any text other than these two, an empty one included, counts as the normal size.
double fontScaleOf(const QString& fontSize) {
    if (fontSize == u"Küçük") return 0.88;
    if (fontSize == u"Büyük") return 1.12;
    return 1.0;
}

PlacedLabelText place(const LabelTextMeasurer& measurer, const QString& text, LabelTextStyle style, double maximumWidth,
                      int maximumLines = 0, const QString& ellipsis = {}) {
    PlacedLabelText placed;
    placed.style = style;
    placed.block = measurer.layout(text, style, maximumWidth, maximumLines, ellipsis);
    return placed;
}

// Sets middleTop on each path, since placeMiddle starts from it. A shown header reserves its band
// even when there is neither logo nor name to put in it.
void placeHeader(ShelfLabelLayout& out, const TsplLabelInput& input, const std::optional<QImage>& logo,
                 const LabelTextMeasurer& measurer) {
    const CanvasLabelGeometry& g = out.geometry;
    if (!input.showBusinessName) {
        out.middleTop = g.topMargin;
        return;
    }
    // At a height of 240 the band is 55.2, so the middle starts 57.2 below the top margin.
    const double bandHeight = clampTo(0.23 * g.height, 42.0, 76.0);
    out.middleTop = g.topMargin + bandHeight + 2;
    if (logo) {
        // Only an image of exactly 400 by 128 is cropped to this inner rectangle; others are used
        // whole. The source height divides the width below, so the logo must not be a null image.
        out.logoSource = logo->size() == QSize(400, 128) ? QRect(19, 19, 368, 90) : logo->rect();
        const double aspect = static_cast<double>(out.logoSource.width()) / out.logoSource.height();
        // The band height sets the width unless that passes 0.72 of the content, in which case the
        // height shrinks along with it. A source of 368 by 90 in a band of 55.2 comes out about
        // 226 wide.
        const double width = std::min(bandHeight * aspect, 0.72 * g.contentWidth());
        const double height = width / aspect;
        out.logoTarget = QRectF((g.width - width) / 2, g.topMargin + (bandHeight - height) / 2, width, height);
        return;
    }
    const QString name = input.model.businessName.value_or(QString()).trimmed();
    if (name.isEmpty()) return;
    PlacedLabelText text = place(measurer, name, {0.75 * bandHeight, 700}, unlimitedWidth);
    text.x = (g.width - text.block.width) / 2;
    text.y = g.topMargin;
    out.businessName = text;
}

struct PriceSizes {
    LabelTextStyle lira, kurus, currency;
    double currencyGap, kurusGap;
};

// The smaller parts follow the lira size but stop at their own limits: a start of 20 would give a
// kuruş size of 8.8, which is raised to 15.
PriceSizes priceSizesOf(double start) {
    return {{start, 900}, {clampTo(0.44 * start, 15.0, 32.0), 900}, {clampTo(0.48 * start, 16.0, 34.0), 700},
            clampTo(0.08 * start, 3.0, 7.0), clampTo(0.05 * start, 2.0, 4.0)};
}

// Needs out.unitPrice already placed, because the price hangs from its y.
void placePrice(ShelfLabelLayout& out, const TsplLabelInput& input, double scale, const LabelTextMeasurer& measurer) {
    const CanvasLabelGeometry& g = out.geometry;
    // Named, not bound: clang 14 lets no lambda capture a structured binding.
    const auto parts = TsplCanvasShelfLabelGenerator::priceParts(input.model.price);
    const auto& lira = parts.first;
    const auto& kurus = parts.second;
    double size = clampTo(0.235 * g.height * scale, 26.0, 74.0);
    PriceSizes sizes = priceSizesOf(size);
    // Each call lays out all three parts again at the current sizes and overwrites them in out, so
    // the last call leaves the blocks that match the final size.
    const auto measure = [&] {
        out.currency = place(measurer, QStringLiteral("₺"), sizes.currency, unlimitedWidth);
        out.lira = place(measurer, lira, sizes.lira, unlimitedWidth);
        out.kurus = place(measurer, kurus, sizes.kurus, unlimitedWidth);
        return out.currency.block.width + sizes.currencyGap + out.lira.block.width + sizes.kurusGap + out.kurus.block.width;
    };
    double total = measure();
    // The price keeps to 0.49 of the content because the unit price and code on its left may take
    // 0.48. The size limit ends the loop for a price that cannot fit.
    while (total > 0.49 * g.contentWidth() && size > 20) {
        size -= 1;
        sizes = priceSizesOf(size);
        total = measure();
    }
    // Lets the lower part of the price reach down beside the unit price line: a line at 210 and a
    // lira block 60 high put the top at 160.8.
    const double top = out.unitPrice.y - 0.82 * out.lira.block.height;
    out.currency.x = g.right() - total;
    // Lowers the smaller sign by 0.65 of the height difference; the kuruş instead stay level with
    // the top of the lira.
    out.currency.y = top + 0.65 * (out.lira.block.height - out.currency.block.height);
    out.lira.x = out.currency.x + out.currency.block.width + sizes.currencyGap;
    out.lira.y = top;
    out.kurus.x = out.lira.x + out.lira.block.width + sizes.kurusGap;
    out.kurus.y = top;
    if (input.showPrice && input.showVat) {
        PlacedLabelText note = place(measurer, QStringLiteral("KDV Dahildir"),
                                     {clampTo(0.046 * g.height * scale, 9.0, 16.0), 700}, unlimitedWidth);
        note.x = out.lira.x;
        // Bottom edges are aligned, so the note ends level with the unit price line.
        note.y = out.unitPrice.y + out.unitPrice.block.height - note.block.height;
        out.vatNote = note;
    }
}

// Needs middleTop from placeHeader and the final separatorY, so it has to come after both.
void placeMiddle(ShelfLabelLayout& out, const TsplLabelInput& input, double scale, const LabelTextMeasurer& measurer) {
    const CanvasLabelGeometry& g = out.geometry;
    const double width = g.contentWidth();
    double brandBlock = 0;
    const QString brand = input.model.brand.value_or(QString()).trimmed();
    if (input.showBrand && !brand.isEmpty()) {
        out.brand = place(measurer, brand, {clampTo(0.062 * g.height * scale, 11.0, 20.0), 700}, width, 1,
                          QStringLiteral("…"));
        out.brand->centredIn = width;
        brandBlock = out.brand->block.height + 2;
    }
    const QString& name = input.model.productName;
    double size = clampTo(0.165 * g.height * scale, 22.0, 58.0);
    out.name = place(measurer, name, {size, 900}, width, 2, QStringLiteral("..."));
    if (out.name.block.lines.size() > 1) {
        // A name that needs two lines restarts smaller, and without the font size setting: at a
        // height of 240, 39.6 drops to 30.
        size = clampTo(0.125 * g.height, 22.0, 40.0);
        out.name = place(measurer, name, {size, 900}, width, 2, QStringLiteral("..."));
    }
    // The space between header and separator less the brand: a separator at 130 and a middle
    // starting at 69 leave 58. The floor of 14 gives the loop below a usable target when almost
    // nothing is left.
    const double room = clampTo(out.separatorY - 3 - out.middleTop - brandBlock, 14.0, 400.0);
    // Only the height is tested here; a name too long for two lines is left to the ellipsis.
    while (out.name.block.height > room && size > 13) {
        size -= 1;
        out.name = place(measurer, name, {size, 900}, width, 2, QStringLiteral("..."));
    }
    out.name.centredIn = width;
    // Centres brand and name as one block: with 58 free and 50 used, it starts 4 below middleTop.
    const double top =
        out.middleTop + (out.separatorY - 3 - out.middleTop - (out.name.block.height + brandBlock)) / 2;
    if (out.brand) {
        out.brand->x = g.sideMargin;
        out.brand->y = top;
    }
    out.name.x = g.sideMargin;
    out.name.y = top + brandBlock;
}

// Case and outer spaces do not matter, so both an empty unit and Adet give the short form, while
// KG becomes kg.
QString unitTextOf(const QString& unit) {
    const QString lowered = unit.toLower().trimmed();
    return lowered.isEmpty() || lowered == u"adet" ? QStringLiteral("Ad.") : lowered;
}

void drawText(QPainter& painter, const QtLabelTextMeasurer& fonts, const PlacedLabelText& text) {
    painter.setFont(fonts.fontFor(text.style));
    for (qsizetype index = 0; index < text.block.lines.size(); ++index) {
        const double lineWidth = text.block.lineWidths[static_cast<size_t>(index)];
        // Centred texts are centred line by line, so they cannot share the plain block drawing.
        const double x = text.x + (text.centredIn ? (*text.centredIn - lineWidth) / 2 : 0.0);
        // QPainter places text by its baseline, so the ascent is added to the top of the block.
        const double baseline = text.y + text.block.ascent + static_cast<double>(index) * text.block.lineHeight;
        painter.drawText(QPointF(x, baseline), text.block.lines[index]);
    }
}

void drawBarcode(QPainter& painter, const ShelfLabelLayout& layout) {
    const auto modules = TsplCanvasLabelEngine::code128Modules(layout.barcodeData);
    // A code that cannot be encoded leaves the band blank; the code line above it still shows the
    // text.
    if (modules) TsplCanvasLabelEngine::drawBars(painter, *modules, layout.barcodeBand);
}

}  // namespace

std::pair<QString, QString> TsplCanvasShelfLabelGenerator::priceParts(double price) {
    // Whole kuruş first, so a price such as 1.999 reads 2,00 and never 1,100.
    const auto cents = static_cast<long long>(std::llround(price * 100));
    const long long lira = cents / 100;
    QString digits = QString::number(std::llabs(lira));
    // Inserting from the right keeps the remaining positions valid: 1234567 becomes 1234.567, then
    // 1.234.567.
    for (qsizetype position = digits.size() - 3; position > 0; position -= 3) digits.insert(position, u'.');
    // The sign is taken from the cents because the lira part may be zero: -0.50 gives -0 and 50.
    if (cents < 0) digits.prepend(u'-');
    return {digits, QStringLiteral("%1").arg(std::llabs(cents % 100), 2, 10, QLatin1Char('0'))};
}

ShelfLabelLayout TsplCanvasShelfLabelGenerator::layout(const TsplLabelInput& input, const std::optional<QImage>& logo,
                                                       const LabelTextMeasurer& measurer) {
    ShelfLabelLayout out;
    out.geometry = TsplCanvasLabelEngine::geometryOf(input.widthMm, input.heightMm, input.dpi, input.printableWidthDots);
    const CanvasLabelGeometry& g = out.geometry;
    const double scale = fontScaleOf(input.fontSize);
    const LabelModel& model = input.model;
    placeHeader(out, input, logo, measurer);

    const QString unitPrice = QString::number(model.unitPrice.value_or(model.price), 'f', 2);
    out.unitPrice = place(measurer, QStringLiteral("Birim Fiyatı: ") + unitPrice + QStringLiteral(" TL / ") + unitTextOf(model.unit),
                          {clampTo(0.05 * g.height * scale, 9.0, 17.0), 700}, 0.48 * g.contentWidth());
    out.unitPrice.x = g.sideMargin;
    // The lowest text is anchored to the bottom margin, and the rows above are each placed from
    // the one below.
    out.unitPrice.y = g.height - g.bottomMargin - out.unitPrice.block.height;

    const double bandHeight = clampTo(0.115 * g.height, 24.0, 36.0);
    const double bandTop = out.unitPrice.y - 2.5 - bandHeight;
    const QString barcode = model.barcode.value_or(QString());
    const QString shelf = model.shelfCode.value_or(QString()).trimmed();
    // The barcode is preferred and the shelf code steps in when it is empty, so bars and code line
    // carry the same value.
    out.barcodeData = !barcode.isEmpty() ? barcode : model.shelfCode.value_or(QString());
    out.barcodeBand = QRectF(g.sideMargin, bandTop, clampTo(0.44 * g.contentWidth(), 140.0, 300.0), bandHeight);
    const QString shelfPart = shelf.isEmpty() ? QString() : QStringLiteral("   Raf: ") + shelf;
    const QString codeText = out.barcodeData.isEmpty() ? shelfPart.trimmed() : QStringLiteral("Kod: ") + out.barcodeData + shelfPart;
    out.code = place(measurer, codeText,
                     {clampTo(0.058 * g.height * scale, 10.0, 19.0), 700}, 0.48 * g.contentWidth());
    out.code.x = g.sideMargin;
    out.code.y = bandTop - 2 - out.code.block.height;

    const QString origin = model.origin.isEmpty() ? QStringLiteral("TÜRKİYE") : model.origin;
    const QString date = model.timestamp.toLocalDate();  // yyyy-MM-dd
    // The date arrives year first; day, month and year are cut out by position and joined with
    // points.
    const QString dayMonthYear = date.mid(8, 2) + u'.' + date.mid(5, 2) + u'.' + date.left(4);
    out.origin = place(measurer, QStringLiteral("Menşei: ") + origin + QStringLiteral("  •  F.D.T: ") + dayMonthYear,
                       {clampTo(0.044 * g.height * scale, 8.5, 15.0), 600}, g.contentWidth());
    out.origin.x = g.sideMargin;
    out.origin.y = out.code.y - 2 - out.origin.block.height;

    // Runs even when the price is hidden; draw then skips the parts because showsPrice is false.
    placePrice(out, input, scale, measurer);
    out.showsPrice = input.showPrice;
    out.separatorY = out.origin.y - 2.5;
    // The line has to clear both the origin and the price, so the higher place wins: an origin at
    // 135 gives 132.5, a lira top at 130 gives 127, and 127 is used.
    if (input.showPrice) out.separatorY = std::min(out.separatorY, out.lira.y - 3);
    placeMiddle(out, input, scale, measurer);
    // Cleared only after the code line was built from it, so hiding the bars keeps the printed
    // code.
    if (!input.showBarcode) out.barcodeData.clear();
    return out;
}

QImage TsplCanvasShelfLabelGenerator::draw(const ShelfLabelLayout& layout, const std::optional<QImage>& logo,
                                           const QString& family) {
    const CanvasLabelGeometry& g = layout.geometry;
    QImage canvas = TsplCanvasLabelEngine::blankCanvas(g);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    // The family must be the one layout measured with, or centring and the joints between the
    // price parts shift.
    const QtLabelTextMeasurer fonts(family);
    if (logo && layout.logoTarget) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(*layout.logoTarget, *logo, layout.logoSource);
    }
    if (layout.businessName) drawText(painter, fonts, *layout.businessName);
    if (layout.brand) drawText(painter, fonts, *layout.brand);
    drawText(painter, fonts, layout.name);
    painter.setPen(QPen(Qt::black, 1.8));
    painter.drawLine(QPointF(g.sideMargin, layout.separatorY), QPointF(g.right(), layout.separatorY));
    painter.setPen(Qt::black);
    drawText(painter, fonts, layout.origin);
    drawText(painter, fonts, layout.code);
    if (!layout.barcodeData.isEmpty()) drawBarcode(painter, layout);
    drawText(painter, fonts, layout.unitPrice);
    if (layout.showsPrice) {
        drawText(painter, fonts, layout.currency);
        drawText(painter, fonts, layout.lira);
        drawText(painter, fonts, layout.kurus);
        if (layout.vatNote) drawText(painter, fonts, *layout.vatNote);
    }
    painter.end();
    return canvas;
}

QByteArray TsplCanvasShelfLabelGenerator::generateShelfLabelBytes(const TsplLabelInput& input,
                                                                  const std::optional<QString>& fontFamily) {
    const std::optional<QString> family = fontFamily ? fontFamily : TsplCanvasLabelEngine::ensureFontLoaded();
    std::optional<QImage> logo;
    if (input.showBusinessName && input.logoBytes && !input.logoBytes->isEmpty()) {
        QImage decoded = QImage::fromData(*input.logoBytes);
        // Data that cannot be decoded leaves the logo unset, and placeHeader falls back to the
        // business name.
        if (!decoded.isNull()) logo = std::move(decoded);
    }
    const QtLabelTextMeasurer measurer(family.value_or(QString()));
    const ShelfLabelLayout placed = layout(input, logo, measurer);
    const QImage canvas = draw(placed, logo, family.value_or(QString()));
    return TsplCanvasLabelEngine::labelCommands(placed.geometry, input.gapMm, input.direction, canvas);
}

}  // namespace korvala
