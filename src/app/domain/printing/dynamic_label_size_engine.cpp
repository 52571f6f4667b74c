/*
 * Works out how much room an order label needs before a page size is chosen. measureOrderContent
 * moves one y cursor down from the header through the items to the footer and records a box for
 * each element it places. determineTargetSize turns the measured extent into a page size and, on
 * media with a gap, a page count. validatePageLayout stands apart: it checks boxes handed to it
 * against a print area. Positions are in dots, so lengths given in millimetres are multiplied by
 * the dots per millimetre first.
 */
#include "domain/printing/dynamic_label_size_engine.h"

#include <QDebug>
#include <QRegularExpression>
#include <cmath>

#include "domain/services/label_text_measurer.h"
#include "domain/services/tspl_label_helpers.h"

namespace korvala {

namespace {

// QString::number ignores the locale, so the decimal mark is a dot and thousands are not grouped:
// 1234.5 gives "1234.50".
QString money(double value) { return QString::number(value, 'f', 2); }

// A number stored as text, such as "3", counts as missing here.
std::optional<double> numberAt(const Json& item, const char* key) {
    if (!item.is_object()) return std::nullopt;
    const auto found = item.find(key);
    if (found == item.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// A value that is not text is given in its JSON form, so a name stored as the number 42 reads
// "42".
QString textAt(const Json& item, const char* key) {
    const auto found = item.find(key);
    if (found == item.end() || found->is_null()) return {};
    return found->is_string() ? fromStd(found->get<std::string>()) : fromStd(found->dump());
}

// Longer notes get smaller type. A note of 60 characters on a large, tall label takes row 1 and
// column 3, so 23 before the font scale is applied.
double noteSize(qsizetype length, bool isLarge, bool isTall) {
    const int column = (isLarge ? 2 : 0) + (isTall ? 1 : 0);
    static constexpr double sizes[3][4] = {{19.5, 22, 23, 28}, {16, 18, 18, 23}, {14, 16, 18, 20}};
    const int row = length <= 45 ? 0 : length <= 90 ? 1 : 2;
    return sizes[row][column];
}

// The running measure of one order label.
struct Measure {
    // Held by reference, so the measurer must outlive this struct.
    const LabelTextMeasurer& measurer;
    std::vector<ElementBoundingBox> elements;

    // Records the box but leaves the cursor alone; the caller adds the returned height to y
    // itself.
    LabelTextBlock add(const QString& name, const QString& text, LabelTextStyle style, double maximumWidth, double x,
                       double y, int maximumLines = 0) {
        const LabelTextBlock block = measurer.layout(text, style, maximumWidth, maximumLines);
        elements.push_back({name, x, y, block.width, block.height});
        return block;
    }
};

}  // namespace

// A blank name, one starting with "cust-" and a run of 20 or more hex digits and hyphens, such as
// a UUID, all give the general customer name, so an id does not appear as a name.
QString DynamicLabelSizeEngine::displayCustomerName(const QString& customerName) {
    static const QRegularExpression identifier(QStringLiteral("^[0-9a-fA-F-]{20,}$"));
    const QString name = customerName.trimmed();
    if (name.isEmpty() || name.startsWith(u"cust-") || identifier.match(name).hasMatch()) {
        return QStringLiteral("Genel Müşteri");
    }
    return name;
}

// A stored total wins over unit price times quantity, and a missing quantity counts as 1. Quantity
// 3 at 12.5 without a total gives "3 x 12.50 = 37.50 TL"; quantity 1 gives "1 Adet  12.50 TL".
QString DynamicLabelSizeEngine::itemDetailText(const Json& item) {
    const double quantity = numberAt(item, "quantity").value_or(1);
    // Only the shown quantity is shortened; the product below uses the full value. So 0.333 at 30
    // reads "0.3 x 30.00 = 9.99 TL".
    const QString quantityText = quantity == std::floor(quantity) ? QString::number(static_cast<long long>(quantity))
                                                                  : QString::number(quantity, 'f', 1);
    auto unitPrice = numberAt(item, "unit_price");
    if (!unitPrice) unitPrice = numberAt(item, "unitPrice");
    auto total = numberAt(item, "total");
    if (!total) total = numberAt(item, "line_total");
    if (!total && unitPrice) total = *unitPrice * quantity;
    if (!total) return quantityText + QStringLiteral(" x");
    if (!unitPrice) return quantityText + QStringLiteral(" x ") + money(*total) + QStringLiteral(" TL");
    if (quantity != 1) {
        return quantityText + QStringLiteral(" x ") + money(*unitPrice) + QStringLiteral(" = ") + money(*total) +
               QStringLiteral(" TL");
    }
    return QStringLiteral("1 Adet  ") + money(*total) + QStringLiteral(" TL");
}

ContentSize DynamicLabelSizeEngine::measureOrderContent(const OrderContentInput& input) {
    // The temporary measurer lives until this call has returned, and the result holds only
    // numbers.
    return measureOrderContent(input, QtLabelTextMeasurer(input.fontFamily));
}

ContentSize DynamicLabelSizeEngine::measureOrderContent(const OrderContentInput& input,
                                                        const LabelTextMeasurer& measurer) {
    const MediaProfile& media = input.media;
    const double k = media.dotsPerMm();
    const bool isWide = media.widthMm > 54;
    const double left = roundHalfAway((isWide ? 5 : 4) * k);
    const double rightMargin = roundHalfAway((isWide ? 3.5 : 5.5) * k);
    // With k = 8, a 60 mm label and 448 printable dots, left is 40, rightMargin 28, right 418 and
    // usable 378.
    const double right = roundHalfAway(media.effectivePrintableDots() - rightMargin - 2);
    // The lower bound keeps a workable text width when the margins take up nearly all of a narrow
    // label.
    const double usable = clampTo(right - left, 60.0, 1000.0);
    double y = roundHalfAway((media.heightMm > 30 ? 2.5 : 1) * k);

    // Any text other than these two sizes means a scale of 1.
    const double scale = input.fontSize == u"Küçük" ? 0.88 : input.fontSize == u"Büyük" ? 1.15 : 1.0;
    // A separate limit from isWide: a 60 mm label has the wide margins but still the stacked
    // layout of small labels.
    const bool isLarge = media.widthMm >= 70;
    const bool isTall = media.heightMm > 40;
    const double header = (isLarge ? (isTall ? 26 : 21) : 18) * scale;
    const double detail = (isLarge ? (isTall ? 22 : 18) : 15) * scale;
    const double totalSize = (isLarge ? (isTall ? 28 : 24) : 19) * scale;
    const QString note = input.note.value_or(QString()).trimmed();
    const double noteFont = noteSize(note.size(), isLarge, isTall) * scale;

    // Without a non-empty item array the order is measured as one item made from its own product
    // name, quantity and total, so the item loop has at least one row.
    Json items = input.items && input.items->is_array() ? *input.items : Json::array();
    if (items.empty()) {
        Json item = {{"product_name", toStd(input.productName.trimmed())}, {"quantity", input.quantity}};
        if (input.totalAmount) item["total"] = *input.totalAmount;
        items.push_back(item);
    }

    Measure measure{measurer, {}};
    if (input.showOrderNo || input.showDate) {
        const QString orderText = QStringLiteral("Sip #") + (input.showOrderNo ? input.orderNo : QString());
        const LabelTextBlock order = measure.add(QStringLiteral("OrderNo"), orderText, {header, 700}, 0.55 * usable, left, y);
        double lineHeight = order.height;
        if (input.showDate && input.timestamp) {
            // Picks day, month and time out of the ISO text: 2024-03-15T10:30:00 gives "15.03
            // 10:30".
            const LabelTextBlock date = measurer.layout(input.timestamp->toLocalIso().mid(8, 2) + u'.' +
                                                            input.timestamp->toLocalIso().mid(5, 2) + u' ' +
                                                            input.timestamp->toLocalIso().mid(11, 5),
                                                        {0.88 * header, 500}, 0.4 * usable);
            double x = right - date.width;
            // On smaller labels the date follows the order number after 16 dots. It moves left
            // when it would pass the right edge, but not beyond the left margin.
            if (!isLarge) x = std::max(left, std::min(order.width + left + 16, right - date.width));
            measure.elements.push_back({QStringLiteral("Date"), x, y, date.width, date.height});
            lineHeight = std::max(lineHeight, date.height);
        }
        y += std::max(lineHeight, header) + 2;
    }
    if (input.showCustomerName) {
        const QString nameText = QStringLiteral("Müş: ") + displayCustomerName(input.customerName);
        const QString phone = input.customerPhone.value_or(QString()).trimmed();
        if (isLarge && !phone.isEmpty()) {
            // The shares 0.58 and 0.4 add up to less than the usable width, which leaves a gap
            // between the name and the right-aligned phone.
            const LabelTextBlock name =
                measure.add(QStringLiteral("CustomerName"), nameText, {header, 700}, 0.58 * usable, left, y);
            const LabelTextBlock phoneBlock =
                measurer.layout(QStringLiteral("Tel: ") + phone, {detail, 600}, 0.4 * usable);
            measure.elements.push_back({QStringLiteral("CustomerPhone"), right - phoneBlock.width, y, phoneBlock.width,
                                        phoneBlock.height});
            y += std::max(name.height, phoneBlock.height) + 2;
        } else {
            y += measure.add(QStringLiteral("CustomerName"), nameText, {header, 700}, usable, left, y).height + 1;
            if (!phone.isEmpty()) {
                y += measure.add(QStringLiteral("CustomerPhone"), QStringLiteral("Tel: ") + phone, {detail, 400}, usable,
                                 left, y)
                         .height +
                     1;
            }
        }
    }
    // The small threshold keeps rounding residue from printing a debt of 0.00; a negative balance
    // prints nothing either.
    if (input.previousDebt > 0.001) {
        y += measure.add(QStringLiteral("PreviousDebt"),
                         QStringLiteral("Geçmiş Borç: ") + money(input.previousDebt) + QStringLiteral(" TL"),
                         {detail, 700}, usable, left, y)
                 .height +
             1;
    }
    const double dividerHeight = isLarge ? 2 : 1.2;
    measure.elements.push_back({QStringLiteral("HeaderDivider"), left, y + 2, right - left, dividerHeight});
    // The divider spans y + 2 to at most y + 4, so this step clears it.
    y += 4.5;

    // Only item rows feed this value, and it alone sets the reported content width. Side by side,
    // a row counts as name, detail and a 12 dot gap; stacked, as the wider of the two.
    double widestRow = 0;
    int index = 0;
    for (const Json& item : items) {
        ++index;
        QString name = textAt(item, "product_name");
        if (name.isEmpty()) name = textAt(item, "name");
        if (name.isEmpty()) name = QStringLiteral("Ürün");
        name = name.trimmed();
        const QString detailText = itemDetailText(item);
        const QString suffix = QString::number(index);
        // Laid out before the name, because on large labels the name gets the width the detail
        // leaves over.
        const LabelTextBlock detailBlock =
            measurer.layout(detailText, {detail, 600}, isLarge ? 0.65 * usable : usable, isLarge ? 1 : 2);
        if (isLarge) {
            // With usable at 500 and a detail 180 wide, the name may take 308.
            const double nameWidth = clampTo(usable - detailBlock.width - 12, 60.0, usable);
            const LabelTextBlock nameBlock =
                measure.add(QStringLiteral("ItemName_") + suffix, name, {header, 700}, nameWidth, left, y, 2);
            measure.elements.push_back({QStringLiteral("ItemDetail_") + suffix,
                                        clampTo(right - detailBlock.width, left, right), y, detailBlock.width,
                                        detailBlock.height});
            widestRow = std::max(widestRow, nameBlock.width + detailBlock.width + 12);
            y += std::max(nameBlock.height, detailBlock.height) + (isTall ? 5 : 2.5);
        } else {
            const LabelTextBlock nameBlock =
                measure.add(QStringLiteral("ItemName_") + suffix, name, {header, 700}, usable, left, y, 2);
            y += nameBlock.height + 0.5;
            measure.elements.push_back(
                {QStringLiteral("ItemDetail_") + suffix, left, y, detailBlock.width, detailBlock.height});
            widestRow = std::max({widestRow, nameBlock.width, detailBlock.width});
            y += detailBlock.height + 2;
        }
    }
    measure.elements.push_back({QStringLiteral("ItemsDivider"), left, y + 1.5, right - left, dividerHeight});
    const double footerTop = y + 4;

    const QString qrText = input.qrData && !input.qrData->trimmed().isEmpty() ? input.qrData->trimmed()
                                                                                : QStringLiteral("order|") + input.orderNo;
    const bool showsQr = input.showQrCode && !qrText.isEmpty();
    const int cell = isLarge && isTall ? (media.dpi >= 300 ? 4 : 3) : (media.dpi >= 300 ? 3 : 2);
    // The side is estimated from the text length; no code is generated here. A text of 20
    // characters on a large, tall label below 300 dpi gives 29 * 3 = 87 dots.
    const double qrSide = (qrText.size() <= 25 ? 29 : 35) * cell;
    const double reserve = (isWide ? 2.5 : 7) * k;
    const double qrX = clampTo(static_cast<double>(roundHalfAway(media.effectivePrintableDots() - qrSide - reserve)),
                               static_cast<double>(roundHalfAway(left)), static_cast<double>(roundHalfAway(right - qrSide)));
    // Footer text ends 8 dots before the QR code. The narrower width holds for all footer lines,
    // including those that end up below the code.
    const double footerWidth = showsQr ? clampTo(qrX - left - 8, 60.0, usable) : usable;

    // The text column and the QR code both start at footerTop; p follows the text, and the code's
    // bottom is merged in afterwards.
    double p = footerTop;
    if (!note.isEmpty()) {
        p += measure.add(QStringLiteral("FooterNote"), QStringLiteral("Not: ") + note, {noteFont, 600, true}, footerWidth,
                         left, p, 6)
                 .height +
             1.5;
    }
    p += measure.add(QStringLiteral("FooterPayment"), QStringLiteral("Ödeme: ") + input.paymentStatus, {header, 600},
                     footerWidth, left, p)
             .height +
         1.5;
    if (input.showTotalAmount && input.totalAmount) {
        const QString total = input.discountAmount > 0.009
                                  ? QStringLiteral("TOPLAM: ") + money(*input.totalAmount) + QStringLiteral(" TL (İnd: -") +
                                        money(input.discountAmount) + QStringLiteral(" TL)")
                                  : QStringLiteral("TOPLAM: ") + money(*input.totalAmount) + QStringLiteral(" TL");
        p += measure.add(QStringLiteral("FooterTotal"), total, {totalSize, 700}, footerWidth, left, p).height + 1.5;
    }
    if (showsQr) {
        measure.elements.push_back({QStringLiteral("QRCode"), qrX, footerTop, qrSide, qrSide});
        if (isLarge) measure.elements.push_back({QStringLiteral("QRCaption"), qrX, footerTop + qrSide + 1, qrSide, 12});
        // On large labels the caption starts 1 dot below the code and is 12 high, so 14 clears
        // both.
        p = std::max(p, footerTop + qrSide + (isLarge ? 14 : 0));
    }

    double unionRight = 0, unionBottom = 0;
    for (const ElementBoundingBox& element : measure.elements) {
        unionRight = std::max(unionRight, element.right());
        unionBottom = std::max(unionBottom, element.bottom());
    }
    // An overflow is only logged. The returned width comes from the item rows, so a header or
    // footer that is too wide does not show in the result.
    if (unionRight > right) {
        qDebug().noquote() << QStringLiteral("[DynamicLabelEngine] WIDTH OVERFLOW DETECTED during measurement: content "
                                             "right %1 > usableRight %2")
                                  .arg(QString::number(unionRight, 'f', 1), QString::number(right, 'f', 1));
    }
    const double height = std::max(p, unionBottom);
    // For left 40, a widest row of 300 and a margin of 28 this is 368 dots, or 46 mm at k = 8.
    const double widthDots = left + widestRow + rightMargin;
    return {widthDots / k, height / k, widthDots, height};
}

TargetPageSize DynamicLabelSizeEngine::determineTargetSize(const ContentSize& content, const MediaProfile& media) {
    if (media.widthMm <= 0) throw PrintLayoutException::invalidMediaWidth();
    // All three conditions must hold. With 48 mm printable on a 50 mm label, content of 53 mm
    // still passes and 55 mm throws; on media wider than 54 mm the width is not checked.
    if (content.widthMm > media.printableWidthMm() + 1 && media.widthMm <= 54 && content.widthMm > 54) {
        throw PrintLayoutException::contentExceedsPrintableWidth(content.widthMm, media.printableWidthMm());
    }
    const double k = media.dotsPerMm();
    // Media without a positive gap is handled as continuous, whatever its mode says.
    if (media.mode != MediaMode::continuous && media.gapMm > 0) {
        const double reserve = media.heightMm > 30 ? 1.5 : 2.5;
        const double page = roundHalfAway(k * media.heightMm);
        int pages = 1;
        if (content.heightDots > page - 0.5 * reserve * k) {
            // Once the content outgrows one page, each page counts for only three quarters of its
            // height less the reserve. At k = 8 and 40 mm, page is 320 and the limit 314; content
            // of 500 dots gives 500 / 231, so 3 pages.
            pages = clampTo(static_cast<int>(std::ceil(content.heightDots / ((page - reserve * k) * 0.75))), 2, 20);
        }
        return {media.widthMm, media.heightMm, pages, MediaMode::gap};
    }
    // Adds 2 mm and keeps the length between 15 and 300 mm, so content above 298 mm gets a page
    // shorter than it asks for. The result is rounded up to a tenth: 40.03 becomes 42.1.
    const double length = clampTo(content.heightMm + 2, 15.0, 300.0);
    // The small allowance keeps a length such as 42.1 from reading as 42.100000001.
    return {media.widthMm, std::ceil(length * 10 - 1e-9) / 10, 1, MediaMode::continuous};
}

// The report carries every element, fitting or not, and one error text for each that exceeds the
// area. pageIndex counts from 0 and appears only in the log, raised by one.
LayoutValidationReport DynamicLabelSizeEngine::validatePageLayout(const std::vector<ElementBoundingBox>& elements,
                                                                  int pageIndex, const UsablePrintArea& area) {
    LayoutValidationReport report;
    report.elements = elements;
    for (const ElementBoundingBox& element : elements) {
        if (!element.exceedsBounds(area)) continue;
        const QString text = element.formatOverflow(area);
        report.errors << text;
        qDebug().noquote() << QStringLiteral("=== OVERFLOW DETECTED (Page %1) ===\n").arg(pageIndex + 1) + text;
    }
    report.valid = report.errors.isEmpty();
    return report;
}

}  // namespace korvala
