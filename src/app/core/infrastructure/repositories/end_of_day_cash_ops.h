#pragma once

#include <QString>

#include "domain/models/money_cents.h"

// What the drawer writes of the end-of-day repository share with their callers.
namespace korvala::end_of_day {

// Marks a count row that records only the morning's opening balance.
inline const QString kOpeningOnlyMarker = QStringLiteral("[OPENING_ONLY]");
inline const QString kGeneralExpenseCategory = QStringLiteral("Genel");

inline const QString kInvalidFigureMessage = QStringLiteral("Tutar geçerli bir sayı değil.");
inline const QString kExpenseNotPositiveMessage = QStringLiteral("Gider tutarı sıfırdan büyük olmalıdır.");
inline const QString kCountOfAnotherTerminalMessage =
    QStringLiteral("Bu günün kasa sayımı başka bir kasada kaydedilmiş; bu veri tabanında gün başına tek sayım tutulur.");

// A figure typed in lira to kuruş; ArgumentError with kInvalidFigureMessage when it is no
// finite number or does not fit.
MoneyCents cashFigureFromLira(double lira);

}  // namespace korvala::end_of_day
