/*
 * Connects the product form to the container. Writes go through the products list controller, so
 * they take the same path as writes made from the products page, and settings are read and saved
 * through the settings notifier. Each callback looks up its target when called, so the form can
 * outlive a rebuild of either one, but not the container.
 */
#include "providers/product_form_services.h"

#include "platform/state/provider_container.h"
#include "providers/product_providers.h"
#include "providers/settings_providers.h"

namespace korvala {

namespace {

// Each write reads the list controller when it starts and holds it for the write.
QCoro::Task<> addThroughController(ProviderContainer* container, ProductEntity product) {
    // The product is a by-value parameter because the coroutine frame has to own it across
    // suspensions; a reference to the caller's object could dangle.
    const std::shared_ptr<ProductsController> controller = container->read(productsControllerProvider.notifier);
    co_await controller->addProduct(std::move(product));
}

QCoro::Task<> updateThroughController(ProviderContainer* container, ProductEntity product, QString oldId) {
    const std::shared_ptr<ProductsController> controller = container->read(productsControllerProvider.notifier);
    co_await controller->updateProduct(std::move(product), std::move(oldId));
}

}  // namespace

ProductFormNotifier::Services productFormServices(ProviderContainer& container, UuidSource* uuids, const Clock* clock) {
    ProductFormNotifier::Services services;
    ProviderContainer* const target = &container;
    services.addProduct = [target](ProductEntity product) { return addThroughController(target, std::move(product)); };
    services.updateProduct = [target](ProductEntity product, QString oldId) {
        return updateThroughController(target, std::move(product), std::move(oldId));
    };
    // Gives the settings held right now, without waiting for a load; the result is empty while the
    // state carries no value.
    services.currentSettings = [target]() -> std::optional<Settings> {
        return target->read(settingsNotifierProvider.notifier)->state().value();
    };
    services.updateSettings = [target](Settings settings) {
        return target->read(settingsNotifierProvider.notifier)->updateSettings(std::move(settings));
    };
    // The pool follows the settings by itself; the products' own names are read again.
    services.invalidateCategories = [target] {
        if (target->exists(productCategoriesProvider)) target->invalidate(productCategoriesProvider);
    };
    services.uuids = uuids;
    services.clock = clock;
    return services;
}

}  // namespace korvala
