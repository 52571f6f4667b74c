/*
 * Turns a stored sale into what its detail page and receipt show: status and payment labels, item
 * lines, totals, payment rows and the conditions for its actions. Item lines are loosely shaped
 * JSON, so values are read under several key names with a fallback for missing ones.
 * saleDetailLines feeds saleItemsFooter, and saleRemainingDebt feeds both the payment rows and the
 * offer of a later payment. Amounts become whole cents before they are added or compared.
 */
#include "presentation/controllers/sale_details_view.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "domain/repositories/product_entity.h"
#include "domain/utils/safe_money.h"
#include "presentation/controllers/sale_return_form.h"

namespace korvala {

namespace {

// In order of preference: the product's id serves as its name when neither name key has text.
const char* const kNameKeys[] = {"product_name", "name", "product_id"};

QString productName(const Json& line) {
    for (const char* key : kNameKeys) {
        const QString text = sale_lines::text(line, key);
        if (!text.isEmpty()) return text;
    }
    return {};
}

bool isWeighed(const Json& line) {
    const auto found = line.find("is_weighed");
    // The type is checked before the value is read, because reading a bool from a JSON value of
    // another type throws.
    const bool isFlagged = found != line.end() && found->is_boolean() && found->get<bool>();
    return isFlagged || sale_lines::text(line, "sale_type") == QStringLiteral("weighed");
}

// Whole values lose their decimals. Others keep up to 15 significant digits, which hides binary
// residue: 0.1 + 0.2 reads 0.3, not 0.30000000000000004.
QString shortestQuantity(double value) {
    if (value == std::floor(value)) return QString::number(static_cast<std::int64_t>(value));
    return QString::number(value, 'g', 15);
}

}  // namespace

// Keys are matched exactly as written, in lower case. A status outside the table is shown by its
// own text in the muted tone.
SaleStatusPill saleStatusPill(const QString& status) {
    static const std::map<QString, SaleStatusPill> table = {
        {QStringLiteral("completed"), {QStringLiteral("Tamamlandı"), SaleTone::success}},
        {QStringLiteral("partial"), {QStringLiteral("Kısmi Ödeme"), SaleTone::orange}},
        {QStringLiteral("pending"), {QStringLiteral("Bekliyor"), SaleTone::warning}},
        {QStringLiteral("cancelled"), {QStringLiteral("İptal Edildi"), SaleTone::muted}},
        {QStringLiteral("refund"), {QStringLiteral("İade"), SaleTone::violet}},
        {QStringLiteral("refunded"), {QStringLiteral("İade Edildi"), SaleTone::violet}},
        {QStringLiteral("partially_refunded"), {QStringLiteral("Kısmi İade"), SaleTone::warning}},
    };
    const auto found = table.find(status);
    return found != table.end() ? found->second : SaleStatusPill{status, SaleTone::muted};
}

// A full or partial return replaces the sale's status, unless that status is already cancelled or
// refund: a completed sale with state "Refunded" gives "refunded". The sale's own status comes
// back with its original casing, so callers that compare must lower it themselves.
QString saleShownStatus(const SaleEntity& sale) {
    const QString state = sale.refundState.toLower();
    const QString status = sale.status.toLower();
    const bool isReturned = state == QStringLiteral("partially_refunded") || state == QStringLiteral("refunded");
    if (!isReturned || status == QStringLiteral("cancelled") || status == QStringLiteral("refund")) return sale.status;
    return state;
}

QString salePaymentLabel(const QString& method) {
    static const std::map<QString, QString> table = {
        {QStringLiteral("cash"), QStringLiteral("Nakit")},          {QStringLiteral("nakit"), QStringLiteral("Nakit")},
        {QStringLiteral("card"), QStringLiteral("Kart")},           {QStringLiteral("kart"), QStringLiteral("Kart")},
        {QStringLiteral("creditcard"), QStringLiteral("Kart")},     {QStringLiteral("credit_card"), QStringLiteral("Kart")},
        {QStringLiteral("debt"), QStringLiteral("Vadeli")},         {QStringLiteral("vadeli"), QStringLiteral("Vadeli")},
        {QStringLiteral("onaccount"), QStringLiteral("Vadeli")},    {QStringLiteral("on_account"), QStringLiteral("Vadeli")},
        {QStringLiteral("transfer"), QStringLiteral("Havale")},     {QStringLiteral("havale"), QStringLiteral("Havale")},
        {QStringLiteral("banktransfer"), QStringLiteral("Havale")}, {QStringLiteral("bank_transfer"), QStringLiteral("Havale")},
        {QStringLiteral("mixed"), QStringLiteral("Karma Ödeme")},   {QStringLiteral("karma"), QStringLiteral("Karma Ödeme")},
    };
    const auto found = table.find(method.toLower());
    return found != table.end() ? found->second : method;
}

// Gives each line two amounts: the one displayed and the one that counts towards the subtotal.
// Missing quantities and prices count as 0.
std::vector<SaleItemRow> saleDetailLines(const SaleEntity& sale) {
    std::vector<SaleItemRow> lines;
    for (const Json& item : sale.items) {
        SaleItemRow line;
        const double quantity = sale_lines::number(item, {"sale_quantity", "quantity"}).value_or(0.0);
        const double unitPrice = sale_lines::number(item, {"unit_price", "unitPrice"}).value_or(0.0);
        line.unitPrice = MoneyCents::fromLira(unitPrice);
        line.quantityText = shortestQuantity(quantity);
        line.name = productName(item);
        const bool isKilogram = isWeighed(item) || sale_lines::text(item, "unit").toLower() == QStringLiteral("kg");
        line.unitWord = isKilogram ? QStringLiteral("kg") : QStringLiteral("adet");
        const std::optional<double> stored = sale_lines::number(item, {"total", "subtotal"});
        const MoneyCents computed(SafeMoney::lineCents(quantity, unitPrice));
        line.amount = stored ? MoneyCents::fromLira(*stored) : computed;
        // A stored total of 0 or less is displayed but not counted. For 2 pieces at 15 lira with a
        // stored total of 0, the line shows 0 while 30 lira goes into the subtotal.
        line.countedAmount = stored && *stored > 0 ? line.amount : computed;
        lines.push_back(line);
    }
    return lines;
}

// Built from the item lines, not from the sale's stored total. A negative discount counts as none,
// and a discount above the subtotal gives a total of 0: 100 less 120 ends at 0, not at -20.
SaleItemsFooter saleItemsFooter(const SaleEntity& sale) {
    SaleItemsFooter footer;
    for (const SaleItemRow& line : saleDetailLines(sale)) footer.subtotal = footer.subtotal + line.countedAmount;
    footer.discount = std::max(MoneyCents::zero, MoneyCents::fromLira(sale.discountAmount));
    footer.hasDiscount = footer.discount > MoneyCents::zero;
    footer.total = std::max(MoneyCents::zero, footer.subtotal - footer.discount);
    return footer;
}

std::vector<SalePaymentRow> salePaymentRows(const SaleEntity& sale) {
    using Tone = SalePaymentRow::Tone;
    std::vector<SalePaymentRow> rows;
    const MoneyCents total = MoneyCents::fromLira(sale.totalAmount);
    const MoneyCents discount = MoneyCents::fromLira(sale.discountAmount);
    const MoneyCents refunded = MoneyCents::fromLira(sale.refundedAmount);
    if (discount > MoneyCents::zero) {
        // The stored total already has the discount taken off, so it is added back to show the
        // amount before it: 90 + 10 = 100.
        rows.push_back({QStringLiteral("Ara Toplam"), total + discount, Tone::normal, false});
        rows.push_back({QStringLiteral("İndirim"), -discount, Tone::danger, false});
    }
    rows.push_back({QStringLiteral("Toplam Tutar"), total, Tone::normal, true});
    rows.push_back({QStringLiteral("Ödenen"), MoneyCents::fromLira(sale.paidAmount), Tone::success, false});
    const MoneyCents remaining = saleRemainingDebt(sale);
    // An overpaid sale has a negative remainder and gets no debt row.
    if (remaining > MoneyCents::zero) rows.push_back({QStringLiteral("Kalan Borç"), remaining, Tone::danger, true});
    if (refunded > MoneyCents::zero) rows.push_back({QStringLiteral("İade Edilen"), -refunded, Tone::danger, false});
    return rows;
}

// Judges by the shown status, so a fully returned sale loses the bar even if its own status still
// says completed. A partial return keeps it.
bool isSaleActionBarShown(const SaleEntity& sale) {
    const QString status = saleShownStatus(sale).toLower();
    return status != QStringLiteral("cancelled") && status != QStringLiteral("refunded") &&
           status != QStringLiteral("refund");
}

// Each amount is rounded to cents before the subtraction, so floating-point residue cannot leave a
// false debt. The result is negative when more was paid than the total.
MoneyCents saleRemainingDebt(const SaleEntity& sale) {
    return MoneyCents::fromLira(sale.totalAmount) - MoneyCents::fromLira(sale.paidAmount);
}

// A remainder of a single cent is ignored here, although salePaymentRows still lists it; the offer
// starts at two.
bool isLaterPaymentOffered(const SaleEntity& sale) { return saleRemainingDebt(sale) > MoneyCents(1); }

bool isSaleReturnOffered(const SaleEntity& sale) { return !sale.items.empty(); }

// The customer record comes first, then the name lookup, which may be null or lack the id. The
// final text separates a sale without a customer from one whose customer's name could not be
// found.
QString saleCustomerName(const SaleEntity& sale, const std::optional<CustomerEntity>& record,
                         const std::map<QString, QString>* lookup) {
    if (record && !record->name.isEmpty()) return record->name;
    if (!sale.customerId.isEmpty() && lookup) {
        const auto found = lookup->find(sale.customerId);
        if (found != lookup->end() && !found->second.isEmpty()) return found->second;
    }
    return sale.customerId.isEmpty() ? QStringLiteral("Genel Müşteri") : QStringLiteral("Bilinmeyen Müşteri");
}

// Builds new lines under uniform key names and leaves the sale's own items untouched. Values
// stored in the sale take precedence over those of the product, so later product edits do not
// alter what the line already records.
std::vector<Json> saleReceiptLines(const SaleEntity& sale, const ReceiptProductLookup& productOf) {
    std::vector<Json> lines;
    for (const Json& item : sale.items) {
        // The order of the tests matters: reading a missing key from a constant JSON object is not
        // allowed, so its presence is confirmed first. An explicit null counts as missing.
        const auto isGiven = [&item](const char* key) { return item.is_object() && item.contains(key) && !item[key].is_null(); };
        const QString productId = sale_lines::text(item, "product_id");
        std::optional<ProductEntity> product;
        // The product is fetched only when the line lacks a name, the unit or the sale type, which
        // spares a lookup for complete lines. productOf may be empty; the fallbacks below then
        // work without a product.
        if (productOf && !productId.isEmpty() &&
            !((isGiven("product_name") || isGiven("name")) && isGiven("unit") && isGiven("sale_type"))) {
            product = productOf(productId);
        }
        Json line = Json::object();
        line["product_id"] = isGiven("product_id") ? item["product_id"] : Json();
        QString name = sale_lines::text(item, "product_name");
        if (name.isEmpty()) name = sale_lines::text(item, "name");
        if (name.isEmpty() && product) name = product->name;
        if (name.isEmpty()) name = QStringLiteral("Ürün");
        line["product_name"] = toStd(name);
        line["name"] = toStd(name);
        if (isGiven("barcode")) line["barcode"] = item["barcode"];
        else if (!productId.isEmpty()) line["barcode"] = toStd(productId);
        // A missing quantity counts as one piece here, unlike in saleDetailLines, where it counts
        // as 0.
        line["quantity"] = sale_lines::number(item, {"sale_quantity", "saleQuantity", "quantity"}).value_or(1.0);
        line["unit_price"] = sale_lines::number(item, {"unit_price", "unitPrice"}).value_or(0.0);
        // Left out when the sale stores no total, so whoever reads the line can tell a missing
        // total from one of 0.
        if (const std::optional<double> total = sale_lines::number(item, {"total", "subtotal"})) line["total"] = *total;
        if (isGiven("unit")) line["unit"] = item["unit"];
        else if (product) line["unit"] = toStd(product->unit);
        if (isGiven("sale_type")) line["sale_type"] = item["sale_type"];
        else if (product) line["sale_type"] = toStd(product->saleType);
        // The first key with a value wins: a line with vatRate 10 and vat 20 gets 10. With none of
        // them, the receipt line has no rate at all.
        for (const char* key : {"vat_rate", "vatRate", "vat"}) {
            if (isGiven(key)) {
                line["vat_rate"] = item[key];
                break;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace korvala
