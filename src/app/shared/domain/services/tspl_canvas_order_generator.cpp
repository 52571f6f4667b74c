/*
 * Turns one order into printer commands, with one bitmap and one PRINT per page.
 * generateOrderLabelBytes fills a single OrderPageParams with geometry, text sizes and texts, and
 * the painter uses it both to measure and to paint. Measuring comes first, because the item
 * heights decide the page length on continuous media and the page breaks on cut labels. The QR
 * code is a separate printer command after the bitmap, so its text and cell size are settled here.
 */
#include "domain/services/tspl_canvas_order_generator.h"

#include <QDateTime>
#include <cmath>
#include <numeric>

#include "domain/printing/dynamic_label_size_engine.h"
#include "domain/services/tspl_canvas_label_engine.h"
#include "domain/services/tspl_canvas_order_painter.h"
#include "domain/services/tspl_label_helpers.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// The printer reads the QR text up to the end of its line, so no control character may stay.
QString qrCommandText(const QString& text) {
    QString clean;
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        // Besides the ASCII control characters this drops the range 0x80 to 0x9F, which also holds
        // control codes.
        if (code < 32 || code == 127 || (code >= 0x80 && code < 0xA0)) continue;
        // A double quote would end the quoted QRCODE argument early, so a"b is sent as a'b.
        clean += code == u'"' ? QChar(u'\'') : character;
    }
    return clean;
}

double sumOf(const std::vector<double>& heights, std::size_t from) {
    return std::accumulate(heights.begin() + static_cast<std::ptrdiff_t>(from), heights.end(), 0.0);
}

}  // namespace

// Works out the page in dots, with k as dots per millimetre. A 50 x 30 mm label at 203 dpi gets a
// page of 384 x 240 dots, left 32, right 384 - 44 - 2 = 338 and a usable width of 306.
CanvasOrderGeometry TsplCanvasOrderGenerator::geometryOf(int widthMm, int heightMm, int dpi,
                                                         std::optional<int> printableWidthDots) {
    CanvasOrderGeometry g;
    g.dpi = dpi < 100 ? 203 : dpi;
    g.k = g.dpi / 25.4;
    g.widthMm = clampTo(widthMm, 20, 150);
    g.heightMm = clampTo(heightMm, 15, 300);
    const bool isWide = g.widthMm > 54;
    const int fullWidth = roundHalfAway(g.dpi * g.widthMm / 25.4);
    int printable = isWide ? fullWidth : std::min(fullWidth, roundHalfAway(48 * g.dpi / 25.4));
    if (printableWidthDots && *printableWidthDots > 100) printable = std::min(printable, *printableWidthDots);
    // Rounds up to a multiple of 8, which rasterRows and the BITMAP width in bytes rely on.
    g.pageWidth = (printable + 7) / 8 * 8;
    g.pageHeight = roundHalfAway(g.dpi * g.heightMm / 25.4);
    g.left = roundHalfAway((isWide ? 5 : 4) * g.k);
    g.right = roundHalfAway(g.pageWidth - roundHalfAway((isWide ? 3.5 : 5.5) * g.k) - 2);
    g.usableWidth = clampTo(g.right - g.left, 60.0, 1000.0);
    g.top = roundHalfAway((g.heightMm > 30 ? 2.5 : 1) * g.k);
    g.bottomReserve = (g.heightMm > 30 ? 2 : 2.5) * g.k;
    // Serves both as the height budget for pagination and as the lower edge of the print area on
    // cut labels.
    g.availableHeight = g.pageHeight - g.bottomReserve - 2;
    g.qrBottomMargin = (g.heightMm <= 30 ? 3 : g.heightMm > 40 ? 2 : 1.5) * g.k;
    g.qrRightReserve = (isWide ? 2.5 : 7) * g.k;
    return g;
}

// The result is in dots per QR module. Finer heads get more dots so that the printed size stays
// close: 2 dots at 203 dpi and 3 at 300 dpi are both about 0.25 mm.
int TsplCanvasOrderGenerator::qrCellSize(bool isLarge, int heightMm, int dpi) {
    const bool isFine = dpi >= 300;
    if (!isLarge) return isFine ? 3 : 2;
    if (heightMm > 40) return isFine ? 5 : 4;
    if (heightMm > 30) return isFine ? 4 : 3;
    // Large labels of 30 mm or less use 2 at any dpi.
    return 2;
}

// Returns the number of items on each page, in order; a final 0 is a page for the footer alone.
// The last page must fit closingBudget, which leaves room for the footer. Heights 40, 40, 40 with
// budgets 90, 120 and 60 give 2 and 1. Needs at least one height, which the caller ensures with
// its fallback item.
std::vector<int> TsplCanvasOrderGenerator::paginate(const std::vector<double>& heights, double firstBudget,
                                                    double pageBudget, double closingBudget) {
    const std::size_t count = heights.size();
    std::size_t next = 0;
    std::vector<int> pages;
    // Fills one page; true when pagination is over.
    const auto fill = [&](double budget) {
        // The first item of a page is taken even when it exceeds the budget; otherwise the page
        // would stay empty and the loop would never advance.
        const std::size_t start = next;
        double used = 0;
        while (next < count && (next == start || used + heights[next] <= budget)) used += heights[next++];
        pages.push_back(static_cast<int>(next - start));
        if (next < count) return false;
        // The footer did not fit beside these items.
        if (pages.back() == 1) {
            // Taking back a page's only item would leave that page empty and place the same item
            // again without end, so the footer gets its own page.
            pages.push_back(0);
            return true;
        }
        // Hands the last item back so that the next page carries it with the footer: heights 40,
        // 40 with budgets 90, 120 and 60 give 1 and 1.
        --pages.back();
        --next;
        return false;
    };
    if (fill(firstBudget)) return pages;
    while (next < count) {
        // Tested before filling a page, so the remaining items join the footer as soon as they fit
        // beside it.
        if (sumOf(heights, next) <= closingBudget) {
            pages.push_back(static_cast<int>(count - next));
            break;
        }
        if (fill(pageBudget)) break;
    }
    return pages;
}

// Expects a width divisible by 8, as geometryOf produces, and an opaque page, since alpha is not
// looked at.
QByteArray TsplCanvasOrderGenerator::rasterRows(const QImage& page) {
    const QImage rgba = page.convertToFormat(QImage::Format_RGBA8888);
    const int rowBytes = rgba.width() / 8;
    QByteArray rows(static_cast<qsizetype>(rowBytes) * rgba.height(), static_cast<char>(0xFF));
    auto* out = reinterpret_cast<unsigned char*>(rows.data());
    for (int row = 0; row < rgba.height(); ++row) {
        const uchar* pixel = rgba.constScanLine(row);
        unsigned char* rowOut = out + static_cast<qsizetype>(row) * rowBytes;
        for (int column = 0; column < rowBytes * 8; ++column, pixel += 4) {
            // A grey of 159 prints black and 160 stays white.
            if (((77 * pixel[0] + 150 * pixel[1] + 29 * pixel[2]) >> 8) < 160) {
                rowOut[column >> 3] &= static_cast<unsigned char>(~(0x80 >> (column & 7)));
            }
        }
    }
    return rows;
}

QByteArray TsplCanvasOrderGenerator::generateOrderLabelBytes(const CanvasOrderInput& in,
                                                             const std::optional<QString>& fontFamily) {
    // A family given by the caller wins and skips font loading; with neither, the painter gets an
    // empty name.
    const std::optional<QString> family = fontFamily ? fontFamily : TsplCanvasLabelEngine::ensureFontLoaded();
    const TsplCanvasOrderPainter painter(family.value_or(QString()));
    OrderPageParams p;
    p.geometry = geometryOf(in.widthMm, in.heightMm, in.dpi, in.printableWidthDots);
    // A reference, so the page height set later for continuous media reaches the painter through
    // p.
    CanvasOrderGeometry& g = p.geometry;
    const double scale = in.fontSize == u"Küçük" ? 0.88 : in.fontSize == u"Büyük" ? 1.15 : 1.0;
    p.isLarge = g.widthMm >= 70;
    p.isTall = g.heightMm > 40;
    p.fontScale = scale;
    p.headerSize = (p.isLarge ? (p.isTall ? 26 : 21) : 18) * scale;
    p.detailSize = (p.isLarge ? (p.isTall ? 22 : 18) : 15) * scale;
    p.note = in.note.value_or(QString()).trimmed();
    p.noteSize = DynamicLabelSizeEngine::noteSize(p.note.size(), p.isLarge, p.isTall) * scale;

    const QString qrData = in.qrData.value_or(QString()).trimmed();
    // Cleaned once here, so the size estimate below and the printed command use the same text.
    const QString qrText = qrCommandText(qrData.isEmpty() ? QStringLiteral("order|") + in.orderNo : qrData);
    p.qrShown = in.showQrCode && !qrText.isEmpty();
    p.qrCell = qrCellSize(p.isLarge, g.heightMm, g.dpi);
    // Side of the reserved square in dots: 20 characters at cell 4 take 29 * 4 = 116.
    p.qrSide = (qrText.size() <= 25 ? 29 : 35) * p.qrCell;
    p.totalSize = (p.isLarge ? (p.isTall ? 32 : 26) : 23) * scale;
    // Small labels shrink the total when a QR code is shown: 23 becomes 16.1 at normal size, and
    // the large font's 18.5 is capped at 16.5.
    if (p.qrShown && !p.isLarge) p.totalSize = clampTo(p.totalSize * 0.7, 14.0, 16.5);

    if (in.showDate && in.timestamp) {
        // Formatted in the computer's local time zone.
        p.dateText =
            QDateTime::fromMSecsSinceEpoch(in.timestamp->epochMilliseconds()).toString(QStringLiteral("dd.MM HH:mm"));
    }
    // A missing, empty or non-array list is replaced by one item built from the product fields, so
    // there is at least one height to paginate.
    Json items = in.items && in.items->is_array() && !in.items->empty() ? *in.items : Json::array();
    if (items.empty()) {
        Json item = {{"product_name", in.productName.trimmed().toStdString()}, {"quantity", in.quantity}};
        if (in.totalAmount) item["total"] = *in.totalAmount;
        items.push_back(std::move(item));
    }
    p.itemsCount = in.itemsCount.value_or(static_cast<int>(items.size()));
    p.showBusinessName = in.showBusinessName;
    p.showCustomerName = in.showCustomerName;
    p.showOrderNo = in.showOrderNo;
    p.showItemsCount = in.showItemsCount;
    p.showTotalAmount = in.showTotalAmount;
    p.businessName = in.businessName.value_or(QString()).trimmed();
    p.customerName = in.customerName;
    p.phone = in.customerPhone.value_or(QString()).trimmed();
    p.orderNo = in.orderNo;
    p.paymentStatus = in.paymentStatus;
    p.totalAmount = in.totalAmount;
    p.discountAmount = in.discountAmount;
    p.previousDebt = in.previousDebt;

    std::vector<MeasuredOrderItem> measured;
    std::vector<double> heights;
    for (const Json& item : items) {
        measured.push_back(painter.measureItem(p, item));
        heights.push_back(measured.back().height);
    }
    const double firstHeader = painter.measurePage1HeaderHeight(p);
    const double footer = painter.measureClosingFooterHeight(p);
    const double content = sumOf(heights, 0) + firstHeader + footer;
    const bool isContinuous = in.gapMm <= 0;
    int sizeHeightMm = g.heightMm;
    // One page with all items, unless pagination below replaces it.
    std::vector<int> counts{static_cast<int>(measured.size())};
    if (isContinuous) {
        // The page grows or shrinks to its content. At 203 dpi, content of 400 dots with a reserve
        // of 20 needs 53.05 mm, so 54 mm and 432 dots. g.heightMm keeps the requested value, so
        // the sizes already measured stay valid.
        sizeHeightMm = static_cast<int>(std::ceil(clampTo((content + g.bottomReserve + 4) / g.k, 15.0, 300.0)));
        g.pageHeight = roundHalfAway(g.dpi * sizeHeightMm / 25.4);
    } else if (in.paginateOnOverflow && content > g.availableHeight) {
        const double nextHeader = painter.measureContinuationHeaderHeight(p);
        // The first page gives up room for the full header and later ones for the continuation
        // header; the closing budget also subtracts the footer.
        counts = paginate(heights, g.availableHeight - firstHeader - 2, g.availableHeight - nextHeader,
                          g.availableHeight - nextHeader - footer);
    }
    std::size_t first = 0;
    for (const int count : counts) {
        // Cuts the measured items into consecutive runs; a count of 0 makes a page without items.
        p.pages.emplace_back(measured.begin() + static_cast<std::ptrdiff_t>(first),
                             measured.begin() + static_cast<std::ptrdiff_t>(first + static_cast<std::size_t>(count)));
        first += static_cast<std::size_t>(count);
    }

    const UsablePrintArea area{g.left, g.top, g.right,
                               isContinuous ? double(roundHalfAway(g.pageHeight - g.bottomReserve - 2)) : g.availableHeight};
    TsplBuffer out;
    for (int index = 0; index < static_cast<int>(p.pages.size()); ++index) {
        const PaintedOrderPage page = painter.paintPage(p, index);
        // A missing page would still count as delivered, so the whole label fails instead.
        if (page.image.isNull()) throw StateError(QStringLiteral("Etiket görüntüsü oluşturulamadı."));
        // Runs before any command of this page is added to the output.
        DynamicLabelSizeEngine::validatePageLayout(page.elements, index, area);
        writeLabelHeader(out, g.widthMm, sizeHeightMm, isContinuous ? 0 : in.gapMm, in.direction, false);
        // The painted image must have exactly the geometry's size, or the announced bytes and the
        // row data would differ.
        out.addAll(bitmapCommand(0, 0, g.pageWidth / 8, g.pageHeight, rasterRows(page.image)));
        if (page.qrPosition) {
            // Comes after the bitmap and before PRINT, which prints what the page holds by then.
            // The text is inserted last, so a "%1" inside it is not taken for a marker.
            out.writeln(QStringLiteral("QRCODE %1,%2,M,%3,A,0,\"%4\"")
                            .arg(page.qrPosition->x())
                            .arg(page.qrPosition->y())
                            .arg(p.qrCell)
                            .arg(qrText));
        }
        out.writeln(QStringLiteral("PRINT 1,1"));
    }
    return out.bytes();
}

}  // namespace korvala
