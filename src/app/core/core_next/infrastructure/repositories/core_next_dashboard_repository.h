#pragma once

#include <functional>

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "core_next/infrastructure/repositories/i_dashboard_repository.h"
#include "infrastructure/repositories/end_of_day_repository.h"

namespace korvala {

// Dashboard figures from the core tables, in lira. Reads only; a database failure becomes an
// empty or zero answer (logged where the figure is a sum), so the dashboard always opens.
class CoreNextDashboardRepository final : public IDashboardRepository {
public:
    // The end of day's reading of a day's delivered orders; the day's turnover counts an order by it.
    using DeliveredOrdersReader = std::function<OrderBreakdown(const DayBounds&)>;

    // Without `deliveries` no delivered order counts in the day.
    explicit CoreNextDashboardRepository(CoreNextRepositoryContext context, DeliveredOrdersReader deliveries = {})
        : context_(std::move(context)), deliveries_(std::move(deliveries)) {}
    static std::shared_ptr<CoreNextDashboardRepository> fromCoreAppDatabase(const CoreAppDatabase& database,
                                                                            DeliveredOrdersReader deliveries = {});

    DashboardSummary getTodaySummary() override;
    std::vector<SalesTrendPoint> getWeeklyTrend() override;
    std::vector<DashboardProductPerformance> getTopProducts(int limit) override;
    std::vector<DashboardCategoryShare> getCategoryShares() override;
    std::vector<SaleEntity> getRecentSales(int limit) override;
    std::vector<ProductEntity> getLowStockProducts(int threshold, int limit) override;
    DashboardOrderSummary getOrderSummary() override;
    std::vector<DashboardRecentOrder> getRecentOrders(int limit) override;

    // A condition true when `column` falls in [start, end], whether it holds epoch
    // milliseconds, epoch seconds, ISO text or a date text; with its values. An index
    // on `column` serves it.
    static std::pair<QString, std::vector<SqliteValue>> buildDateRangeFilter(const QString& column, Timestamp start,
                                                                              Timestamp end);

private:
    struct Range {
        Timestamp start, end;
    };
    Range today() const;
    Range daysBack(int days) const;

    const CoreNextRepositoryContext context_;
    const DeliveredOrdersReader deliveries_;
};

}  // namespace korvala
