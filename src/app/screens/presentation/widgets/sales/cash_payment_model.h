#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"

namespace korvala {

// The rules of the cash dialog: the typed amount received (digits, at most one "." and two
// decimals), the change or shortfall, the quick banknote sums and the one confirmation.
class CashPaymentModel {
public:
    explicit CashPaymentModel(MoneyCents amountDue) : due_(amountDue) {}

    MoneyCents amountDue() const { return due_; }
    const QString& text() const { return text_; }
    bool hasInput() const { return !text_.isEmpty(); }
    MoneyCents given() const;
    // Negative while short.
    MoneyCents change() const { return given() - due_; }
    bool canComplete() const { return !hasInput() || !change().isNegative(); }
    bool isSubmitted() const { return isSubmitted_; }

    // A digit, "." or ","; anything else and anything after confirming is ignored.
    void append(QChar character);
    void backspace();
    void clearAll();
    // Makes a quick amount the typed text.
    void choose(MoneyCents amount);

    // The amount to confirm with, once; none when already confirmed.
    std::optional<MoneyCents> submit();
    // The amount due, written into the field.
    std::optional<MoneyCents> submitExact();
    // Enter: nothing while short, otherwise submit().
    std::optional<MoneyCents> enter();

    // Up to five sums of 5, 10, 20, 50, 100, 200 and 500 notes at or above the due, never the
    // due itself.
    static std::vector<MoneyCents> quickCashOptions(MoneyCents amountDue);
    // "40" for a whole amount, else "37.80": what choosing it types.
    static QString textFormOf(MoneyCents amount);

private:
    const MoneyCents due_;
    QString text_;
    bool isSubmitted_ = false;
};

}  // namespace korvala
