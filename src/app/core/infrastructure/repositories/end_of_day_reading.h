#pragma once

#include <QString>
#include <optional>

#include "domain/models/money_cents.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

// Row readers the three end-of-day units share.
namespace korvala::end_of_day {

inline const QString kGeneralCustomer = QStringLiteral("Genel Müşteri");
inline const QString kAccountCustomer = QStringLiteral("Cari Müşteri");

// A legacy lira column (REAL, or a number stored as text) to kuruş, rounded once per row; NULL
// and text that is no number are 0.
MoneyCents legacyCents(const SqliteValue& value);
// A core kuruş column; NULL and text that is no number are 0.
MoneyCents coreCents(const SqliteValue& value);
// A stored time: epoch milliseconds, or ISO text; what does not read is `fallback`.
Timestamp storedTime(const SqliteValue& value, Timestamp fallback);
std::optional<Timestamp> storedTime(const SqliteValue& value);
QString textOf(const SqliteValue& value, const QString& fallback = {});
std::optional<QString> optionalText(const SqliteValue& value);
// Trimmed text, none when blank.
std::optional<QString> detailOf(const SqliteValue& value);
// Below one kuruş counts as nothing.
inline bool isSomething(MoneyCents amount) { return amount.value() >= 1; }

}  // namespace korvala::end_of_day
