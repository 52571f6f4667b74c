/*
 * Turns raw SQLite cells into the money, times and text of the end-of-day reads. The readers
 * branch on the type a cell actually holds, because SQLite lets one column mix integers, reals and
 * text. Money that does not read becomes zero, while an unreadable time is reported as none unless
 * the caller passes a fallback. Times go through a quick fixed-position parser first and the
 * general one second. The only state kept between calls is a per-thread cache of converted local
 * minutes.
 */
#include "infrastructure/repositories/end_of_day_reading.h"

#include <cmath>
#include <unordered_map>

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/utils/safe_money.h"

namespace korvala::end_of_day {

// A whole number here is still lira, so an integer 12 gives 1200 kuruş, where coreCents reads the
// same cell as 12 kuruş. Swapping the two readers shifts amounts a hundredfold.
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
        // Infinity and NaN have no whole value, so they are ruled out before rounding. 1250.5
        // becomes 1251 and -1250.5 becomes -1251.
        return std::isfinite(*real) ? MoneyCents(MoneyCents::roundHalfAwayFromZero(*real)) : MoneyCents::zero;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        bool ok = false;
        const double cents = text->trimmed().toDouble(&ok);
        return ok && std::isfinite(cents) ? MoneyCents(MoneyCents::roundHalfAwayFromZero(cents)) : MoneyCents::zero;
    }
    return MoneyCents::zero;
}

namespace {

// The start of a local minute as an instant, remembered per thread: a day's rows share a few
// hundred minutes, and the local-time conversion is the dear part of reading a stored time.
Timestamp localMinute(int year, int month, int day, int hour, int minute) {
    thread_local std::unordered_map<std::int64_t, Timestamp> known;
    // Each multiplier exceeds the largest value of its field, so two different minutes never share
    // a key; this relies on the range checks in writtenTime. Year 9999 gives about 6 billion,
    // hence 64 bits.
    const std::int64_t key = ((((std::int64_t{year} * 13 + month) * 32 + day) * 24 + hour) * 60) + minute;
    if (const auto found = known.find(key); found != known.end()) return found->second;
    // Bounds the memory; dropping entries only costs converting them again.
    if (known.size() >= 8192) known.clear();
    const Timestamp start = Timestamp::fromLocal(year, month, day, hour, minute);
    known.emplace(key, start);
    return start;
}

// Returns -1 at the first character that is not an ASCII digit. The caller must ensure that from +
// count lies within the text.
int digitsAt(const QString& text, int from, int count) {
    int number = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

// "yyyy-MM-ddTHH:mm:ss" with up to six fraction digits and an optional "Z", as the writers
// store times; none for any other form, which the full reader then takes.
std::optional<Timestamp> writtenTime(const QString& text) {
    // The length test comes first because the at() calls after it need those positions to exist.
    if (text.size() < 19 || text.at(4) != u'-' || text.at(7) != u'-' || (text.at(10) != u'T' && text.at(10) != u' ') ||
        text.at(13) != u':' || text.at(16) != u':') {
        return std::nullopt;
    }
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return std::nullopt;
    }
    int at = 19;
    std::int64_t micros = 0;
    if (at < text.size() && text.at(at) == u'.') {
        int digits = 0;
        for (++at; at < text.size() && text.at(at).isDigit() && digits < 6; ++at, ++digits) {
            micros = micros * 10 + (text.at(at).unicode() - u'0');
        }
        if (digits == 0 || (at < text.size() && text.at(at).isDigit())) return std::nullopt;
        // Scales a short fraction to microseconds: ".25" is read as 25 with two digits, then
        // padded to 250000.
        for (; digits < 6; ++digits) micros *= 10;
    }
    const std::int64_t withinMinute = std::int64_t{second} * 1'000'000 + micros;
    // Text without a suffix is local time; only this branch uses the cache.
    if (at == text.size()) return localMinute(year, month, day, hour, minute).plusMicroseconds(withinMinute);
    if (at + 1 == text.size() && (text.at(at) == u'Z' || text.at(at) == u'z')) {
        return Timestamp::fromUtc(year, month, day, hour, minute).plusMicroseconds(withinMinute);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Timestamp> storedTime(const SqliteValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        // To the millisecond, as every other stored form reads.
        if (const auto written = writtenTime(*text)) return Timestamp::fromMilliseconds(written->epochMilliseconds());
    }
    // Takes the cells that are not text and the text writtenTime declined, such as one ending in
    // "+03:00".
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

// Empty text stays a value here and only NULL gives none, unlike detailOf.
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
