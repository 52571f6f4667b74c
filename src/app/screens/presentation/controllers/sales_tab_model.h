#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "domain/reports/report_period_label.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/report_controller.h"
#include "presentation/controllers/report_tabs_model.h"

namespace korvala {

// What the sales tab shows of one period: its three report values, each followed on its own,
// and the chart's mode. The values stay cached when the tab goes. Main thread.
class SalesTabModel final : public QObject {
    Q_OBJECT

public:
    enum class Area { summary, daily, categories };

    SalesTabModel(ProviderContainer& container, DateRange period, QObject* parent = nullptr);

    const DateRange& period() const { return period_; }
    QString periodLabel() const { return reportPeriodLabel(period_.preset); }
    // None before the first value.
    const std::shared_ptr<const ReportSummaryValue>& summary() const { return summary_; }
    const std::shared_ptr<const DailyRevenueValue>& daily() const { return daily_; }
    const std::shared_ptr<const CategoryRevenueValue>& categories() const { return categories_; }
    // What "X Raporu" prints: the last figures loaded, none before any.
    const std::optional<ReportSummary>& heldSummary() const { return heldSummary_; }
    const std::optional<std::vector<CategoryRevenue>>& heldCategories() const { return heldCategories_; }

    bool isTrendMode() const { return isTrendMode_; }
    void setTrendMode(bool trend);
    // Reads the period's figures and best sellers again.
    void refresh();
    void retry(Area area);

signals:
    void areaChanged(SalesTabModel::Area area);
    void trendModeChanged(bool trend);

private:
    void follow();

    ProviderContainer& container_;
    const DateRange period_;
    std::shared_ptr<const ReportSummaryValue> summary_;
    std::shared_ptr<const DailyRevenueValue> daily_;
    std::shared_ptr<const CategoryRevenueValue> categories_;
    std::optional<ReportSummary> heldSummary_;
    std::optional<std::vector<CategoryRevenue>> heldCategories_;
    bool isTrendMode_ = false;
    ListenerSubscription summarySubscription_;
    ListenerSubscription dailySubscription_;
    ListenerSubscription categoriesSubscription_;
};

// The best sellers of one period under a search and a sort, with the product list for their
// pictures and units. Main thread.
class BestSellersModel final : public QObject {
    Q_OBJECT

public:
    BestSellersModel(ProviderContainer& container, DateRange period, QObject* parent = nullptr);

    const std::shared_ptr<const TopProductsValue>& products() const { return products_; }
    bool isByQuantity() const { return isByQuantity_; }
    const QString& search() const { return search_; }
    void setByQuantity(bool byQuantity);
    // Kept without its surrounding spaces.
    void setSearch(const QString& text);
    void retry();
    // The rows for the current search and sort, from the last value loaded.
    report_tabs::BestSellers view() const;

signals:
    void changed();

private:
    ProviderContainer& container_;
    const DateRange period_;
    std::shared_ptr<const TopProductsValue> products_;
    std::shared_ptr<const ProductListValue> productList_;
    bool isByQuantity_ = false;
    QString search_;
    ListenerSubscription productsSubscription_;
    ListenerSubscription listSubscription_;
};

}  // namespace korvala
