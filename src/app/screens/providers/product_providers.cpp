/*
 * Builds the three product lists, the category names and the inventory summary, and keeps them in
 * step after a write. Each list gets a context of callbacks into the container; after a write,
 * afterWrite drops the providers that staleAfter names, publishes a ProductChangedEvent and asks
 * for a sync. Two shared objects carry state between builds: the category cache's freshness flag,
 * and the summary carry, which lets the next summary build take known figures instead of querying
 * the repository. The carry has to be filled before the summary is invalidated.
 */
#include "providers/product_providers.h"

#include "domain/events/catalogue_events.h"
#include "domain/events/event_publisher.h"
#include "domain/events/sale_events.h"
#include "domain/repositories/i_db_transaction_runner.h"
#include "domain/repositories/i_product_repository.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/services/audit_log_service.h"
#include "infrastructure/services/audit_service.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/core_next_providers.h"
#include "providers/customer_providers.h"
#include "providers/database_providers.h"
#include "providers/event_providers.h"
#include "providers/notice_subscriptions.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_providers.h"

namespace korvala::product_provider_detail {

// The core-next runner wins when there is one; otherwise the legacy gateway serves, and the result
// is null when neither is there.
std::shared_ptr<IDbTransactionRunner> productTransactionRunner(ProviderContainer& container) {
    if (std::shared_ptr<IDbTransactionRunner> core = container.read(coreNextTransactionRunnerProvider)) return core;
    const std::shared_ptr<DbGateway> gateway = container.read(dbGatewayProvider);
    // The aliasing constructor shares ownership with the gateway pointer, so the runner keeps the
    // gateway alive.
    return gateway ? std::shared_ptr<IDbTransactionRunner>(gateway, gateway.get()) : nullptr;
}

namespace {

// What each kind of write makes stale, in the order it is invalidated.
std::vector<const ProviderBase*> staleAfter(ProductWrite write) {
    // For added and updated the products page's own list is left out; only a moved category drops
    // it. The pointers refer to the global provider objects, so the result can be kept and
    // compared by address.
    switch (write) {
        case ProductWrite::added:
            return {&salesProductsControllerProvider.notifier, &ordersProductsControllerProvider.notifier,
                    &productInventorySummaryProvider};
        case ProductWrite::updated:
            return {&salesProductsControllerProvider.notifier, &ordersProductsControllerProvider.notifier,
                    &productInventorySummaryProvider, &ordersCustomersControllerProvider.notifier};
        case ProductWrite::categoryMoved:
            return {&productsControllerProvider.notifier, &salesProductsControllerProvider.notifier,
                    &ordersProductsControllerProvider.notifier, &productCategoriesProvider,
                    &productInventorySummaryProvider};
    }
    // Reached only for a value outside the cases above; nothing is invalidated then.
    return {};
}

QCoro::Task<> rebuildList(ProviderContainer* container, const StateNotifierProvider<ProductsController>* list) {
    container->invalidate(productInventorySummaryProvider);
    if (container->exists(list->notifier)) container->invalidate(list->notifier);
    // This read builds the list, whether it was just invalidated or never existed. The local
    // pointer holds it until whenBuilt ends.
    const std::shared_ptr<ProductsController> rebuilt = container->read(list->notifier);
    co_await rebuilt->whenBuilt();
}

// The figures rebuilt from the shown ones: a sum over every product costs tens of ms on a large
// catalogue. Listeners rebuild at once and take the carry; left over, it is dropped, so a later
// build for a later change reads the files.
void moveSummary(ProviderContainer& container, const ProductInventorySummary& change) {
    // With shown figures S and a change D, next becomes S + D, and the rebuild returns that
    // without calling getInventorySummary.
    const std::shared_ptr<ProductSummaryCarry> carry = container.read(productSummaryCarryProvider);
    try {
        carry->next = *container.read(productInventorySummaryProvider) + change;
        // The repository's address is stored with the figures, so inventorySummary can refuse them
        // if the repository has been replaced by then.
        carry->repository = container.read(productRepositoryProvider).get();
    } catch (const std::exception&) {
        // If the shown figures or the repository cannot be read, a half-filled carry must not
        // survive; the rebuild then queries the repository.
        carry->next.reset();
    }
    container.invalidate(productInventorySummaryProvider);
    carry->next.reset();
}

// The list's collaborators in `container`, which outlives every list it builds.
ProductListContext contextOf(ProviderContainer& container, const StateNotifierProvider<ProductsController>& list,
                             const StateNotifierProvider<StateController<bool>>& loadingMore) {
    // The callbacks outlive this call, so they capture the container's address. The addresses of
    // list and loadingMore are captured too, so both must be long-lived provider objects, never
    // temporaries.
    ProviderContainer* const target = &container;
    ProductListContext context;
    context.repository = [target] { return target->read(productRepositoryProvider); };
    context.auditService = [target] { return target->read(auditServiceProvider); };
    context.auditLog = [target] { return target->read(auditLogServiceProvider); };
    context.publishCategories = [target](std::vector<QString> names) {
        // The names are set before the flag, so whoever finds the cache fresh also finds the new
        // names.
        target->read(productCategoriesStateProvider.notifier)->setState(std::move(names));
        target->read(productCategoryCacheProvider)->isFresh = true;
    };
    context.hasFreshCategories = [target] { return target->read(productCategoryCacheProvider)->isFresh; };
    context.transactions = [target] { return productTransactionRunner(*target); };
    context.setLoadingMore = [target, flag = &loadingMore](bool isLoading) {
        target->read(flag->notifier)->setState(isLoading);
    };
    // Put together anew at each call, so it reflects the page's filters at that moment.
    context.pageFilter = [target] {
        ProductListFilter filter;
        filter.category = target->read(productCategoryFilterProvider.notifier)->state();
        filter.stockFilter = target->read(productStockFilterProvider.notifier)->state();
        filter.sortKey = target->read(productSortProvider.notifier)->state();
        filter.search = target->read(productSearchQueryProvider.notifier)->state();
        return filter;
    };
    // Holds only the container: invalidating a list may end the controller that asked.
    // Screens this one does not know hear the notice.
    context.afterWrite = [target](ProductWrite write, QString productId,
                                  std::optional<ProductInventorySummary> summaryChange) {
        // A move changes the names without reading them; the next list reads them again.
        if (write == ProductWrite::categoryMoved) target->read(productCategoryCacheProvider)->isFresh = false;
        for (const ProviderBase* provider : staleAfter(write)) {
            if (!target->exists(*provider)) continue;
            // The summary is recognised by its address. With a known change its figures are moved;
            // without one it is invalidated like the rest and queried again.
            if (provider == &productInventorySummaryProvider && summaryChange) {
                moveSummary(*target, *summaryChange);
            } else {
                target->invalidate(*provider);
            }
        }
        // Published after the invalidations, so a listener that reads a dropped provider gets a
        // rebuilt one.
        ProductChangedEvent changed;
        changed.productId = std::move(productId);
        target->read(eventPublisherProvider)->publish(std::move(changed));
        requestSyncAfterWrite(*target);
    };
    context.rebuild = [target, own = &list] { return rebuildList(target, own); };
    return context;
}

// A sale moves its lines' stock only: those rows are read again in place. Items taken back are
// shown by reading the list again.
template <class Controller>
std::shared_ptr<ProductsController> makeProductList(Ref& ref, const StateNotifierProvider<ProductsController>& list,
                                                    const StateNotifierProvider<StateController<bool>>& loadingMore,
                                                    bool isRereadOnReturn) {
    std::shared_ptr<ProductsController> controller =
        std::make_shared<Controller>(contextOf(ref.container(), list, loadingMore));
    controller->build(ref);
    // The subscription holds the list weakly so that it does not keep a replaced controller alive;
    // a sale that arrives after its end is ignored.
    listenWhileBuilt<SaleCreatedEvent>(ref, [list = std::weak_ptr<ProductsController>(controller)](const SaleCreatedEvent& sale) {
        if (const std::shared_ptr<ProductsController> alive = list.lock()) {
            alive->refreshListedProducts({sale.productIds.begin(), sale.productIds.end()});
        }
    });
    if (isRereadOnReturn) {
        // A changed sale that names no products leaves the list as it is.
        refreshOnNotice<SaleChangedEvent>(ref, [](const SaleChangedEvent& change) { return !change.productIds.isEmpty(); });
    }
    return controller;
}

}  // namespace

// For a catalogue replaced as a whole. It takes the widest set, the five providers of a moved
// category, and adds two more lists, which makes seven.
void announceReplaced(ProviderContainer& container) {
    // Cleared before the invalidations, so a list rebuilt because of them does not take the old
    // names as current.
    container.read(productCategoryCacheProvider)->isFresh = false;
    std::vector<const ProviderBase*> stale = staleAfter(ProductWrite::categoryMoved);
    stale.push_back(&allProductsProvider);
    stale.push_back(&lowStockProductsProvider);
    for (const ProviderBase* provider : stale) {
        if (container.exists(*provider)) container.invalidate(*provider);
    }
    // The event carries no product id, since no single product changed.
    container.read(eventPublisherProvider)->publish(ProductChangedEvent());
    requestSyncAfterWrite(container);
}

std::shared_ptr<ProductsController> products(Ref& ref) {
    return makeProductList<ProductsController>(ref, productsControllerProvider, productLoadingMoreProvider, true);
}
std::shared_ptr<ProductsController> salesProducts(Ref& ref) {
    return makeProductList<SalesProductsController>(ref, salesProductsControllerProvider, salesProductLoadingMoreProvider, true);
}
std::shared_ptr<ProductsController> ordersProducts(Ref& ref) {
    // The false means that items taken back do not make this list read itself again; it still
    // follows new sales.
    return makeProductList<OrdersProductsController>(ref, ordersProductsControllerProvider, ordersProductLoadingMoreProvider,
                                                     false);
}

std::shared_ptr<ProductCategoryCache> categoryCache(Ref& ref) {
    // Stale again whenever the repository or the names' holder is built anew (a pull, a reset).
    ref.watch(productRepositoryProvider);
    // Both watches serve only to trigger a rebuild; their values are not used.
    ref.watch(productCategoriesStateProvider.notifier);
    return std::make_shared<ProductCategoryCache>();
}

std::shared_ptr<std::vector<QString>> categories(Ref& ref) {
    return std::make_shared<std::vector<QString>>(*ref.watch(productCategoriesStateProvider.state));
}

std::shared_ptr<std::vector<QString>> categoryPool(Ref& ref) {
    const std::shared_ptr<std::vector<QString>> names = ref.watch(productCategoriesProvider);
    const std::shared_ptr<const AsyncValue<Settings>> settings = ref.watch(settingsNotifierProvider.state);
    // Stays empty while the settings have no value. The settings are watched, so the pool is built
    // again once they arrive.
    std::optional<QString> vatCategories;
    if (settings && settings->value()) vatCategories = settings->value()->vatCategories;
    return std::make_shared<std::vector<QString>>(buildCategoryPool(*names, vatCategories));
}

std::shared_ptr<ProductInventorySummary> inventorySummary(Ref& ref) {
    const std::shared_ptr<IProductRepository> repository = ref.watch(productRepositoryProvider);
    // Read and not watched: the carry is a mailbox, and filling it must not itself trigger a
    // rebuild.
    const std::shared_ptr<ProductSummaryCarry> carry = ref.read(productSummaryCarryProvider);
    if (carry->next && carry->repository == repository.get()) {
        const ProductInventorySummary moved = *carry->next;
        // Emptied at once so the figures serve a single build; a second one would otherwise repeat
        // an outdated sum.
        carry->next.reset();
        return std::make_shared<ProductInventorySummary>(moved);
    }
    return std::make_shared<ProductInventorySummary>(repository->getInventorySummary());
}

std::shared_ptr<ProductSummaryCarry> summaryCarry(Ref&) { return std::make_shared<ProductSummaryCarry>(); }

// Copies the products page's list state as it stands and follows its changes; no filter is applied
// here.
std::shared_ptr<ProductListState> filteredProducts(Ref& ref) {
    return std::make_shared<ProductListState>(*ref.watch(productsControllerProvider.state));
}

}  // namespace korvala::product_provider_detail

namespace korvala {
void announceProductsReplaced(ProviderContainer& container) { product_provider_detail::announceReplaced(container); }
}  // namespace korvala
