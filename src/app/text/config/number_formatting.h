#pragma once

#include <QString>
#include <cstdint>

namespace korvala {

// Display texts of amounts and quantities in Turkish notation. Pure; never throw.
class NumberFormatting {
public:
    // "₺" before the number, "." between thousands, decimal comma, exactly `decimalDigits`
    // decimals: 1234.5 → "₺1.234,50", −12 → "-₺12,00". Not the kuruş money text "1234,56 ₺".
    static QString toTurkishCurrency(double value, int decimalDigits = 2);
    // Whole kuruş in the same form: 123456 → "₺1.234,56".
    static QString kurusToTurkishCurrency(std::int64_t kurus);
    // Whole kuruş as an amount field starts out, ready to edit and read back: the decimal comma
    // and no grouping, 123456 → "1234,56", −5 → "-0,05".
    static QString kurusToEditable(std::int64_t kurus);
    // A quantity as a field starts out: up to `maxDigits` decimals, trailing zeros dropped, the
    // decimal comma and no grouping, 1.25 → "1,25", 1250 → "1250".
    static QString quantityToEditable(double value, int maxDigits = 3);
    // Whole values as grouped integers (1250 → "1.250"); others rounded to `maxDigits`
    // decimals (exact binary value, ties away from zero) with trailing zeros dropped and at most
    // three decimals (250.5 → "250,5"; 999.96 with one digit → "1.000").
    static QString toTurkishQuantity(double value, int maxDigits = 3);
    // Exactly `decimalDigits` decimals (ties away from zero), grouped: 1.25 with 3 → "1,250".
    static QString toTurkishFixed(double value, int decimalDigits);
    // A number as the user is typing it ("1234." → "1.234,"): digits and at most one "." or ",",
    // which shows as the decimal comma; other text comes back unchanged.
    static QString typedToTurkish(const QString& typed);
};

}  // namespace korvala
