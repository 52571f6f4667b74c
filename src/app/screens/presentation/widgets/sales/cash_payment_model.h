#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace korvala {

// The rules of the cash dialog: the typed amount received (digits, at most one "." and two
// decimals), the change or shortfall, the quick banknote sums and the one confirmation.
class CashPaymentModel {
public:
    explicit CashPaymentModel(double amountDue) : due_(amountDue) {}

    double amountDue() const { return due_; }
    const QString& text() const { return text_; }
    bool hasInput() const { return !text_.isEmpty(); }
    double given() const;
    double change() const { return given() - due_; }
    bool canComplete() const { return !hasInput() || change() >= -0.001; }
    bool isSubmitted() const { return isSubmitted_; }

    // A digit, "." or ","; anything else and anything after confirming is ignored.
    void append(QChar character);
    void backspace();
    void clearAll();
    // Makes a quick amount the typed text.
    void choose(double amount);

    // The amount to confirm with, once; none when already confirmed.
    std::optional<double> submit();
    // The amount due, written into the field.
    std::optional<double> submitExact();
    // Enter: nothing while short, otherwise submit().
    std::optional<double> enter();

    // Up to five sums of 5, 10, 20, 50, 100, 200 and 500 notes at or above the due, never the
    // due itself.
    static std::vector<double> quickCashOptions(double amountDue);
    // "40" for a whole amount, else "37.80": what choosing it types.
    static QString textFormOf(double amount);

private:
    const double due_;
    QString text_;
    bool isSubmitted_ = false;
};

}  // namespace korvala
