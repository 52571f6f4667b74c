#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "core_next/infrastructure/repositories/i_dashboard_repository.h"
#include "domain/models/permission.h"

namespace korvala {

// The home page's texts and figures, from the dashboard's records. Pure; never throws, also
// on amounts no card could hold.
namespace home_view {

struct MetricCardText {
    QString title;
    QString value;
    QString subLine;
    bool operator==(const MetricCardText&) const = default;
};
// Turnover, money taken in, orders, receivables: in this order. Without `showsMoney` (a user
// the reports are closed to) the cards keep their titles and counts but show no amount.
std::array<MetricCardText, 4> metricCards(const DashboardSummary& summary, const DashboardOrderSummary& orders,
                                          bool showsMoney = true);
// The amount a card shows in place of a figure its reader may not see.
inline const QString hiddenAmountText = QStringLiteral("••••");

// A lira amount of a legacy record; one that is not a number shows as a dash.
QString liraText(double lira);
// Sums that would pass the 64-bit range stop at its end instead of failing the page.
MoneyCents saturatingSum(MoneyCents a, MoneyCents b);

inline const QString ordersEmptyText = QStringLiteral("Henüz sipariş kaydı bulunmuyor.");
inline const QString salesEmptyText = QStringLiteral("Henüz satış kaydı bulunmuyor.");
// 0 the orders, 1 the sales.
QString feedTabLabel(int tab, int rowCount);

struct SaleFeedRow {
    QString saleId;
    QString amount;
    QString detail;
    QString paymentLabel;
    bool operator==(const SaleFeedRow&) const = default;
};
SaleFeedRow saleFeedRow(const SaleEntity& sale);

struct OrderFeedRow {
    QString orderId;
    QString customerName;
    QString numberChip;
    QString detail;
    QString amount;
    QString status;
    bool operator==(const OrderFeedRow&) const = default;
};
OrderFeedRow orderFeedRow(const DashboardRecentOrder& order);

// The list cards show no more than this many rows.
inline constexpr int listCardRows = 4;

struct TopProductRow {
    int position = 0;
    QString name;
    QString revenue;
    bool operator==(const TopProductRow&) const = default;
};
std::vector<TopProductRow> topProductRows(const std::vector<DashboardProductPerformance>& products);

struct CategoryRow {
    QString name;
    QString amount;
    QString sharePill;
    // 0 to 1.
    double barFill = 0.0;
    bool operator==(const CategoryRow&) const = default;
};
std::vector<CategoryRow> categoryRows(const std::vector<DashboardCategoryShare>& shares);

QString criticalStockTitle(int count);
inline const QString criticalStockHint = QStringLiteral("Tükenmek üzere olan ürünleri inceleyin ve sipariş verin.");

enum class UtilityAction { quickCollection, reports, hardware, calculators };
struct UtilityTileEntry {
    UtilityAction action;
    QString title;
    QString subtitle;
    // The route the tile leads to; none for the quick collection sheet.
    QString route;
    std::optional<Permission> permission;
    QString permissionLabel;
};
const std::array<UtilityTileEntry, 4>& utilityTiles();

inline const QString unavailableTip = QStringLiteral("Bu özellik henüz kullanılamıyor.");

}  // namespace home_view

}  // namespace korvala
