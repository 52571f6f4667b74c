#include "providers/order_providers.h"

#include "domain/repositories/i_order_repository.h"
#include "infrastructure/sync_v4/invalidate_synced_providers.h"
#include "providers/repository_providers.h"

namespace korvala {

namespace order_provider_detail {

std::shared_ptr<OrdersController> orders(Ref& ref) {
    ProviderContainer* container = &ref.container();
    OrdersController::Services services{
        ref.read(listFetchGateProvider),
        ref.read(ordersLoadingMoreProvider.notifier),
        ref.read(ordersStatusFilterProvider.notifier),
        ref.read(ordersSearchQueryProvider.notifier),
        ref.read(ordersDateFromFilterProvider.notifier),
        ref.read(ordersDateToFilterProvider.notifier),
        ref.read(ordersOverdueOnlyFilterProvider.notifier),
        [container] { return container->read(settingsRepositoryProvider); },
    };
    auto controller = std::make_shared<OrdersController>(std::move(services));
    std::shared_ptr<IOrderRepository> repository;
    std::exception_ptr failure;
    try {
        repository = ref.watch(orderRepositoryProvider);
    } catch (...) {
        failure = std::current_exception();
    }
    controller->build(std::move(repository), failure);
    return controller;
}

}  // namespace order_provider_detail

namespace {

// A list nobody has opened has nothing to refresh; its first read loads it fresh.
QCoro::Task<> refreshShownOrders(ProviderContainer* container) {
    if (!container->exists(ordersControllerProvider.notifier)) co_return;
    const std::shared_ptr<OrdersController> controller = container->read(ordersControllerProvider.notifier);
    co_await controller->refresh(true);
}

}  // namespace

ProviderOverride syncedScreenActionsOnScreens() {
    return syncedScreenActionsProvider.overrideWith([](Ref& ref) {
        auto actions = std::make_shared<SyncedScreenActions>();
        ProviderContainer* container = &ref.container();
        actions->refreshOrders = [container] { return refreshShownOrders(container); };
        return actions;
    });
}

}  // namespace korvala
