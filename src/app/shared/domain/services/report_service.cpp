/*
 * Reads report figures from one shared repository on each call, keeping nothing between calls, and
 * totals debt ages in memory from rows that may already have been read.
 */
#include "domain/services/report_service.h"

namespace korvala {

ReportService::ReportService(std::shared_ptr<IReportRepository> repository) : repository_(std::move(repository)) {}

AgingSummary ReportService::getAgingSummary() const { return summarize(repository_->getDebtAging()); }

AgingSummary ReportService::summarize(const std::vector<DebtAgingRow>& rows) {
    AgingSummary summary;
    for (const DebtAgingRow& row : rows) {
        summary.total0to30 = summary.total0to30 + row.days0to30;
        summary.total31to60 = summary.total31to60 + row.days31to60;
        summary.total61to90 = summary.total61to90 + row.days61to90;
        summary.totalOver90 = summary.totalOver90 + row.over90Days;
        // Counts rows, not distinct customers, so two rows for one customer would count twice; no
        // rows leave every total at its default.
        ++summary.debtorCount;
    }
    return summary;
}

FullReportData ReportService::getFullReport(const DateRange& range) const {
    FullReportData data;
    data.summary = repository_->getSummary(range);
    data.daily = repository_->getDailyRevenue(range);
    data.categories = repository_->getCategoryRevenue(range);
    data.topProducts = repository_->getTopProducts(range, kTopProducts);
    // Takes no range, unlike the four reads above.
    data.aging = repository_->getDebtAging();
    return data;
}

}  // namespace korvala
