#pragma once

#include <QString>
#include <array>

#include "domain/models/money_cents.h"

namespace korvala {

// The banknote counter's arithmetic: pieces of the seven Turkish lira denominations (200 to 5
// as notes, 1 as the coin) and an amount of other coins. Starts at zero each time.
class DenominationCount {
public:
    static constexpr std::array<int, 7> denominations{200, 100, 50, 20, 10, 5, 1};
    // Five digits: what a count field holds, and what the plus button stops at.
    static constexpr int maxCount = 99999;

    // The first five digits of `typed`, nothing else.
    static QString countTypeable(const QString& typed);
    // The field's text for a count: empty below 1.
    static QString countFieldText(int count);

    // `index` into `denominations`. The text as typed is left to the field; the count is its
    // number within 0…maxCount, 0 when empty or unreadable.
    void setCountText(int index, const QString& text);
    int count(int index) const { return counts_.at(static_cast<std::size_t>(index)); }
    void increment(int index);
    // Nothing at 0.
    void decrement(int index);

    void setOtherCoinsText(const QString& text);
    MoneyCents otherCoins() const { return otherCoins_; }

    // Denomination × count.
    MoneyCents rowValue(int index) const;
    MoneyCents total() const;

private:
    std::array<int, 7> counts_{};
    MoneyCents otherCoins_;
};

}  // namespace korvala
