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

    MixedPaymentSplit(MoneyCents total, bool hasCustomer, QString cash, QString card, QString debt);

    // To whole kuruş, halves away from zero.
    static MoneyCents readAmount(const QString& text);

    MoneyCents cash() const { return cash_; }
    MoneyCents card() const { return card_; }
    // 0 without a customer, whatever was typed.
    MoneyCents debt() const { return debt_; }
    const MixedPaymentResult& result() const { return result_; }
    bool isValid() const { return result_.isValid; }
    MoneyCents remaining() const { return result_.remaining; }
    MoneyCents paid() const { return result_.paidAmount(); }
    // What would complete the split from this field, from the amounts as typed.
    MoneyCents remainderFor(Field field) const;
    // The quick-fill chip's text ("70.00"); none when there is nothing to fill.
    std::optional<QString> quickFillText(Field field) const;
    // "₺50,00 N + ₺50,00 K" and, with a customer, " + ₺0,00 V".
    QString confirmLine() const;

    // The summary bar's third tile.
    struct Tile {
        QString label;
        MoneyCents value;
        QString badge;
    };
    static Tile thirdTile(bool isValid, MoneyCents remaining, MoneyCents debt);
    static bool isPresent(MoneyCents amount) { return amount > MoneyCents::zero; }

private:
    MoneyCents total_;
    bool hasCustomer_;
    MoneyCents cash_;
    MoneyCents card_;
    MoneyCents debt_;
    MixedPaymentResult result_;
};

}  // namespace korvala
