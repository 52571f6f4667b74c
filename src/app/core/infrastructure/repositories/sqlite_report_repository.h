#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "domain/repositories/i_report_repository.h"
#include "infrastructure/database/db_executor.h"

namespace korvala {

class DbGateway;
struct DayBounds;
struct RefundDataResult;

// The report figures on either schema: the legacy file (lira REAL per row, the ledger view) or the
// core file (kuruş, sale payments). Period filters take the local days' bounds converted once, so
// a sale falls on the same day in every figure; legacy amounts are rounded to the kuruş per row.
// Periods are summed from the file's stored day rows (`ReportDays`), the marked days worked out
// again first, and from every row only where the file keeps none.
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
    // Works out the days the open left for a rebuild (`report_days_rebuild`), a stretch of them
    // a transaction; for a worker's own connection (`rebuildReportDaysInBackground`). Before each
    // stretch `isStopAsked` may end it there, the days left kept marked. False when the file keeps
    // no day rows, they could not be written (logged) or marked days are left.
    bool rebuildReportDays(const std::function<bool()>& isStopAsked = {});

private:
    struct ReportDayFigures;
    struct CategoryTotal;
    struct ProductTotal;
    struct LineSums;

    bool hasObject(const QString& name);
    // A legacy file with refund lines to take back from the period's lines.
    bool hasLegacyRefundLines();
    // Works out the days marked in `report_days` again; false when the file keeps no such rows
    // (or they cannot be written), and the periods are summed from the sales themselves.
    bool refreshReportDays();
    bool hasReportDayTables();
    // The day rows of the days `daysSql` lists (a column `day`) made again; inside a transaction.
    void workOutReportDays(const QString& daysSql);
    void coreReportDays(const DayBounds& span, QDate firstDay, std::map<QString, ReportDayFigures>& days);
    void legacyReportDays(const DayBounds& span, std::map<QString, ReportDayFigures>& days);
    // Each day's refunds as the end of day reads that day.
    void refundReportDays(const DayBounds& span, std::map<QString, ReportDayFigures>& days);
    // `refunds` and `counterSales` (core) get the period's sums of the stored rows.
    ReportSummary summaryFromDays(const DayBounds& period, RefundDataResult& refunds, MoneyCents& counterSales);
    std::vector<DailyRevenue> dailyFromDays(const DayBounds& period);
    int newCustomers(bool core, const DayBounds& period);
    // The period's lines summed by category name and by product, all in one (`byDay` false) or
    // per local day.
    void sumPeriodLines(const DayBounds& period, bool byDay, LineSums& sums);
    void storeReportDayLines(const DayBounds& span);
    // The period's category sums, or with `isProducts` its product sums, from the stored rows.
    void linesFromDays(const DayBounds& period, bool isProducts, LineSums& sums);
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
