#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "domain/repositories/sale_entity.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"
#include "platform/state/provider_family.h"
#include "platform/state/state_notifier_provider.h"
#include "presentation/controllers/sales_controller.h"
#include "presentation/controllers/sales_flow_notifier.h"
#include "presentation/controllers/sales_history_controller.h"
#include "providers/core_next_active_database_notifier.h"

namespace korvala {

class AuditLogger;
class CartPersistenceService;
class DataIntegrityService;
class InventoryService;
class OrderCancellationService;
class OrderLifecycleService;
class PaymentService;
class SalesService;
class SessionCleanupCoordinator;

namespace sales_provider_detail {
std::shared_ptr<CartPersistenceService> cartPersistence(Ref& ref);
std::shared_ptr<AuditLogger> auditLogger(Ref& ref);
std::shared_ptr<IdempotencyKeyGenerator> idempotencyKeys(Ref& ref);
std::shared_ptr<SalesFlowNotifier> salesFlow(Ref& ref);
std::shared_ptr<InventoryService> inventoryService(Ref& ref);
std::shared_ptr<PaymentService> paymentService(Ref& ref);
std::shared_ptr<DataIntegrityService> dataIntegrityService(Ref& ref);
std::shared_ptr<SalesService> salesService(Ref& ref);
std::shared_ptr<OrderCancellationService> orderCancellationService(Ref& ref);
std::shared_ptr<OrderLifecycleService> orderLifecycleService(Ref& ref);
std::shared_ptr<SaleRecorder> saleRecorder(Ref& ref);
std::shared_ptr<SalesController> salesController(Ref& ref);
std::shared_ptr<SalesHistoryController> salesHistoryController(Ref& ref);
std::shared_ptr<const AsyncValue<std::optional<SaleEntity>>> saleDetail(Ref& ref, const QString& saleId);
}  // namespace sales_provider_detail

// The saved counter cart in the shared preferences.
inline const Provider<CartPersistenceService> cartPersistenceServiceProvider{
    QStringLiteral("cartPersistenceServiceProvider"), sales_provider_detail::cartPersistence};
// Built once, on first use.
inline const Provider<AuditLogger> auditLoggerProvider{QStringLiteral("auditLoggerProvider"),
                                                       sales_provider_detail::auditLogger};
// Random version-4 keys; tests override it with a predictable source.
inline const Provider<IdempotencyKeyGenerator> idempotencyKeyGeneratorProvider{
    QStringLiteral("idempotencyKeyGeneratorProvider"), sales_provider_detail::idempotencyKeys};
// The counter cart: restored from the saved one when first read, never rebuilt afterwards.
inline const StateNotifierProvider<SalesFlowNotifier> salesFlowProvider{QStringLiteral("salesFlowProvider"),
                                                                        sales_provider_detail::salesFlow};

// The legacy services; each is rebuilt when one of its inputs changes (the start-up routing
// replaces repositories, a restore replaces the gateway).
inline const Provider<InventoryService> inventoryServiceProvider{QStringLiteral("inventoryServiceProvider"),
                                                                 sales_provider_detail::inventoryService};
inline const Provider<PaymentService> paymentServiceProvider{QStringLiteral("paymentServiceProvider"),
                                                             sales_provider_detail::paymentService};
inline const Provider<DataIntegrityService> dataIntegrityServiceProvider{
    QStringLiteral("dataIntegrityServiceProvider"), sales_provider_detail::dataIntegrityService};
inline const Provider<SalesService> salesServiceProvider{QStringLiteral("salesServiceProvider"),
                                                         sales_provider_detail::salesService};
inline const Provider<OrderCancellationService> orderCancellationServiceProvider{
    QStringLiteral("orderCancellationServiceProvider"), sales_provider_detail::orderCancellationService};
// Order saves and revisions with their stock moves and sale record, on the routed runner.
inline const Provider<OrderLifecycleService> orderLifecycleServiceProvider{
    QStringLiteral("orderLifecycleServiceProvider"), sales_provider_detail::orderLifecycleService};

// The engine the counter records on: the core recorder while the sales engine is on and bound,
// else the legacy sales service. Rebuilt when the routing changes.
inline const Provider<SaleRecorder> saleRecorderProvider{QStringLiteral("saleRecorderProvider"),
                                                         sales_provider_detail::saleRecorder};

inline const StateNotifierProvider<SalesController> salesControllerProvider{QStringLiteral("salesControllerProvider"),
                                                                            sales_provider_detail::salesController};

// Kept across rebuilds of the history until resetFilters.
inline const Provider<SalesHistoryFilters> salesHistoryFiltersProvider{
    QStringLiteral("salesHistoryFiltersProvider"), [](Ref&) { return std::make_shared<SalesHistoryFilters>(); }};
inline const StateNotifierProvider<BoolStateNotifier> salesHistoryLoadingMoreProvider{
    QStringLiteral("salesHistoryLoadingMoreProvider"), [](Ref&) { return std::make_shared<BoolStateNotifier>(false); }};
inline const StateNotifierProvider<SalesHistoryController> salesHistoryControllerProvider{
    QStringLiteral("salesHistoryControllerProvider"), sales_provider_detail::salesHistoryController};

// One sale by id, or none; kept until invalidated or the sale repository changes.
inline const ProviderFamily<const AsyncValue<std::optional<SaleEntity>>, QString> saleDetailProvider{
    QStringLiteral("saleDetailProvider"), sales_provider_detail::saleDetail, [](const QString& id) { return id; }};

// When the signed-in user or company changes: the cart is emptied (until the subscription
// ends) and the sales lists are read again.
[[nodiscard]] ListenerSubscription registerSalesFlowSessionCleanup(ProviderContainer& container,
                                                                   SessionCleanupCoordinator& coordinator);

}  // namespace korvala
