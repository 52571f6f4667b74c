#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/order_entity.h"
#include "domain/repositories/sale_entity.h"

namespace korvala {

// What the refund dialog of a delivered order holds: how much of each item comes back, why,
// and whether the money leaves the till ("cash") or is credited to the customer ("balance").
// Everything comes back unless changed. Widget-free; main thread.
class OrderRefundDraft {
public:
    struct Line {
        QString productId;
        QString name;
        double maxQty = 1;
        double returnQty = 1;
        MoneyCents unitPrice;
    };
    struct Method {
        QString value;
        QString label;
    };
    // The refund as the store takes it: its items, the order, the reason and the method; the
    // amount refunded.
    using Refund = std::function<QCoro::Task<MoneyCents>(std::vector<SaleItemInput> items, QString orderId,
                                                         QString reason, QString method)>;
    struct Outcome {
        bool isDone = false;
        QString notice;
    };

    // `productNames`: the products loaded on screen; an item without one is named by its id.
    OrderRefundDraft(const OrderEntity& order, const std::map<QString, QString>& productNames);

    const std::vector<Line>& lines() const { return lines_; }
    bool hasCustomer() const { return hasCustomer_; }
    // Each item's share of the discounted total: net ÷ (net + discount), 1 without a discount.
    double discountRatio() const { return discountRatio_; }
    const QString& method() const { return method_; }
    const QString& reason() const { return reason_; }
    bool isBusy() const { return isBusy_; }

    // 1 for a line of two or more, else tenths.
    double step(int line) const;
    bool canDecrease(int line) const;
    bool canIncrease(int line) const;
    void decrease(int line);
    void increase(int line);
    // "2 / 3", "0.30 / 1": whole numbers without decimals, others with two.
    QString quantityText(int line) const;

    MoneyCents returnedGross() const;
    // The order's net total, or the gross when the order has none.
    MoneyCents cap() const;
    MoneyCents refundAmount() const;

    void setReason(const QString& text);
    // Anything not offered is "cash".
    void setMethod(const QString& value);
    // Cash always; the customer's account only when the order has a customer.
    std::vector<Method> methods() const;
    QString methodHint() const;
    bool showsBalanceWarning() const;
    bool canConfirm() const;

    // One line per item brought back, priced at its discounted share.
    std::vector<SaleItemInput> refundItems() const;
    // Busy while `refund` runs; a refusal keeps everything entered and is the notice.
    QCoro::Task<Outcome> confirm(Refund refund);

    static QString quantityNumber(double value);

private:
    QString orderId_;
    double orderNet_ = 0;
    std::vector<Line> lines_;
    bool hasCustomer_ = false;
    double discountRatio_ = 1;
    QString method_ = QStringLiteral("cash");
    QString reason_;
    bool isBusy_ = false;
};

}  // namespace korvala
