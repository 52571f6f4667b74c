/*
 * Supplies the reports page with its choices: tab names, the day and period pickers with their
 * limits, the period chips and the export menu. "Today" comes from the Clock or date passed in,
 * not from the system directly, so a caller decides which moment counts. The functions keep no
 * state; the page holds the chosen day or DateRange and passes it back to get limits or to compare
 * it with a chip.
 */
#include "presentation/controllers/reports_page_model.h"

#include <QLocale>
#include <algorithm>

#include "domain/reports/report_period_label.h"

namespace korvala::reports_page {

QString tabLabel(int index, bool compact) {
    switch (index) {
        case 0:
            return QStringLiteral("Günlük Kasa");
        case 1:
            return compact ? QStringLiteral("Satış & Ürün") : QStringLiteral("Satış & Ürün Analizi");
        default:
            break;
    }
    // The third tab's label, which also answers any index outside the known tabs.
    return QStringLiteral("Alacak & Risk");
}

QDate todayOf(const Clock& clock) {
    return QDateTime::fromMSecsSinceEpoch(clock.now().epochMilliseconds()).date();
}

QDate stepDay(QDate day, int delta) { return day.addDays(delta); }

Timestamp dayStart(QDate day) { return Timestamp::fromLocal(day.year(), day.month(), day.day()); }

// The last argument is in microseconds, so 999000 is the .999 of the second.
Timestamp dayEnd(QDate day) { return Timestamp::fromLocal(day.year(), day.month(), day.day(), 23, 59, 59, 999000); }

QString dayLabel(QDate day, bool compact) {
    // The locale is fixed, so month and day names stay Turkish whatever the system language is.
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toString(day, compact ? QStringLiteral("dd MMM yyyy, ddd") : QStringLiteral("dd MMMM yyyy, dddd"));
}

PickerBounds dayPickerBounds(QDate selected, QDate today) {
    return {QDate(2023, 1, 1), today, selected > today ? today : selected};
}

RangePickerBounds rangePickerBounds(const DateRange& selected, QDate today) {
    RangePickerBounds bounds{QDate(today.year() - 2, 1, 1), today, selected.firstDay(), selected.lastDay()};
    // The end is limited first because it is then the upper limit for the start, and std::clamp
    // needs its limits in order. With today at 10 March, a selection of 1 to 31 March opens as 1
    // to 10 March, and one of 20 to 25 March opens with both ends on the 10th.
    bounds.initialEnd = std::clamp(bounds.initialEnd, bounds.first, today);
    bounds.initialStart = std::clamp(bounds.initialStart, bounds.first, bounds.initialEnd);
    return bounds;
}

DateRange customPeriod(QDate a, QDate b) { return a <= b ? DateRange::custom(a, b) : DateRange::custom(b, a); }

// The bounds are worked out at the call, so chips kept past midnight still hold the earlier day's
// periods.
std::vector<PeriodChip> periodChips(const Clock& clock) {
    std::vector<PeriodChip> chips;
    for (const DateRange& period : {DateRange::today(clock), DateRange::thisWeek(clock), DateRange::thisMonth(clock),
                                    DateRange::last3Months(clock)}) {
        chips.push_back({reportPeriodLabel(period.preset), period});
    }
    return chips;
}

bool isChipSelected(const PeriodChip& chip, const DateRange& selected) { return chip.period.preset == selected.preset; }

std::vector<ExportMenuEntry> exportMenuEntries(bool isSignedIn) {
    std::vector<ExportMenuEntry> entries{
        {QStringLiteral("end_of_day"), QStringLiteral("Gün sonu raporu"), QStringLiteral("Excel"), QStringLiteral("▤")},
        {QStringLiteral("sales"), QStringLiteral("Satış raporu"), QStringLiteral("Excel"), QStringLiteral("▮")},
        {QStringLiteral("stock"), QStringLiteral("Stok raporu"), QStringLiteral("Excel"), QStringLiteral("□")},
        {QStringLiteral("vat"), QStringLiteral("KDV matrah raporu"), QStringLiteral("Excel"), QStringLiteral("%")},
    };
    if (isSignedIn) {
        // An entry with all fields empty is the divider, so a real entry must have a key.
        entries.push_back({});
        entries.push_back({QStringLiteral("cloud_sales"), QStringLiteral("Bulut satış geçmişi"), QStringLiteral("CSV"),
                           QStringLiteral("☁")});
        entries.push_back({QStringLiteral("cloud_products"), QStringLiteral("Bulut ürün analizi"), QStringLiteral("CSV"),
                           QStringLiteral("☁")});
        entries.push_back({QStringLiteral("cloud_debtors"), QStringLiteral("Bulut alacak listesi"), QStringLiteral("CSV"),
                           QStringLiteral("☁")});
    }
    return entries;
}

}  // namespace korvala::reports_page
