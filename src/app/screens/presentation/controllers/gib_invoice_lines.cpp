/*
 * Turns a sale's stored item rows into invoice lines whose kuruş amounts add up to what the
 * customer paid, and words units, quantities and buyer kinds. Each JSON row is read into a
 * SaleRow, loses its refunded part and gets its share of the discounted total, which is then split
 * into net and VAT. The order matters: shares are weighed by what is left after refunds, and VAT
 * comes out only after the discount is spread.
 */
#include "presentation/controllers/gib_invoice_lines.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "config/number_formatting.h"
#include "domain/repositories/base_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/utils/turkish_tax_id_validator.h"

namespace korvala {

namespace {

// The working form of one row between reading and pricing. vatRate is a percentage, so 20 adds a
// fifth to the net.
struct SaleRow {
    QString name;
    double quantity = 1.0;
    double unitPrice = 0.0;
    QString unitText;
    double vatRate = 20.0;
    // The line's amount before the sale discount, in kuruş.
    std::int64_t charged = 0;
    // The part of the line not brought back: 1 for a line never refunded, 0 for one all back.
    double kept = 1.0;
};

SaleRow rowOf(const Json& map, double defaultVatRate, const GibProductLookup& productOf) {
    using namespace map_read;
    SaleRow row;
    const auto isGiven = [&map](const char* key) { return map.is_object() && map.contains(key) && !map[key].is_null(); };
    const bool hasRate = isGiven("vat") || isGiven("vat_rate") || isGiven("kdv");
    std::optional<ProductEntity> product;
    const QString productId = text(map, "product_id").trimmed();
    // The lookup runs only when the row lacks a unit, a sale type or a rate; a complete row does
    // not depend on the product's present data.
    if (productOf && !productId.isEmpty() && (!isGiven("unit") || !isGiven("sale_type") || !hasRate)) product = productOf(productId);
    row.name = trimmedText(map, "product_name").value_or(QStringLiteral("Ürün"));
    double price = number(map, "unit_price");
    double quantity = number(map, "quantity", 1.0);
    const std::optional<double> total = optionalDouble(map, "total") ? optionalDouble(map, "total")
                                                                     : optionalDouble(map, "subtotal");
    const double t = total.value_or(0.0);
    // A positive stored total wins over price × quantity, so the gram correction below changes the
    // quantity but not the amount charged.
    row.charged = MoneyCents::roundHalfAwayFromZero((t > 0 ? t : price * quantity) * 100.0);
    row.unitText = text(map, "unit").trimmed().toLower();
    if (!isGiven("unit") && product) row.unitText = product->unit.trimmed().toLower();
    const QString saleType = isGiven("sale_type") || !product ? text(map, "sale_type") : product->saleType;
    // Grams against a kilogram price overshoot the total about a thousandfold, and the factor 500
    // leaves room for rounding. 1500 at 200,00 with a total of 300,00 gives 300000 > 150000, so
    // the quantity becomes 1.5 and an empty unit becomes kg.
    if (t > 0 && price > 0 && price * quantity > t * 500) {
        quantity /= 1000.0;
        if (row.unitText.isEmpty()) row.unitText = QStringLiteral("kg");
    }
    if (t > 0 && quantity > 0.0001) price = t / quantity;
    if (row.unitText.isEmpty() && saleType.trimmed().toLower() == QLatin1String("weighed")) {
        row.unitText = QStringLiteral("kg");
    }
    // The first rate found wins: vat, vat_rate, kdv, the product's, then the default. An optional
    // holding 0 counts as found, so a zero rate does not fall through.
    std::optional<double> rate = optionalDouble(map, "vat");
    if (!rate) rate = optionalDouble(map, "vat_rate");
    if (!rate) rate = optionalDouble(map, "kdv");
    if (!rate && product && product->vat) rate = double(*product->vat);
    row.vatRate = rate.value_or(defaultVatRate);
    row.quantity = quantity;
    row.unitPrice = price;
    // The refunded quantity is counted in the line's own stored unit.
    const double sold = number(map, "quantity", 1.0);
    const double back = std::max(0.0, number(map, "refunded_quantity", 0.0));
    // Three sold and one back keeps 2/3 of the line. More back than sold clamps to 0, and a sold
    // quantity of zero or less leaves the line whole.
    if (back > 0 && sold > 0) row.kept = std::clamp((sold - back) / sold, 0.0, 1.0);
    return row;
}

// What is left of a row once its refunded part is taken out.
SaleRow keptPart(SaleRow row) {
    // An unrefunded row returns untouched, without a second rounding. With kept 0.5, quantity 2
    // and 2500 kuruş become 1 and 1250.
    if (row.kept >= 1.0) return row;
    row.quantity *= row.kept;
    row.charged = MoneyCents::roundHalfAwayFromZero(static_cast<double>(row.charged) * row.kept);
    return row;
}

// Each line's share of `target` kuruş by its amount; the kuruş left by rounding down go to the
// largest remainders, so the shares add up to the target exactly.
std::vector<std::int64_t> shares(const std::vector<SaleRow>& rows, std::int64_t sum, std::int64_t target) {
    std::vector<std::int64_t> result(rows.size(), 0);
    // With nothing charged the shares are all zero, and the division by sum below is never reached
    // with zero.
    if (sum <= 0) return result;
    std::vector<std::pair<std::int64_t, std::size_t>> remainders;
    std::int64_t given = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int64_t charged = std::max<std::int64_t>(rows[i].charged, 0);
        // 128-bit to stay exact for any kuruş amount a shop can reach.
        const __int128 scaled = static_cast<__int128>(charged) * target;
        result[i] = static_cast<std::int64_t>(scaled / sum);
        remainders.push_back({static_cast<std::int64_t>(scaled % sum), i});
        given += result[i];
    }
    // Stable, so equal remainders favour the earlier line and the result is repeatable. Three
    // lines of 100 kuruş sharing 200 get 66 each, and the 2 left over go to the first two: 67, 67,
    // 66.
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Rounding down loses less than one kuruş per line, so one pass is enough.
    for (std::size_t k = 0; given < target && k < remainders.size(); ++k, ++given) ++result[remainders[k].second];
    return result;
}

}  // namespace

std::vector<GibInvoiceItem> GibInvoiceLines::items() const {
    std::vector<GibInvoiceItem> items;
    items.reserve(lines.size());
    for (const GibInvoiceLine& line : lines) items.push_back(line.item);
    return items;
}

GibInvoiceLines gibInvoiceLinesOf(const SaleEntity& sale, double defaultVatRate, const GibProductLookup& productOf) {
    std::vector<SaleRow> rows;
    rows.reserve(sale.items.size());
    std::int64_t soldSum = 0;
    std::int64_t sum = 0;
    for (const Json& map : sale.items) {
        const SaleRow sold = rowOf(map, defaultVatRate, productOf);
        soldSum += std::max<std::int64_t>(sold.charged, 0);
        // A line brought back whole is no longer sold: the invoice holds only what was kept.
        if (sold.kept <= 0.0) continue;
        rows.push_back(keptPart(sold));
        sum += std::max<std::int64_t>(rows.back().charged, 0);
    }
    const std::int64_t discount = MoneyCents::roundHalfAwayFromZero(sale.discountAmount * 100.0);
    // A discount of zero or less is ignored, and one above the sale's sum brings the target to
    // zero.
    const std::int64_t soldTarget = discount > 0 ? std::clamp<std::int64_t>(soldSum - discount, 0, soldSum) : soldSum;
    // The sale's discount shrinks with what was refunded, as the refund shared it out.
    const std::int64_t target =
        soldSum <= 0 || sum == soldSum
            ? soldTarget
            : MoneyCents::roundHalfAwayFromZero(static_cast<double>(soldTarget) * static_cast<double>(sum) /
                                                static_cast<double>(soldSum));
    // With 30000 sold, 3000 off and 10000 refunded, soldTarget is 27000 and target 27000 × 20000 /
    // 30000 = 18000. The clamp keeps a share from exceeding its line's charged amount.
    const std::vector<std::int64_t> grosses = shares(rows, sum, std::clamp<std::int64_t>(target, 0, sum));

    GibInvoiceLines result;
    std::int64_t net = 0;
    std::int64_t vat = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SaleRow& row = rows[i];
        const std::int64_t gross = grosses[i];
        // A gross of 1000 kuruş at 20 percent gives 833.33, so the net is 833 and 167 is left as
        // VAT.
        const std::int64_t lineNet =
            MoneyCents::roundHalfAwayFromZero(static_cast<double>(gross) / (1.0 + row.vatRate / 100.0));
        GibInvoiceLine line;
        line.item.name = row.name;
        line.item.quantity = row.quantity;
        line.item.unit = gibUnitCodeOf(row.unitText);
        // Derived from the rounded net, so quantity × price is the net the totals hold.
        line.item.unitPrice = row.quantity > 0 ? (static_cast<double>(lineNet) / 100.0) / row.quantity
                                               : static_cast<double>(lineNet) / 100.0;
        line.item.vatRate = row.vatRate;
        // The rest of the gross, so the line's VAT and total agree with what was paid to the kuruş.
        line.item.statedVatAmount = static_cast<double>(gross - lineNet) / 100.0;
        line.gross = MoneyCents(gross);
        line.net = MoneyCents(lineNet);
        line.vat = MoneyCents(gross - lineNet);
        net += lineNet;
        vat += gross - lineNet;
        result.lines.push_back(std::move(line));
    }
    // The totals are sums of the rounded lines, not a rounding of their own, so they cannot differ
    // from the lines by a kuruş.
    result.totalWithoutVat = MoneyCents(net);
    result.totalVat = MoneyCents(vat);
    result.totalAmount = MoneyCents(net + vat);
    return result;
}

// The listed portal codes are accepted as well as words, so KGM gives KGM again. An empty text
// counts as pieces.
QString gibUnitCodeOf(const QString& unitText) {
    const QString unit = unitText.trimmed().toLower();
    if (unit == QLatin1String("kg") || unit == QLatin1String("kgm") || unit == QLatin1String("kilogram")) {
        return QStringLiteral("KGM");
    }
    if (unit == QLatin1String("gr") || unit == QLatin1String("grm") || unit == QLatin1String("gram")) {
        return QStringLiteral("GRM");
    }
    if (unit == QLatin1String("lt") || unit == QLatin1String("ltr") || unit == QLatin1String("litre")) {
        return QStringLiteral("LTR");
    }
    if (unit == QLatin1String("pk") || unit == QLatin1String("paket")) return QStringLiteral("PK");
    return QStringLiteral("C62");
}

// Compares the exact code, unlike gibUnitCodeOf: a lower-case kgm would read as adet.
QString gibUnitWordOf(const QString& unitCode) {
    if (unitCode == QLatin1String("KGM")) return QStringLiteral("kg");
    if (unitCode == QLatin1String("GRM")) return QStringLiteral("gr");
    if (unitCode == QLatin1String("LTR")) return QStringLiteral("lt");
    if (unitCode == QLatin1String("PK")) return QStringLiteral("paket");
    return QStringLiteral("adet");
}

QString gibQuantityText(double quantity) {
    const double whole = std::round(quantity);
    // The tolerance is half of the last decimal shown, so 2.0004 prints as 2. Below, 1.25 is
    // written 1.250, loses its trailing zero and becomes 1,25.
    if (std::abs(quantity - whole) < 0.0005) return QString::number(static_cast<long long>(whole));
    QString text = QString::number(quantity, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString gibAmountText(MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()); }

// The consumer placeholder is tested before the length, so it wins whatever its digit count. The
// number's validity is not judged here.
GibRecipientType gibRecipientTypeOf(const QString& identifier) {
    const QString digits = normalizeTaxId(identifier);
    if (digits == GibInvoiceRecipient::kConsumerIdentifier) return GibRecipientType::consumer;
    if (digits.size() == 10) return GibRecipientType::corporate;
    return GibRecipientType::individual;
}

}  // namespace korvala
