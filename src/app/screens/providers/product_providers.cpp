#include "providers/product_providers.h"

#include "domain/repositories/i_product_repository.h"
#include "providers/repository_providers.h"
#include "providers/settings_providers.h"

namespace korvala::product_provider_detail {

namespace {

template <class Controller>
std::shared_ptr<ProductsController> makeList(Ref& ref) {
    return buildListController<Controller, ProductsController>(ref);
}

}  // namespace

std::shared_ptr<ProductsController> products(Ref& ref) { return makeList<ProductsController>(ref); }
std::shared_ptr<ProductsController> salesProducts(Ref& ref) { return makeList<SalesProductsController>(ref); }
std::shared_ptr<ProductsController> ordersProducts(Ref& ref) { return makeList<OrdersProductsController>(ref); }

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
