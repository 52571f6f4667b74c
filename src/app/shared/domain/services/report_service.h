#pragma once

#include <memory>
#include <vector>

#include "domain/repositories/i_report_repository.h"

namespace korvala {

// The receivables by age, over every debtor.
struct AgingSummary {
    MoneyCents total0to30;
    MoneyCents total31to60;
    MoneyCents total61to90;
    MoneyCents totalOver90;
    int debtorCount = 0;
};

// A period's figures read in one go; all of them or, when one read fails, none.
struct FullReportData {
    ReportSummary summary;
    std::vector<DailyRevenue> daily;
    std::vector<CategoryRevenue> categories;
    std::vector<ProductPerformance> topProducts;
    std::vector<DebtAgingRow> aging;
};

// What the reports screen reads, over one report repository; no SQL of its own, and a
// repository's failure reaches the caller unchanged.
class ReportService {
public:
    static constexpr int kTopProducts = 10;

    explicit ReportService(std::shared_ptr<IReportRepository> repository);

    ReportSummary getSummary(const DateRange& range) const { return repository_->getSummary(range); }
    std::vector<DebtAgingRow> getDebtAging() const { return repository_->getDebtAging(); }
    AgingSummary getAgingSummary() const;
    // The summary of rows already read, so a screen showing both reads the debts once.
    static AgingSummary summarize(const std::vector<DebtAgingRow>& rows);
    std::vector<CategoryRevenue> getCategoryBreakdown(const DateRange& range) const {
        return repository_->getCategoryRevenue(range);
    }
    std::vector<DailyRevenue> getRevenueChart(const DateRange& range) const { return repository_->getDailyRevenue(range); }
    std::vector<ProductPerformance> getTopProducts(const DateRange& range) const {
        return repository_->getTopProducts(range, kTopProducts);
    }
    FullReportData getFullReport(const DateRange& range) const;

private:
    std::shared_ptr<IReportRepository> repository_;
};

}  // namespace korvala
