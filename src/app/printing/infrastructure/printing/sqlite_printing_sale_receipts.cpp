#include "infrastructure/printing/sqlite_printing_application_service_detail.h"

#include "domain/utils/safe_money.h"

namespace korvala {

using namespace print_payload;

namespace {

using Service = SqlitePrintingApplicationService;

// The sale's REAL columns and the payload's lira meet kuruş here only: every figure of the
// receipt is formed in whole kuruş, so the remaining is exactly the total less the paid.
std::int64_t kurusOf(double lira) { return SafeMoney::toCents(lira); }
double payloadLira(std::int64_t kurus) { return SafeMoney::fromCents(kurus); }

// The items' sum when it is above 0, else the document's own figure; each line to the kuruş.
std::int64_t subtotalKurusOf(const std::vector<Json>& items, std::int64_t fallback) {
    std::int64_t sum = 0;
    for (const Json& item : items) sum += kurusOf(Service::lineTotal(item));
    return sum > 0 ? sum : fallback;
}

double subtotalOf(const std::vector<Json>& items, double fallback) {
    return payloadLira(subtotalKurusOf(items, kurusOf(fallback)));
}

// A receipt is queued after its sale; the slack covers a clock set back meanwhile.
constexpr std::int64_t kReceiptClockSlackMs = 60 * 60 * 1000;

Json breakdownOrNull(const std::optional<Json>& breakdown) { return breakdown ? *breakdown : Json(nullptr); }

}  // namespace

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueRefundReceipt(SaleEntity sale, std::vector<Json> items,
                                                                                 QString refundMethod, MoneyCents amount,
                                                                                 Settings settings) {
    std::optional<CustomerEntity> customer = co_await completedCustomer(std::nullopt, sale.customerId);
    const QString word = refundMethod.trimmed().toLower();
    const std::int64_t back = amount.value();
    Json document{{"kind", "refund"},
                  {"number", toStd(QStringLiteral("IADE-") + shortNumber(sale.id))},
                  {"date", toStd(clock_.now().toLocalIso())},
                  {"payment", toStd(paymentLabel(refundMethod))},
                  {"cashier", nullptr},
                  {"customerName", toStd(displayName(customer ? customer->name : QString(), sale.customerId))},
                  {"customerPhone", customer ? Json(toStd(customer->phone)) : Json(nullptr)},
                  {"customerBalance", customer ? Json(customer->balance) : Json(nullptr)},
                  {"subtotal", payloadLira(back)},
                  {"total", payloadLira(back)},
                  {"paid", payloadLira(back)},
                  // Cash leaves the drawer, so the drawer opens; money back to an account or a card does not.
                  {"openDrawer", word == QLatin1String("cash") || word == QLatin1String("nakit")}};
    co_return co_await receipt(std::move(settings), std::move(document), std::move(items), std::nullopt);
}

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueSaleReceipt(SaleEntity sale, std::vector<Json> items,
                                                                               std::optional<CustomerEntity> customer,
                                                                               Settings settings,
                                                                               std::optional<Json> paymentBreakdown,
                                                                               bool isReprint) {
    customer = co_await completedCustomer(std::move(customer), sale.customerId);
    // The payload is compact JSON of our own writing, so the sale's QR text marks its receipt.
    // A paid cart that comes back after a crash replays its sale; the receipt must not follow.
    std::optional<PrintJobOnce> once;
    if (!isReprint) {
        once = PrintJobOnce{QStringLiteral("\"qrData\":\"sale|") + sale.id + QLatin1Char('|'),
                            sale.createdAt.plusMilliseconds(-kReceiptClockSlackMs)};
    }
    // Read for a reprint too: a breakdown of the wrong kind is refused either way.
    const bool paidInCash = opensDrawer(sale.paymentMethod, paymentBreakdown);
    const std::int64_t total = kurusOf(sale.totalAmount);
    const std::int64_t discount = kurusOf(sale.discountAmount);
    const std::int64_t paid = kurusOf(sale.paidAmount);
    Json document{
        {"kind", "sale"},
        {"number", toStd(shortNumber(sale.id))},
        {"date", toStd(sale.createdAt.toLocalIso())},
        {"payment", toStd(paymentLabel(sale.paymentMethod))},
        {"paymentBreakdown", breakdownOrNull(paymentBreakdown)},
        {"cashier", nullptr},
        {"customerName", toStd(displayName(customer ? customer->name : QString(), sale.customerId))},
        {"customerPhone", customer ? Json(toStd(customer->phone)) : Json(nullptr)},
        {"customerBalance", customer ? Json(customer->balance) : Json(nullptr)},
        {"subtotal", payloadLira(subtotalKurusOf(items, total + discount))},
        {"discount", payloadLira(discount)},
        {"total", payloadLira(total)},
        {"paid", payloadLira(paid)},
        {"remaining", payloadLira(total - paid)},
        // Only the sale being paid opens the drawer; a reprint is paper alone.
        {"openDrawer", paidInCash && !isReprint},
        {"qrData", toStd(QStringLiteral("sale|") + sale.id + QLatin1Char('|') + decimalText(sale.totalAmount))}};
    // The paid sale prints as many copies as the counter asks for; a reprint follows the printer.
    std::optional<int> copies;
    if (!isReprint) copies = std::clamp(settings.printCopies, 1, 20);
    co_return co_await receipt(std::move(settings), std::move(document), std::move(items), copies, std::move(once));
}

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueOrderReceipt(OrderEntity order,
                                                                                std::vector<Json> items,
                                                                                std::optional<CustomerEntity> customer,
                                                                                Settings settings,
                                                                                OrderReceiptOptions options) {
    customer = co_await completedCustomer(std::move(customer), order.customerId);
    QString candidate;
    if (customer) {
        candidate = customer->name;
    } else if (order.customerName && !order.customerName->trimmed().isEmpty()) {
        candidate = *order.customerName;
    }
    const double subtotal = order.subtotalAmount();
    const double net = subtotal - order.discountAmount;
    const double total = net > 0 ? net : 0.0;
    const QString method = options.paymentMethod.value_or(QString());
    Json document{
        {"kind", "order"},
        {"number", toStd(order.displayNumber())},
        {"date", toStd(order.orderDate.toLocalIso())},
        {"payment", toStd(options.paymentMethod ? paymentLabel(*options.paymentMethod) : QStringLiteral("Sipariş"))},
        {"paymentBreakdown", breakdownOrNull(options.paymentBreakdown)},
        {"cashier", nullptr},
        {"customerName", toStd(displayName(candidate, order.customerId))},
        {"customerPhone", customer ? Json(toStd(customer->phone)) : textOrNull(order.customerPhone)},
        {"customerBalance", customer ? Json(customer->balance) : Json(nullptr)},
        {"subtotal", subtotalOf(items, subtotal)},
        {"discount", order.discountAmount},
        {"total", total},
        {"paid", options.paidAmount ? Json(*options.paidAmount) : Json(nullptr)},
        {"notes", textOrNull(options.notes ? options.notes : order.notes)},
        {"openDrawer", opensDrawer(method, options.paymentBreakdown)},
        {"qrData", toStd(QStringLiteral("order|") + order.id + QLatin1Char('|') + decimalText(total))},
        {"barcode", toStd(order.displayNumber())}};
    co_return co_await receipt(std::move(settings), std::move(document), std::move(items), options.copies);
}

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueCollectionReceipt(CustomerEntity customer,
                                                                                     QString method,
                                                                                     std::optional<QString> notes,
                                                                                     Settings settings, double amount) {
    const Timestamp now = clock_.now();
    const QString word = method.toLower();
    Json document{{"kind", "collection"},
                  {"number", toStd(QStringLiteral("TAH-") + QString::number(now.epochMilliseconds()))},
                  {"date", toStd(shortDate(now))},
                  {"payment", toStd(paymentLabel(method))},
                  {"customerName", toStd(customer.name)},
                  {"customerBalance", customer.balance},
                  {"subtotal", amount},
                  {"total", amount},
                  {"paid", amount},
                  {"notes", textOrNull(notes)},
                  {"openDrawer", word == QLatin1String("cash") || word == QLatin1String("nakit")}};
    co_return co_await receipt(std::move(settings), std::move(document), {}, std::nullopt);
}

}  // namespace korvala
