#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/repositories/product_inventory_summary.h"
#include "platform/state/state_notifier_provider.h"
#include "presentation/controllers/products_controller.h"

class QWidget;

namespace korvala {

struct ProductEntity;

// The products tab's "Depolar" view, filled by the warehouse screens when they land; an empty
// one leaves the tab on a neutral page.
struct WarehousesTabSlot {
    std::function<QWidget*(QWidget* parent)> make;
};
inline const Provider<WarehousesTabSlot> warehousesTabViewProvider{
    QStringLiteral("warehousesTabViewProvider"), [](Ref&) { return std::make_shared<WarehousesTabSlot>(); }};

// Whether the published category names are those of the stored products.
struct ProductCategoryCache {
    bool isFresh = false;
};

// The stock figures worked out from the figures shown and one product's change, handed to the
// figures' next build for this repository only.
struct ProductSummaryCarry {
    const void* repository = nullptr;
    std::optional<ProductInventorySummary> next;
};

namespace product_provider_detail {
std::shared_ptr<ProductCategoryCache> categoryCache(Ref& ref);
std::shared_ptr<ProductSummaryCarry> summaryCarry(Ref& ref);
std::shared_ptr<ProductsController> products(Ref& ref);
std::shared_ptr<ProductsController> salesProducts(Ref& ref);
std::shared_ptr<ProductsController> ordersProducts(Ref& ref);
std::shared_ptr<std::vector<QString>> categories(Ref& ref);
std::shared_ptr<std::vector<QString>> categoryPool(Ref& ref);
std::shared_ptr<ProductInventorySummary> inventorySummary(Ref& ref);
std::shared_ptr<ProductListState> filteredProducts(Ref& ref);
// The core routing's runner when it set one, else the legacy gateway: the runner of the
// product and settings repositories in use.
std::shared_ptr<IDbTransactionRunner> productTransactionRunner(ProviderContainer& container);
}  // namespace product_provider_detail

// After many products changed outside the product screens (a catalogue import): every product
// list, the category names and the stock figures are read again, the change is announced and a
// sync asked for.
void announceProductsReplaced(ProviderContainer& container);

#define KORVALA_HOLDER(Type, name, initial)                         \
    inline const StateNotifierProvider<StateController<Type>> name{ \
        QStringLiteral(#name), [](Ref&) { return makeStateHolder<Type>(initial); }};

// The filters of the three product screens, kept for the whole run. Stock filter: "in_stock",
// "out_of_stock"/"out", "critical"/"low"; sort key: none is "name_asc".
KORVALA_HOLDER(QString, productSearchQueryProvider, QString())
KORVALA_HOLDER(std::optional<QString>, productCategoryFilterProvider, std::nullopt)
KORVALA_HOLDER(std::optional<QString>, productStockFilterProvider, std::nullopt)
KORVALA_HOLDER(std::optional<QString>, productSortProvider, std::nullopt)
KORVALA_HOLDER(bool, productLoadingMoreProvider, false)
KORVALA_HOLDER(QString, salesProductSearchQueryProvider, QString())
KORVALA_HOLDER(std::optional<QString>, salesProductCategoryFilterProvider, std::nullopt)
KORVALA_HOLDER(std::optional<QString>, salesProductStockFilterProvider, std::nullopt)
KORVALA_HOLDER(std::optional<QString>, salesProductSortProvider, std::nullopt)
KORVALA_HOLDER(bool, salesProductLoadingMoreProvider, false)
KORVALA_HOLDER(QString, ordersProductSearchQueryProvider, QString())
KORVALA_HOLDER(std::optional<QString>, ordersProductCategoryFilterProvider, std::nullopt)
KORVALA_HOLDER(std::optional<QString>, ordersProductStockFilterProvider, std::nullopt)
KORVALA_HOLDER(std::optional<QString>, ordersProductSortProvider, std::nullopt)
KORVALA_HOLDER(bool, ordersProductLoadingMoreProvider, false)
// Whether the order picker's saved filters were applied, or the user chose some, in this run.
KORVALA_HOLDER(bool, ordersProductFiltersHydratedProvider, false)
// The stored products' category names; written by the controllers' category load.
KORVALA_HOLDER(std::vector<QString>, productCategoriesStateProvider, std::vector<QString>())

#undef KORVALA_HOLDER

// The products page's, the counter catalogue's and the order wizard's lists.
inline const StateNotifierProvider<ProductsController> productsControllerProvider{
    QStringLiteral("productsControllerProvider"), product_provider_detail::products};
inline const StateNotifierProvider<ProductsController> salesProductsControllerProvider{
    QStringLiteral("salesProductsControllerProvider"), product_provider_detail::salesProducts};
inline const StateNotifierProvider<ProductsController> ordersProductsControllerProvider{
    QStringLiteral("ordersProductsControllerProvider"), product_provider_detail::ordersProducts};

inline const Provider<ProductCategoryCache> productCategoryCacheProvider{QStringLiteral("productCategoryCacheProvider"),
                                                                       product_provider_detail::categoryCache};
inline const Provider<ProductSummaryCarry> productSummaryCarryProvider{QStringLiteral("productSummaryCarryProvider"),
                                                                     product_provider_detail::summaryCarry};
inline const Provider<std::vector<QString>> productCategoriesProvider{QStringLiteral("productCategoriesProvider"),
                                                                      product_provider_detail::categories};
// See buildCategoryPool; follows the shop's settings.
inline const Provider<std::vector<QString>> categoryPoolProvider{QStringLiteral("categoryPoolProvider"),
                                                                 product_provider_detail::categoryPool};
// Read once per repository; invalidated after product writes.
inline const Provider<ProductInventorySummary> productInventorySummaryProvider{
    QStringLiteral("productInventorySummaryProvider"), product_provider_detail::inventorySummary};
// The products page's list state as it is.
inline const Provider<ProductListState> filteredProductsProvider{QStringLiteral("filteredProductsProvider"),
                                                                 product_provider_detail::filteredProducts};

}  // namespace korvala
