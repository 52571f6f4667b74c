/*
 * Gathers the dashboard by asking the repository for each section in turn and returning them as
 * one value. The reads are separate calls, and nothing here ties them to a single snapshot.
 */
#include "core_next/infrastructure/services/dashboard_service.h"

#include "domain/repositories/product_entity.h"

namespace korvala {

// Defaulted here because copying or destroying the `ProductEntity` vector needs the complete type,
// which the header only forward declares.
DashboardData::DashboardData() = default;
DashboardData::DashboardData(const DashboardData& other) = default;
DashboardData::DashboardData(DashboardData&& other) noexcept = default;
DashboardData& DashboardData::operator=(const DashboardData& other) = default;
DashboardData& DashboardData::operator=(DashboardData&& other) noexcept = default;
DashboardData::~DashboardData() = default;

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
