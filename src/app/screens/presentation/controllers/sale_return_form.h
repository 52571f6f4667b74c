#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/sale_entity.h"
#include "presentation/controllers/sales_controller.h"

namespace korvala {

class ProviderContainer;

// What is left to return of one sale line.
struct SaleReturnLine {
    QString id;
    QString productId;
    // The name the line was sold under; empty on lines that never stored one.
    QString productName;
    double maxQty = 0.0;
    double unitPrice = 0.0;
    double soldQty = 0.0;
    // What the line charged when sold.
    MoneyCents charged;
    double returnQty = 0.0;
    bool isWeighed = false;
};

struct RefundMethodChoice {
    QString value;
    QString label;
    bool operator==(const RefundMethodChoice&) const = default;
};

// The return of a recorded sale as entered in its dialog: quantities per line within what is
// left, the refund method and reason, the amount after the sale's discount. The key is fixed
// for the form's life, so a confirmation repeated after a failure replays instead of refunding
// twice. Holds no widget; main thread.
class SaleReturnForm {
public:
    // `productNames` maps product id to name; empty when the catalogue is not at hand.
    SaleReturnForm(SaleEntity sale, std::map<QString, QString> productNames, QString idempotencyKey);

    // "ref-<sale id>-<random version-4 UUID>".
    static QString makeIdempotencyKey(const QString& saleId);

    const SaleEntity& sale() const { return sale_; }
    const std::vector<SaleReturnLine>& lines() const { return lines_; }
    const QString& idempotencyKey() const { return idempotencyKey_; }
    double discountFactor() const { return discountFactor_; }
    bool isCardRefundAllowed() const { return isCardRefundAllowed_; }

    QString productLabel(std::size_t index) const;
    // "2 / 3", or "0.50 / 1.25" for a weighed line.
    QString quantityText(std::size_t index) const;
    bool canDecrease(std::size_t index) const;
    bool canIncrease(std::size_t index) const;
    void decrease(std::size_t index);
    void increase(std::size_t index);

    std::vector<RefundMethodChoice> offeredMethods() const;
    const QString& refundMethod() const { return refundMethod_; }
    // An offered value only; anything else keeps "cash".
    void setRefundMethod(const QString& value);
    const QString& reason() const { return reason_; }
    void setReason(const QString& text);

    // Each line's share of what it charged, after the discount, rounded to the kuruş once, then
    // summed; a return of all that is left gives back the rest of the total, as the engines do.
    MoneyCents refundAmount() const;
    bool isBusy() const { return isBusy_; }
    bool canConfirm() const;
    // "İade tamamlandı. 45.00 TL iade edildi."
    QString successText() const;

    // The lines being returned, in sale order.
    ReturnItemsInput returnInput() const;
    // The refund receipt's item rows: each returned line's name, quantity, unit price and the
    // amount it gives back before the sale's discount.
    std::vector<Json> receiptLines() const;
    // Hands the return to the controller and, when it went through, re-reads the sale. None
    // on success, else the failure notice; every entry and the key stay for another try.
    std::optional<QString> confirm(SalesController& sales, ProviderContainer& container);

private:
    void step(std::size_t index, double delta);

    SaleEntity sale_;
    std::map<QString, QString> productNames_;
    QString idempotencyKey_;
    std::vector<SaleReturnLine> lines_;
    double discountFactor_ = 1.0;
    bool isCardRefundAllowed_ = false;
    QString refundMethod_ = QStringLiteral("cash");
    QString reason_;
    bool isBusy_ = false;
};

namespace sale_lines {
// The first of `keys` holding a number (or a numeric text); none when none does.
std::optional<double> number(const Json& line, std::initializer_list<const char*> keys);
// The value under `key` as text: a string as it is, a number in its shortest form; empty otherwise.
QString text(const Json& line, const char* key);
}  // namespace sale_lines

}  // namespace korvala
