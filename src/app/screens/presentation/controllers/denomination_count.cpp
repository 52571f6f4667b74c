/*
 * Keeps a piece count for each denomination and adds them up in cents together with the other
 * coins. The setters hold counts within 0 and maxCount, so the sums can rely on that range. Rows
 * are reached through at(), which throws for an index outside the table, a negative one included.
 */
#include "presentation/controllers/denomination_count.h"

#include <algorithm>

#include "presentation/controllers/cash_count_model.h"

namespace korvala {

QString DenominationCount::countTypeable(const QString& typed) {
    QString kept;
    // "12a3.456" gives "12345": other characters are dropped without using up one of the five
    // places.
    for (const QChar c : typed) {
        if (c >= u'0' && c <= u'9' && kept.size() < 5) kept.append(c);
    }
    return kept;
}

QString DenominationCount::countFieldText(int count) { return count < 1 ? QString() : QString::number(count); }

void DenominationCount::setCountText(int index, const QString& text) {
    bool isNumber = false;
    const qlonglong read = text.trimmed().toLongLong(&isNumber);
    // "250000" becomes 99999 and "-3" becomes 0.
    counts_.at(static_cast<std::size_t>(index)) =
        isNumber ? static_cast<int>(std::clamp<qlonglong>(read, 0, maxCount)) : 0;
}

void DenominationCount::increment(int index) {
    int& count = counts_.at(static_cast<std::size_t>(index));
    count = std::min(count + 1, maxCount);
}

void DenominationCount::decrement(int index) {
    int& count = counts_.at(static_cast<std::size_t>(index));
    if (count > 0) --count;
}

void DenominationCount::setOtherCoinsText(const QString& text) { otherCoins_ = CashCountModel::readAmount(text); }

MoneyCents DenominationCount::rowValue(int index) const {
    const auto at = static_cast<std::size_t>(index);
    // Widened before multiplying: a full row of 200s is 1,999,980,000 cents, near the 32-bit
    // limit, and the rows together can pass it.
    return MoneyCents(static_cast<std::int64_t>(denominations.at(at)) * 100 * counts_.at(at));
}

MoneyCents DenominationCount::total() const {
    MoneyCents sum = otherCoins_;
    for (int index = 0; index < static_cast<int>(denominations.size()); ++index) sum = sum + rowValue(index);
    return sum;
}

}  // namespace korvala
