/*
 * Builds the JSON payloads for product, order and sack labels and hands each one to
 * enqueuePrintJob, whose job record goes back to the caller. Sizes, gap and resolution come from a
 * LabelGeometry, where a printer device's own values win over the settings, and writeTo puts them
 * into each payload under the same keys. Product and sack labels become one job per label, each
 * awaited before the next is built, so jobs are queued in label order. An order gives a single job
 * whose figures, status and note are worked out first.
 */
#include <QUuid>
#include <cmath>

#include "domain/repositories/product_entity.h"
#include "infrastructure/printing/print_asset_encoder.h"
#include "infrastructure/printing/sqlite_printing_application_service_detail.h"
#include "platform/errors.h"

namespace korvala {

using namespace print_payload;

namespace {

using Service = SqlitePrintingApplicationService;

// Absent, null and non-object all give none, so a caller can tell "not set" from an explicit false
// and try its next source. A value of another type throws instead of falling back: a 1 or "true"
// is refused, not read as true.
std::optional<bool> optionalFlag(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_boolean()) {
        throw ArgumentError(QStringLiteral("Etiket ayarında doğru/yanlış bekleniyordu: %1").arg(QLatin1String(key)));
    }
    return found->get<bool>();
}

// The first of the device's capability and configuration values, truncated; else none.
std::optional<int> deviceNumber(const std::optional<PrinterDeviceProfile>& device, const char* capability,
                                const char* config) {
    if (!device) return std::nullopt;
    // A capability that is found ends the search, so the transport config is not read. Truncation
    // drops the fraction: 48.9 becomes 48.
    if (const auto value = optionalNumber(device->capabilities, capability)) return int(std::trunc(*value));
    if (const auto value = optionalNumber(device->transportConfig, config)) return int(std::trunc(*value));
    return std::nullopt;
}

// The test is written so that NaN, which compares false, also gives 0.
double nonNegative(double value) { return value > 0 ? value : 0.0; }

// An id shorter than eight characters is kept whole; "a1b2c3d4-e5f6" gives "A1B2C3D4".
QString upperShortId(const QString& id) { return id.left(8).toUpper(); }

// A product saved without a barcode is keyed by a generated id: that is no code to scan, and
// no code a person knows it by.
bool hasOwnBarcode(const ProductEntity& product) {
    const QString id = product.id.trimmed();
    // 36 characters is the length of a hyphenated UUID without braces. Both tests must hold before
    // the id counts as generated, so a 13-digit code, or a 36-character text that does not parse
    // as a UUID, still counts as a barcode.
    return !id.isEmpty() && !(id.size() == 36 && !QUuid::fromString(id).isNull());
}

}  // namespace

int LabelGeometry::printableWidthDots(int width) const {
    // A configured value wins whatever the width. Otherwise millimetres become dots through 25.4
    // mm per inch: 50 mm at 203 dpi is 399.6, rounded to 400.
    return configuredPrintableWidthDots ? *configuredPrintableWidthDots
                                        : int(std::lround(double(width) * double(dpi) / 25.4));
}

// Width and height come from the caller and not from the members, because sack labels pass
// corrected sizes. The derived printable width then matches the width written beside it.
void LabelGeometry::writeTo(Json& payload, int width, int height) const {
    payload["labelWidthMm"] = width;
    payload["labelHeightMm"] = height;
    payload["labelGapMm"] = gapMm;
    payload["labelDpi"] = dpi;
    payload["printableWidthDots"] = printableWidthDots(width);
    payload["autoDetectGap"] = autoDetectGap;
}

// Each field falls back on its own: device capability, then transport config, then settings. A
// device that states only its dpi still takes its label size from the settings.
LabelGeometry Service::resolveLabelGeometry(const std::optional<PrinterDeviceProfile>& device,
                                            const Settings& settings) {
    LabelGeometry geometry;
    geometry.widthMm = deviceNumber(device, "mediaWidthMm", "labelWidthMm").value_or(settings.labelWidthMm);
    geometry.heightMm = deviceNumber(device, "mediaHeightMm", "labelHeightMm").value_or(settings.labelHeightMm);
    geometry.gapMm = deviceNumber(device, "gapMm", "labelGapMm").value_or(settings.labelGapMm);
    geometry.dpi = deviceNumber(device, "dpi", "dpi").value_or(settings.labelDpi);
    // This field has no fallback in the settings. Left empty, it makes printableWidthDots compute
    // the value from the label width.
    geometry.configuredPrintableWidthDots = deviceNumber(device, "printableWidthDots", "printableWidthDots");
    std::optional<bool> autoDetect;
    if (device) {
        autoDetect = optionalFlag(device->capabilities, "autoDetectGap");
        // Only a missing capability leads here; an explicit false there stands, even if the
        // transport config says true.
        if (!autoDetect) autoDetect = optionalFlag(device->transportConfig, "autoDetectLabelGap");
    }
    geometry.autoDetectGap = autoDetect.value_or(settings.labelAutoDetectGap);
    return geometry;
}

QCoro::Task<std::vector<PrintJobRecord>> Service::queueProductLabels(std::vector<ProductEntity> products,
                                                                     Settings settings) {
    // These copies sit in the coroutine frame and keep the repository and the runtime alive across
    // each co_await below.
    const std::shared_ptr<PrintingRepository> repository = repository_;
    const std::shared_ptr<PrintingRuntime> runtime = runtime_;
    const Clock& clock = clock_;
    const LabelGeometry geometry = resolveLabelGeometry(routedDevice(PrintDocumentKind::productLabel), settings);
    std::vector<PrintJobRecord> jobs;
    if (products.empty()) co_return jobs;
    std::optional<QByteArray> logo;
    // Loaded once ahead of the loop and shared by the whole batch; an empty product list has
    // already returned by now.
    if (settings.printLogo) logo = co_await PrintAssetEncoder::loadLogo(settings.businessLogo);
    for (const ProductEntity& product : products) {
        // For a generated id the barcode is null, yet qrData still carries the id, so the label
        // can be matched to its product.
        const Json label{{"productName", toStd(product.name)},
                         {"weight", 1.0},
                         {"price", product.price},
                         {"barcode", hasOwnBarcode(product) ? Json(toStd(product.id)) : Json(nullptr)},
                         {"qrData", toStd(QStringLiteral("product|") + product.id)},
                         {"timestamp", toStd(clock.now().toLocalIso())},
                         {"batchNo", nullptr},
                         {"brand", toStd(product.brand)},
                         {"unit", toStd(product.unit)},
                         {"shelfCode", toStd(product.shelfCode)},
                         {"businessName", toStd(settings.businessName)},
                         {"origin", toStd(product.origin)},
                         {"vat", product.vat ? Json(*product.vat) : Json(nullptr)},
                         {"unitPrice", nullptr}};
        Json payload{{"labels", Json::array({label})}};
        geometry.writeTo(payload, geometry.widthMm, geometry.heightMm);
        // Raw image bytes cannot stand in JSON text, hence base64. Without a logo the key is left
        // out altogether.
        if (logo && !logo->isEmpty()) payload["logoBytesBase64"] = logo->toBase64().toStdString();
        jobs.push_back(co_await enqueuePrintJob(repository, runtime, PrintDocumentKind::productLabel, payload, 1));
    }
    co_return jobs;
}

QCoro::Task<PrintJobRecord> Service::queueOrderLabel(OrderEntity order, std::vector<Json> items, Settings settings,
                                                     std::optional<CustomerEntity> customer, double paidAmount,
                                                     OrderLabelOptions options) {
    customer = co_await completedCustomer(std::move(customer), order.customerId);
    // The customer record's name comes first, then a non-blank name on the order. If both are
    // missing, displayName gets an empty candidate and the customer id.
    const QString candidate = customer ? customer->name
                              : order.customerName && !order.customerName->trimmed().isEmpty() ? *order.customerName
                                                                                                 : QString();
    const double subtotal = order.subtotalAmount();
    // Both figures stop at zero, so a discount above the subtotal or an overpayment never shows as
    // negative. 500 less a discount of 50 is 450; with 200 paid, 250 remains and the status below
    // is "Kısmi Ödeme".
    const double net = nonNegative(subtotal - order.discountAmount);
    const double remaining = nonNegative(net - paidAmount);
    QString status;
    if (options.paymentStatusOverride) {
        status = *options.paymentStatusOverride;
    } else if (!(remaining <= 0.01)) {
        // The 0.01 margin keeps tiny floating-point remainders from turning a paid order into an
        // open one, or an unpaid order into a partly paid one.
        status = paidAmount > 0.01 ? QStringLiteral("Kısmi Ödeme") : QStringLiteral("Vadeli");
    } else {
        status = QStringLiteral("Ödendi");
    }
    double previousDebt = 0.0;
    if (options.previousDebt) {
        previousDebt = *options.previousDebt;
    } else {
        // A negative balance is debt. This order's remaining amount is taken off so that it is not
        // shown twice: a balance of -300 with 250 remaining gives a previous debt of 50, and a
        // balance of -100 gives 0.
        const double debt = customer && customer->balance < 0 ? -customer->balance : 0.0;
        previousDebt = nonNegative(debt - remaining);
    }

    Json productName;
    Json quantity = 1.0;
    // A single item lends the label its name and quantity. Any other count gives a summary such as
    // "3 Ürün / Paket" with quantity 1.
    if (items.size() == 1) {
        productName = normalisedItem(items.front())["name"];
        const std::optional<double> given = optionalNumber(items.front(), "quantity");
        quantity = given ? Json(*given) : Json(1);
    } else {
        productName = toStd(QString::number(items.size()) + QStringLiteral(" Ürün / Paket"));
    }
    // The order's own note wins; otherwise only the first item's note is considered. Blank text
    // leaves the field null.
    Json note = nullptr;
    if (order.notes && !order.notes->trimmed().isEmpty()) {
        note = toStd(order.notes->trimmed());
    } else if (!items.empty() && items.front().is_object() && items.front().contains("note") &&
               !items.front()["note"].is_null()) {
        const Json& value = items.front()["note"];
        // A note that is not a string is printed as its JSON text, so the number 42 becomes "42".
        const QString text = (value.is_string() ? fromStd(value.get<std::string>()) : fromStd(value.dump())).trimmed();
        if (!text.isEmpty()) note = toStd(text);
    }
    // With a customer record its phone is used even when empty; the order's phone serves only when
    // there is no record.
    const QString phone = customer ? customer->phone : order.customerPhone.value_or(QString());
    const int itemCount = int(items.size());

    Json payload{{"orderNo", toStd(order.displayNumber())},
                 {"customerName", toStd(displayName(candidate, order.customerId))},
                 {"customerPhone", toStd(phone)},
                 {"customerNo", toStd(upperShortId(customer ? customer->id : order.customerId))},
                 {"previousDebt", previousDebt},
                 {"productName", productName},
                 {"quantity", quantity},
                 {"items", Json(items)},
                 {"note", note},
                 {"timestamp", toStd(order.orderDate.toLocalIso())},
                 {"totalAmount", net},
                 {"subtotalAmount", subtotal},
                 {"discountAmount", order.discountAmount},
                 {"paymentStatus", toStd(status)},
                 {"itemsCount", itemCount},
                 {"businessName", toStd(settings.businessName)}};
    const LabelGeometry geometry = resolveLabelGeometry(routedDevice(PrintDocumentKind::orderLabel), settings);
    geometry.writeTo(payload, geometry.widthMm, geometry.heightMm);
    // Uses the discounted net, the same figure and form that queueOrderReceipt puts in its QR
    // text, so label and receipt of one order agree.
    payload["qrData"] = toStd(QStringLiteral("order|") + order.id + QLatin1Char('|') + decimalText(net));
    co_return co_await enqueuePrintJob(repository_, runtime_, PrintDocumentKind::orderLabel, payload, options.copies);
}

QCoro::Task<std::vector<PrintJobRecord>> Service::queueHazelnutSackLabels(std::optional<int> customSackCount,
                                                                          CustomerEntity customer,
                                                                          CustomerHazelnutEscrowEntity escrow,
                                                                          Settings settings) {
    const std::shared_ptr<PrintingRepository> repository = repository_;
    const std::shared_ptr<PrintingRuntime> runtime = runtime_;
    std::vector<PrintJobRecord> jobs;
    // A custom count of 0 does not fall back to the escrow's count; it queues nothing.
    const int sacks = customSackCount.value_or(escrow.sackCount);
    if (sacks < 1) co_return jobs;

    std::optional<PrinterDeviceProfile> device;
    std::optional<PrinterRoute> route = repository->getRoute(PrintDocumentKind::orderLabel);
    // The product route is tried only when no order label route exists. A route whose device is
    // not found goes on to the search below, which takes the first enabled TSPL device.
    if (!route) route = repository->getRoute(PrintDocumentKind::productLabel);
    if (route) device = repository->getDevice(route->deviceId);
    if (!device) {
        for (const PrinterDeviceProfile& candidate : repository->getDevices()) {
            if (candidate.enabled && candidate.language == PrinterLanguage::tspl) {
                device = candidate;
                break;
            }
        }
    }
    // The device found above only shapes the geometry; enqueuePrintJob is given the document kind,
    // not this device.
    const LabelGeometry geometry = resolveLabelGeometry(device, settings);
    // A sack label is never 0 dots wide: the printable width follows the width it prints on.
    const int width = geometry.widthMm < 1 ? 50 : geometry.widthMm;
    const int height = geometry.heightMm < 1 ? 30 : geometry.heightMm;
    const QString number =
        escrow.receiptNo && !escrow.receiptNo->isEmpty() ? *escrow.receiptNo : upperShortId(escrow.id);
    // Copies apply to each job: 4 sacks with 2 copies make four jobs of two copies each.
    const int copies = settings.labelPrinterCopies < 1 ? 1 : settings.labelPrinterCopies;
    const QString warehouse =
        escrow.warehouseName && !escrow.warehouseName->isEmpty() ? *escrow.warehouseName : QStringLiteral("Ana Depo");

    for (int sack = 1; sack <= sacks; ++sack) {
        // Sack labels are queued as order labels, and isSackLabel marks them out. The weights are
        // those of the whole escrow, repeated on each sack; only sackIndex changes, from 1 to
        // totalSacks.
        Json payload{{"isSackLabel", true},
                     {"receiptNo", toStd(number)},
                     {"orderNo", toStd(number)},
                     {"customerName", toStd(customer.name)},
                     {"customerPhone", customer.phone.isEmpty() ? Json(nullptr) : Json(toStd(customer.phone))},
                     {"sackIndex", sack},
                     {"totalSacks", sacks},
                     {"rendiment", escrow.rendiment},
                     {"netKg", escrow.netKg},
                     {"grossKg", escrow.grossKg},
                     {"tareKg", escrow.tareKg},
                     {"warehouseName", toStd(warehouse)},
                     {"businessName", toStd(settings.businessName)},
                     {"timestamp", toStd(escrow.createdAt.toLocalIso())}};
        geometry.writeTo(payload, width, height);
        jobs.push_back(co_await enqueuePrintJob(repository, runtime, PrintDocumentKind::orderLabel, payload, copies));
    }
    co_return jobs;
}

}  // namespace korvala
