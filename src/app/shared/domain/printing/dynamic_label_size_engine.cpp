#include "domain/printing/dynamic_label_size_engine.h"

#include <QDebug>
#include <QRegularExpression>
#include <cmath>

#include "domain/services/label_text_measurer.h"
#include "domain/services/tspl_label_helpers.h"

namespace korvala {

namespace {

QString money(double value) { return QString::number(value, 'f', 2); }

std::optional<double> numberAt(const Json& item, const char* key) {
    if (!item.is_object()) return std::nullopt;
    const auto found = item.find(key);
    if (found == item.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

QString textAt(const Json& item, const char* key) {
    const auto found = item.find(key);
    if (found == item.end() || found->is_null()) return {};
    return found->is_string() ? fromStd(found->get<std::string>()) : fromStd(found->dump());
}

// One order label being measured: its geometry, its sizes and the elements placed so far.
class OrderMeasure {
public:
    OrderMeasure(const OrderContentInput& input, const LabelTextMeasurer& measurer)
        : input_(input), measurer_(measurer), k_(input.media.dotsPerMm()) {
        const MediaProfile& media = input.media;
        const bool isWide = media.widthMm > 54;
        left_ = roundHalfAway((isWide ? 5 : 4) * k_);
        rightMargin_ = roundHalfAway((isWide ? 3.5 : 5.5) * k_);
        right_ = roundHalfAway(media.effectivePrintableDots() - rightMargin_ - 2);
        usable_ = clampTo(right_ - left_, 60.0, 1000.0);
        y_ = roundHalfAway((media.heightMm > 30 ? 2.5 : 1) * k_);
        const double scale = input.fontSize == u"Küçük" ? 0.88 : input.fontSize == u"Büyük" ? 1.15 : 1.0;
        isLarge_ = media.widthMm >= 70;
        isTall_ = media.heightMm > 40;
        header_ = (isLarge_ ? (isTall_ ? 26 : 21) : 18) * scale;
        detail_ = (isLarge_ ? (isTall_ ? 22 : 18) : 15) * scale;
        total_ = (isLarge_ ? (isTall_ ? 28 : 24) : 19) * scale;
        note_ = input.note.value_or(QString()).trimmed();
        noteFont_ = DynamicLabelSizeEngine::noteSize(note_.size(), isLarge_, isTall_) * scale;
    }

    void orderLine();
    void customer();
    void previousDebt();
    void items();
    void footer();
    ContentSize result() const;

private:
    LabelTextBlock add(const QString& name, const QString& text, LabelTextStyle style, double maximumWidth, double x,
                       double y, int maximumLines = 0) {
        const LabelTextBlock block = measurer_.layout(text, style, maximumWidth, maximumLines);
        elements_.push_back({name, x, y, block.width, block.height});
        return block;
    }
    void place(const QString& name, double x, double y, const LabelTextBlock& block) {
        elements_.push_back({name, x, y, block.width, block.height});
    }
    double dividerHeight() const { return isLarge_ ? 2 : 1.2; }
    Json itemList() const;

    const OrderContentInput& input_;
    const LabelTextMeasurer& measurer_;
    const double k_;
    double left_ = 0, rightMargin_ = 0, right_ = 0, usable_ = 0, y_ = 0;
    bool isLarge_ = false, isTall_ = false;
    double header_ = 0, detail_ = 0, total_ = 0, noteFont_ = 0;
    QString note_;
    double widestRow_ = 0;
    double footerEnd_ = 0;
    std::vector<ElementBoundingBox> elements_;
};

void OrderMeasure::orderLine() {
    if (!input_.showOrderNo && !input_.showDate) return;
    const QString text = QStringLiteral("Sip #") + (input_.showOrderNo ? input_.orderNo : QString());
    const LabelTextBlock order = add(QStringLiteral("OrderNo"), text, {header_, 700}, 0.55 * usable_, left_, y_);
    double height = order.height;
    if (input_.showDate && input_.timestamp) {
        const QString iso = input_.timestamp->toLocalIso();
        const QString when = iso.mid(8, 2) + u'.' + iso.mid(5, 2) + u' ' + iso.mid(11, 5);
        const LabelTextBlock date = measurer_.layout(when, {0.88 * header_, 500}, 0.4 * usable_);
        double x = right_ - date.width;
        if (!isLarge_) x = std::max(left_, std::min(order.width + left_ + 16, right_ - date.width));
        place(QStringLiteral("Date"), x, y_, date);
        height = std::max(height, date.height);
    }
    y_ += std::max(height, header_) + 2;
}

void OrderMeasure::customer() {
    if (!input_.showCustomerName) return;
    const QString name = QStringLiteral("Müş: ") + DynamicLabelSizeEngine::displayCustomerName(input_.customerName);
    const QString phone = input_.customerPhone.value_or(QString()).trimmed();
    const QString phoneText = QStringLiteral("Tel: ") + phone;
    if (isLarge_ && !phone.isEmpty()) {
        const LabelTextBlock nameBlock = add(QStringLiteral("CustomerName"), name, {header_, 700}, 0.58 * usable_, left_, y_);
        const LabelTextBlock phoneBlock = measurer_.layout(phoneText, {detail_, 600}, 0.4 * usable_);
        place(QStringLiteral("CustomerPhone"), right_ - phoneBlock.width, y_, phoneBlock);
        y_ += std::max(nameBlock.height, phoneBlock.height) + 2;
        return;
    }
    y_ += add(QStringLiteral("CustomerName"), name, {header_, 700}, usable_, left_, y_).height + 1;
    if (!phone.isEmpty()) y_ += add(QStringLiteral("CustomerPhone"), phoneText, {detail_, 400}, usable_, left_, y_).height + 1;
}

void OrderMeasure::previousDebt() {
    if (input_.previousDebt <= 0.001) return;
    const QString text = QStringLiteral("Geçmiş Borç: ") + money(input_.previousDebt) + QStringLiteral(" TL");
    y_ += add(QStringLiteral("PreviousDebt"), text, {detail_, 700}, usable_, left_, y_).height + 1;
}

Json OrderMeasure::itemList() const {
    if (input_.items && input_.items->is_array() && !input_.items->empty()) return *input_.items;
    Json item = {{"product_name", toStd(input_.productName.trimmed())}, {"quantity", input_.quantity}};
    if (input_.totalAmount) item["total"] = *input_.totalAmount;
    return Json::array({item});
}

void OrderMeasure::items() {
    elements_.push_back({QStringLiteral("HeaderDivider"), left_, y_ + 2, right_ - left_, dividerHeight()});
    y_ += 4.5;
    int index = 0;
    for (const Json& item : itemList()) {
        const QString suffix = QString::number(++index);
        const QString name = DynamicLabelSizeEngine::itemNameText(item);
        const LabelTextBlock detail = measurer_.layout(DynamicLabelSizeEngine::itemDetailText(item), {detail_, 600},
                                                       isLarge_ ? 0.65 * usable_ : usable_, isLarge_ ? 1 : 2);
        if (isLarge_) {
            const double nameWidth = clampTo(usable_ - detail.width - 12, 60.0, usable_);
            const LabelTextBlock nameBlock =
                add(QStringLiteral("ItemName_") + suffix, name, {header_, 700}, nameWidth, left_, y_, 2);
            place(QStringLiteral("ItemDetail_") + suffix, clampTo(right_ - detail.width, left_, right_), y_, detail);
            widestRow_ = std::max(widestRow_, nameBlock.width + detail.width + 12);
            y_ += std::max(nameBlock.height, detail.height) + (isTall_ ? 5 : 2.5);
        } else {
            const LabelTextBlock nameBlock =
                add(QStringLiteral("ItemName_") + suffix, name, {header_, 700}, usable_, left_, y_, 2);
            y_ += nameBlock.height + 0.5;
            place(QStringLiteral("ItemDetail_") + suffix, left_, y_, detail);
            widestRow_ = std::max({widestRow_, nameBlock.width, detail.width});
            y_ += detail.height + 2;
        }
    }
    elements_.push_back({QStringLiteral("ItemsDivider"), left_, y_ + 1.5, right_ - left_, dividerHeight()});
}

void OrderMeasure::footer() {
    const double top = y_ + 4;
    const MediaProfile& media = input_.media;
    const QString qrText = input_.qrData && !input_.qrData->trimmed().isEmpty() ? input_.qrData->trimmed()
                                                                                  : QStringLiteral("order|") + input_.orderNo;
    const bool showsQr = input_.showQrCode && !qrText.isEmpty();
    const int cell = isLarge_ && isTall_ ? (media.dpi >= 300 ? 4 : 3) : (media.dpi >= 300 ? 3 : 2);
    const double qrSide = (qrText.size() <= 25 ? 29 : 35) * cell;
    const double reserve = (media.widthMm > 54 ? 2.5 : 7) * k_;
    const double qrX = clampTo(static_cast<double>(roundHalfAway(media.effectivePrintableDots() - qrSide - reserve)),
                               static_cast<double>(roundHalfAway(left_)), static_cast<double>(roundHalfAway(right_ - qrSide)));
    const double width = showsQr ? clampTo(qrX - left_ - 8, 60.0, usable_) : usable_;

    double p = top;
    if (!note_.isEmpty()) {
        p += add(QStringLiteral("FooterNote"), QStringLiteral("Not: ") + note_, {noteFont_, 600, true}, width, left_, p, 6)
                 .height +
             1.5;
    }
    p += add(QStringLiteral("FooterPayment"), QStringLiteral("Ödeme: ") + input_.paymentStatus, {header_, 600}, width,
             left_, p)
             .height +
         1.5;
    if (input_.showTotalAmount && input_.totalAmount) {
        QString total = QStringLiteral("TOPLAM: ") + money(*input_.totalAmount) + QStringLiteral(" TL");
        if (input_.discountAmount > 0.009) total += QStringLiteral(" (İnd: -") + money(input_.discountAmount) + QStringLiteral(" TL)");
        p += add(QStringLiteral("FooterTotal"), total, {total_, 700}, width, left_, p).height + 1.5;
    }
    if (showsQr) {
        elements_.push_back({QStringLiteral("QRCode"), qrX, top, qrSide, qrSide});
        if (isLarge_) elements_.push_back({QStringLiteral("QRCaption"), qrX, top + qrSide + 1, qrSide, 12});
        p = std::max(p, top + qrSide + (isLarge_ ? 14 : 0));
    }
    footerEnd_ = p;
}

ContentSize OrderMeasure::result() const {
    double unionRight = 0, unionBottom = 0;
    for (const ElementBoundingBox& element : elements_) {
        unionRight = std::max(unionRight, element.right());
        unionBottom = std::max(unionBottom, element.bottom());
    }
    if (unionRight > right_) {
        qDebug().noquote() << QStringLiteral("[DynamicLabelEngine] WIDTH OVERFLOW DETECTED during measurement: content "
                                             "right %1 > usableRight %2")
                                  .arg(QString::number(unionRight, 'f', 1), QString::number(right_, 'f', 1));
    }
    const double height = std::max(footerEnd_, unionBottom);
    const double width = left_ + widestRow_ + rightMargin_;
    return {width / k_, height / k_, width, height};
}

}  // namespace

QString DynamicLabelSizeEngine::displayCustomerName(const QString& customerName) {
    static const QRegularExpression identifier(QStringLiteral("^[0-9a-fA-F-]{20,}$"));
    const QString name = customerName.trimmed();
    if (name.isEmpty() || name.startsWith(u"cust-") || identifier.match(name).hasMatch()) {
        return QStringLiteral("Genel Müşteri");
    }
    return name;
}

double DynamicLabelSizeEngine::noteSize(qsizetype length, bool isLarge, bool isTall) {
    const int column = (isLarge ? 2 : 0) + (isTall ? 1 : 0);
    static constexpr double sizes[3][4] = {{19.5, 22, 23, 28}, {16, 18, 18, 23}, {14, 16, 18, 20}};
    const int row = length <= 45 ? 0 : length <= 90 ? 1 : 2;
    return sizes[row][column];
}

QString DynamicLabelSizeEngine::itemNameText(const Json& item) {
    QString name = textAt(item, "product_name");
    if (name.isEmpty()) name = textAt(item, "name");
    if (name.isEmpty()) name = QStringLiteral("Ürün");
    return name.trimmed();
}

QString DynamicLabelSizeEngine::itemDetailText(const Json& item) {
    const double quantity = numberAt(item, "quantity").value_or(1);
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
    return measureOrderContent(input, QtLabelTextMeasurer(input.fontFamily));
}

ContentSize DynamicLabelSizeEngine::measureOrderContent(const OrderContentInput& input,
                                                        const LabelTextMeasurer& measurer) {
    OrderMeasure measure(input, measurer);
    measure.orderLine();
    measure.customer();
    measure.previousDebt();
    measure.items();
    measure.footer();
    return measure.result();
}

TargetPageSize DynamicLabelSizeEngine::determineTargetSize(const ContentSize& content, const MediaProfile& media) {
    if (media.widthMm <= 0) throw PrintLayoutException::invalidMediaWidth();
    if (content.widthMm > media.printableWidthMm() + 1 && media.widthMm <= 54 && content.widthMm > 54) {
        throw PrintLayoutException::contentExceedsPrintableWidth(content.widthMm, media.printableWidthMm());
    }
    const double k = media.dotsPerMm();
    if (media.mode != MediaMode::continuous && media.gapMm > 0) {
        const double reserve = media.heightMm > 30 ? 1.5 : 2.5;
        const double page = roundHalfAway(k * media.heightMm);
        int pages = 1;
        if (content.heightDots > page - 0.5 * reserve * k) {
            pages = clampTo(static_cast<int>(std::ceil(content.heightDots / ((page - reserve * k) * 0.75))), 2, 20);
        }
        return {media.widthMm, media.heightMm, pages, MediaMode::gap};
    }
    const double length = clampTo(content.heightMm + 2, 15.0, 300.0);
    // The small allowance keeps a length such as 42.1 from reading as 42.100000001.
    return {media.widthMm, std::ceil(length * 10 - 1e-9) / 10, 1, MediaMode::continuous};
}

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
