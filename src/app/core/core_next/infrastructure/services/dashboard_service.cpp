#include "core_next/infrastructure/services/dashboard_service.h"

namespace korvala {

DashboardData DashboardService::getDashboardData() const {
    DashboardData data;
    data.summary = repository_->getTodaySummary();
    data.topProducts = repository_->getTopProducts(kRows);
    data.categoryShares = repository_->getCategoryShares();
    data.recentSales = repository_->getRecentSales(kRows);
    data.lowStockProducts = repository_->getLowStockProducts(kRows, kRows);
    data.orderSummary = repository_->getOrderSummary();
    data.recentOrders = repository_->getRecentOrders(kRows);
    return data;
}

}  // namespace korvala
