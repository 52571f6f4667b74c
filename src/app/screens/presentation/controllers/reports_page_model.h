#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "domain/reports/report_records.h"
#include "platform/timestamp.h"

// The reports page's selections without a widget: the day of the cash closing, the period of
// the sales analysis, their pickers and the export menu's entries.
namespace korvala::reports_page {

inline constexpr int kTabCount = 3;
// Below this width the page is compact.
inline constexpr int kCompactWidth = 720;
inline constexpr int kMaxContentWidth = 1440;

QString tabLabel(int index, bool compact);

QDate todayOf(const Clock& clock);
// One calendar day on, whatever the zone's clock changes do to that day's length.
QDate stepDay(QDate day, int delta);
// The day's start, the end-of-day key: local midnight.
Timestamp dayStart(QDate day);
// 23:59:59.999 of the day.
Timestamp dayEnd(QDate day);
// "10 Mart 2025, Pazartesi"; compact "10 Mar 2025, Pzt".
QString dayLabel(QDate day, bool compact);

struct PickerBounds {
    QDate first;
    QDate last;
    QDate initial;
};
// From 1 January 2023 to today, opening on the day (today when it lies ahead).
PickerBounds dayPickerBounds(QDate selected, QDate today);
// From 1 January two years back to today; the range as selected, its end kept to today.
struct RangePickerBounds {
    QDate first;
    QDate last;
    QDate initialStart;
    QDate initialEnd;
};
RangePickerBounds rangePickerBounds(const DateRange& selected, QDate today);
// A picked range, in order whichever end was picked first.
DateRange customPeriod(QDate a, QDate b);

struct PeriodChip {
    QString label;
    DateRange period;
};
// "Bugün", "Bu Hafta", "Bu Ay", "Son 3 Ay", each read from the clock now.
std::vector<PeriodChip> periodChips(const Clock& clock);
// By preset alone: a custom range of today's bounds lights no chip.
bool isChipSelected(const PeriodChip& chip, const DateRange& selected);

// One row of the export menu; an empty key is the divider.
struct ExportMenuEntry {
    QString key;
    QString label;
    QString format;
    QString icon;
    bool isDivider() const { return key.isEmpty(); }
};
// The four workbooks, and behind a divider the three cloud reports when signed in.
std::vector<ExportMenuEntry> exportMenuEntries(bool isSignedIn);

}  // namespace korvala::reports_page
