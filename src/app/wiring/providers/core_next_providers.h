#pragma once

#include <functional>
#include <memory>

#include "core_next/infrastructure/repositories/i_dashboard_repository.h"
#include "domain/repositories/i_installment_repository.h"
#include "domain/services/sale_recorder.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_db_transaction_runner.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/repositories/i_gib_invoice_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_recovery_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "domain/repositories/i_user_repository.h"
#include "platform/state/provider.h"
#include "platform/state/state_notifier_provider.h"
#include "providers/core_next_active_database_notifier.h"

namespace korvala {

class ActorContextSource;
class CoreNextHazelnutRepository;
class EndOfDayRepository;
class SqliteReportRepository;
// One core sync pass; built by the core sync pipeline.
class CoreNextSyncExecutor;

namespace provider_detail {
template <class T>
std::shared_ptr<T> none(Ref&) {
    return nullptr;
}
}  // namespace provider_detail

// The active core database: none by default (the legacy database serves).
inline const StateNotifierProvider<CoreNextActiveDatabaseNotifier> coreNextActiveDatabaseProvider{
    QStringLiteral("coreNextActiveDatabaseProvider"), [](Ref&) { return std::make_shared<CoreNextActiveDatabaseNotifier>(); }};

namespace provider_detail {
// The signed-in user of the session state, asked at each call.
std::shared_ptr<ActorContextSource> createSessionActorSource(Ref& ref);
}  // namespace provider_detail

// The session's user; the core executors take the actor only from here.
inline const Provider<ActorContextSource> actorContextSourceProvider{QStringLiteral("actorContextSourceProvider"),
                                                                     provider_detail::createSessionActorSource};

// By default the legacy gateway's runner, set by the legacy wiring; the core routing puts a
// runner on the core connection here.
inline const Provider<IDbTransactionRunner> coreNextTransactionRunnerProvider{
    QStringLiteral("coreNextTransactionRunnerProvider"), provider_detail::none<IDbTransactionRunner>};

// Core repository slots, none by default. The ordinary repository provider of each kind
// answers with the slot's value when it is set, else with the legacy repository.
inline const Provider<ICustomerRepository> coreNextCustomerRepositoryProvider{
    QStringLiteral("coreNextCustomerRepositoryProvider"), provider_detail::none<ICustomerRepository>};
inline const Provider<IProductRepository> coreNextProductRepositoryProvider{
    QStringLiteral("coreNextProductRepositoryProvider"), provider_detail::none<IProductRepository>};
inline const Provider<IFinancialTransactionRepository> coreNextFinancialTransactionRepositoryProvider{
    QStringLiteral("coreNextFinancialTransactionRepositoryProvider"), provider_detail::none<IFinancialTransactionRepository>};
inline const Provider<IOrderRepository> coreNextOrderRepositoryProvider{
    QStringLiteral("coreNextOrderRepositoryProvider"), provider_detail::none<IOrderRepository>};
inline const Provider<IInstallmentRepository> coreNextInstallmentRepositoryProvider{
    QStringLiteral("coreNextInstallmentRepositoryProvider"), provider_detail::none<IInstallmentRepository>};
inline const Provider<CoreNextHazelnutRepository> coreNextHazelnutRepositoryProvider{
    QStringLiteral("coreNextHazelnutRepositoryProvider"), provider_detail::none<CoreNextHazelnutRepository>};
inline const Provider<IGibInvoiceRepository> coreNextGibInvoiceRepositoryProvider{
    QStringLiteral("coreNextGibInvoiceRepositoryProvider"), provider_detail::none<IGibInvoiceRepository>};
inline const Provider<EndOfDayRepository> coreNextEndOfDayRepositoryProvider{
    QStringLiteral("coreNextEndOfDayRepositoryProvider"), provider_detail::none<EndOfDayRepository>};
inline const Provider<SqliteReportRepository> coreNextReportRepositoryProvider{
    QStringLiteral("coreNextReportRepositoryProvider"), provider_detail::none<SqliteReportRepository>};
inline const Provider<IDashboardRepository> coreNextDashboardRepositoryProvider{
    QStringLiteral("coreNextDashboardRepositoryProvider"), provider_detail::none<IDashboardRepository>};
inline const Provider<IUserRepository> coreNextUserRepositoryProvider{
    QStringLiteral("coreNextUserRepositoryProvider"), provider_detail::none<IUserRepository>};
inline const Provider<ISettingsRepository> coreNextSettingsRepositoryProvider{
    QStringLiteral("coreNextSettingsRepositoryProvider"), provider_detail::none<ISettingsRepository>};
inline const Provider<IRecoveryRepository> coreNextRecoveryRepositoryProvider{
    QStringLiteral("coreNextRecoveryRepositoryProvider"), provider_detail::none<IRecoveryRepository>};
inline const Provider<ISaleRepository> coreNextSaleRepositoryProvider{
    QStringLiteral("coreNextSaleRepositoryProvider"), provider_detail::none<ISaleRepository>};

// Whether sales run on the core engine when a core recorder is bound; true by default.
inline const StateNotifierProvider<BoolStateNotifier> coreNextSalesEngineEnabledProvider{
    QStringLiteral("coreNextSalesEngineEnabledProvider"), [](Ref&) { return std::make_shared<BoolStateNotifier>(true); }};
// The core file's sales, returns and their notices; bound by the start-up routing.
inline const Provider<SaleRecorder> coreNextSaleRecorderProvider{QStringLiteral("coreNextSaleRecorderProvider"),
                                                                 provider_detail::none<SaleRecorder>};
namespace provider_detail {
// The core pass on the active core database while it is open; none otherwise.
std::shared_ptr<CoreNextSyncExecutor> createActiveCoreNextSyncExecutor(Ref& ref);
}  // namespace provider_detail
inline const Provider<CoreNextSyncExecutor> coreNextSyncExecutorProvider{QStringLiteral("coreNextSyncExecutorProvider"),
                                                                         provider_detail::createActiveCoreNextSyncExecutor};

}  // namespace korvala
