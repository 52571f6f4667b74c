/*
 * Keeps the sales report of one period in step with its cached providers and tells the view which
 * part to redraw. Provider changes arrive through listeners that store the new value and emit a
 * signal; the view then reads the stored values back. Reloading goes the other way: refresh and
 * retry invalidate provider entries, and the results return through the same listeners. The period
 * is fixed at construction, so another period needs another model. The best sellers have their own
 * model, which shares the top products provider with the refresh here.
 */
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/sales_tab_model.h"

namespace korvala {

SalesTabModel::SalesTabModel(ProviderContainer& container, DateRange period, QObject* parent)
    : QObject(parent), container_(container), period_(period) {
    follow();
}

void SalesTabModel::follow() {
    const auto onSummary = [this](const std::shared_ptr<const ReportSummaryValue>& value) {
        summary_ = value;
        // The held copy is replaced when a value carries figures and is left alone otherwise, so a
        // reload or an error does not take away what can be printed.
        if (value && value->value()) heldSummary_ = *value->value();
        emit areaChanged(Area::summary);
    };
    const auto onDaily = [this](const std::shared_ptr<const DailyRevenueValue>& value) {
        // No held copy here, unlike the summary and the categories: the daily figures live in the
        // followed value alone.
        daily_ = value;
        emit areaChanged(Area::daily);
    };
    const auto onCategories = [this](const std::shared_ptr<const CategoryRevenueValue>& value) {
        categories_ = value;
        if (value && value->value()) heldCategories_ = *value->value();
        emit areaChanged(Area::categories);
    };
    // Plain listening: a member stays cached when the tab goes.
    summarySubscription_ = container_.listen(reportSummaryProvider.of(period_), onSummary);
    dailySubscription_ = container_.listen(dailyRevenueProvider.of(period_), onDaily);
    categoriesSubscription_ = container_.listen(categoryRevenueProvider.of(period_), onCategories);
    // Takes in what the cache holds at the start by the same path as later changes, so the held
    // copies are filled too. The signals this emits during construction have no receivers yet; a
    // view reads the getters once after connecting.
    onSummary(container_.read(reportSummaryProvider.of(period_)));
    onDaily(container_.read(dailyRevenueProvider.of(period_)));
    onCategories(container_.read(categoryRevenueProvider.of(period_)));
}

void SalesTabModel::setTrendMode(bool trend) {
    isTrendMode_ = trend;
    emit trendModeChanged(trend);
}

// Invalidates this period's entries and leaves other periods cached. The top products are included
// although this model does not follow them, so a BestSellersModel of the same period reloads as
// well.
void SalesTabModel::refresh() {
    reportSummaryProvider.invalidate(container_, period_);
    dailyRevenueProvider.invalidate(container_, period_);
    categoryRevenueProvider.invalidate(container_, period_);
    topProductsProvider.invalidate(container_, period_);
}

// Reloads one area, so the other two keep their values while it is fetched again.
void SalesTabModel::retry(Area area) {
    switch (area) {
        case Area::summary:
            reportSummaryProvider.invalidate(container_, period_);
            break;
        case Area::daily:
            dailyRevenueProvider.invalidate(container_, period_);
            break;
        case Area::categories:
            categoryRevenueProvider.invalidate(container_, period_);
            break;
    }
}

// Follows two sources that may arrive in either order; each arrival emits changed, and view joins
// whatever is there at that moment.
BestSellersModel::BestSellersModel(ProviderContainer& container, DateRange period, QObject* parent)
    : QObject(parent), container_(container), period_(period) {
    productsSubscription_ = container_.listen(topProductsProvider.of(period_),
                                              [this](const std::shared_ptr<const TopProductsValue>& value) {
                                                  // A reload keeps the rows on screen until it ends.
                                                  products_ = value;
                                                  emit changed();
                                              });
    listSubscription_ = container_.listen(reportProductListProvider,
                                          [this](const std::shared_ptr<const ProductListValue>& value) {
                                              productList_ = value;
                                              emit changed();
                                          });
    // The starting values are stored without a signal, since nothing can be connected during
    // construction.
    products_ = container_.read(topProductsProvider.of(period_));
    productList_ = container_.read(reportProductListProvider);
}

void BestSellersModel::setByQuantity(bool byQuantity) {
    isByQuantity_ = byQuantity;
    emit changed();
}

void BestSellersModel::setSearch(const QString& text) {
    const QString trimmed = text.trimmed();
    // Compared after trimming, so typing a space after "elma" neither emits changed nor ranks the
    // rows again.
    if (trimmed == search_) return;
    search_ = trimmed;
    emit changed();
}

// Reloads the ranking figures and leaves the product list as it is.
void BestSellersModel::retry() { topProductsProvider.invalidate(container_, period_); }

// Ranks afresh on each call and stores nothing, so the result fits the search, sort and values of
// that moment.
report_tabs::BestSellers BestSellersModel::view() const {
    // Static, so the reference below has an empty list to bind to without copying the loaded rows.
    static const std::vector<ProductPerformance> none;
    const std::vector<ProductPerformance>& performance =
        products_ && products_->latest() ? *products_->latest() : none;
    // Null while the product list has no value; the ranking is then made without it instead of
    // waiting.
    const std::vector<ProductEntity>* list = productList_ && productList_->value() ? &*productList_->value() : nullptr;
    return report_tabs::rankBestSellers(performance, list, search_, isByQuantity_);
}

}  // namespace korvala
