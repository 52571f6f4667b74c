#pragma once

#include <QString>
#include <cstdint>

#include "domain/models/money_cents.h"

namespace korvala {

// One discount on a whole cart, typed as lira or as a percentage of the subtotal; the amount
// handed over always lies in [0, subtotal].
class DiscountModel {
public:
    enum class Mode { fixedAmount, percentage };
    static inline const int presets[] = {5, 10, 15, 20, 25, 50};

    DiscountModel(MoneyCents currentDiscount, MoneyCents subtotal);

    Mode mode() const { return mode_; }
    const QString& text() const { return text_; }
    MoneyCents discount() const { return discount_; }
    MoneyCents subtotal() const { return subtotal_; }
    MoneyCents grandTotal() const { return subtotal_ - discount_; }
    bool canRemove() const { return current_ > MoneyCents::zero; }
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

    // 2500 → "25", 1250 → "12.50"; empty for 0 or less.
    static QString amountText(MoneyCents amount);

private:
    // `hundredths` of a percent of the subtotal, to the kuruş with halves up.
    MoneyCents shareOfSubtotal(std::int64_t hundredths) const;
    void take(MoneyCents typed);

    const MoneyCents current_;
    const MoneyCents subtotal_;
    Mode mode_ = Mode::fixedAmount;
    QString text_;
    MoneyCents discount_;
    bool exceeds_ = false;
};

}  // namespace korvala
