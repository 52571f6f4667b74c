#include "infrastructure/repositories/end_of_day_reading.h"

#include <cmath>

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/utils/safe_money.h"

namespace korvala::end_of_day {

MoneyCents legacyCents(const SqliteValue& value) {
    if (const auto* real = std::get_if<double>(&value)) return MoneyCents(SafeMoney::toCents(*real));
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return MoneyCents(SafeMoney::toCents(static_cast<double>(*whole)));
    if (const auto* text = std::get_if<QString>(&value)) {
        bool ok = false;
        const double lira = text->trimmed().toDouble(&ok);
        return ok ? MoneyCents(SafeMoney::toCents(lira)) : MoneyCents::zero;
    }
    return MoneyCents::zero;
}

MoneyCents coreCents(const SqliteValue& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return MoneyCents(*whole);
    if (const auto* real = std::get_if<double>(&value)) {
        return std::isfinite(*real) ? MoneyCents(MoneyCents::roundHalfAwayFromZero(*real)) : MoneyCents::zero;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        bool ok = false;
        const double cents = text->trimmed().toDouble(&ok);
        return ok && std::isfinite(cents) ? MoneyCents(MoneyCents::roundHalfAwayFromZero(cents)) : MoneyCents::zero;
    }
    return MoneyCents::zero;
}

std::optional<Timestamp> storedTime(const SqliteValue& value) {
    if (const auto ms = core_repo::parseTimestampMs(value)) return Timestamp::fromMilliseconds(*ms);
    return std::nullopt;
}

Timestamp storedTime(const SqliteValue& value, Timestamp fallback) { return storedTime(value).value_or(fallback); }

QString textOf(const SqliteValue& value, const QString& fallback) {
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return QString::number(*whole);
    if (const auto* real = std::get_if<double>(&value)) return QString::number(*real);
    return fallback;
}

std::optional<QString> optionalText(const SqliteValue& value) {
    if (isNull(value)) return std::nullopt;
    return textOf(value);
}

std::optional<QString> detailOf(const SqliteValue& value) {
    const QString text = textOf(value).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace korvala::end_of_day
