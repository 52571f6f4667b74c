#include "domain/reports/report_records.h"

#include <QDateTime>
#include <QHashFunctions>

namespace korvala {

namespace {

QDate localDayOf(const Timestamp& at) {
    return QDateTime::fromMSecsSinceEpoch(at.epochMilliseconds()).date();
}

DateRange spanning(QDate first, QDate last, DateRangePreset preset) {
    return {Timestamp::fromLocal(first.year(), first.month(), first.day()),
            Timestamp::fromLocal(last.year(), last.month(), last.day(), 23, 59, 59), preset};
}

}  // namespace

QString dateRangePresetText(DateRangePreset preset) {
    switch (preset) {
        case DateRangePreset::today: return QStringLiteral("DateRangePreset.today");
        case DateRangePreset::thisWeek: return QStringLiteral("DateRangePreset.thisWeek");
        case DateRangePreset::thisMonth: return QStringLiteral("DateRangePreset.thisMonth");
        case DateRangePreset::last3Months: return QStringLiteral("DateRangePreset.last3Months");
        case DateRangePreset::custom: break;
    }
    return QStringLiteral("DateRangePreset.custom");
}

DateRange DateRange::today(const Clock& clock) {
    const QDate day = localDayOf(clock.now());
    return spanning(day, day, DateRangePreset::today);
}

DateRange DateRange::thisWeek(const Clock& clock) {
    const QDate day = localDayOf(clock.now());
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    return spanning(monday, monday.addDays(6), DateRangePreset::thisWeek);
}

DateRange DateRange::thisMonth(const Clock& clock) {
    const QDate day = localDayOf(clock.now());
    const QDate first(day.year(), day.month(), 1);
    return spanning(first, first.addMonths(1).addDays(-1), DateRangePreset::thisMonth);
}

DateRange DateRange::last3Months(const Clock& clock) {
    const QDate day = localDayOf(clock.now());
    return spanning(QDate(day.year(), day.month(), 1).addMonths(-3), day, DateRangePreset::last3Months);
}

DateRange DateRange::custom(const Timestamp& first, const Timestamp& last) {
    return spanning(localDayOf(first), localDayOf(last), DateRangePreset::custom);
}

DateRange DateRange::custom(QDate first, QDate last) { return spanning(first, last, DateRangePreset::custom); }

QDate DateRange::firstDay() const { return localDayOf(start); }
QDate DateRange::lastDay() const { return localDayOf(end); }

std::size_t qHash(const DateRange& range, std::size_t seed) noexcept {
    return ::qHash(range.start.microseconds(), seed) ^ ::qHash(range.end.microseconds(), seed);
}

}  // namespace korvala
