/*
 * Works out an order's position among four steps and decides, from that position and the money
 * paid, what the screen offers. The constructor fixes the lower-cased status, step index, booked
 * total and paid amount; the remaining methods only read them, so a changed order needs a new
 * model. Money questions all go through rest(), which keeps the debt box and the delivery decision
 * in agreement.
 */
#include "presentation/controllers/order_stepper_model.h"

#include <algorithm>

#include "providers/order_detail_providers.h"

namespace korvala {

namespace {

// A kuruş left over from rounding is not a debt.
constexpr MoneyCents kDueThreshold{1};

MoneyCents netTotal(const OrderEntity& order) { return MoneyCents::fromLira(order.totalAmount()); }

}  // namespace

// The position in this array is the step index used for guards, tappability and notices.
// "delivered" has to stay last, because guardForStep picks the delivery permission by the last
// index.
const std::array<OrderStepperModel::Step, OrderStepperModel::stepCount>& OrderStepperModel::steps() {
    static const std::array<Step, stepCount> all{{
        {QStringLiteral("created"), QStringLiteral("Yeni")},
        {QStringLiteral("preparing"), QStringLiteral("Hazırlanıyor")},
        {QStringLiteral("ready"), QStringLiteral("Hazır")},
        {QStringLiteral("delivered"), QStringLiteral("Teslim Edildi")},
    }};
    return all;
}

QString OrderStepperModel::labelFor(const QString& status) {
    if (status == QLatin1String("cancelled")) return QStringLiteral("İptal");
    for (const Step& step : steps()) {
        if (step.status == status) return step.label;
    }
    return status;
}

OrderStepperModel::Guard OrderStepperModel::guardForStep(int index) {
    if (index == stepCount - 1) return {Permission::ordersDeliver, QStringLiteral("Sipariş Teslim Etme")};
    return {Permission::ordersEdit, QStringLiteral("Sipariş Durumu Güncelleme")};
}

// order_ is declared before status_, so the status is read from the moved-in member and not from
// the emptied parameter. A status without a step leaves current_ at -1.
OrderStepperModel::OrderStepperModel(OrderEntity order, const OrderPaymentInfo* info)
    : order_(std::move(order)), status_(order_.status.toLower()) {
    if (!isCancelled()) {
        for (int i = 0; i < stepCount; ++i) {
            if (steps()[i].status == status_) current_ = i;
        }
    }
    if (info) {
        saleTx_ = info->saleTx;
        // A negative paid total counts as zero, so it cannot push rest() above the booked amount.
        paid_ = std::max(info->totalPaid, MoneyCents::zero);
    }
    // The sale row's amount wins over the order's own total when both exist, so the rest is
    // measured against what was booked.
    booked_ = saleTx_ ? MoneyCents::fromLira(saleTx_->amount) : netTotal(order_);
}

// Going back is allowed as well: at "ready" (index 2) steps 0, 1 and 3 react. The three closed
// statuses block every step.
bool OrderStepperModel::isStepTappable(int index) const {
    if (index < 0 || index >= stepCount) return false;
    if (status_ == QLatin1String("delivered") || status_ == QLatin1String("cancelled") ||
        status_ == QLatin1String("refunded")) {
        return false;
    }
    return index != current_;
}

bool OrderStepperModel::showsActionRow() const {
    return !isCancelled() && status_ != QLatin1String("delivered") && status_ != QLatin1String("refunded");
}

bool OrderStepperModel::showsDebtBox() const { return status_ == QLatin1String("ready") && rest() > kDueThreshold; }

// An overpaid order has a rest of zero, never a negative one.
MoneyCents OrderStepperModel::rest() const { return std::max(booked_ - paid_, MoneyCents::zero); }

OrderStepperModel::Delivery OrderStepperModel::deliveryDecision() const {
    Delivery delivery;
    delivery.paid = paid_;
    // A rest of 0.01 still delivers at once; 0.02 asks for the cash-out.
    if (rest() <= kDueThreshold) return delivery;
    delivery.kind = Delivery::Kind::cashOut;
    if (saleTx_) {
        delivery.saleTx = *saleTx_;
        return delivery;
    }
    // Without a sale row the cash-out still needs figures, so they are built from the order:
    // 100.00 booked with 40.00 paid gives a debt of 60.00.
    FinancialTransactionEntity substitute;
    substitute.id = QStringLiteral("tx-") + order_.id;
    substitute.type = QStringLiteral("sale");
    substitute.customerId = order_.customerId;
    substitute.amount = booked_.toLira();
    substitute.paidAmount = paid_.toLira();
    substitute.debtAmount = rest().toLira();
    substitute.createdAt = order_.orderDate;
    substitute.referenceId = order_.id;
    delivery.saleTx = substitute;
    return delivery;
}

QString OrderStepperModel::deliveredNotice(bool isPrinted) {
    return isPrinted ? QStringLiteral("Sipariş teslim edildi; teslimat fişi yazdırma sırasına alındı.")
                     : QStringLiteral("Sipariş teslim edildi.");
}

}  // namespace korvala
