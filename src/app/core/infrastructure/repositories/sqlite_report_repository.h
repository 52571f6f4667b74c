#pragma once

#include <QDate>
#include <QString>
#include <map>
#include <optional>

#include "domain/repositories/i_report_repository.h"
#include "infrastructure/database/db_executor.h"

namespace korvala {

class DbGateway;
struct DayBounds;

// The report figures on either schema: the legacy file (lira REAL per row, the ledger view) or the
// core file (kuruş, sale payments). Period filters take the local days' bounds converted once, so
// a sale falls on the same day in every figure; legacy amounts are rounded to the kuruş per row.
class SqliteReportRepository final : public IReportRepository {
public:
    explicit SqliteReportRepository(DbGateway& gateway, const Clock& clock = SystemClock::instance());

    ReportSummary getSummary(const DateRange& range) override;
    std::vector<DailyRevenue> getDailyRevenue(const DateRange& range) override;
    std::vector<DebtAgingRow> getDebtAging() override;
    std::vector<CategoryRevenue> getCategoryRevenue(const DateRange& range) override;
    std::vector<VatBreakdownRow> getVatBreakdown(const DateRange& range) override;
    std::vector<ProductPerformance> getTopProducts(const DateRange& range, int limit) override;

    // True on the core schema; remembered once the `sales` table was seen.
    bool isCoreNextSchema();

private:
    bool hasObject(const QString& name);
    // A legacy file with refund lines to take back from the period's lines.
    bool hasLegacyRefundLines();
    bool customersHaveColumn(const QString& column);
    // Category ids to names, when the file has a categories table.
    std::map<QString, QString> categoryNames();
    ReportSummary coreSummary(const DayBounds& period);
    ReportSummary legacySummary(const DayBounds& period);
    std::vector<DailyRevenue> coreDaily(const DayBounds& period, QDate firstDay);
    std::vector<DailyRevenue> legacyDaily(const DayBounds& period);
    std::vector<DebtAgingRow> coreAging();
    std::vector<DebtAgingRow> legacyAging();

    DbGateway& gateway_;
    const Clock& clock_;
    std::optional<bool> coreSchema_;
};

}  // namespace korvala
