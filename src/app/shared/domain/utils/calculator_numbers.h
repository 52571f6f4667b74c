#pragma once

#include <QString>
#include <optional>

#include "domain/models/money_cents.h"

namespace korvala::calculator {

// Numbers of the calculator fields, read and written in Turkish notation. Pure; never throw.
// Kept apart from platform's parseTurkishNumber, whose misses are empty: a calculator field
// reads every miss as 0.

// Blanks anywhere are dropped; "1.250" groups thousands (1250) while "0.250", "2.5", "1,25"
// and ",5" are decimals; "1.250,5" is 1250.5. Empty, unreadable, negative or non-finite text
// is 0.
double parseTurkishNumber(const QString& text);

// What goes back into a field: at most `maxDigits` decimals (exact value, ties away from zero),
// trailing zeros dropped, a decimal comma and no grouping, so parseTurkishNumber reads it back
// unchanged. Zero, negative and non-finite values give "0".
QString formatInputNumber(double value, int maxDigits = 2);

// From 1000 g up in kg with at most three decimals ("1,25 kg"), below in grams with at most one
// ("999 g"); grouped thousands.
QString formatWeightSmart(double grams);
// "%" and at most two decimals: "%45,2".
QString formatPercent(double value);
// At most one decimal and " g": "0,3 g".
QString formatGrams(double grams);

// x when it is finite and above 0, else 0: how every calculator input is cleaned.
double cleanNonNegative(double value);
// Two decimals, exact ties away from zero: SafeMoney::round2.
double round2(double value);
// money × factor to the kuruş (halves away from zero); none when it leaves the kuruş range,
// which only absurd typed weights reach.
std::optional<MoneyCents> timesOrNone(MoneyCents money, double factor);

}  // namespace korvala::calculator
