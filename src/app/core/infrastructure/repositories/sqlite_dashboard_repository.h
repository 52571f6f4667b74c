#pragma once

#include "core_next/infrastructure/repositories/i_dashboard_repository.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;

// The home dashboard's figures on the legacy file. Sums are formed in kuruş, row by row, before
// the records take them as lira. Figures the home page can do without turn a failed read into
// zero or empty; today's takings, the receivables, the recent sales and the low stock fail.
class SqliteDashboardRepository final : public IDashboardRepository {
public:
    explicit SqliteDashboardRepository(DbGateway& gateway, const Clock& clock = SystemClock::instance());

    DashboardSummary getTodaySummary() override;
    std::vector<SalesTrendPoint> getWeeklyTrend() override;
    std::vector<DashboardProductPerformance> getTopProducts(int limit) override;
    std::vector<DashboardCategoryShare> getCategoryShares() override;
    std::vector<SaleEntity> getRecentSales(int limit) override;
    std::vector<ProductEntity> getLowStockProducts(int threshold, int limit) override;
    DashboardOrderSummary getOrderSummary() override;
    std::vector<DashboardRecentOrder> getRecentOrders(int limit) override;

private:
    struct Range {
        Timestamp start;
        Timestamp end;
    };
    Range today() const;
    Timestamp daysBack(int days) const;

    DbGateway& gateway_;
    const Clock& clock_;
};

}  // namespace korvala
