#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/sale_entity.h"

namespace korvala {

struct ProductEntity;

struct DashboardSummary {
    std::int64_t saleCount = 0;
    MoneyCents revenue;
    MoneyCents collected;
    MoneyCents receivables;
    bool operator==(const DashboardSummary&) const = default;
};

// One day of the weekly trend: its local date, and its figures when it had sales.
struct SalesTrendPoint {
    QString date;
    MoneyCents revenue;
    std::int64_t saleCount = 0;
    bool operator==(const SalesTrendPoint&) const = default;
};

struct DashboardProductPerformance {
    QString productName;
    MoneyCents revenue;
    int rank = 0;
    bool operator==(const DashboardProductPerformance&) const = default;
};

struct DashboardCategoryShare {
    QString categoryName;
    MoneyCents total;
    // Percent of the grand total.
    double share = 0.0;
    bool operator==(const DashboardCategoryShare&) const = default;
};

struct DashboardOrderSummary {
    std::int64_t todayOrderCount = 0;
    MoneyCents todayOrderRevenue;
    // The orders delivered today, as the end of day counts them in the day's turnover.
    std::int64_t deliveredTodayCount = 0;
    MoneyCents deliveredTodayRevenue;
    std::int64_t waitingCount = 0;
    std::int64_t preparingCount = 0;
    std::int64_t readyCount = 0;
    std::int64_t deliveredCount = 0;
    bool operator==(const DashboardOrderSummary&) const = default;
};

struct DashboardRecentOrder {
    QString id;
    QString orderNumber;
    QString customerName;
    QString status;
    MoneyCents totalAmount;
    std::int64_t itemCount = 0;
    Timestamp createdAt;
    bool operator==(const DashboardRecentOrder&) const = default;
};

// The home dashboard's figures. Every operation answers; a failed read gives empty or zero.
class IDashboardRepository {
public:
    virtual ~IDashboardRepository() = default;

    virtual DashboardSummary getTodaySummary() = 0;
    virtual std::vector<SalesTrendPoint> getWeeklyTrend() = 0;
    virtual std::vector<DashboardProductPerformance> getTopProducts(int limit) = 0;
    virtual std::vector<DashboardCategoryShare> getCategoryShares() = 0;
    virtual std::vector<SaleEntity> getRecentSales(int limit) = 0;
    virtual std::vector<ProductEntity> getLowStockProducts(int threshold, int limit) = 0;
    virtual DashboardOrderSummary getOrderSummary() = 0;
    virtual std::vector<DashboardRecentOrder> getRecentOrders(int limit) = 0;
};

}  // namespace korvala
