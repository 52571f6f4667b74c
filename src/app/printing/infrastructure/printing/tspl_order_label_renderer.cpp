/*
 * Turns an order label job into the bytes a TSPL printer gets. The job is split into payload and
 * design, its media is resolved, and then one of three paths builds the label: sack, canvas or
 * text. The two order paths share one OrderFields value, which keeps the payload's defaults and
 * checks in one place, while the sack path reads the payload itself and is more lenient. Input
 * that cannot be used ends in an exception before any bytes are returned, so a caller does not get
 * half a label.
 */
#include "infrastructure/printing/tspl_order_label_renderer.h"

#include "domain/printing/dynamic_label_size_engine.h"
#include "domain/services/tspl_canvas_label_engine.h"
#include "domain/services/tspl_canvas_order_generator.h"
#include "domain/services/tspl_canvas_sack_label_generator.h"
#include "domain/services/tspl_label_order_generator.h"
#include "infrastructure/printing/label_job_media.h"
#include "infrastructure/printing/receipt_fields.h"
#include "infrastructure/printing/receipt_line_layout.h"
#include "platform/errors.h"

namespace korvala {

namespace {

using Fields = ReceiptFields;

// Keeps "not given" apart from a text. The payment status and the QR data rely on this to choose
// their own fallbacks.
std::optional<QString> optionalText(const Json& payload, const char* key) {
    if (!Fields::isPresent(payload, key)) return std::nullopt;
    return Fields::text(payload, key);
}

// The fallback serves twice: it is returned directly when the key is not found, and handed to the
// decimal reader for a value that is there.
double decimalOf(const Json& payload, const char* key, double fallback) {
    const Json* value = Fields::find(payload, key);
    return value ? ReceiptLineLayout::decimal(*value, fallback) : fallback;
}

// A missing time is allowed and stays empty, but one that is there and cannot be read stops the
// job. Numbers are refused as well, since only a string is parsed. The sack label treats the same
// field differently and ignores a bad value.
std::optional<Timestamp> orderTimestamp(const Json& payload) {
    const Json* value = Fields::find(payload, "timestamp");
    if (!value) return std::nullopt;
    const auto parsed = value->is_string() ? Timestamp::parse(Fields::rawText(*value)) : std::nullopt;
    if (!parsed) throw ArgumentError(QStringLiteral("\"timestamp\" ISO-8601 biçiminde bir tarih olmalı."));
    return parsed;
}

std::optional<int> itemsCountOf(const Json& payload) {
    const Json* value = Fields::find(payload, "itemsCount");
    if (!value) return std::nullopt;
    // The range is tested on the JSON value, before the conversion to int could change it:
    // 2147483648 is an integer but one above the int maximum, so it is refused. A number written
    // as 3.0 is refused too, because it is not stored as an integer.
    if (!value->is_number_integer() || *value > std::numeric_limits<int>::max() ||
        *value < std::numeric_limits<int>::min()) {
        throw ArgumentError(QStringLiteral("\"itemsCount\" bir tam sayı olmalı."));
    }
    return value->get<int>();
}

// What both order engines read from the job.
struct OrderFields {
    QString orderNo, customerName, paymentStatus, productName;
    // The optional members let the generators see that a value was not given, which an empty text
    // or a 0 could not tell them.
    std::optional<QString> customerPhone, note, businessName, qrData;
    double previousDebt = 0, quantity = 1, discountAmount = 0;
    std::optional<double> totalAmount;
    std::optional<Timestamp> timestamp;
    std::optional<int> itemsCount;
    std::optional<Json> items;
    bool showCustomerName = true, showOrderNo = true, showDate = true, showTotalAmount = true, showItemsCount = true,
         showQrCode = true, showBusinessName = false, paginateOnOverflow = true;
    QString fontSize;
};

// Reads payload and design once for both order engines. A field added here reaches a label only
// after it is also copied in textLabel or canvasLabel, and in checkTextLayout if it takes up room.
OrderFields orderFieldsOf(const LabelJobSources& s) {
    const Json& p = s.payload;
    OrderFields f;
    f.orderNo = Fields::text(p, "orderNo");
    f.customerName = Fields::text(p, "customerName");
    f.customerPhone = optionalText(p, "customerPhone");
    f.previousDebt = decimalOf(p, "previousDebt", 0);
    f.paymentStatus = optionalText(p, "paymentStatus").value_or(QStringLiteral("Bilinmiyor"));
    f.productName = Fields::text(p, "productName");
    f.quantity = decimalOf(p, "quantity", 1);
    // Left unset without the key, so that a job with a single productName and quantity differs
    // from one with an empty list.
    if (Fields::isPresent(p, "items")) f.items = Fields::objectList(p, "items");
    f.note = optionalText(p, "note");
    f.timestamp = orderTimestamp(p);
    // The fallback of 0 is for a total that is there but gives no number; a job without a total
    // keeps nullopt instead.
    if (Fields::isPresent(p, "totalAmount")) f.totalAmount = decimalOf(p, "totalAmount", 0);
    f.discountAmount = decimalOf(p, "discountAmount", 0);
    f.itemsCount = itemsCountOf(p);
    f.businessName = optionalText(p, "businessName");
    f.qrData = optionalText(p, "qrData");
    // From here on qrData holds a value, though it may be an empty text if the order number is
    // one.
    if (!f.qrData) f.qrData = f.orderNo;
    const Json& d = s.design;
    // The business name is opt-in and has to be switched on. The flags below are opt-out: they
    // stay on unless the design turns them off, so a design that says nothing still gives a full
    // label.
    f.showBusinessName = Fields::isTrue(d, "showBusinessName");
    f.showCustomerName = !Fields::isFalse(d, "showCustomerName");
    f.showOrderNo = !Fields::isFalse(d, "showOrderNo");
    f.showDate = !Fields::isFalse(d, "showDate");
    f.showTotalAmount = !Fields::isFalse(d, "showTotalAmount");
    f.showItemsCount = !Fields::isFalse(d, "showItemsCount");
    f.showQrCode = !Fields::isFalse(d, "showQrCode");
    f.paginateOnOverflow = !Fields::isFalse(d, "paginateOnOverflow");
    f.fontSize = Fields::isPresent(d, "fontSize") ? Fields::text(d, "fontSize") : QStringLiteral("Orta");
    return f;
}

// The media in the form the sizing engine takes. The mode follows from the gap alone: a gap of 2
// mm means separate labels, a gap of 0 means a continuous roll.
MediaProfile mediaProfileOf(const LabelJobMedia& media) {
    MediaProfile profile;
    profile.widthMm = media.widthMm;
    profile.heightMm = media.heightMm;
    profile.gapMm = media.gapMm;
    profile.dpi = media.dpi;
    profile.printableWidthDots = media.printableWidthDots;
    profile.mode = media.gapMm > 0 ? MediaMode::gap : MediaMode::continuous;
    return profile;
}

// Does not go through OrderFields, so an itemsCount or timestamp that would stop an order label
// has no effect here.
QByteArray sackLabel(const LabelJobSources& s, const LabelJobMedia& media, const std::optional<QString>& family,
                     const Clock& clock) {
    const Json& p = s.payload;
    SackLabelInput input;
    input.businessName = optionalText(p, "businessName");
    input.customerName = Fields::text(p, "customerName");
    // The order number stands in when the payload has no receipt number.
    input.receiptNo = Fields::isPresent(p, "receiptNo") ? Fields::text(p, "receiptNo") : Fields::text(p, "orderNo");
    // Without numbers in the payload the label counts as sack 1 of 1.
    input.sackIndex = labelIntegerOf(Fields::find(p, "sackIndex"), 1);
    input.totalSacks = labelIntegerOf(Fields::find(p, "totalSacks"), 1);
    input.rendiment = decimalOf(p, "rendiment", 50);
    input.netKg = decimalOf(p, "netKg", 0);
    input.grossKg = decimalOf(p, "grossKg", 0);
    input.tareKg = decimalOf(p, "tareKg", 0);
    input.warehouseName = optionalText(p, "warehouseName");
    // An unreadable time on a sack is only the time of printing.
    if (const Json* value = Fields::find(p, "timestamp"); value && value->is_string()) {
        // A text that does not parse leaves the timestamp empty, the same as no timestamp at all,
        // and the clock passed on below is then there to supply the time.
        input.timestamp = Timestamp::parse(Fields::rawText(*value));
    }
    input.widthMm = media.widthMm;
    input.heightMm = media.heightMm;
    input.gapMm = media.gapMm;
    input.dpi = media.dpi;
    input.printableWidthDots = media.printableWidthDots;
    return TsplCanvasSackLabelGenerator::generateHazelnutSackLabelBytes(input, family, clock);
}

// The sizing engine's checks run first, so a label it refuses is never printed.
void checkTextLayout(const OrderFields& f, const MediaProfile& profile, const std::optional<QString>& family) {
    // Filled from the same fields as the label itself. If the two drift apart, the check measures
    // other content than what is printed.
    OrderContentInput content;
    content.media = profile;
    content.fontFamily = family.value_or(QString());
    content.fontSize = f.fontSize;
    content.customerName = f.customerName;
    content.customerPhone = f.customerPhone;
    content.orderNo = f.orderNo;
    content.timestamp = f.timestamp;
    content.previousDebt = f.previousDebt;
    content.items = f.items;
    content.productName = f.productName;
    content.quantity = f.quantity;
    content.note = f.note;
    content.paymentStatus = f.paymentStatus;
    content.totalAmount = f.totalAmount;
    content.discountAmount = f.discountAmount;
    content.qrData = f.qrData;
    content.showCustomerName = f.showCustomerName;
    content.showDate = f.showDate;
    content.showOrderNo = f.showOrderNo;
    content.showQrCode = f.showQrCode;
    content.showTotalAmount = f.showTotalAmount;
    // The computed size is dropped on purpose: the call matters only for the exception it may
    // throw. The label keeps the size of the job's media.
    DynamicLabelSizeEngine::determineTargetSize(DynamicLabelSizeEngine::measureOrderContent(content), profile);
}

// Takes fewer fields than canvasLabel. Font size, discount and QR data affect a text label only
// through checkTextLayout, and the business name is not used.
QByteArray textLabel(const OrderFields& f, const LabelJobMedia& media) {
    OrderLabelTextInput input;
    input.autoDetectGap = media.autoDetectGap;
    input.customerName = f.customerName;
    input.customerPhone = f.customerPhone;
    input.direction = media.direction;
    input.dpi = media.dpi;
    input.gapMm = media.gapMm;
    input.previousDebt = f.previousDebt;
    input.quantity = f.quantity;
    input.widthMm = media.widthMm;
    input.heightMm = media.heightMm;
    input.totalAmount = f.totalAmount;
    input.timestamp = f.timestamp;
    input.showTotalAmount = f.showTotalAmount;
    input.showOrderNo = f.showOrderNo;
    input.showItemsCount = f.showItemsCount;
    input.showDate = f.showDate;
    input.showCustomerName = f.showCustomerName;
    input.productName = f.productName;
    input.printableWidthDots = media.printableWidthDots;
    input.paymentStatus = f.paymentStatus;
    input.paginateOnOverflow = f.paginateOnOverflow;
    input.orderNo = f.orderNo;
    input.note = f.note;
    input.itemsCount = f.itemsCount;
    input.items = f.items;
    return TsplLabelOrderGenerator::generateOrderLabelBytes(input);
}

// Carries the whole of OrderFields, and the font family as well. Unlike textLabel it passes no
// autoDetectGap.
QByteArray canvasLabel(const OrderFields& f, const LabelJobMedia& media, const std::optional<QString>& family) {
    CanvasOrderInput input;
    input.businessName = f.businessName;
    input.customerName = f.customerName;
    input.customerPhone = f.customerPhone;
    input.direction = media.direction;
    input.dpi = media.dpi;
    input.discountAmount = f.discountAmount;
    input.previousDebt = f.previousDebt;
    input.quantity = f.quantity;
    input.widthMm = media.widthMm;
    input.heightMm = media.heightMm;
    input.gapMm = media.gapMm;
    input.timestamp = f.timestamp;
    input.showTotalAmount = f.showTotalAmount;
    input.showQrCode = f.showQrCode;
    input.showOrderNo = f.showOrderNo;
    input.showItemsCount = f.showItemsCount;
    input.showDate = f.showDate;
    input.showCustomerName = f.showCustomerName;
    input.showBusinessName = f.showBusinessName;
    input.qrData = f.qrData;
    input.productName = f.productName;
    input.printableWidthDots = media.printableWidthDots;
    input.paymentStatus = f.paymentStatus;
    input.paginateOnOverflow = f.paginateOnOverflow;
    input.totalAmount = f.totalAmount;
    input.orderNo = f.orderNo;
    input.note = f.note;
    input.itemsCount = f.itemsCount;
    input.items = f.items;
    input.fontSize = f.fontSize;
    return TsplCanvasOrderGenerator::generateOrderLabelBytes(input, family);
}

}  // namespace

// Only the start of the version counts, so "tspl-order-2" is accepted as well as "tspl-order".
bool TsplOrderLabelRenderer::supports(PrintDocumentKind kind, const QString& rendererVersion) const {
    return kind == PrintDocumentKind::orderLabel && rendererVersion.startsWith(QLatin1String(versionPrefix));
}

RenderedPrintDocument TsplOrderLabelRenderer::render(const PrintJobRecord& job) const {
    const LabelJobSources sources = readLabelJobSources(job);
    const LabelJobMedia media = resolveLabelJobMedia(sources);
    const std::optional<QString> family = TsplCanvasLabelEngine::ensureFontLoaded();
    // Has to come before the width check and orderFieldsOf, whose demands are for order labels
    // only.
    if (Fields::isTrue(sources.payload, "isSackLabel")) return {sackLabel(sources, media, family, clock_)};
    if (media.widthMm < 1) throw PrintLayoutException::invalidMediaWidth();
    const OrderFields fields = orderFieldsOf(sources);
    if (!labelUsesTextEngine(sources.design)) return {canvasLabel(fields, media, family)};
    // Runs only for the text engine and before textLabel, so that its exception leaves the job
    // without output.
    checkTextLayout(fields, mediaProfileOf(media), family);
    return {textLabel(fields, media)};
}

}  // namespace korvala
