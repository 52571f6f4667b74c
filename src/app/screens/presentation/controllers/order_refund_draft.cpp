/*
 * Works out what a refund of an order is worth and hands it to the store. The constructor turns
 * the order's items into lines and derives one discount ratio, which both the total and the
 * refunded items use. Quantity changes go through decrease and increase, and the amounts are
 * computed from the lines at each call, so nothing has to be kept in step. confirm runs only when
 * canConfirm allows it, and the busy flag it holds stops quantity changes and a second confirm.
 */
#include "presentation/controllers/order_refund_draft.h"

#include <algorithm>
#include <cmath>

#include "config/number_formatting.h"
#include "domain/repositories/base_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "presentation/controllers/controller_errors.h"

namespace korvala {
namespace {

// A key that is present but gives no number does not end the search; the next key is tried.
std::optional<double> draftNumberAt(const Json& item, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (map_read::present(item, key)) {
            if (const std::optional<double> value = map_read::optionalDouble(item, key)) return value;
        }
    }
    return std::nullopt;
}

// Steps of a tenth must land on tenths, not on 0.30000000000000004.
double tidy(double value) { return std::round(value * 1000.0) / 1000.0; }

// Keeps NaN and infinity out of the sums, where a single one would spoil the whole amount.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

OrderRefundDraft::OrderRefundDraft(const OrderEntity& order, const std::map<QString, QString>& productNames)
    : orderId_(order.id), orderNet_(finiteOr(order.totalAmount(), 0)), hasCustomer_(!order.customerId.trimmed().isEmpty()) {
    for (const Json& item : order.items) {
        Line line;
        line.productId = map_read::text(item, "product_id");
        if (line.productId.isEmpty()) line.productId = map_read::text(item, "productId");
        const auto named = productNames.find(line.productId);
        line.name = named != productNames.end() && !named->second.isEmpty() ? named->second : line.productId;
        // A missing or non-finite quantity counts as 1, a negative one as 0.
        line.maxQty = std::max(0.0, finiteOr(draftNumberAt(item, {"quantity"}).value_or(1.0), 1.0));
        line.returnQty = line.maxQty;
        line.unitPrice = MoneyCents::fromLira(finiteOr(draftNumberAt(item, {"unit_price", "price"}).value_or(0.0), 0.0));
        lines_.push_back(std::move(line));
    }
    const double discount = finiteOr(order.discountAmount, 0);
    // The sum is tested before it becomes the divisor. A net of 90 with a discount of 10 gives 90
    // / 100 = 0.9; the clamp turns a negative net into 0.
    if (discount > 0 && orderNet_ + discount > 0) {
        discountRatio_ = std::clamp(orderNet_ / (orderNet_ + discount), 0.0, 1.0);
    }
}

double OrderRefundDraft::step(int line) const { return lines_.at(line).maxQty >= 2 ? 1.0 : 0.1; }
bool OrderRefundDraft::canDecrease(int line) const { return !isBusy_ && lines_.at(line).returnQty > 0; }
bool OrderRefundDraft::canIncrease(int line) const {
    return !isBusy_ && lines_.at(line).returnQty < lines_.at(line).maxQty;
}

void OrderRefundDraft::decrease(int line) {
    if (!canDecrease(line)) return;
    Line& changed = lines_.at(line);
    // The clamp lets uneven quantities reach both ends: from 2.5 the steps go 1.5, 0.5, 0, and
    // back up 1, 2, 2.5.
    changed.returnQty = std::clamp(tidy(changed.returnQty - step(line)), 0.0, changed.maxQty);
}

void OrderRefundDraft::increase(int line) {
    if (!canIncrease(line)) return;
    Line& changed = lines_.at(line);
    changed.returnQty = std::clamp(tidy(changed.returnQty + step(line)), 0.0, changed.maxQty);
}

QString OrderRefundDraft::quantityNumber(double value) {
    // The bound keeps the cast within qint64; larger values and infinity take the decimal form.
    if (value == std::floor(value) && std::fabs(value) < 1e15) return QString::number(static_cast<qint64>(value));
    return NumberFormatting::toTurkishFixed(value, 2);
}

QString OrderRefundDraft::quantityText(int line) const {
    return quantityNumber(lines_.at(line).returnQty) + QStringLiteral(" / ") + quantityNumber(lines_.at(line).maxQty);
}

MoneyCents OrderRefundDraft::returnedGross() const {
    double gross = 0;
    // Summed in lira and converted once at the end, so fractions are not rounded line by line.
    for (const Line& line : lines_) gross += line.returnQty * line.unitPrice.toLira();
    return MoneyCents::fromLira(gross);
}

MoneyCents OrderRefundDraft::cap() const {
    const MoneyCents net = MoneyCents::fromLira(orderNet_);
    return net > MoneyCents::zero ? net : returnedGross();
}

MoneyCents OrderRefundDraft::refundAmount() const {
    double refunded = 0;
    for (const Line& line : lines_) refunded += line.returnQty * line.unitPrice.toLira() * discountRatio_;
    // The inner max keeps the upper bound from falling below zero, which std::clamp requires. Two
    // pieces at 20 lira with a ratio of 0.9 refund 36, unless the cap is lower.
    return std::clamp(MoneyCents::fromLira(refunded), MoneyCents::zero, std::max(MoneyCents::zero, cap()));
}

void OrderRefundDraft::setReason(const QString& text) { reason_ = text.trimmed(); }

void OrderRefundDraft::setMethod(const QString& value) {
    method_ = value == QLatin1String("balance") && hasCustomer_ ? value : QStringLiteral("cash");
}

std::vector<OrderRefundDraft::Method> OrderRefundDraft::methods() const {
    std::vector<Method> offered{{QStringLiteral("cash"), QStringLiteral("Kasadan Nakit İade (Elden Para Verildi)")}};
    if (hasCustomer_) {
        offered.push_back({QStringLiteral("balance"), QStringLiteral("Cari Hesaba Yaz (Borçtan Düş / Alacak Bırak)")});
    }
    return offered;
}

QString OrderRefundDraft::methodHint() const {
    return method_ == QLatin1String("cash") ? QStringLiteral("Müşteriye elden nakit verildi (Cari bakiye değişmez)")
                                            : QStringLiteral("Müşteriye para verilmedi, cari hesabına artı/alacak yazılır");
}

bool OrderRefundDraft::showsBalanceWarning() const { return method_ == QLatin1String("balance") && hasCustomer_; }

bool OrderRefundDraft::canConfirm() const {
    // setReason trims, so a reason of spaces alone does not pass.
    return !isBusy_ && refundAmount() > MoneyCents::zero && !reason_.isEmpty();
}

std::vector<SaleItemInput> OrderRefundDraft::refundItems() const {
    std::vector<SaleItemInput> items;
    for (const Line& line : lines_) {
        if (line.returnQty <= 0) continue;
        SaleItemInput item;
        item.productId = line.productId;
        item.productName = line.name;
        // This count is whole and at least 1: 0.3 becomes 1 and 2.5 becomes 3. The exact amount
        // travels in saleQuantity.
        item.quantity = line.returnQty >= 1 ? std::llround(line.returnQty) : 1;
        item.saleQuantity = line.returnQty;
        item.unitPrice = line.unitPrice.toLira() * discountRatio_;
        items.push_back(std::move(item));
    }
    return items;
}

QCoro::Task<OrderRefundDraft::Outcome> OrderRefundDraft::confirm(Refund refund) {
    Outcome outcome;
    if (!canConfirm() || !refund) co_return outcome;
    // Set before the first suspension, so a second confirm during the refund returns at once with
    // an empty outcome. The draft must outlive the task, which writes this flag again after the
    // await.
    isBusy_ = true;
    // Taken before the wait: the notice names the amount as it stood at confirmation, even if the
    // draft changes meanwhile.
    const MoneyCents shown = refundAmount();
    QString failure;
    try {
        QCoro::Task<MoneyCents> refunding = refund(refundItems(), orderId_, reason_, method_);
        co_await std::move(refunding);
        outcome.isDone = true;
        outcome.notice = QStringLiteral("Sipariş başarıyla iade alındı. ") +
                         NumberFormatting::kurusToTurkishCurrency(shown.value()) + QStringLiteral(" iade edildi.");
    } catch (const std::exception& error) {
        TelemetryService::instance().logError(error, QString(), QStringLiteral("order_refund"));
        // The text is kept and the notice built after the catch, once the busy flag has been
        // released for another try.
        failure = userMessageOf(error);
    }
    isBusy_ = false;
    if (!outcome.isDone) outcome.notice = QStringLiteral("İade işlemi başarısız oldu: ") + failure;
    co_return outcome;
}

}  // namespace korvala
