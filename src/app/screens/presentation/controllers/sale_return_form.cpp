/*
 * Turns a recorded sale into a return: stored JSON lines become editable lines, their quantities
 * are stepped, and the refund, the request and the receipt lines are worked out from them. The
 * constructor fixes what each line sold, was charged and can still give back; afterwards only
 * returnQty changes on a line, and the later figures derive from it. confirm() sends the request
 * and invalidates the sale's detail once the return has gone through.
 */
#include "presentation/controllers/sale_return_form.h"

#include "config/number_formatting.h"
#include "domain/utils/safe_money.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/state/provider_container.h"
#include "presentation/controllers/controller_errors.h"
#include "platform/uuid.h"
#include "providers/sales_providers.h"

namespace korvala {

namespace sale_lines {

// Takes the first key that yields a number. A missing, null or unparsable value passes on to the
// next key instead of ending the search. Text is read with a decimal point: "1.25" gives 1.25,
// while "1,25" is skipped.
std::optional<double> number(const Json& line, std::initializer_list<const char*> keys) {
    if (!line.is_object()) return std::nullopt;
    for (const char* key : keys) {
        const auto found = line.find(key);
        if (found == line.end() || found->is_null()) continue;
        if (found->is_number()) return found->get<double>();
        if (found->is_string()) {
            bool isNumber = false;
            const double value = fromStd(found->get<std::string>()).trimmed().toDouble(&isNumber);
            if (isNumber) return value;
        }
    }
    return std::nullopt;
}

// A numeric id is turned into text, so 42 reads as "42". A missing key or another type gives an
// empty string, which callers use as the sign to fall back.
QString text(const Json& line, const char* key) {
    if (!line.is_object()) return {};
    const auto found = line.find(key);
    if (found == line.end()) return {};
    if (found->is_string()) return fromStd(found->get<std::string>());
    if (found->is_number_integer()) return QString::number(found->get<std::int64_t>());
    if (found->is_number()) return QString::number(found->get<double>());
    return {};
}

}  // namespace sale_lines

namespace {

// Tolerance for quantities built up in steps of 0.1: ten such steps add up to slightly less than
// 1, and an exact comparison would see a remainder.
constexpr double kEpsilon = 0.0001;

double roundHalfAway(double value) { return std::round(value); }

double soldQuantity(const Json& line) { return sale_lines::number(line, {"sale_quantity", "quantity"}).value_or(0.0); }

// A positive stored total wins, since it is what the line was charged. Otherwise the quantity
// times the unit price stands in: 3 at 12.50 gives 37.50.
double lineGross(const Json& line) {
    const double total = sale_lines::number(line, {"total", "subtotal"}).value_or(0.0);
    if (total > 0) return total;
    return soldQuantity(line) * sale_lines::number(line, {"unit_price", "unitPrice"}).value_or(0.0);
}

// Names are lower case and must be matched against a lower-cased method. Bank transfers and mixed
// payments also allow a refund to the card.
const QSet<QString>& cardRefundMethods() {
    static const QSet<QString> methods = {
        QStringLiteral("card"),   QStringLiteral("kart"),          QStringLiteral("creditcard"),
        QStringLiteral("credit_card"), QStringLiteral("banktransfer"), QStringLiteral("bank_transfer"),
        QStringLiteral("mixed"),  QStringLiteral("karma")};
    return methods;
}

bool isDebtMethod(const QString& method) {
    return method == QStringLiteral("debt") || method == QStringLiteral("vadeli") ||
           method == QStringLiteral("onaccount") || method == QStringLiteral("on_account");
}

}  // namespace

SaleReturnForm::SaleReturnForm(SaleEntity sale, std::map<QString, QString> productNames, QString idempotencyKey)
    : sale_(std::move(sale)), productNames_(std::move(productNames)), idempotencyKey_(std::move(idempotencyKey)) {
    double gross = 0.0;
    for (const Json& item : sale_.items) {
        const double sold = soldQuantity(item);
        const double returned = sale_lines::number(item, {"refunded_quantity", "refundedQuantity"}).value_or(0.0);
        SaleReturnLine line;
        line.id = sale_lines::text(item, "id");
        line.productId = sale_lines::text(item, "product_id");
        line.productName = sale_lines::text(item, "product_name");
        if (line.productName.isEmpty()) line.productName = sale_lines::text(item, "name");
        // Only what has not gone back yet can be returned: 5 sold with 2 refunded leaves 3. The
        // floor of zero covers a line whose refunded quantity exceeds the sold one.
        line.maxQty = std::max(0.0, sold - returned);
        line.unitPrice = sale_lines::number(item, {"unit_price", "unitPrice"}).value_or(0.0);
        // A fractional sold quantity such as 1.25 marks the line as weighed even if its sale type
        // does not say so.
        line.isWeighed = sale_lines::text(item, "sale_type") == QStringLiteral("weighed") || sold != std::floor(sold);
        line.soldQty = sold;
        line.charged = MoneyCents(SafeMoney::toCents(lineGross(item)));
        lines_.push_back(line);
        gross += lineGross(item);
    }
    if (gross > 0 && sale_.discountAmount > 0) {
        // Spreads the sale's discount evenly over its lines: a gross of 200 with a discount of 20
        // gives 0.9. The clamp keeps a discount larger than the gross from making a refund
        // negative.
        discountFactor_ = std::min(1.0, std::max(0.0, (gross - sale_.discountAmount) / gross));
    }
    const QString method = sale_.paymentMethod.toLower();
    isCardRefundAllowed_ = cardRefundMethods().contains(method);
    // The order sets the default: a debt sale with a customer goes to the balance, then a
    // card-type sale to the card. A mixed sale starts at cash, although the card is offered too.
    if (isDebtMethod(method) && !sale_.customerId.isEmpty()) {
        refundMethod_ = QStringLiteral("balance");
    } else if (isCardRefundAllowed_) {
        const bool isMixed = method == QStringLiteral("mixed") || method == QStringLiteral("karma");
        refundMethod_ = isMixed ? QStringLiteral("cash") : QStringLiteral("card");
    }
}

// Each call draws a new key. The form keeps the one it was given and sends it with every attempt,
// so a retry after a failure carries the same key.
QString SaleReturnForm::makeIdempotencyKey(const QString& saleId) {
    return QStringLiteral("ref-") + saleId + QLatin1Char('-') + uuidV4();
}

QString SaleReturnForm::productLabel(std::size_t index) const {
    // A name from the catalogue wins over the one stored on the line, and the product id is the
    // last resort.
    const SaleReturnLine& line = lines_.at(index);
    const auto found = productNames_.find(line.productId);
    if (found != productNames_.end() && !found->second.isEmpty()) return found->second;
    // The catalogue is only at hand once its page was opened; the line knows what it sold.
    return line.productName.isEmpty() ? line.productId : line.productName;
}

QString SaleReturnForm::quantityText(std::size_t index) const {
    const SaleReturnLine& line = lines_.at(index);
    const auto shown = [&](double value) {
        return line.isWeighed ? NumberFormatting::toTurkishFixed(value, 2) : QString::number(static_cast<std::int64_t>(value));
    };
    return shown(line.returnQty) + QStringLiteral(" / ") + shown(line.maxQty);
}

bool SaleReturnForm::canDecrease(std::size_t index) const { return !isBusy_ && lines_.at(index).returnQty > kEpsilon; }

bool SaleReturnForm::canIncrease(std::size_t index) const {
    const SaleReturnLine& line = lines_.at(index);
    return !isBusy_ && line.returnQty < line.maxQty - kEpsilon;
}

// Clamps to the range from zero to maxQty, then rounds piece goods to whole units. With a maximum
// of 2.5, a step up from 2 is clamped to 2.5, rounded to 3 and brought back to 2.5 by the last
// line.
void SaleReturnForm::step(std::size_t index, double delta) {
    SaleReturnLine& line = lines_.at(index);
    double next = std::max(0.0, std::min(line.maxQty, line.returnQty + delta));
    if (!line.isWeighed) next = roundHalfAway(next);
    // Whole steps from a fractional maximum must not round past it.
    line.returnQty = std::min(next, line.maxQty);
}

void SaleReturnForm::decrease(std::size_t index) {
    if (canDecrease(index)) step(index, lines_.at(index).isWeighed ? -0.1 : -1.0);
}

void SaleReturnForm::increase(std::size_t index) {
    if (canIncrease(index)) step(index, lines_.at(index).isWeighed ? 0.1 : 1.0);
}

std::vector<RefundMethodChoice> SaleReturnForm::offeredMethods() const {
    // Cash is offered for every sale, which makes it a valid fallback in setRefundMethod().
    std::vector<RefundMethodChoice> choices{{QStringLiteral("cash"), QStringLiteral("Nakit İade")}};
    if (isCardRefundAllowed_) choices.push_back({QStringLiteral("card"), QStringLiteral("Kart / Banka İadesi")});
    if (!sale_.customerId.isEmpty()) {
        choices.push_back({QStringLiteral("balance"), QStringLiteral("Müşteri Bakiyesine Ekle")});
    }
    return choices;
}

void SaleReturnForm::setRefundMethod(const QString& value) {
    const std::vector<RefundMethodChoice> choices = offeredMethods();
    const bool isOffered = std::ranges::any_of(choices, [&](const RefundMethodChoice& item) { return item.value == value; });
    refundMethod_ = isOffered ? value : QStringLiteral("cash");
}

void SaleReturnForm::setReason(const QString& text) { reason_ = text.trimmed(); }

// Each returned line gives back its share of the charge, reduced by the discount factor and
// rounded to the kuruş. For a line charged 100.00 with 1 of 3 returned and a factor of 0.9, that
// is 30.00.
MoneyCents SaleReturnForm::refundAmount() const {
    MoneyCents sum;
    bool isWholeRest = true;
    std::int64_t returning = 0;
    for (const SaleReturnLine& line : lines_) {
        // Lines already fully returned have a maxQty of zero and do not stop this from being the
        // whole rest.
        if (line.returnQty < line.maxQty - kEpsilon) isWholeRest = false;
        // The soldQty test also keeps the division below from dividing by zero.
        if (line.returnQty <= kEpsilon || line.soldQty <= 0) continue;
        ++returning;
        const double share = static_cast<double>(line.charged.value()) * line.returnQty / line.soldQty;
        sum = sum + MoneyCents(SafeMoney::toCents(share * discountFactor_ / 100.0));
    }
    const MoneyCents rest = MoneyCents::fromLira(sale_.totalAmount) - MoneyCents::fromLira(sale_.refundedAmount);
    const std::int64_t gap = (rest - sum).value();
    // Rounding per line can miss the sale's total by up to a kuruş per line. Three single returns
    // from 100.00 give 33.33 each; on the last one the rest is 33.34, a gap of 1 for one line, so
    // 33.34 is refunded. A larger gap is not rounding and leaves the sum as it is.
    if (returning > 0 && isWholeRest && gap != 0 && std::llabs(gap) <= returning) return rest;
    return sum;
}

bool SaleReturnForm::canConfirm() const {
    // setReason() has trimmed the text, so surrounding spaces do not count towards the three
    // characters.
    return !isBusy_ && refundAmount() > MoneyCents::zero && reason_.size() >= 3;
}

QString SaleReturnForm::successText() const {
    return QStringLiteral("İade tamamlandı. ") + NumberFormatting::toTurkishFixed(refundAmount().toLira(), 2) +
           QStringLiteral(" TL iade edildi.");
}

ReturnItemsInput SaleReturnForm::returnInput() const {
    ReturnItemsInput input;
    input.idempotencyKey = idempotencyKey_;
    for (const SaleReturnLine& line : lines_) {
        if (line.returnQty <= kEpsilon) continue;
        SaleItemInput item;
        item.saleItemId = line.id;
        item.productId = line.productId;
        // saleQuantity carries the exact amount, while quantity is its whole-number rounding: 1.25
        // goes out as 1.25 and 1.
        item.saleQuantity = line.returnQty;
        item.quantity = static_cast<std::int64_t>(roundHalfAway(line.returnQty));
        item.unitPrice = line.unitPrice;
        input.items.push_back(item);
    }
    input.reason = reason_;
    input.refundMethod = refundMethod_;
    input.saleId = sale_.id;
    return input;
}

std::vector<Json> SaleReturnForm::receiptLines() const {
    std::vector<Json> lines;
    for (const SaleReturnLine& line : lines_) {
        if (line.returnQty <= kEpsilon || line.soldQty <= 0) continue;
        // The line's share of its own charge, without the sale's discount factor: half of a line
        // charged 100.00 shows 50.00 even when the factor is 0.9.
        const MoneyCents back(SafeMoney::toCents(static_cast<double>(line.charged.value()) * line.returnQty / line.soldQty / 100.0));
        const QString name = line.productName.isEmpty() ? QStringLiteral("Ürün") : line.productName;
        lines.push_back(Json{{"product_name", toStd(name)},
                             {"quantity", line.returnQty},
                             {"unit_price", line.unitPrice},
                             {"total", back.toLira()}});
    }
    return lines;
}

std::optional<QString> SaleReturnForm::confirm(SalesController& sales, ProviderContainer& container) {
    // An empty result means there is no error to show. It is also returned when nothing was sent,
    // so a caller that must tell the two apart checks canConfirm() first.
    if (!canConfirm()) return std::nullopt;
    isBusy_ = true;
    try {
        sales.returnItems(returnInput());
    } catch (const std::exception& error) {
        // Quantities, reason and key are left as entered, so the same return can be confirmed
        // again.
        isBusy_ = false;
        return QStringLiteral("İade işlemi tamamlanamadı: ") + userMessageOf(error);
    }
    // Reached only after returnItems() has succeeded; the sale's cached detail no longer matches
    // what was returned.
    saleDetailProvider.invalidate(container, sale_.id);
    isBusy_ = false;
    return std::nullopt;
}

}  // namespace korvala
