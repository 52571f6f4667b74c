/*
 * Turns an e-archive invoice record into a receipt document with one item per invoice line, and
 * passes both to receipt(). The recipient and the lines are loosely shaped JSON, so the helpers
 * give a fallback or null where a value is missing or of another type, and do not throw. Line
 * totals are worked out here with discount and VAT, while the invoice totals are taken from the
 * record as they stand.
 */
#include "infrastructure/printing/sqlite_printing_application_service_detail.h"

namespace korvala {

using namespace print_payload;

namespace {

// The object test comes first because a record may hold a recipient that is not an object; each
// text then takes its fallback.
QString recipientText(const Json& recipient, const char* key, const QString& fallback = {}) {
    return recipient.is_object() ? jsonString(recipient, key, fallback) : fallback;
}

// Only a string is copied. Missing values, numbers and nested objects become null.
Json recipientTextOrNull(const Json& recipient, const char* key) {
    if (!recipient.is_object()) return nullptr;
    const auto found = recipient.find(key);
    return found != recipient.end() && found->is_string() ? *found : Json(nullptr);
}

// Unlike optionalNumber, a value of the wrong type gives the fallback, so one odd field does not
// stop the whole receipt.
double lineNumber(const Json& line, const char* key, double fallback) {
    if (!line.is_object()) return fallback;
    const auto found = line.find(key);
    return found != line.end() && found->is_number() ? found->get<double>() : fallback;
}

// Codes are compared exactly, capitals included. Every other code, an empty one too, prints as a
// plain sale.
QString invoiceTypeLabel(const QString& code) {
    if (code == QLatin1String("IADE")) return QStringLiteral("İade");
    if (code == QLatin1String("ISTISNA")) return QStringLiteral("İstisna");
    if (code == QLatin1String("TEVKIFAT")) return QStringLiteral("Tevkifat");
    if (code == QLatin1String("MUSTAHSIL")) return QStringLiteral("e-Müstahsil Makbuzu");
    return QStringLiteral("Satış");
}

}  // namespace

QCoro::Task<PrintJobRecord> SqlitePrintingApplicationService::queueGibInvoiceReceipt(GibInvoiceRecord record,
                                                                                     Settings settings) {
    const QString ettn = record.gibUuid.value_or(QString());
    const QString invoiceNumber = record.invoiceNumber.value_or(QString());
    QString number;
    // The official invoice number comes first, then the first eight characters of the ETTN, then
    // those of the record id. An ETTN starting "3f2a9c1e-" gives "3F2A9C1E".
    if (!invoiceNumber.trimmed().isEmpty()) {
        number = invoiceNumber.trimmed();
    } else if (ettn.size() >= 8) {
        number = ettn.left(8).toUpper();
    } else {
        number = record.id.left(8).toUpper();
    }
    const Json& recipient = record.recipient;
    // The signing time is preferred over the creation time. The full ISO text is kept, not
    // shortDate, so the seconds survive. The QR code holds the ETTN, or the record id while there
    // is none.
    Json document{{"kind", "gib_invoice"},
                  {"number", toStd(number)},
                  {"date", toStd(record.signedAt.value_or(record.createdAt).toLocalIso())},
                  {"invoiceStatus", toStd(gibInvoiceStatusCode(record.status))},
                  {"invoiceType", toStd(invoiceTypeLabel(record.invoiceType))},
                  {"isMustahsil", record.invoiceType == QLatin1String("MUSTAHSIL")},
                  {"ettn", toStd(ettn)},
                  {"invoiceNumber", toStd(invoiceNumber)},
                  {"customerName", toStd(recipientText(recipient, "titleOrName", QStringLiteral("Nihai Tüketici")))},
                  {"recipientIdentifier", toStd(recipientText(recipient, "identifier"))},
                  {"recipientTaxOffice", recipientTextOrNull(recipient, "taxOffice")},
                  {"recipientAddress", recipientTextOrNull(recipient, "address")},
                  {"recipientCity", recipientTextOrNull(recipient, "city")},
                  {"customerPhone", recipientTextOrNull(recipient, "phone")},
                  {"subtotal", record.totalWithoutVat},
                  {"vat", record.totalVat},
                  {"total", record.totalAmount},
                  {"notes", textOrNull(record.note)},
                  {"qrData", toStd(ettn.trimmed().isEmpty() ? record.id : ettn.trimmed())}};
    std::vector<Json> items;
    for (const Json& line : record.items) {
        // A line that is not an object still prints: quantity 1, price 0 and, as its name is
        // blank, the generic name from normalisedItem.
        const double quantity = lineNumber(line, "quantity", 1);
        const double unitPrice = lineNumber(line, "unitPrice", 0);
        const double vatRate = lineNumber(line, "vatRate", 20);
        const double discount = lineNumber(line, "discountAmount", 0);
        // The discount comes off before VAT: 3 at 100 less 50 is 250 net, and 20 percent VAT makes
        // a total of 300. Passing that total on matters, because normalisedItem would otherwise
        // use quantity times price, without discount or VAT.
        const double net = quantity * unitPrice - discount;
        items.push_back(Json{{"product_name", toStd(line.is_object() ? jsonString(line, "name") : QString())},
                             {"quantity", quantity},
                             {"unit", toStd(line.is_object() ? jsonString(line, "unit", QStringLiteral("C62")) : QString())},
                             {"unit_price", unitPrice},
                             {"vat_rate", vatRate},
                             {"discount_amount", discount},
                             {"total", net + (vatRate / 100) * net}});
    }
    co_return co_await receipt(std::move(settings), std::move(document), std::move(items), std::nullopt);
}

}  // namespace korvala
