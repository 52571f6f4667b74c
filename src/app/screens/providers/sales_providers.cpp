/*
 * Builds the sales services, the counter cart, the sale recorder and the sales controllers from
 * other providers. The choice between watch and read sets each object's lifetime: a watched input
 * rebuilds the object when it changes, a read one does not. The services take their inputs by
 * reference, so the builders pass the owning pointers to keeping, which ties them to the returned
 * service. A sale goes from the sales controller to the recorder, which is the core one or a
 * wrapper around the legacy sales service, and afterwards the history is invalidated and a sync
 * requested.
 */
#include "providers/sales_providers.h"

#include "domain/events/sale_events.h"
#include "domain/services/cart_persistence_service.h"
#include "domain/services/inventory_service.h"
#include "domain/services/order_cancellation_service.h"
#include "domain/services/order_lifecycle_service.h"
#include "domain/services/payment_service.h"
#include "domain/services/sales_service.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/sqlite_refund_mutation_store.h"
#include "infrastructure/sales/legacy_sale_recorder.h"
#include "infrastructure/services/audit_log_service.h"
#include "infrastructure/services/audit_logger.h"
#include "infrastructure/services/data_integrity_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/keep_alive.h"
#include "platform/shared_preferences.h"
#include "platform/uuid.h"
#include "presentation/controllers/controller_errors.h"
#include "presentation/controllers/session_cleanup_coordinator.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/event_providers.h"
#include "providers/notice_subscriptions.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/shared_preferences_providers.h"
#include "providers/auth_providers.h"
#include "providers/hardware_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/sync_providers.h"
#include "infrastructure/services/audit_service.h"
#include "infrastructure/printing/printing_application_service.h"

namespace korvala::sales_provider_detail {

namespace {

// One source for the whole process, made on first call; the audit logger, the key generator and
// the sales service share it.
std::shared_ptr<UuidSource> randomUuids() {
    static const std::shared_ptr<UuidSource> source = std::make_shared<RandomUuidSource>();
    return source;
}

// The core routing's runner when it set one, else the legacy gateway: the runner of the
// repositories the services write through.
std::shared_ptr<IDbTransactionRunner> transactionRunner(Ref& ref) {
    // The gateway below is watched only when there is no core runner. Since the watches are made
    // on the caller's Ref, a routing change rebuilds the calling service as well.
    if (std::shared_ptr<IDbTransactionRunner> core = ref.watch(coreNextTransactionRunnerProvider)) return core;
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    // Shares the gateway's ownership but points at its runner interface, so holding the runner
    // keeps the gateway alive.
    return std::shared_ptr<IDbTransactionRunner>(gateway, gateway.get());
}

}  // namespace

std::shared_ptr<CartPersistenceService> cartPersistence(Ref& ref) {
    const std::shared_ptr<SharedPreferences> preferences = ref.watch(sharedPreferencesProvider);
    return keeping(std::make_shared<CartPersistenceService>(*preferences), preferences);
}

std::shared_ptr<AuditLogger> auditLogger(Ref& ref) {
    const std::shared_ptr<DbGateway> gateway = ref.read(dbGatewayProvider);
    const std::shared_ptr<UuidSource> uuids = randomUuids();
    return keeping(std::make_shared<AuditLogger>(*gateway, *uuids), gateway, uuids);
}

std::shared_ptr<IdempotencyKeyGenerator> idempotencyKeys(Ref&) {
    return std::make_shared<IdempotencyKeyGenerator>(randomUuids());
}

// The inputs are read, not watched: a watched one would rebuild the notifier on a change and
// replace the live cart with the last saved one.
std::shared_ptr<SalesFlowNotifier> salesFlow(Ref& ref) {
    auto notifier = std::make_shared<SalesFlowNotifier>(ref.read(cartPersistenceServiceProvider),
                                                        ref.read(auditLoggerProvider),
                                                        *ref.read(idempotencyKeyGeneratorProvider));
    // Restored before the notifier is handed out, so the first reader already sees the saved cart.
    notifier->restoreSession();
    return notifier;
}

std::shared_ptr<InventoryService> inventoryService(Ref& ref) {
    const std::shared_ptr<IProductRepository> products = ref.watch(productRepositoryProvider);
    const std::shared_ptr<EventPublisher> events = ref.watch(eventPublisherProvider);
    return keeping(std::make_shared<InventoryService>(*products, *events), products, events);
}

std::shared_ptr<PaymentService> paymentService(Ref& ref) {
    const std::shared_ptr<ICustomerRepository> customers = ref.watch(customerRepositoryProvider);
    const std::shared_ptr<IFinancialTransactionRepository> ledger = ref.watch(financialTransactionRepositoryProvider);
    const std::shared_ptr<EventPublisher> events = ref.watch(eventPublisherProvider);
    const std::shared_ptr<AuditLogService> audit = ref.watch(auditLogServiceProvider);
    const std::shared_ptr<IDbTransactionRunner> runner = transactionRunner(ref);
    // The audit callback owns the log service through its capture, whereas the four dereferenced
    // inputs are plain references and depend on keeping.
    auto service = std::make_shared<PaymentService>(PaymentService::Dependencies{
        *customers, *ledger, *events, *runner,
        [audit](const QString& action, const QString& details) { audit->log(action, details); }});
    return keeping(std::move(service), customers, ledger, events, audit, runner);
}

std::shared_ptr<DataIntegrityService> dataIntegrityService(Ref& ref) {
    const std::shared_ptr<ICustomerRepository> customers = ref.watch(customerRepositoryProvider);
    const std::shared_ptr<IFinancialTransactionRepository> ledger = ref.watch(financialTransactionRepositoryProvider);
    // The result is unused on purpose: the watch alone makes a change of the health repository
    // rebuild this service.
    ref.watch(databaseHealthRepositoryProvider);
    return keeping(std::make_shared<DataIntegrityService>(*customers, *ledger, TelemetryService::instance()), customers,
                   ledger);
}

std::shared_ptr<SalesService> salesService(Ref& ref) {
    const std::shared_ptr<ISaleRepository> sales = ref.watch(saleRepositoryProvider);
    const std::shared_ptr<InventoryService> inventory = ref.watch(inventoryServiceProvider);
    const std::shared_ptr<PaymentService> payments = ref.watch(paymentServiceProvider);
    const std::shared_ptr<EventPublisher> events = ref.watch(eventPublisherProvider);
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    const std::shared_ptr<DataIntegrityService> integrity = ref.watch(dataIntegrityServiceProvider);
    const std::shared_ptr<UuidSource> uuids = randomUuids();
    // Made here rather than by a provider, on the same gateway the service receives. It is
    // referenced by the service and so has to be in the keeping list as well, together with the
    // gateway and the id source it refers to.
    auto refunds = std::make_shared<SqliteRefundMutationStore>(*gateway, *uuids);
    // The last entry lets the service have one customer's ledger checked by id without depending
    // on the integrity service's type. The entries are matched by position, so a new one must
    // follow the order of the Dependencies members.
    auto service = std::make_shared<SalesService>(SalesService::Dependencies{
        *sales, *inventory, *payments, *events, *gateway, *refunds, TelemetryService::instance(), *uuids,
        [integrity](const QString& customerId) { integrity->verifyLedgerInvariant(customerId); }});
    return keeping(std::move(service), sales, inventory, payments, events, gateway, integrity, uuids, refunds);
}

std::shared_ptr<OrderCancellationService> orderCancellationService(Ref& ref) {
    const std::shared_ptr<IOrderRepository> orders = ref.watch(orderRepositoryProvider);
    const std::shared_ptr<InventoryService> inventory = ref.watch(inventoryServiceProvider);
    const std::shared_ptr<PaymentService> payments = ref.watch(paymentServiceProvider);
    const std::shared_ptr<IFinancialTransactionRepository> ledger = ref.watch(financialTransactionRepositoryProvider);
    const std::shared_ptr<IDbTransactionRunner> runner = transactionRunner(ref);
    const std::shared_ptr<DataIntegrityService> integrity = ref.watch(dataIntegrityServiceProvider);
    // Unlike the lifecycle service below, this one gets the ledger repository and the ledger
    // check, but no event publisher or telemetry.
    auto service = std::make_shared<OrderCancellationService>(OrderCancellationService::Dependencies{
        *orders, *inventory, *payments, *ledger, *runner,
        [integrity](const QString& customerId) { integrity->verifyLedgerInvariant(customerId); }});
    return keeping(std::move(service), orders, inventory, payments, ledger, runner, integrity);
}

std::shared_ptr<OrderLifecycleService> orderLifecycleService(Ref& ref) {
    const std::shared_ptr<IOrderRepository> orders = ref.watch(orderRepositoryProvider);
    const std::shared_ptr<InventoryService> inventory = ref.watch(inventoryServiceProvider);
    const std::shared_ptr<PaymentService> payments = ref.watch(paymentServiceProvider);
    const std::shared_ptr<EventPublisher> events = ref.watch(eventPublisherProvider);
    const std::shared_ptr<IDbTransactionRunner> runner = transactionRunner(ref);
    auto service = std::make_shared<OrderLifecycleService>(OrderLifecycleService::Dependencies{
        *runner, *orders, *inventory, *payments, *events, TelemetryService::instance()});
    return keeping(std::move(service), orders, inventory, payments, events, runner);
}

std::shared_ptr<SaleRecorder> saleRecorder(Ref& ref) {
    // The core recorder needs both the flag on and a recorder bound. With the flag missing or off,
    // or on while the recorder is null, the legacy one below is used. Both are watched, so turning
    // the flag on or binding a recorder later rebuilds the choice.
    const std::shared_ptr<const bool> isCoreOn = ref.watch(coreNextSalesEngineEnabledProvider.state);
    if (isCoreOn && *isCoreOn) {
        if (std::shared_ptr<SaleRecorder> core = ref.watch(coreNextSaleRecorderProvider)) return core;
    }
    // The legacy service is watched only on this path, so while the core recorder is in use a
    // change to it rebuilds nothing here.
    return std::make_shared<LegacySaleRecorder>(ref.watch(salesServiceProvider), ref.watch(dbGatewayProvider));
}

// Only the sale repository and the recorder are watched, so they are what rebuilds the controller.
// The other collaborators are looked up at each call, and a change of user or printer service
// leaves the controller in place.
std::shared_ptr<SalesController> salesController(Ref& ref) {
    ProviderContainer* const c = &ref.container();
    SalesControllerServices services;
    services.currentUser = [c] { return c->read(currentUserProvider); };
    services.audit = [c] { return c->read(auditServiceProvider); };
    services.customers = [c] { return c->read(customerRepositoryProvider); };
    services.cards = [c] { return c->read(physicalCardPaymentServiceProvider); };
    services.printing = [c] { return c->read(printingApplicationServiceProvider); };
    services.newKey = [c] { return c->read(idempotencyKeyGeneratorProvider)->generateKey(); };
    // The history is invalidated only if it was built, so ringing up a sale does not load a list
    // nobody has opened. The sync is requested in either case.
    services.afterWrite = [c] {
        if (c->exists(salesHistoryControllerProvider.notifier)) c->invalidate(salesHistoryControllerProvider.notifier);
        requestSync(*c);
    };
    auto controller = std::make_shared<SalesController>(std::move(services), ref.watch(saleRepositoryProvider),
                                                        ref.watch(saleRecorderProvider));
    // Runs on the finished object, before anyone can read it from the provider. The history
    // controller below is started in the same way.
    controller->build();
    return controller;
}

// The filters and the loading flag live in providers of their own and are only read. When a sale
// invalidates the history, the new controller therefore gets the same filters object and the
// user's choice survives.
std::shared_ptr<SalesHistoryController> salesHistoryController(Ref& ref) {
    auto controller = std::make_shared<SalesHistoryController>(
        ref.watch(saleRepositoryProvider), ref.read(salesHistoryFiltersProvider),
        ref.read(salesHistoryLoadingMoreProvider.notifier));
    controller->build();
    return controller;
}

std::shared_ptr<const AsyncValue<std::optional<SaleEntity>>> saleDetail(Ref& ref, const QString& saleId) {
    using Value = AsyncValue<std::optional<SaleEntity>>;
    // This sale only: the page of one sale is not read again for every other sale rung up.
    refreshOnNotice<SaleChangedEvent>(ref, [saleId](const SaleChangedEvent& change) { return change.saleId == saleId; });
    // The notice subscription above is made first, so a page whose read failed is still read again
    // at the sale's next change. Watching the repository inside the block also turns a failure to
    // build it into an error value.
    try {
        // An unknown id is no error: findById gives an empty optional, which is carried as data.
        return std::make_shared<const Value>(Value::data(ref.watch(saleRepositoryProvider)->findById(saleId)));
    } catch (const std::exception& error) {
        return std::make_shared<const Value>(Value::error(userMessageOf(error), std::current_exception()));
    }
}

}  // namespace korvala::sales_provider_detail

namespace korvala {

// The two controllers are registered with the coordinator itself, while the returned subscription
// covers the cart's cleanup only. Dropping it ends the emptying of the cart. The container must
// outlive that subscription, because the callback refers to it.
ListenerSubscription registerSalesFlowSessionCleanup(ProviderContainer& container,
                                                     SessionCleanupCoordinator& coordinator) {
    coordinator.registerPerUserProvider(salesControllerProvider.notifier);
    coordinator.registerPerUserProvider(salesHistoryControllerProvider.notifier);
    // The cart is cleared in place because its provider is not meant to be rebuilt. If nothing has
    // read the cart yet, this read builds it, restoring the saved one, and then clears it, so the
    // previous user's cart does not turn up later.
    return coordinator.registerCleanup(QStringLiteral("salesFlow"), [&container] {
        container.read(salesFlowProvider.notifier)->clearForSessionChange();
    });
}

}  // namespace korvala
