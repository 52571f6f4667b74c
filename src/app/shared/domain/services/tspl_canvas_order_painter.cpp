/*
 * Lays out an order label in dots and paints its pages as images. The measuring methods never read
 * p.pages, so heights can be taken before the items are split into pages; paintPage needs the
 * finished split and moves a y coordinate down from header to items to, on the last page, the
 * footer. Gaps and text styles are written out once for measuring and again for painting, so a
 * change on one side has to be repeated on the other, or the measured heights stop matching the
 * page. Each painted page also carries the boxes of what was placed on it.
 */
#include "domain/services/tspl_canvas_order_painter.h"

#include <QPainter>
#include <algorithm>

#include "domain/printing/dynamic_label_size_engine.h"
#include "domain/services/tspl_canvas_label_engine.h"
#include "domain/services/tspl_label_helpers.h"

namespace korvala {

namespace {

// Uses a decimal point whatever the locale and no thousands separator: 1234.5 becomes 1234.50.
QString painterMoney(double value) { return QString::number(value, 'f', 2); }

}  // namespace

// On a large label name and detail share a row. The detail is laid out first, on up to 0.65 of the
// width, and the name gets the rest less a gap of 12: with 380 usable and a detail 120 wide, that
// is 248. Otherwise the two are stacked, each over the full width.
MeasuredOrderItem TsplCanvasOrderPainter::measureItem(const OrderPageParams& p, const Json& item) const {
    const double usable = p.geometry.usableWidth;
    MeasuredOrderItem measured;
    measured.detail = layout(DynamicLabelSizeEngine::itemDetailText(item), {p.detailSize, 600},
                             p.isLarge ? 0.65 * usable : usable, p.isLarge ? 1 : 2);
    const double nameWidth = p.isLarge ? clampTo(usable - measured.detail.width - 12, 60.0, usable) : usable;
    measured.name = layout(DynamicLabelSizeEngine::itemNameText(item), {p.headerSize, 700}, nameWidth, 2);
    // Has to equal what paintPage adds to y for the same item. In the stacked form, the 2.5 is the
    // 0.5 under the name plus the 2 under the detail.
    measured.height = p.isLarge ? std::max(measured.name.height, measured.detail.height) + (p.isTall ? 5 : 2.5)
                                : measured.name.height + measured.detail.height + 2.5;
    return measured;
}

// A text that is switched off or empty gets no row, so the column may end up empty with width and
// height 0, which customerBlock reads as nothing beside the name.
TsplCanvasOrderPainter::RightColumn TsplCanvasOrderPainter::rightColumn(const OrderPageParams& p,
                                                                         const QString& orderText) const {
    const double width = 0.52 * p.geometry.usableWidth;
    RightColumn column;
    const auto add = [&](const char* name, const QString& text, int weight) {
        LabelTextBlock block = layout(text, {p.detailSize, weight}, width, 1);
        // The gap lies only between texts: three texts 14 high make 44, not 45.
        if (!column.texts.empty()) column.height += 1;
        column.height += block.height;
        column.width = std::max(column.width, block.width);
        column.texts.emplace_back(QString::fromLatin1(name), std::move(block));
    };
    if (p.showOrderNo) add("OrderNo", orderText, 700);
    if (!p.dateText.isEmpty()) add("Date", p.dateText, 600);
    const QString phone = TsplCanvasLabelEngine::formatCompactPhone(p.phone);
    if (!phone.isEmpty()) add("CustomerPhone", phone, 600);
    return column;
}

TsplCanvasOrderPainter::SizedBlock TsplCanvasOrderPainter::customerBlock(const OrderPageParams& p,
                                                                          const RightColumn& column) const {
    if (!p.showCustomerName) return {};
    const double usable = p.geometry.usableWidth;
    // The name keeps a gap of 8 to the column: 380 usable and a column 150 wide leave 222.
    const double width = column.width > 0 ? clampTo(usable - column.width - 8, 60.0, usable) : usable;
    const QString name = DynamicLabelSizeEngine::displayCustomerName(p.customerName);
    double size = (p.isLarge ? (p.isTall ? 54 : 46) : 36) * p.fontScale;
    LabelTextBlock block = layout(name, {size, 900}, width, 2, QStringLiteral("…"));
    // The name may be 10 taller than the column, and 68 is allowed in any case: a column of 44
    // gives 68, one of 70 gives 80.
    const double limit = std::max(column.height + 10, 68.0);
    // Shrinking stops once the size is 22 or less, so a very long name can still be cut with an
    // ellipsis. The final size is returned with the block because the drawing font must match the
    // measured one.
    while ((block.height > limit || block.didOverflow) && size > 22) {
        size -= 1;
        block = layout(name, {size, 900}, width, 2, QStringLiteral("…"));
    }
    return {block, size};
}

// The result is the y at which the items start, top margin included, not the bare height of the
// header.
double TsplCanvasOrderPainter::measurePage1HeaderHeight(const OrderPageParams& p) const {
    const double usable = p.geometry.usableWidth;
    double y = p.geometry.top;
    if (p.showBusinessName && !p.businessName.isEmpty()) {
        y += layout(p.businessName, {0.95 * p.detailSize, 800}, usable, 1, QStringLiteral("…")).height + 2;
    }
    // The number of pages is not an input here, so 1/9 holds the space of a one-digit counter. The
    // width of this text matters, since it can narrow the customer name and so change its height.
    const RightColumn column = rightColumn(p, QStringLiteral("#%1 (1/9)").arg(p.orderNo));
    y += std::max(customerBlock(p, column).block.height, column.height) + 2;
    if (p.previousDebt > 0.001) {
        y += layout(QStringLiteral("Geçmiş Borç: %1 TL").arg(painterMoney(p.previousDebt)), {p.detailSize, 700}, usable).height +
             1.5;
    }
    // Divider stroke plus the gap under it, the same amounts paintPage adds after drawing the
    // line.
    return y + (p.isLarge ? 2 : 1.2) + 1.5;
}

// With a date the header keeps to 0.55 of the width, because paintPage sets the date beside it on
// up to 0.4. The three values are filled in by one arg call, so a percent sign in the order number
// is not taken for a marker.
LabelTextBlock TsplCanvasOrderPainter::continuationBlock(const OrderPageParams& p, const QString& counter) const {
    const bool dated = !p.dateText.isEmpty();
    return layout(QStringLiteral("#%1 (%2)%3").arg(p.orderNo, counter, dated ? QString() : QStringLiteral(" - Devam")),
                  {p.headerSize, 700}, (dated ? 0.55 : 1.0) * p.geometry.usableWidth, 1);
}

// Includes the top margin, like the first page's measure. The text is longer than the one
// continuationBlock draws and may wrap, so the height reserved can exceed the height used.
double TsplCanvasOrderPainter::measureContinuationHeaderHeight(const OrderPageParams& p) const {
    const bool dated = !p.dateText.isEmpty();
    const LabelTextBlock header =
        layout(QStringLiteral("Sip #%1 (9/9)%2").arg(p.orderNo, dated ? QString() : QStringLiteral(" - Devam")),
               {p.headerSize, 700}, (dated ? 0.55 : 1.0) * p.geometry.usableWidth);
    return p.geometry.top + std::max(header.height, p.headerSize) + 2 + 2.5;
}

QString TsplCanvasOrderPainter::paymentText(const OrderPageParams& p) const {
    QString text = QStringLiteral("Ödeme: ") + p.paymentStatus;
    if (p.showItemsCount && p.itemsCount > 0) text += QStringLiteral(" • %1 ürün").arg(p.itemsCount);
    return text;
}

// Dereferences totalAmount, so callers must first check that it is set, as both present callers
// do. A discount of 0.009 or less is left out, which keeps rounding residue off the label.
QString TsplCanvasOrderPainter::totalText(const OrderPageParams& p) const {
    if (p.discountAmount > 0.009) {
        return QStringLiteral("TOPLAM: %1 TL (İnd: -%2 TL)").arg(painterMoney(*p.totalAmount), painterMoney(p.discountAmount));
    }
    return QStringLiteral("TOPLAM: %1 TL").arg(painterMoney(*p.totalAmount));
}

// Width left of the QR code for the footer texts. Without a position yet, the code is assumed to
// sit 4 from the right edge: left 10, right 390 and a side of 100 give 390 - 10 - 104 - 8 = 268.
double TsplCanvasOrderPainter::footerWidth(const OrderPageParams& p, std::optional<double> qrX) const {
    const CanvasOrderGeometry& g = p.geometry;
    if (!p.qrShown) return g.usableWidth;
    const double room = qrX ? *qrX - g.left - 8 : g.right - g.left - (p.qrSide + 4) - 8;
    return clampTo(room, 60.0, g.usableWidth);
}

double TsplCanvasOrderPainter::measureClosingFooterHeight(const OrderPageParams& p) const {
    const double width = footerWidth(p, std::nullopt);
    double sum = 0;
    if (!p.note.isEmpty()) {
        sum += layout(QStringLiteral("Not: ") + p.note, {p.noteSize, 600, true}, width, 6).height + 1.5;
    }
    sum += layout(paymentText(p), {p.headerSize, 600}, width, 1, QStringLiteral("…")).height + 1.5;
    if (p.showTotalAmount && p.totalAmount) sum += layout(totalText(p), {p.totalSize, 700}, width).height + 1.5;
    // The code stands beside the texts, so the taller of the two counts, not their sum: texts of
    // 60 next to a code of 84 need 88.
    if (p.qrShown) sum = std::max(sum, p.qrSide + 4);
    return sum + (p.isTall ? 3 : 1);
}

// The index must lie within p.pages, and the items must have been measured with this painter's
// font, since their blocks are drawn without a new layout.
PaintedOrderPage TsplCanvasOrderPainter::paintPage(const OrderPageParams& p, int index) const {
    const CanvasOrderGeometry& g = p.geometry;
    const int pageCount = static_cast<int>(p.pages.size());
    PaintedOrderPage out;
    out.image = QImage(g.pageWidth, g.pageHeight, QImage::Format_RGBA8888);
    // A failed allocation is handed back as a null image with no elements; the caller has to test
    // for it.
    if (out.image.isNull()) return out;
    setOneDotPerPoint(out.image);
    // A new QImage holds undefined pixels until it is filled.
    out.image.fill(Qt::white);
    QPainter painter(&out.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    const double stroke = p.isLarge ? 2 : 1.2;
    const auto draw = [&](const QString& name, const LabelTextBlock& block, const LabelTextStyle& style, double x,
                          double y) {
        TsplCanvasLabelEngine::drawBlock(painter, fonts_.fontFor(style), block, x, y);
        out.elements.push_back({name, x, y, block.width, block.height});
    };
    const auto line = [&](const QString& name, double y) {
        painter.setPen(QPen(Qt::black, stroke));
        painter.drawLine(QPointF(g.left, y), QPointF(g.right, y));
        painter.setPen(Qt::black);
        out.elements.push_back({name, g.left, y, g.right - g.left, stroke});
    };

    double y = g.top;
    if (index == 0) {
        double v = g.top;
        if (p.showBusinessName && !p.businessName.isEmpty()) {
            const LabelTextBlock business =
                layout(p.businessName, {0.95 * p.detailSize, 800}, g.usableWidth, 1, QStringLiteral("…"));
            draw(QStringLiteral("BusinessName"), business, {0.95 * p.detailSize, 800},
                 g.left + clampTo((g.usableWidth - business.width) / 2, 0.0, g.usableWidth), g.top);
            v = g.top + business.height + 2;
        }
        const QString orderText =
            pageCount >= 2 ? QStringLiteral("#%1 (1/%2)").arg(p.orderNo).arg(pageCount) : QStringLiteral("#") + p.orderNo;
        const RightColumn column = rightColumn(p, orderText);
        double columnY = v;
        for (const auto& [name, block] : column.texts) {
            // The weights repeat those given to rightColumn's texts; another weight would make the
            // drawn width differ from block.width and break the right alignment.
            draw(name, block, {p.detailSize, name == u"OrderNo" ? 700 : 600}, g.right - block.width, columnY);
            columnY += block.height + 1;
        }
        const SizedBlock customer = customerBlock(p, column);
        if (p.showCustomerName) draw(QStringLiteral("CustomerName"), customer.block, {customer.size, 900}, g.left, v);
        y = v + std::max(customer.block.height, column.height) + 2;
        if (p.previousDebt > 0.001) {
            const LabelTextBlock debt =
                layout(QStringLiteral("Geçmiş Borç: %1 TL").arg(painterMoney(p.previousDebt)), {p.detailSize, 700}, g.usableWidth);
            draw(QStringLiteral("CustomerDebt"), debt, {p.detailSize, 700}, g.left, y);
            y += debt.height + 1.5;
        }
        line(QStringLiteral("HeaderDivider"), y);
        y += stroke + 1.5;
    } else {
        const LabelTextBlock header = continuationBlock(p, QStringLiteral("%1/%2").arg(index + 1).arg(pageCount));
        draw(QStringLiteral("ContinuationHeader"), header, {p.headerSize, 700}, g.left, g.top);
        if (!p.dateText.isEmpty()) {
            const LabelTextBlock date = layout(p.dateText, {0.88 * p.headerSize, 500}, 0.4 * g.usableWidth);
            double x = g.right - date.width;
            // On a small label the date follows the header at a gap of 14 instead of standing at
            // the right edge. With left 10, right 390, a header of 150 and a date of 90 it starts
            // at 174, and never further right than 300.
            if (!p.isLarge) x = std::max(g.left, std::min(header.width + g.left + 14, g.right - date.width));
            draw(QStringLiteral("Date"), date, {0.88 * p.headerSize, 500}, x, g.top);
        }
        y = g.top + std::max(header.height, p.headerSize) + 2;
        line(QStringLiteral("HeaderDivider"), y);
        y += 2.5;
    }

    int number = 1;
    // Numbering restarts on each page, so the first item of the second page is ItemName_2_1. A
    // page without items goes straight to the divider.
    for (const MeasuredOrderItem& item : p.pages[static_cast<std::size_t>(index)]) {
        const QString suffix = QStringLiteral("%1_%2").arg(index + 1).arg(number++);
        if (p.isLarge) {
            draw(QStringLiteral("ItemName_") + suffix, item.name, {p.headerSize, 700}, g.left, y);
            draw(QStringLiteral("ItemDetail_") + suffix, item.detail, {p.detailSize, 600},
                 clampTo(g.right - item.detail.width, g.left, g.right), y);
            y += std::max(item.name.height, item.detail.height) + (p.isTall ? 5 : 2.5);
        } else {
            draw(QStringLiteral("ItemName_") + suffix, item.name, {p.headerSize, 700}, g.left, y);
            y += item.name.height + 0.5;
            draw(QStringLiteral("ItemDetail_") + suffix, item.detail, {p.detailSize, 600}, g.left, y);
            y += item.detail.height + 2;
        }
    }
    y += 1.5;
    line(QStringLiteral("ItemsDivider"), y);

    if (index == pageCount - 1) {
        y += 2.5;
        std::optional<double> qrX;
        if (p.qrShown) {
            // The printer needs whole dots. Page width 400, side 84 and a reserve of 12 give 304,
            // then held between the margins.
            const int x = clampTo(roundHalfAway(g.pageWidth - p.qrSide - g.qrRightReserve), roundHalfAway(g.left),
                                  roundHalfAway(g.right - p.qrSide));
            // The code starts level with the footer but is pulled up if it would run into the
            // bottom margin: with height 240, side 84 and margin 8, a y of 170 becomes 148.
            const int top = clampTo(roundHalfAway(y), roundHalfAway(g.top),
                                    roundHalfAway(g.pageHeight - p.qrSide - g.qrBottomMargin));
            out.qrPosition = QPoint(x, top);
            // Only the box is recorded; no QR pixels go into the image.
            out.elements.push_back({QStringLiteral("QRCode"), double(x), double(top), p.qrSide, p.qrSide});
            qrX = x;
        }
        const double width = footerWidth(p, qrX);
        if (!p.note.isEmpty()) {
            const LabelTextBlock note = layout(QStringLiteral("Not: ") + p.note, {p.noteSize, 600, true}, width, 6);
            draw(QStringLiteral("FooterNote"), note, {p.noteSize, 600, true}, g.left, y);
            y += note.height + 1.5;
        }
        const LabelTextBlock payment = layout(paymentText(p), {p.headerSize, 600}, width, 1, QStringLiteral("…"));
        draw(QStringLiteral("FooterPayment"), payment, {p.headerSize, 600}, g.left, y);
        if (p.showTotalAmount && p.totalAmount) {
            const LabelTextBlock total = layout(totalText(p), {p.totalSize, 700}, width);
            draw(QStringLiteral("FooterTotal"), total, {p.totalSize, 700}, g.left, y + payment.height + 1.5);
        }
    }
    // The painter works on out.image, so it has to finish before out is returned.
    painter.end();
    return out;
}

}  // namespace korvala
