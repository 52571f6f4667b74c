#pragma once

#include <QDate>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <vector>

#include "domain/reports/report_records.h"
#include "domain/services/report_service.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_family.h"
#include "platform/timestamp.h"

// A period is one family key by its bounds alone, as its equality says.
template <>
struct std::less<korvala::DateRange> {
    bool operator()(const korvala::DateRange& a, const korvala::DateRange& b) const {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    }
};

namespace korvala {

using ReportSummaryValue = AsyncValue<ReportSummary>;
using DailyRevenueValue = AsyncValue<std::vector<DailyRevenue>>;
using CategoryRevenueValue = AsyncValue<std::vector<CategoryRevenue>>;
using TopProductsValue = AsyncValue<std::vector<ProductPerformance>>;
using AgingSummaryValue = AsyncValue<AgingSummary>;
using DebtAgingValue = AsyncValue<std::vector<DebtAgingRow>>;
using FullReportValue = AsyncValue<FullReportData>;

namespace report_controller_detail {
QString periodText(const DateRange& range);
std::shared_ptr<const ReportSummaryValue> summary(Ref& ref, const DateRange& range);
std::shared_ptr<const DailyRevenueValue> daily(Ref& ref, const DateRange& range);
std::shared_ptr<const CategoryRevenueValue> categories(Ref& ref, const DateRange& range);
std::shared_ptr<const TopProductsValue> topProducts(Ref& ref, const DateRange& range);
std::shared_ptr<const AgingSummaryValue> agingSummary(Ref& ref);
std::shared_ptr<const DebtAgingValue> debtAging(Ref& ref);
}  // namespace report_controller_detail

// The clock the report periods are read from; tests pin it.
inline const Provider<const Clock> reportClockProvider{
    QStringLiteral("reportClockProvider"),
    [](Ref&) { return std::shared_ptr<const Clock>(&SystemClock::instance(), [](const Clock*) {}); }};

// One read of the report service per period, kept until invalidated (the sync pass drops every
// member by the family's name). A failed read, or no open database, is the error state.
inline const ProviderFamily<const ReportSummaryValue, DateRange> reportSummaryProvider{
    QStringLiteral("reportSummaryProvider"), report_controller_detail::summary, report_controller_detail::periodText};
inline const ProviderFamily<const DailyRevenueValue, DateRange> dailyRevenueProvider{
    QStringLiteral("dailyRevenueProvider"), report_controller_detail::daily, report_controller_detail::periodText};
inline const ProviderFamily<const CategoryRevenueValue, DateRange> categoryRevenueProvider{
    QStringLiteral("categoryRevenueProvider"), report_controller_detail::categories,
    report_controller_detail::periodText};
inline const ProviderFamily<const TopProductsValue, DateRange> topProductsProvider{
    QStringLiteral("topProductsProvider"), report_controller_detail::topProducts, report_controller_detail::periodText};
inline const Provider<const AgingSummaryValue> agingSummaryProvider{QStringLiteral("agingSummaryProvider"),
                                                                   report_controller_detail::agingSummary};
inline const Provider<const DebtAgingValue> debtAgingProvider{QStringLiteral("debtAgingProvider"),
                                                             report_controller_detail::debtAging};

// The full report of the month it was created in; the period never follows the page's.
// No screen watches its state; the export reads it.
class ReportController final {
public:
    ReportController(std::shared_ptr<ReportService> service, DateRange range, ProviderContainer* container = nullptr);

    const FullReportValue& state() const { return state_; }
    const DateRange& range() const { return range_; }
    const std::shared_ptr<ReportService>& service() const { return service_; }
    // Reads the full report of `range()` into the state.
    void build();

    // One export of the reports page: the workbook or cloud report of `key` for the chosen day
    // and period, written and handed to the share seam. Ends when the file is handed on, with
    // its path; throws the error of any step, and shares nothing then. An unknown key does
    // nothing and gives an empty path.
    QCoro::Task<QString> exportReport(QDate day, DateRange period, QString key);

private:
    std::shared_ptr<ReportService> service_;
    ProviderContainer* container_ = nullptr;
    const DateRange range_;
    FullReportValue state_ = FullReportValue::loading();
};

namespace report_controller_detail {
std::shared_ptr<ReportController> controller(Ref& ref);
}

inline const Provider<ReportController> reportControllerProvider{
    QStringLiteral("reportControllerProvider"), report_controller_detail::controller};

}  // namespace korvala

namespace korvala {

struct ProductEntity;

using ProductListValue = AsyncValue<std::vector<ProductEntity>>;

namespace report_controller_detail {
std::shared_ptr<const ProductListValue> productList(Ref& ref);
}

// `allProductsProvider` as a value that a failed read leaves in its error state, for the
// pictures and units of the best sellers.
inline const Provider<const ProductListValue> reportProductListProvider{QStringLiteral("reportProductListProvider"),
                                                                       report_controller_detail::productList};

}  // namespace korvala
