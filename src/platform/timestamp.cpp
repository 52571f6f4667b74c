/*
 * Converts between microsecond counts from 1970 and calendar fields or ISO text, in UTC and in the
 * local zone. Parsing tries a strict character reader first and a regular expression for what that
 * declines; both end in fromUtc or fromLocal. UTC is plain arithmetic, while local time takes the
 * C library's zone rules, with per-thread state tied to the TZ variable. Formatting first splits a
 * count into whole seconds, rounded down, and the microseconds left over.
 */
#include "platform/timestamp.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <limits>

#include "platform/local_calendar.h"

namespace korvala {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

// Rounds towards minus infinity, where plain division rounds towards zero. For -1 microsecond it
// gives second -1, leaving 999999 microseconds, so the moment prints as 23:59:59.999999 on the
// last day of 1969; rounding to 0 would leave a negative fraction.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t q = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so a leap day comes last and shifts no later month; January
    // and February belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as 0, (153 * index + 2) / 5 is the number of days before the month: April gives
    // 155 / 5 = 31, May 308 / 5 = 61.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the days in 400 years. For 1970-01-01 the era is 4 and doe 135080: 584388 + 135080
    // - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::time_t mktimeOf(int year, int month, int day, int hour, int minute, int second, int* isDst = nullptr) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // -1 lets mktime work out whether summer time applies; its finding is read back from the same
    // field below.
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (isDst) *isDst = parts.tm_isdst;
    return seconds;
}

// mktime takes the zone's lock and looks at the zone file on every call, and lists read
// thousands of local stamps. Within a span whose offset does not change (the month, else the
// day, else the hour) moments count on linearly from the span's start, so a few spans are kept
// per thread and zone: a row's stamps often fall in different months (made, changed, due).
std::time_t localToEpochSeconds(int year, int month, int day, int hour, int minute, int second) {
    struct Span {
        int year = 0, month = 0;
        // An unused slot matches nothing: its month is 0, and such a month is turned away before
        // the look-up.
        int fromDay = 0, fromHour = 0, toDay = -1, toHour = 0;
        std::time_t start = 0;
        std::string zone;
    };
    constexpr std::size_t kSpans = 4;
    thread_local Span kept[kSpans];
    thread_local std::size_t nextSlot = 0;
    // mktime carries fields that run over, such as the second 60 that parsing lets through; the
    // span arithmetic below counts on hours, minutes and seconds in range.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || month < 1 || month > 12) {
        return mktimeOf(year, month, day, hour, minute, second);
    }
    const char* zoneText = std::getenv("TZ");
    // An unset TZ gets a marker of its own, so it is not mistaken for one that is set but empty.
    const std::string_view zone = zoneText ? std::string_view(zoneText) : std::string_view("\x01");
    const auto hoursFrom = [](int fromDay, int fromHour, int toDay, int toHour) {
        return (toDay - fromDay) * 24 + (toHour - fromHour);
    };
    // Both ends are inclusive, to the hour. For a span from the 1st 00h to the 30th 23h, the 15th
    // at 09h is 345 hours after the start and 374 before the last hour, so it is held; the 31st is
    // not.
    const auto holds = [&](const Span& span) {
        return span.year == year && span.month == month && span.zone == zone &&
               hoursFrom(span.fromDay, span.fromHour, day, hour) >= 0 && hoursFrom(day, hour, span.toDay, span.toHour) >= 0;
    };
    // Continuing that case, 09:30:00 on the 15th is 345 * 3600 + 1800 = 1243800 seconds after the
    // start.
    const auto fromSpan = [&](const Span& span) {
        return span.start + std::time_t{hoursFrom(span.fromDay, span.fromHour, day, hour)} * 3600 + minute * 60 + second;
    };
    for (const Span& span : kept) {
        if (holds(span)) return fromSpan(span);
    }
    const auto keepIfSteady = [&](int fromDay, int fromHour, int toDay, int toHour) -> const Span* {
        int startDst = 0;
        int endDst = 0;
        const std::time_t start = mktimeOf(year, month, fromDay, fromHour, 0, 0, &startDst);
        const std::time_t end = mktimeOf(year, month, toDay, toHour, 59, 59, &endDst);
        // The length the span has if no clock change falls in it: a whole day gives 24 * 3600 - 1
        // = 86399. A day that loses an hour measures 82799 and is refused, and the caller tries a
        // shorter span.
        const std::time_t expected = std::time_t{hoursFrom(fromDay, fromHour, toDay, toHour) + 1} * 3600 - 1;
        // -1 is mktime's failure value, so a span starting there is not kept.
        if (start == std::time_t(-1) || end - start != expected || startDst != endDst) return nullptr;
        Span& slot = kept[nextSlot];
        nextSlot = (nextSlot + 1) % kSpans;
        // The zone text is copied because the view points into the environment, which may change
        // before the next look-up. Slots are overwritten in turn, oldest first.
        slot = {year, month, fromDay, fromHour, toDay, toHour, start, std::string(zone)};
        return &slot;
    };
    const int monthDays = QDate(year, month, 1).daysInMonth();
    const Span* span = nullptr;
    // In Berlin, July 2025 is kept as a month; March 2025 is an hour short, so its days are kept
    // singly, and the 30th, when the clocks change, by the hour. A day past the month's end, such
    // as 31 April, must not use the month span and starts at the day step.
    if (day >= 1 && day <= monthDays) span = keepIfSteady(1, 0, monthDays, 23);
    if (!span) span = keepIfSteady(day, 0, day, 23);
    if (!span) span = keepIfSteady(day, hour, day, hour);
    if (span) return fromSpan(*span);
    // No span was steady, so this one moment is asked for directly and nothing is kept.
    return mktimeOf(year, month, day, hour, minute, second);
}

// localtime_r reads the zone once; Qt's local time reads it again on every call. A changed TZ
// is taken up here.
std::tm localPartsOf(std::time_t seconds) {
    // Differs from the marker for an unset TZ, so a thread's first call runs tzset even then;
    // localtime_r is not bound to do that itself.
    thread_local std::string zoneSeen = "\x02";
    const char* zoneText = std::getenv("TZ");
    const std::string_view zone = zoneText ? std::string_view(zoneText) : std::string_view("\x01");
    if (zone != zoneSeen) {
        tzset();
        zoneSeen = std::string(zone);
    }
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

// `micros` is the part within the second, 0 to 999999. The fraction has three digits, or six when
// the last three are not all zero: 123000 gives ".123" and 123456 gives ".123456".
QString formatParts(const std::tm& parts, std::int64_t micros, bool utc) {
    const int year = parts.tm_year + 1900;
    const int millis = static_cast<int>(micros / 1000);
    const int rest = static_cast<int>(micros % 1000);
    // The digit writer below handles only non-negative values that fit their width: year 12345
    // would lose its first digit.
    if (year < 0 || year > 9999 || micros < 0) {
        QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                           .arg(year, 4, 10, QLatin1Char('0'))
                           .arg(parts.tm_mon + 1, 2, 10, QLatin1Char('0'))
                           .arg(parts.tm_mday, 2, 10, QLatin1Char('0'))
                           .arg(parts.tm_hour, 2, 10, QLatin1Char('0'))
                           .arg(parts.tm_min, 2, 10, QLatin1Char('0'))
                           .arg(parts.tm_sec, 2, 10, QLatin1Char('0'))
                           .arg(millis, 3, 10, QLatin1Char('0'));
        if (rest != 0) text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
        if (utc) text += QLatin1Char('Z');
        return text;
    }
    // Written digit by digit: lists and outbox rows format thousands of stamps.
    char buffer[32];
    // The longest text, with six fraction digits and the Z, takes 27 characters. No terminator is
    // written; the length comes from `at`.
    char* at = buffer;
    // Fills from the right, which brings the leading zeros: 7 in width 2 becomes "07".
    const auto put = [&at](int value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            at[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        at += width;
    };
    put(year, 4);
    *at++ = '-';
    put(parts.tm_mon + 1, 2);
    *at++ = '-';
    put(parts.tm_mday, 2);
    *at++ = 'T';
    put(parts.tm_hour, 2);
    *at++ = ':';
    put(parts.tm_min, 2);
    *at++ = ':';
    put(parts.tm_sec, 2);
    *at++ = '.';
    put(millis, 3);
    if (rest != 0) put(rest, 3);
    if (utc) *at++ = 'Z';
    return QString::fromLatin1(buffer, at - buffer);
}

}  // namespace

Timestamp Timestamp::fromLocal(int year, int month, int day, int hour, int minute, int second, int micros) {
    const std::time_t seconds = localToEpochSeconds(year, month, day, hour, minute, second);
    return Timestamp(static_cast<std::int64_t>(seconds) * kMicrosPerSecond + micros);
}

// Month must be 1 to 12, as it selects the day offset. A day or second past its end runs on: 30
// February 2025 becomes 2 March, and second 60 the start of the next minute.
Timestamp Timestamp::fromUtc(int year, int month, int day, int hour, int minute, int second, int micros) {
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return Timestamp(seconds * kMicrosPerSecond + micros);
}

QString Timestamp::toLocalIso() const {
    const std::time_t seconds = static_cast<std::time_t>(floorDiv(micros_, kMicrosPerSecond));
    return formatParts(localPartsOf(seconds), micros_ - static_cast<std::int64_t>(seconds) * kMicrosPerSecond, false);
}

std::pair<QDate, QTime> localDateAndTime(Timestamp at) {
    const std::int64_t micros = at.microseconds();
    const std::time_t seconds = static_cast<std::time_t>(floorDiv(micros, kMicrosPerSecond));
    const std::tm parts = localPartsOf(seconds);
    const int millis = static_cast<int>((micros - static_cast<std::int64_t>(seconds) * kMicrosPerSecond) / 1000);
    // QTime has no second 60, so a leap second is held at 59; otherwise the time would be invalid.
    return {QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
            QTime(parts.tm_hour, parts.tm_min, std::min(parts.tm_sec, 59), millis)};
}

QString Timestamp::toUtcIso() const {
    const std::time_t seconds = static_cast<std::time_t>(floorDiv(micros_, kMicrosPerSecond));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return formatParts(parts, micros_ - static_cast<std::int64_t>(seconds) * kMicrosPerSecond, true);
}

// The first ten characters are the date for years 0 to 9999.
QString Timestamp::toLocalDate() const { return toLocalIso().left(10); }

namespace {

// The forms this system writes, "2025-06-01T09:00:00.000Z" and the local one without a zone, read
// without the pattern: lists read thousands of stamps. Anything else is left to the pattern.
char16_t codeOf(QChar c) { return c.unicode(); }
// Going through unsigned char keeps a byte above 127 from being sign-extended: 0xC3 becomes
// 0x00C3, not 0xFFC3.
char16_t codeOf(char c) { return static_cast<unsigned char>(c); }

// `Char` is QChar or a UTF-8 byte: the written forms are ASCII.
template <typename Char>
std::optional<std::optional<Timestamp>> parseWritten(const Char* text, qsizetype size) {
    // An empty outer optional means the form is not read here and the caller should try the
    // pattern; an empty inner one means the form fits but a field is out of range, which is final.
    // The least size, 19, is "2025-06-01T09:00:00", so the fixed positions below are in bounds.
    if (size < 19 || size > 40) return std::nullopt;
    const auto code = [text](qsizetype at) { return codeOf(text[at]); };
    const auto digit = [&code](qsizetype at) { return code(at) >= u'0' && code(at) <= u'9'; };
    const auto number = [&code](qsizetype at, int count) {
        int value = 0;
        for (int i = 0; i < count; ++i) value = value * 10 + (code(at + i) - u'0');
        return value;
    };
    // Checked before number() runs, since that subtracts '0' without looking.
    for (const qsizetype at : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        if (!digit(at)) return std::nullopt;
    }
    if (code(4) != u'-' || code(7) != u'-' || (code(10) != u'T' && code(10) != u' ') || code(13) != u':' || code(16) != u':') {
        return std::nullopt;
    }
    qsizetype at = 19;
    int micros = 0;
    if (at < size && (code(at) == u'.' || code(at) == u',')) {
        const qsizetype first = ++at;
        while (at < size && digit(at)) {
            // Digits after the sixth are passed over, which cuts rather than rounds and keeps the
            // int from overflowing.
            if (at - first < 6) micros = micros * 10 + (code(at) - u'0');
            ++at;
        }
        if (at == first) return std::nullopt;
        // Scales a short fraction up to microseconds: ".5" is read as 5 and multiplied five times,
        // giving 500000.
        for (qsizetype kept = std::min<qsizetype>(at - first, 6); kept < 6; ++kept) micros *= 10;
    }
    bool isUtc = false;
    if (at < size && (code(at) == u'Z' || code(at) == u'z')) {
        isUtc = true;
        ++at;
    }
    // Text left over, such as an offset "+02:00", goes to the pattern.
    if (at != size) return std::nullopt;
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // Keep these bounds equal to those in parse(), or the two readers would disagree about the
    // same date.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::optional<Timestamp>();
    }
    return isUtc ? Timestamp::fromUtc(year, month, day, hour, minute, second, micros)
                 : Timestamp::fromLocal(year, month, day, hour, minute, second, micros);
}

}  // namespace

std::optional<Timestamp> Timestamp::parse(const QString& input) {
    // `written` is set even when it holds no stamp, so month 13 in the usual form ends here
    // without a second try.
    if (const auto written = parseWritten(input.constData(), input.size())) return *written;
    // Also takes a date alone, one-digit months, days and hours, a time without seconds, and
    // offsets written "+02", "+0200" or "+02:00".
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?)"
        R"(\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto match = pattern.match(input.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    // A date alone means midnight, in the local zone unless a zone follows.
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    int micros = 0;
    if (!match.captured(7).isEmpty()) {
        // Padding, then cutting, gives exactly six digits: "5" becomes "500000".
        const QString digits = (match.captured(7) + QStringLiteral("000000")).left(6);
        micros = digits.toInt();
    }
    const QString zone = match.captured(8);
    if (zone.isEmpty()) return fromLocal(year, month, day, hour, minute, second, micros);
    Timestamp utc = fromUtc(year, month, day, hour, minute, second, micros);
    if (zone.compare(QStringLiteral("Z"), Qt::CaseInsensitive) == 0) return utc;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    QString digits = zone.mid(1);
    // "+02:00" and "+0200" both become "0200"; "+02" leaves two digits and so no minutes.
    digits.remove(QLatin1Char(':'));
    const int offsetHours = digits.left(2).toInt();
    const int offsetMinutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
    const std::int64_t offsetMicros = sign * (offsetHours * 3600LL + offsetMinutes * 60LL) * kMicrosPerSecond;
    // The fields were taken as UTC, so the offset is subtracted: 09:00+02:00 is 07:00 UTC, and a
    // negative offset moves the moment later.
    return utc.plusMicroseconds(-offsetMicros);
}

std::optional<Timestamp> Timestamp::parseUtf8(QByteArrayView text) {
    // Reads the bytes in place; a QString is made only for text this reader declines.
    if (const auto written = parseWritten(text.data(), text.size())) return *written;
    return parse(QString::fromUtf8(text));
}

std::optional<Timestamp> Timestamp::parseFlexible(const QString& text) {
    bool isNumber = false;
    const QString trimmed = text.trimmed();
    // Numbers are tried first, so "20250601" is a count of milliseconds, a few hours into 1970,
    // and not a date. Digits too many for 64 bits fail here and match no date form either.
    const qlonglong millis = trimmed.toLongLong(&isNumber);
    if (isNumber) {
        // Microseconds must fit in 64 bits; a wrapped product would be another moment.
        constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000;
        if (millis > kLimit || millis < -kLimit) return std::nullopt;
        return fromMilliseconds(millis);
    }
    return parse(text);
}

Timestamp SystemClock::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // The clock may tick finer than a microsecond; the cast drops the rest.
    return Timestamp::fromMicroseconds(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

const SystemClock& SystemClock::instance() {
    // Built on first use, once even if threads race, and the reference stays good until the
    // program ends.
    static const SystemClock clock;
    return clock;
}

}  // namespace korvala
