/*
 * Wires the order screens to the container: it builds the orders list controller and the details'
 * actions, and marks other providers stale after an order write. Most collaborators are lambdas
 * that read the container when called, so a service rebuilt later is picked up at its next use. A
 * write comes back through the controller's callback into invalidateAfterOrderWrite, which drops
 * the affected providers and then asks for a sync. In the other direction, the sync pass reaches
 * the orders list through an overridden action.
 */
#include "providers/order_providers.h"

#include "domain/repositories/i_order_repository.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/sync_v4/invalidate_synced_providers.h"
#include "providers/core_next_providers.h"
#include "providers/customer_providers.h"
#include "providers/database_providers.h"
#include "providers/event_providers.h"
#include "providers/hardware_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/printing_providers.h"
#include "providers/order_detail_providers.h"
#include "providers/product_providers.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/sales_providers.h"

namespace korvala {

namespace order_provider_detail {

// The order repository is the one provider watched here. The filter holders and the list gate are
// only read, so a changed filter does not by itself build a new controller.
std::shared_ptr<OrdersController> orders(Ref& ref) {
    // The lambdas below run long after this build, so they capture the container and not the Ref.
    // The container must outlive the controller.
    ProviderContainer* container = &ref.container();
    // The entries are positional and must follow the field order of Services. The two date holders
    // have the same type, so swapping them would still compile and turn the range round.
    OrdersController::Services services{
        ref.read(listFetchGateProvider),
        ref.read(ordersLoadingMoreProvider.notifier),
        ref.read(ordersStatusFilterProvider.notifier),
        ref.read(ordersSearchQueryProvider.notifier),
        ref.read(ordersDateFromFilterProvider.notifier),
        ref.read(ordersDateToFilterProvider.notifier),
        ref.read(ordersOverdueOnlyFilterProvider.notifier),
        [container] { return container->read(settingsRepositoryProvider); },
        [container] { return container->read(orderCancellationServiceProvider); },
        [container] { return container->read(eventPublisherProvider); },
        [container] { return container->read(auditServiceProvider); },
        [container] { return container->read(financialTransactionRepositoryProvider); },
        [](const QString& operation) { assertCutoffMaintenanceWritePermitted(operation); },
        [container](const OrderWriteEffects& effects) { invalidateAfterOrderWrite(*container, effects); },
        [container] { return container->read(orderLifecycleServiceProvider); },
        [container] { return container->read(inventoryServiceProvider); },
        [container] { return container->read(physicalCardPaymentServiceProvider); },
        [container] { return container->read(printingApplicationServiceProvider); },
        // The audit trail lives in the legacy file: orders stored there commit with their row.
        [container](const std::function<void()>& writeAndAudit) {
            // With the core-next repository present the order is not stored in the legacy file, so
            // a transaction there could not cover it and the callback runs without one.
            if (container->read(coreNextOrderRepositoryProvider)) {
                writeAndAudit();
                return;
            }
            container->read(dbGatewayProvider)->transaction(writeAndAudit);
        },
    };
    auto controller = std::make_shared<OrdersController>(std::move(services));
    std::shared_ptr<IOrderRepository> repository;
    std::exception_ptr failure;
    // A repository that cannot be built must not stop the controller from existing. The exception
    // is kept and handed to build, where the repository is then null, so the controller itself
    // receives the failure.
    try {
        repository = ref.watch(orderRepositoryProvider);
    } catch (...) {
        failure = std::current_exception();
    }
    controller->build(std::move(repository), failure);
    return controller;
}

// Nothing is watched, so a new repository does not rebuild these actions; each call reads whatever
// the container holds at that moment.
std::shared_ptr<OrderDetailsActions> detailsActions(Ref& ref) {
    ProviderContainer* const c = &ref.container();
    OrderDetailsActions::Services services;
    services.settings = [c] { return c->read(settingsRepositoryProvider); };
    services.printers = [c] { return c->read(printingRepositoryProvider); };
    services.printing = [c] { return c->read(printingApplicationServiceProvider); };
    services.customers = [c] { return c->read(customerRepositoryProvider); };
    services.products = [c] { return c->read(productRepositoryProvider); };
    services.ledger = [c] { return c->read(financialTransactionRepositoryProvider); };
    services.cards = [c] { return c->read(physicalCardPaymentServiceProvider); };
    services.payments = [c] { return c->read(paymentServiceProvider); };
    return std::make_shared<OrderDetailsActions>(std::move(services));
}

}  // namespace order_provider_detail

void invalidateAfterOrderWrite(ProviderContainer& container, const OrderWriteEffects& effects) {
    // A provider that was never built holds nothing stale and is left alone, so a write does not
    // touch lists no screen has opened.
    const auto invalidate = [&container](const ProviderBase& provider) {
        if (container.exists(provider)) container.invalidate(provider);
    };
    // The families are invalidated per key. A write on two orders of one customer drops 2 x 2
    // order entries here and 3 customer entries further down.
    for (const QString& orderId : effects.orderIds) {
        orderDetailProvider.invalidate(container, orderId);
        orderPaymentInfoProvider.invalidate(container, orderId);
    }
    // Runs even when effects.customerIds is empty, as does the balance summary below; only the
    // per-customer entries depend on the ids.
    invalidate(customersControllerProvider.notifier);
    for (const QString& customerId : effects.customerIds) {
        customerDetailProvider.invalidate(container, customerId);
        customerTransactionsProvider.invalidate(container, customerId);
        customerBalanceDetailsProvider.invalidate(container, customerId);
    }
    invalidate(customerBalanceSummaryProvider);
    // A mere status change leaves the product lists alone. A refund passes both this test and the
    // next, so it drops three lists: the products page's, the sales one and the orders one.
    if (effects.write != OrderWrite::statusChanged) invalidate(productsControllerProvider.notifier);
    if (effects.write == OrderWrite::refunded) {
        invalidate(salesProductsControllerProvider.notifier);
        invalidate(ordersProductsControllerProvider.notifier);
    }
    // Owned by a screen this layer does not see.
    container.invalidateByName(QStringLiteral("dashboardProvider"));
    // Comes last, once the stale providers have been dropped.
    requestSyncAfterWrite(container);
}

namespace {

// A list nobody has opened has nothing to refresh; its first read loads it fresh.
QCoro::Task<> refreshShownOrders(ProviderContainer* container) {
    if (!container->exists(ordersControllerProvider.notifier)) co_return;
    // The local pointer keeps the controller alive while the coroutine is suspended, even if the
    // provider is invalidated in the meantime.
    const std::shared_ptr<OrdersController> controller = container->read(ordersControllerProvider.notifier);
    co_await controller->refresh(true);
}

}  // namespace

ProviderOverride syncedScreenActionsOnScreens() {
    return syncedScreenActionsProvider.overrideWith([](Ref& ref) {
        auto actions = std::make_shared<SyncedScreenActions>();
        ProviderContainer* container = &ref.container();
        // Only this action is set; the other members of SyncedScreenActions keep their default
        // values.
        actions->refreshOrders = [container] { return refreshShownOrders(container); };
        return actions;
    });
}

}  // namespace korvala
