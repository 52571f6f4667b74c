/*
 * Completes a receipt document into a print payload and puts it in the queue, and holds the text,
 * number and customer rules the queue methods share. receipt() is the common path: it reads the
 * routed printer, adds cashier, business block, normalised items, currency and logo, and hands the
 * result to enqueuePrintJob. That stores the job before waking the runtime, so a runtime that
 * fails to start does not lose the job. The customer and cashier lookups and the runtime may be
 * empty; the steps that need them are then skipped.
 */
#include "infrastructure/printing/sqlite_printing_application_service_detail.h"

#include <QDebug>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "domain/utils/safe_money.h"
#include "infrastructure/printing/print_asset_encoder.h"
#include "platform/errors.h"

namespace korvala {

namespace print_payload {

// A value that is not an object also gives none. Text is not converted: a quantity of "2" throws,
// and since receipt() reads its items before it queues, such a receipt stores no job.
std::optional<double> optionalNumber(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_number()) {
        throw ArgumentError(QStringLiteral("Yazdırma verisinde sayı bekleniyordu: %1").arg(QLatin1String(key)));
    }
    return found->get<double>();
}

// An empty text stays an empty text here; only an absent one becomes null.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

Json trimmedOrNull(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return nullptr;
    return toStd(text->trimmed());
}

}  // namespace print_payload

using namespace print_payload;

namespace {

// A value's text form; none for an absent or null one.
std::optional<QString> textForm(const Json& object, const char* key) {
    // Values that are not strings take their JSON form, so a numeric product id 42 becomes "42".
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return found->is_string() ? fromStd(found->get<std::string>()) : fromStd(found->dump());
}

// Matches the "cust-" prefix, or twenty or more characters made up only of hex digits and hyphens,
// such as a 36-character UUID. The length limit keeps short names that happen to be hex letters
// from being taken for ids.
bool looksLikeRawId(const QString& text) {
    static const QRegularExpression rawId(QStringLiteral("^[0-9a-fA-F-]{20,}$"));
    return text.startsWith(QStringLiteral("cust-")) || rawId.match(text).hasMatch();
}

// Both the name printed when none is known and a marker: completedCustomer treats a customer with
// exactly this name as still unknown.
const QString kWalkIn = QStringLiteral("Genel Müşteri");

}  // namespace

SqlitePrintingApplicationService::SqlitePrintingApplicationService(std::shared_ptr<PrintingRepository> repository,
                                                                   std::shared_ptr<PrintingRuntime> runtime,
                                                                   CustomerLookup customers, const Clock& clock,
                                                                   CashierLookup cashier)
    : repository_(std::move(repository)), runtime_(std::move(runtime)), customers_(std::move(customers)),
      clock_(clock), cashier_(std::move(cashier)) {}

Json SqlitePrintingApplicationService::businessBlock(const Settings& settings) {
    return Json{{"name", toStd(settings.businessName)},
                {"subtitle", trimmedOrNull(settings.businessType)},
                {"address", toStd(settings.businessAddress)},
                {"phone", toStd(settings.businessPhone)},
                {"taxId", textOrNull(settings.businessTaxId)},
                {"email", trimmedOrNull(settings.businessEmail)},
                {"receiptFooterText", toStd(settings.receiptFooterText)}};
}

// Builds a new object from the keys the payload uses. A new item key has to be copied here, or it
// does not reach the printer.
Json SqlitePrintingApplicationService::normalisedItem(const Json& item) {
    QString name = QStringLiteral("Ürün");
    // A blank product_name counts as missing. The product id is the second choice, and the generic
    // word remains when neither is present.
    if (const auto productName = textForm(item, "product_name"); productName && !productName->trimmed().isEmpty()) {
        name = *productName;
    } else if (const auto productId = textForm(item, "product_id")) {
        name = *productId;
    }
    const double quantity = optionalNumber(item, "quantity").value_or(0.0);
    const std::optional<double> unitPrice = optionalNumber(item, "unit_price");
    const std::optional<double> price = optionalNumber(item, "price");
    // unit_price wins whenever it is present, even at 0; price is read only when it is absent.
    const double unit = unitPrice ? *unitPrice : price.value_or(0.0);
    const std::optional<double> total = optionalNumber(item, "total");
    Json normalised{{"name", toStd(name)},
                    {"quantity", quantity},
                    {"unitPrice", unit},
                    // A line without its own total prints what the sale charged for it.
                    {"total", total ? *total : SafeMoney::lineAmount(quantity, unit)}};
    // An e-archive line prints its own VAT or withholding rate.
    if (const auto found = item.find("vat_rate"); found != item.end() && found->is_number()) {
        normalised["vat_rate"] = found->get<double>();
    }
    return normalised;
}

// Goes through normalisedItem, so this amount follows the same fallback as the printed line and
// cannot drift from it.
double SqlitePrintingApplicationService::lineTotal(const Json& item) {
    return normalisedItem(item)["total"].get<double>();
}

// Tries the candidate, then the customer id, and rejects whatever looks like a raw id in both. A
// UUID as candidate with the id "Ahmet" gives "Ahmet"; two UUIDs give the walk-in name.
QString SqlitePrintingApplicationService::displayName(const QString& candidate, const QString& customerId) {
    const QString name = candidate.trimmed();
    if (!name.isEmpty() && !looksLikeRawId(name)) return name;
    const QString id = customerId.trimmed();
    if (id.isEmpty() || looksLikeRawId(id)) return kWalkIn;
    return id;
}

// Matching ignores case, so "CreditCard" and "credit_card" both print "Kart". An unknown method is
// returned as it came, in its own case.
QString SqlitePrintingApplicationService::paymentLabel(const QString& method) {
    const QString word = method.toLower();
    if (word == QLatin1String("cash") || word == QLatin1String("nakit")) return QStringLiteral("Nakit");
    // The core engine's stored payment types reach the receipt too: none prints as a code.
    if (word == QLatin1String("card") || word == QLatin1String("kart") || word == QLatin1String("creditcard") ||
        word == QLatin1String("credit_card")) {
        return QStringLiteral("Kart");
    }
    if (word == QLatin1String("debt") || word == QLatin1String("vadeli") || word == QLatin1String("onaccount") ||
        word == QLatin1String("on_account")) {
        return QStringLiteral("Vadeli");
    }
    if (word == QLatin1String("banktransfer") || word == QLatin1String("bank_transfer")) return QStringLiteral("Havale");
    if (word == QLatin1String("karma") || word == QLatin1String("mixed")) return QStringLiteral("Karma");
    return method;
}

QString SqlitePrintingApplicationService::shortNumber(const QString& text) { return text.left(8); }

// Cuts the local ISO text after the minutes: "2026-12-19T14:03:22" becomes "2026-12-19 14:03".
QString SqlitePrintingApplicationService::shortDate(const Timestamp& time) {
    return time.toLocalIso().left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}

// Uses the JSON number form, the shortest text that reads back to the same value: 52.5 gives
// "52.5", 2 gives "2.0", and a value that is not finite gives "null".
QString SqlitePrintingApplicationService::decimalText(double value) { return fromStd(Json(value).dump()); }

QString SqlitePrintingApplicationService::fixedText(double value, int decimals) {
    // Infinity and NaN have no decimal point, which the digit work below depends on.
    if (!std::isfinite(value)) return QString::number(value);
    // printf breaks exact ties to even (52.25 -> 52.2); receipts round them away from zero.
    const QString exact = QString::number(std::fabs(value), 'f', decimals + 40);
    // The first digit after the kept part decides the rounding. For 52.25 with one decimal, "52.2"
    // is kept and the next digit 5 raises it to "52.3". The stored binary value counts: 1.005 lies
    // slightly below its written form, so two decimals give "1.00".
    const qsizetype point = exact.indexOf(QLatin1Char('.'));
    QString kept = exact.left(point + 1 + decimals);
    if (exact.at(point + 1 + decimals) >= QLatin1Char('5')) {
        // Adds one to the last digit and carries through nines, skipping the point. 9.96 with one
        // decimal keeps "9.9", turns both nines to zero and gets a leading 1: "10.0".
        for (qsizetype i = kept.size() - 1; i >= 0; --i) {
            if (kept[i] == QLatin1Char('.')) continue;
            if (kept[i] != QLatin1Char('9')) {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
            kept[i] = QLatin1Char('0');
            if (i == 0) kept.prepend(QLatin1Char('1'));
        }
    }
    // With no decimals the kept part ends in the point, as in "52.".
    if (kept.endsWith(QLatin1Char('.'))) kept.chop(1);
    // A negative amount that rounds to nothing prints without a sign: -0.004 gives "0.00", not
    // "-0.00".
    const bool isZero = kept.count(QLatin1Char('0')) + kept.count(QLatin1Char('.')) == kept.size();
    return value < 0 && !isZero ? QLatin1Char('-') + kept : kept;
}

// A split payment opens the drawer only if its cash share is above zero. A cash share that is not
// a number throws ArgumentError through optionalNumber.
bool SqlitePrintingApplicationService::opensDrawer(const QString& paymentMethod, const std::optional<Json>& breakdown) {
    if (paymentMethod == QLatin1String("cash")) return true;
    if (!breakdown) return false;
    return optionalNumber(*breakdown, "cash").value_or(0.0) > 0;
}

QCoro::Task<std::optional<CustomerEntity>> SqlitePrintingApplicationService::completedCustomer(
    std::optional<CustomerEntity> customer, QString customerId) {
    // A customer who already has a real name is returned without a lookup.
    const bool needsLookup =
        !customer || customer->name.trimmed().isEmpty() || customer->name == kWalkIn;
    if (!needsLookup || customerId.isEmpty() || !customers_) co_return customer;
    try {
        co_return co_await customers_(customerId);
    } catch (const std::exception&) {
        // A failed lookup must not stop the receipt, so the customer is returned as it was passed
        // in.
        co_return customer;
    }
}

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::receipt(Settings settings, Json document,
                                                                      std::vector<Json> items,
                                                                      std::optional<int> requestedCopies,
                                                                      std::optional<PrintJobOnce> once) {
    // Local copies keep both objects alive while the coroutine is suspended. After the logo is
    // awaited, only locals are used, so the service itself is not needed from then on.
    const std::shared_ptr<PrintingRepository> repository = repository_;
    const std::shared_ptr<PrintingRuntime> runtime = runtime_;

    const std::optional<PrinterDeviceProfile> device = routedDevice(PrintDocumentKind::receipt);
    int paperWidth = 58;
    int copies = 1;
    if (device) {
        if (const auto width = optionalNumber(device->capabilities, "paperWidthMm")) paperWidth = int(std::trunc(*width));
        if (const auto configured = optionalNumber(device->transportConfig, "copies")) {
            // The inner clamp keeps the value within the range of int before the conversion; the
            // outer one sets 1 to 20. So 0 gives 1, 2.7 gives 2 and 50 gives 20.
            copies = std::clamp(int(std::trunc(std::clamp(*configured, -1e6, 1e6))), 1, 20);
        }
    }
    // A count asked for by the caller takes the place of the printer's setting.
    if (requestedCopies) copies = *requestedCopies;

    // The receipt names whoever hands it over, never a record's user id. The hazelnut and
    // e-archive documents print no cashier.
    const QString kind = jsonString(document, "kind");
    if (cashier_ && !kind.startsWith(QLatin1String("hazelnut_")) && kind != QLatin1String("gib_invoice")) {
        const QString name = cashier_().trimmed();
        if (!name.isEmpty()) document["cashier"] = toStd(name);
    }

    // The document is moved away here, so its kind must be read and the cashier added before this
    // point.
    Json payload{{"business", businessBlock(settings)}, {"document", std::move(document)}, {"items", Json::array()}};
    for (const Json& item : items) payload["items"].push_back(normalisedItem(item));
    payload["currency"] = settings.currency == QStringLiteral("₺") ? std::string("TL") : toStd(settings.currency);

    if (settings.printLogo) {
        // A logo that gives no data or no raster leaves the key out, and the receipt is queued
        // without it. Paper wider than 58 mm uses 448, other paper 320.
        if (const std::optional<QByteArray> logo = co_await PrintAssetEncoder::loadLogo(settings.businessLogo)) {
            if (const auto raster = PrintAssetEncoder::toEscPosRaster(*logo, paperWidth > 58 ? 448 : 320)) {
                payload["logoEscPosBase64"] = raster->toBase64().toStdString();
            }
        }
    }
    co_return co_await enqueuePrintJob(repository, runtime, PrintDocumentKind::receipt, payload, copies, std::move(once));
}

// Gives none when the kind has no route or the route's device is not found; receipt() then uses 58
// mm and one copy.
std::optional<PrinterDeviceProfile> SqlitePrintingApplicationService::routedDevice(PrintDocumentKind kind) const {
    const std::optional<PrinterRoute> route = repository_->getRoute(kind);
    return route ? repository_->getDevice(route->deviceId) : std::nullopt;
}

namespace {

QCoro::Task<void> wakePrintRuntime(std::shared_ptr<PrintingRuntime> runtime) {
    if (!runtime) co_return;
    if (!runtime->isStarted()) {
        // The job is already stored when this runs, so a failed start is swallowed instead of
        // reaching the caller as a failed print.
        try {
            co_await runtime->start();
        } catch (const std::exception&) {
        }
    }
    runtime->processNow();
}

}  // namespace

QCoro::Task<PrintJobRecord> enqueuePrintJob(std::shared_ptr<PrintingRepository> repository,
                                            std::shared_ptr<PrintingRuntime> runtime, PrintDocumentKind kind,
                                            const Json& payload, int copies, std::optional<PrintJobOnce> once) {
    PrintJobRecord job;
    if (once) {
        // payload is a reference, so both branches turn it into text before the first co_await. A
        // mark that is already queued returns the stored job and does not wake the runtime.
        auto [stored, isNew] = repository->enqueueOnce(copies, kind, dumpJson(payload), once->mark, once->since);
        if (!isNew) {
            qDebug().noquote() << "[PrintingApplicationService] already queued as" << stored.id;
            co_return stored;
        }
        job = std::move(stored);
    } else {
        job = repository->enqueue(copies, kind, dumpJson(payload));
    }
    co_await wakePrintRuntime(runtime);
    co_return job;
}

// The job is made ready again in the repository first, and only then is the runtime woken to pick
// it up.
QCoro::Task<PrintJobRecord> resendFailedPrintJob(std::shared_ptr<PrintingRepository> repository,
                                                 std::shared_ptr<PrintingRuntime> runtime, QString jobId) {
    PrintJobRecord job = repository->resendFailedJob(jobId);
    co_await wakePrintRuntime(runtime);
    co_return job;
}

}  // namespace korvala
