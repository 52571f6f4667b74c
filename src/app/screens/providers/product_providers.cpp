#include "providers/product_providers.h"

#include "domain/events/sale_events.h"
#include "domain/repositories/i_product_repository.h"
#include "providers/notice_subscriptions.h"
#include "providers/repository_providers.h"
#include "providers/settings_providers.h"

namespace korvala::product_provider_detail {

namespace {

// A sale moves its lines' stock only: those rows are read again in place. Items taken back are
// shown by reading the list again.
template <class Controller>
std::shared_ptr<ProductsController> makeList(Ref& ref, bool isRereadOnReturn) {
    std::shared_ptr<ProductsController> controller = buildListController<Controller, ProductsController>(ref);
    listenWhileBuilt<SaleCreatedEvent>(ref, [list = std::weak_ptr<ProductsController>(controller)](const SaleCreatedEvent& sale) {
        if (const std::shared_ptr<ProductsController> alive = list.lock()) {
            alive->refreshListedProducts({sale.productIds.begin(), sale.productIds.end()});
        }
    });
    if (isRereadOnReturn) {
        refreshOnNotice<SaleChangedEvent>(ref, [](const SaleChangedEvent& change) { return !change.productIds.isEmpty(); });
    }
    return controller;
}

}  // namespace

std::shared_ptr<ProductsController> products(Ref& ref) { return makeList<ProductsController>(ref, true); }
std::shared_ptr<ProductsController> salesProducts(Ref& ref) { return makeList<SalesProductsController>(ref, true); }
std::shared_ptr<ProductsController> ordersProducts(Ref& ref) { return makeList<OrdersProductsController>(ref, false); }

std::shared_ptr<std::vector<QString>> categories(Ref& ref) {
    return std::make_shared<std::vector<QString>>(*ref.watch(productCategoriesStateProvider.state));
}

std::shared_ptr<std::vector<QString>> categoryPool(Ref& ref) {
    const std::shared_ptr<std::vector<QString>> names = ref.watch(productCategoriesProvider);
    const std::shared_ptr<const AsyncValue<Settings>> settings = ref.watch(settingsNotifierProvider.state);
    std::optional<QString> vatCategories;
    if (settings && settings->value()) vatCategories = settings->value()->vatCategories;
    return std::make_shared<std::vector<QString>>(buildCategoryPool(*names, vatCategories));
}

std::shared_ptr<ProductInventorySummary> inventorySummary(Ref& ref) {
    return std::make_shared<ProductInventorySummary>(ref.watch(productRepositoryProvider)->getInventorySummary());
}

std::shared_ptr<ProductListState> filteredProducts(Ref& ref) {
    return std::make_shared<ProductListState>(*ref.watch(productsControllerProvider.state));
}

}  // namespace korvala::product_provider_detail
