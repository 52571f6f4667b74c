#pragma once

#include <QString>
#include <optional>

#include "core_next/domain/services/mixed_payment_calculator.h"

namespace korvala {

// The three texts of a mixed payment read against the total. Texts are read the Turkish way
// ("1.250,50" is 1250.50); what cannot be read, or holds a sign or letters, counts as 0.
class MixedPaymentSplit {
public:
    enum class Field { cash, card, debt };

    MixedPaymentSplit(double total, bool hasCustomer, QString cash, QString card, QString debt);

    static double readAmount(const QString& text);

    double cash() const { return cash_; }
    double card() const { return card_; }
    // 0 without a customer, whatever was typed.
    double debt() const { return debt_; }
    const MixedPaymentResult& result() const { return result_; }
    bool isValid() const { return result_.isValid; }
    double remaining() const { return result_.remaining; }
    double paid() const;
    // What would complete the split from this field, from the amounts as typed.
    double remainderFor(Field field) const;
    // The quick-fill chip's text ("70.00"); none when there is nothing to fill.
    std::optional<QString> quickFillText(Field field) const;
    // "₺50,00 N + ₺50,00 K" and, with a customer, " + ₺0,00 V".
    QString confirmLine() const;

    // The summary bar's third tile.
    struct Tile {
        QString label;
        double value = 0.0;
        QString badge;
    };
    static Tile thirdTile(bool isValid, double remaining, double debt);
    static bool isPresent(double amount) { return amount > 0.009; }

private:
    double total_;
    bool hasCustomer_;
    double cash_;
    double card_;
    double debt_;
    MixedPaymentResult result_;
};

}  // namespace korvala
