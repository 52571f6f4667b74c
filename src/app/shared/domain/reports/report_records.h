#pragma once

#include <QDate>
#include <QString>
#include <cstddef>

#include "domain/models/money_cents.h"
#include "platform/timestamp.h"

namespace korvala {

enum class DateRangePreset { today, thisWeek, thisMonth, last3Months, custom };

// "DateRangePreset.thisMonth" and so on.
QString dateRangePresetText(DateRangePreset preset);

// A report period: local start 00:00:00 and end 23:59:59 of their days.
struct DateRange {
    Timestamp start;
    Timestamp end;
    DateRangePreset preset = DateRangePreset::custom;
    // The preset takes no part: two ranges with the same bounds are one period.
    bool operator==(const DateRange& other) const { return start == other.start && end == other.end; }

    // Each reads the clock once.
    static DateRange today(const Clock& clock);
    // Monday to Sunday of the current week.
    static DateRange thisWeek(const Clock& clock);
    static DateRange thisMonth(const Clock& clock);
    // From the 1st of the month three months back to the end of today.
    static DateRange last3Months(const Clock& clock);
    // The calendar days of `first` and `last`, their times ignored; no order is enforced.
    static DateRange custom(const Timestamp& first, const Timestamp& last);
    static DateRange custom(QDate first, QDate last);

    QDate firstDay() const;
    QDate lastDay() const;
};

std::size_t qHash(const DateRange& range, std::size_t seed = 0) noexcept;

// The totals of one period.
struct ReportSummary {
    MoneyCents totalRevenue;
    int totalSales = 0;
    // What the period's sales left on account.
    MoneyCents totalDebt;
    MoneyCents totalCollected;
    MoneyCents cashCollected;
    // Card and bank transfer.
    MoneyCents cardCollected;
    MoneyCents averageBasket;
    int newCustomers = 0;
    DateRange range;
};

// One calendar day of a period.
struct DailyRevenue {
    Timestamp date;  // local midnight
    MoneyCents totalAmount;
    int count = 0;
    MoneyCents debt;
};

// One debtor's open debt by its age.
struct DebtAgingRow {
    QString customerName;
    MoneyCents days0to30;
    MoneyCents days31to60;
    MoneyCents days61to90;
    MoneyCents over90Days;
};

struct CategoryRevenue {
    QString categoryName;
    MoneyCents totalAmount;
    // Distinct sales and orders that contributed.
    int count = 0;
    double sharePercent = 0.0;
};

// One product's sales in a period.
struct ProductPerformance {
    QString productId;
    QString productName;
    QString category;
    double quantitySold = 0.0;  // weighed products in kilograms
    MoneyCents revenue;
    // The plain average of its lines' unit prices.
    MoneyCents averagePrice;
};

// The VAT-exclusive base and the VAT of one rate's sales.
struct VatBreakdownRow {
    double vatRate = 0.0;  // percent, as stored
    MoneyCents taxableAmount;
    MoneyCents vatAmount;
};

}  // namespace korvala
