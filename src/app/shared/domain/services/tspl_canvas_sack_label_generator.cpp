/*
 * Draws the label of one sack onto a canvas and turns that canvas into printer commands. Sizes are
 * scaled from a base canvas of 384 by 240 dots and held within limits, and a running y stacks the
 * rows: header with date, sack badge with customer name, yield and net weight, extra rows on tall
 * labels, then bars and caption in the height that is left. Each text is measured before it is
 * drawn, because its neighbours and the next row depend on its size.
 */
#include "domain/services/tspl_canvas_sack_label_generator.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "domain/services/label_text_measurer.h"
#include "domain/services/tspl_canvas_label_engine.h"
#include "domain/services/tspl_label_helpers.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// Rounds to one place with a decimal point whatever the locale: 49.96 becomes 50.0.
QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

// Pairs measuring and drawing in one font family. It keeps only a reference to the painter, which
// must outlive it and still be active when draw is called.
class SackPainter {
public:
    SackPainter(QPainter& painter, const QString& family) : painter_(painter), fonts_(family) {}

    LabelTextBlock measure(const QString& text, double size, int weight, double maximumWidth = unlimitedWidth,
                           int maximumLines = 1, const QString& ellipsis = {}) const {
        return fonts_.layout(text, {size, weight}, maximumWidth, maximumLines, ellipsis);
    }

    // Size and weight must be the ones the block was measured with, or the text will not fill the
    // box it was placed by.
    void draw(const LabelTextBlock& block, double size, int weight, double x, double y) {
        TsplCanvasLabelEngine::drawBlock(painter_, fonts_.fontFor({size, weight}), block, x, y);
    }

private:
    QPainter& painter_;
    QtLabelTextMeasurer fonts_;
};

}  // namespace

QByteArray TsplCanvasSackLabelGenerator::generateHazelnutSackLabelBytes(const SackLabelInput& input,
                                                                        const std::optional<QString>& fontFamily,
                                                                        const Clock& clock) {
    // A given family wins; otherwise the label font is loaded, and if that yields none, an empty
    // family name is used further down.
    const std::optional<QString> family = fontFamily ? fontFamily : TsplCanvasLabelEngine::ensureFontLoaded();
    const int widthMm = clampTo(input.widthMm, 20, 150);
    // The head width every printer reports by default says nothing about wide media.
    const bool isHeadDefault = input.printableWidthDots && *input.printableWidthDots == 384 && widthMm > 54;
    // A reported 384 is dropped for a 100 mm label but kept for a 50 mm one.
    const CanvasLabelGeometry g = TsplCanvasLabelEngine::geometryOf(
        widthMm, input.heightMm, input.dpi, isHeadDefault ? std::nullopt : input.printableWidthDots);
    // Dots per millimetre, about 7.99 at 203 dpi, so a side margin of 2.5 mm comes to 20 dots.
    const double k = g.dpi / 25.4;
    const bool wide = g.widthMm >= 70;
    const bool tall = g.heightMm >= 45;
    // The tighter direction decides: a canvas of 768 by 360 gives min(2, 1.5) = 1.5, and the
    // header size becomes 20.25.
    const double d = std::min(g.width / 384.0, g.height / 240.0);
    const int side = roundHalfAway((g.widthMm <= 54 ? 2.5 : g.widthMm < 80 ? 3.0 : 4.0) * k);
    const double content = g.width - 2 * side;
    const double right = g.width - side;
    const double top = roundHalfAway((g.heightMm > 30 ? 2.5 : 1.5) * k);
    const double bottom = roundHalfAway((g.heightMm > 30 ? 3.0 : 2.0) * k);
    const double spacing = clampTo(2 * d, 2.0, 5.0);

    QImage canvas = TsplCanvasLabelEngine::blankCanvas(g);
    // Checked before the painter is opened, since nothing can be painted on a null image.
    if (canvas.isNull()) throw StateError(QStringLiteral("Etiket görüntüsü oluşturulamadı."));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    SackPainter text(painter, family.value_or(QString()));
    const auto rule = [&](double y) {
        painter.setPen(QPen(Qt::black, clampTo(1.2 * d, 1.0, 2.5)));
        painter.drawLine(QPointF(side, y), QPointF(right, y));
        painter.setPen(Qt::black);
    };

    const QString business = input.businessName.value_or(QString()).trimmed();
    const double headerSize = clampTo(13.5 * d, 11.0, 26.0);
    // The width shares of header and date add up to the whole content, 0.68 with 0.32 or 0.6 with
    // 0.4, so changing one means changing the other.
    const LabelTextBlock header = text.measure(business.isEmpty() ? QStringLiteral("KORVALA FINDIK") : business,
                                               headerSize, 800, (wide ? 0.68 : 0.6) * content);
    text.draw(header, headerSize, 800, side, top);
    // The time is shown in the local time zone of the machine that prints.
    const QDateTime printedAt =
        QDateTime::fromMSecsSinceEpoch(input.timestamp.value_or(clock.now()).epochMilliseconds());
    const double dateSize = clampTo(10 * d, 8.5, 18.0);
    const LabelTextBlock date =
        text.measure(printedAt.toString(QStringLiteral("dd.MM.yy HH:mm")), dateSize, 600, (wide ? 0.32 : 0.4) * content);
    text.draw(date, dateSize, 600, right - date.width, top + (header.height - date.height) / 2);
    double y = top + std::max(header.height, date.height) + clampTo(2 * d, 2.0, 6.0);
    rule(y);
    y += clampTo(3.5 * d, 3.0, 8.0);

    // The badge has no width limit and is measured first; the customer name gets what remains.
    const double badgeSize = clampTo(14.5 * d, 12.0, 32.0);
    const LabelTextBlock badge =
        text.measure(QStringLiteral("ÇUVAL %1 / %2").arg(input.sackIndex).arg(input.totalSacks), badgeSize, 900);
    const double padX = clampTo(6 * d, 5.0, 14.0);
    const double padY = clampTo(2.5 * d, 2.0, 7.0);
    const double badgeWidth = badge.width + 2 * padX;
    const double badgeHeight = badge.height + 2 * padY;
    const double radius = clampTo(5 * d, 4.0, 10.0);
    QPainterPath badgeShape;
    badgeShape.addRoundedRect(QRectF(right - badgeWidth, y, badgeWidth, badgeHeight), radius, radius);
    painter.fillPath(badgeShape, Qt::black);
    // White applies to the badge text alone. Without the return to black, the name would be drawn
    // white on white.
    painter.setPen(Qt::white);
    text.draw(badge, badgeSize, 900, right - badgeWidth + padX, y + padY);
    painter.setPen(Qt::black);
    const double nameSize = clampTo(16 * d, 13.0, 34.0);
    // With a content width of 344, a badge of 150 and a scale of 1, the name gets 344 - 150 - 8 =
    // 186. Only tall labels allow it a second line.
    const LabelTextBlock name = text.measure(input.customerName, nameSize, 800,
                                             content - badgeWidth - clampTo(8 * d, 6.0, 16.0), tall ? 2 : 1,
                                             QStringLiteral("…"));
    text.draw(name, nameSize, 800, side, y + (badgeHeight - name.height) / 2);
    y += std::max(name.height, badgeHeight) + clampTo(3 * d, 3.0, 8.0);

    const double batchSize = clampTo(13.5 * d, 11.0, 26.0);
    const LabelTextBlock yield =
        text.measure(QStringLiteral("Randıman: %1 R").arg(oneDecimal(input.rendiment)), batchSize, 800);
    const LabelTextBlock net = text.measure(QStringLiteral("Parti Net: %1 kg").arg(oneDecimal(input.netKg)), batchSize, 800);
    text.draw(yield, batchSize, 800, side, y);
    text.draw(net, batchSize, 800, right - net.width, y);
    y += std::max(yield.height, net.height) + spacing;

    // These rows add to y only when they are printed, so a missing one leaves its height to the
    // bars.
    if (tall) {
        // One weight above 0.01 is enough to print both: a tare of 0 with a gross of 51 reads 0.0
        // and 51.0.
        if (input.grossKg > 0.01 || input.tareKg > 0.01) {
            const double size = clampTo(10.5 * d, 9.0, 18.0);
            const LabelTextBlock weights =
                text.measure(QStringLiteral("Dara: %1 kg  |  Brüt: %2 kg").arg(oneDecimal(input.tareKg), oneDecimal(input.grossKg)),
                             size, 600, content);
            text.draw(weights, size, 600, side, y);
            y += weights.height + spacing;
        }
        const QString warehouse = input.warehouseName.value_or(QString()).trimmed();
        if (!warehouse.isEmpty()) {
            const double size = clampTo(10 * d, 8.5, 16.0);
            const LabelTextBlock depot = text.measure(QStringLiteral("Depo: ") + warehouse, size, 600, content);
            text.draw(depot, size, 600, side, y);
            y += depot.height + spacing;
        }
    }
    rule(y);
    y += clampTo(3 * d, 3.0, 6.0);

    const QString receipt = input.receiptNo.trimmed();
    // Without a receipt number the sack index supplies the code, so the third sack carries EM-3.
    const QString code = receipt.isEmpty() ? QStringLiteral("EM-%1").arg(input.sackIndex) : receipt;
    const double captionSize = clampTo(11 * d, 9.0, 20.0);
    const LabelTextBlock caption = text.measure(
        QStringLiteral("#%1  (Çuval %2/%3)").arg(code).arg(input.sackIndex).arg(input.totalSacks), captionSize, 700);
    const double barLimit = tall ? 130 : g.heightMm < 38 ? 42 : 65;
    // Takes the height still free above the bottom margin. With height 240, bottom 16, y 140, a
    // caption of 14 and a scale of 1, 66 is free, which a 30 mm label cuts to 42. The floor of 18
    // holds even if less is free.
    const double barHeight = clampTo(g.height - bottom - y - caption.height - 4 * d, 18.0, barLimit);
    // Too narrow a label for the symbol's usual width still gets bars inside its margins.
    const double barWidth = clampTo(0.82 * content, 180.0, content - 10);
    // A code the symbol refuses (a Turkish letter) prints without bars; the caption still names it.
    if (const auto modules = TsplCanvasLabelEngine::code128Modules(code)) {
        // The bars are centred in the content; with a width of 344 they take about 282 and start
        // 31 from the margin.
        TsplCanvasLabelEngine::drawBars(painter, *modules, QRectF(side + (content - barWidth) / 2, y, barWidth, barHeight));
    }
    // Centred as well, but a caption wider than the content starts at the left margin. Its y
    // counts the bar height even when no bars were drawn.
    text.draw(caption, captionSize, 700, std::max<double>(side, side + (content - caption.width) / 2),
              y + barHeight + spacing);
    // Painting has to be finished before the canvas is read for the commands.
    painter.end();
    // The fixed 1 stands where the shelf label passes its input's direction, so a sack label
    // cannot be turned by its input.
    return TsplCanvasLabelEngine::labelCommands(g, input.gapMm, 1, canvas);
}

}  // namespace korvala
