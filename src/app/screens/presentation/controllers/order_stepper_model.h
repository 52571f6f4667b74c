#pragma once

#include <QString>
#include <array>
#include <optional>

#include "domain/models/money_cents.h"
#include "domain/models/permission.h"
#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/order_entity.h"

namespace korvala {

struct OrderPaymentInfo;

// Where an order stands in its flow and what staff may do from there: which steps react, the
// action row, the debt box, and what delivering it takes. Pure; rebuilt on every change.
class OrderStepperModel {
public:
    struct Step {
        QString status;
        QString label;
    };
    // What a tap or a button needs of the signed-in user.
    struct Guard {
        Permission permission;
        QString actionLabel;
    };
    struct Delivery {
        enum class Kind { deliverNow, cashOut };
        Kind kind = Kind::deliverNow;
        // For the cash-out: the order's sale row, or a stand-in that is never stored.
        FinancialTransactionEntity saleTx;
        MoneyCents paid;
    };

    static constexpr int stepCount = 4;
    static const std::array<Step, stepCount>& steps();
    // "İptal" for "cancelled"; a status without a label reads as itself.
    static QString labelFor(const QString& status);
    static Guard guardForStep(int index);
    static Guard cancelGuard() { return {Permission::ordersEdit, QStringLiteral("Sipariş İptali")}; }
    static Guard refundGuard() { return {Permission::paymentsReverse, QStringLiteral("Sipariş İadesi")}; }

    // `info` is none while the payment figures load: nothing counts as paid then.
    OrderStepperModel(OrderEntity order, const OrderPaymentInfo* info);

    const OrderEntity& order() const { return order_; }
    bool isCancelled() const { return status_ == QLatin1String("cancelled"); }
    // -1 for a cancelled order or a status without a step.
    int currentIndex() const { return current_; }
    double barValue() const { return current_ < 0 ? 0.0 : (current_ + 1) / double(stepCount); }
    // By status only; the right is checked on the tap.
    bool isStepTappable(int index) const;
    bool showsActionRow() const;
    bool showsDeliveredActions() const { return status_ == QLatin1String("delivered"); }
    bool showsDebtBox() const;

    MoneyCents bookedTotal() const { return booked_; }
    MoneyCents paid() const { return paid_; }
    MoneyCents rest() const;
    // Nothing due (a kuruş is nothing) delivers at once, else the cash-out takes the rest.
    Delivery deliveryDecision() const;

    static QString statusChangedNotice(int index) { return QStringLiteral("Durum güncellendi: ") + steps()[index].label; }
    static QString deliveredNotice(bool isPrinted);

private:
    OrderEntity order_;
    QString status_;
    int current_ = -1;
    std::optional<FinancialTransactionEntity> saleTx_;
    MoneyCents booked_;
    MoneyCents paid_;
};

}  // namespace korvala
