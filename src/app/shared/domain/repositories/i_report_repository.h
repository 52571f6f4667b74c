#pragma once

#include <vector>

#include "domain/reports/report_records.h"

namespace korvala {

// The period figures of the reports, read from whichever database the shop runs on. Reads only;
// a failing statement fails the call.
class IReportRepository {
public:
    virtual ~IReportRepository() = default;

    virtual ReportSummary getSummary(const DateRange& range) = 0;
    // Oldest day first; days without sales are absent.
    virtual std::vector<DailyRevenue> getDailyRevenue(const DateRange& range) = 0;
    // Every current debtor, whatever the period; the largest debt first on the core file.
    virtual std::vector<DebtAgingRow> getDebtAging() = 0;
    // Largest total first; sales and delivered orders, a discount spread over its lines.
    virtual std::vector<CategoryRevenue> getCategoryRevenue(const DateRange& range) = 0;
    // Largest revenue first, at most `limit` products.
    virtual std::vector<ProductPerformance> getTopProducts(const DateRange& range, int limit) = 0;
    // One row per rate of the period's sale lines.
    virtual std::vector<VatBreakdownRow> getVatBreakdown(const DateRange& range) = 0;
};

}  // namespace korvala
