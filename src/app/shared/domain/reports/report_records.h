#pragma once

#include <QString>

#include "platform/timestamp.h"

namespace korvala {

enum class DateRangePreset { today, thisWeek, thisMonth, last3Months, custom };

// A report period: local start 00:00:00 and end 23:59:59 of their days.
struct DateRange {
    Timestamp start;
    Timestamp end;
    DateRangePreset preset = DateRangePreset::custom;
    // The preset takes no part: two ranges with the same bounds are one period.
    bool operator==(const DateRange& other) const { return start == other.start && end == other.end; }
};

// The totals of one period; money in lira.
struct ReportSummary {
    double totalRevenue = 0.0;
    int totalSales = 0;
    double totalDebt = 0.0;
    double totalCollected = 0.0;
    double cashCollected = 0.0;
    double cardCollected = 0.0;
    double averageBasket = 0.0;
    int newCustomers = 0;
    DateRange range;
};

struct CategoryRevenue {
    QString categoryName;
    double totalAmount = 0.0;
    // Distinct sales and orders that contributed.
    int count = 0;
    double sharePercent = 0.0;
};

}  // namespace korvala
