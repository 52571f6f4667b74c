/*
 * Turns loosely typed date values into a Timestamp by one shared reading: JSON goes through
 * readValue, and its text, like text handed in directly, through fromText. Both answer none for
 * what they cannot read, and the public functions differ only in whether none becomes clock.now().
 * Out-of-range and non-finite numbers throw instead, and that is not caught by the fallback.
 */
#include "domain/utils/flexible_date.h"

#include <QRegularExpression>
#include <cmath>

#include "platform/errors.h"

namespace korvala {

namespace {

constexpr std::int64_t maxEpochMillis = 8'640'000'000'000'000;

Timestamp fromEpochMillis(std::int64_t millis) {
    if (millis > maxEpochMillis || millis < -maxEpochMillis) {
        throw ArgumentError(QStringLiteral("date_out_of_range"));
    }
    return Timestamp::fromMilliseconds(millis);
}

std::int64_t truncated(double value) {
    if (!std::isfinite(value)) throw ArgumentError(QStringLiteral("date_not_finite"));
    // The range is tested before the cast, since converting a double that int64 cannot hold is
    // undefined behaviour; NaN must already be gone, as it would slip past this comparison.
    if (std::fabs(value) > static_cast<double>(maxEpochMillis)) throw ArgumentError(QStringLiteral("date_out_of_range"));
    return static_cast<std::int64_t>(std::trunc(value));
}

std::optional<Timestamp> fromText(const QString& input) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool isInteger = false;
    const qlonglong number = text.toLongLong(&isInteger);
    // Eight digits are at most 99 999 999, below this bound, so "20240315" goes on to be read as
    // 15 March 2024, while "1710460800000" is taken as milliseconds.
    if (isInteger && number > 1'000'000'000) return fromEpochMillis(number);
    // Only eight characters can be a compact day: the stamps of a long list skip the pattern.
    static const QRegularExpression compactDay(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QRegularExpressionMatch day = text.size() == 8 ? compactDay.match(text) : QRegularExpressionMatch();
    if (day.hasMatch()) {
        const int month = day.captured(2).toInt();
        const int dayOfMonth = day.captured(3).toInt();
        // Ending here keeps a compact day with an impossible month, such as "20241301", from being
        // tried again by the general parser.
        if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31) return std::nullopt;
        return Timestamp::fromLocal(day.captured(1).toInt(), month, dayOfMonth);
    }
    return Timestamp::parse(text);
}

std::optional<Timestamp> readValue(const Json& value) {
    if (value.is_number_integer()) return fromEpochMillis(value.get<std::int64_t>());
    if (value.is_number_unsigned()) {
        const auto millis = value.get<std::uint64_t>();
        if (millis > static_cast<std::uint64_t>(maxEpochMillis)) throw ArgumentError(QStringLiteral("date_out_of_range"));
        return fromEpochMillis(static_cast<std::int64_t>(millis));
    }
    if (value.is_number_float()) return fromEpochMillis(truncated(value.get<double>()));
    if (value.is_string()) return fromText(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

}  // namespace

Timestamp parseFlexibleDateTime(const Json& value, const Clock& clock) {
    if (const std::optional<Timestamp> read = readValue(value)) return *read;
    return clock.now();
}

std::optional<Timestamp> parseFlexibleNullableDateTime(const Json& value) { return readValue(value); }

Timestamp parseFlexibleDateTimeText(const QString& text, const Clock& clock) {
    if (const std::optional<Timestamp> read = fromText(text)) return *read;
    return clock.now();
}

}  // namespace korvala
