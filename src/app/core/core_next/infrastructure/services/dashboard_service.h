#pragma once

#include <memory>
#include <vector>

#include "core_next/infrastructure/repositories/i_dashboard_repository.h"

namespace korvala {

struct ProductEntity;

struct DashboardData {
    // Out of line, so that only the files that fill or read the low-stock rows need their record.
    DashboardData();
    DashboardData(const DashboardData& other);
    DashboardData(DashboardData&& other) noexcept;
    DashboardData& operator=(const DashboardData& other);
    DashboardData& operator=(DashboardData&& other) noexcept;
    ~DashboardData();

    DashboardSummary summary;
    DashboardOrderSummary orderSummary;
    std::vector<DashboardCategoryShare> categoryShares;
    std::vector<DashboardProductPerformance> topProducts;
    std::vector<SaleEntity> recentSales;
    std::vector<DashboardRecentOrder> recentOrders;
    std::vector<ProductEntity> lowStockProducts;
};

// The home dashboard in one call. A read the repository lets fail fails the whole call; the
// weekly trend is not part of it, so it is not read.
class DashboardService {
public:
    static constexpr int kRows = 5;

    explicit DashboardService(std::shared_ptr<IDashboardRepository> repository) : repository_(std::move(repository)) {}

    DashboardData getDashboardData() const;

private:
    std::shared_ptr<IDashboardRepository> repository_;
};

}  // namespace korvala
