#pragma once

#include <QString>

namespace korvala {

// One discount on a whole cart, typed as lira or as a percentage of the subtotal; the amount
// handed over always lies in [0, subtotal].
class DiscountModel {
public:
    enum class Mode { fixedAmount, percentage };
    static inline const int presets[] = {5, 10, 15, 20, 25, 50};

    DiscountModel(double currentDiscount, double subtotal);

    Mode mode() const { return mode_; }
    const QString& text() const { return text_; }
    double discount() const { return discount_; }
    double subtotal() const { return subtotal_; }
    double grandTotal() const;
    bool canRemove() const { return current_ > 0; }
    // Why the typed discount cannot be applied (it is more than the cart), or empty.
    QString refusal() const;
    bool canApply() const { return refusal().isEmpty(); }

    // The field's text after the input filter: the leading part matching digits, one "." or
    // "," and two decimals.
    static QString filtered(const QString& text);
    void setText(const QString& text);
    void setPreset(int percent);
    void setMode(Mode mode);
    bool isPresetHighlighted(int percent) const;

    // 25 → "25", 12.5 → "12.50"; empty for 0 or less.
    static QString amountText(double amount);

private:
    double clamp(double amount) const;
    void take(double typed);

    const double current_;
    const double subtotal_;
    Mode mode_ = Mode::fixedAmount;
    QString text_;
    double discount_ = 0.0;
    // The typed amount is compared in kuruş, so 592.40 on a cart of 592.40 is allowed.
    bool exceeds_ = false;
};

}  // namespace korvala
