/*
 * Decides at startup whether the app runs on the core database and, if so, builds the provider
 * overrides that put its repositories there. The resolver is asked first and the file is opened
 * only for a targetSelected answer; a failed open turns into blockedFailClosed with the legacy
 * path. The repository overrides share the routed database as a fallback but look up the active
 * one when their provider is built. The sales engine's overrides are added only on request, with a
 * recorder that publishes sale events once the inner write has returned.
 */
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"

#include <QDebug>

#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/database/core_next_transaction_runner.h"
#include "core_next/infrastructure/repositories/core_next_customer_repository.h"
#include "core_next/infrastructure/repositories/core_next_dashboard_repository.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "core_next/infrastructure/repositories/core_next_installment_repository.h"
#include "core_next/infrastructure/repositories/core_next_order_repository.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "core_next/infrastructure/repositories/core_next_recovery_repository.h"
#include "core_next/infrastructure/repositories/core_next_sale_repository.h"
#include "core_next/infrastructure/repositories/core_next_settings_repository.h"
#include "core_next/infrastructure/repositories/core_next_user_repository.h"
#include "core_next/infrastructure/sales/core_sale_recorder.h"
#include "domain/events/event_publisher.h"
#include "domain/events/sale_events.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/repositories/sqlite_invoice_repository.h"
#include "infrastructure/repositories/sqlite_report_repository.h"
#include "platform/errors.h"
#include "providers/core_next_providers.h"
#include "providers/event_providers.h"
#include "providers/shared_preferences_providers.h"
#include "providers/sync_providers.h"

namespace korvala {
namespace {

using DatabasePtr = std::shared_ptr<CoreAppDatabase>;

// Watches the active-database state through the caller's ref, so the dependency belongs to the
// provider being built and not to this helper.
DatabasePtr activeDatabase(Ref& ref, const DatabasePtr& fallback) {
    const auto state = ref.watch(coreNextActiveDatabaseProvider.state);
    // The state, the handle in it and the connection are tested in that order, since each test
    // dereferences the one before. A database that was closed but is still held counts as absent.
    if (state && *state && (*state)->isOpen()) return *state;
    return fallback;
}

// Ties a provider to whichever database is active. The choice is made inside the lambda, when the
// provider is built; choosing here would freeze it at the moment the override list was put
// together.
template <class T, class Make>
ProviderOverride onActive(const Provider<T>& provider, DatabasePtr fallback, Make make) {
    // Fallback and make are captured by value because the lambda runs after this function has
    // returned.
    return provider.overrideWith([fallback, make](Ref& ref) -> std::shared_ptr<T> { return make(activeDatabase(ref, fallback)); });
}

// As onActive, for values that also need the application's event publisher.
template <class T, class Make>
ProviderOverride onActiveWithEvents(const Provider<T>& provider, DatabasePtr fallback, Make make) {
    return provider.overrideWith([fallback, make](Ref& ref) -> std::shared_ptr<T> {
        // The publisher is looked up at build time as well, next to the database, so no event
        // source has to be known when the list is created.
        return make(activeDatabase(ref, fallback), ref.watch(eventPublisherProvider));
    });
}

// A legacy repository over a gateway bound to the core connection; the value keeps all alive.
template <class Interface, class Repository>
std::shared_ptr<Interface> onCoreGateway(const DatabasePtr& database, const std::shared_ptr<EventPublisher>& events) {
    struct Holder {
        // Both handles must be non-null, as they are dereferenced to build the gateway.
        Holder(const DatabasePtr& database, const std::shared_ptr<EventPublisher>& events)
            : database(database), events(events), gateway(*database->targetDb(), *events), repository(gateway) {}
        // The declaration order matters: members are built from top to bottom, so the handles
        // exist before the gateway that uses them and the gateway before the repository.
        // Destruction runs the other way, with the repository first and the handles last.
        DatabasePtr database;
        std::shared_ptr<EventPublisher> events;
        DbGatewayImpl gateway;
        Repository repository;
    };
    auto holder = std::make_shared<Holder>(database, events);
    // The aliasing constructor points at the repository inside the holder but shares the holder's
    // ownership, so the last copy of the returned pointer frees the repository, the gateway and
    // both handles together.
    return std::shared_ptr<Interface>(holder, &holder->repository);
}

// The end-of-day repository on the core connection; it also names this computer's terminal.
std::shared_ptr<EndOfDayRepository> endOfDayOnCore(const DatabasePtr& database, const std::shared_ptr<EventPublisher>& events,
                                                   std::shared_ptr<SharedPreferences> preferences) {
    // Same layout and order rule as the generic holder; it is separate because this repository's
    // constructor also takes the preferences, which go straight to it and are not kept as a field
    // here.
    struct Holder {
        Holder(const DatabasePtr& database, const std::shared_ptr<EventPublisher>& events,
               std::shared_ptr<SharedPreferences> preferences)
            : database(database), events(events), gateway(*database->targetDb(), *events),
              repository(gateway, std::move(preferences)) {}
        DatabasePtr database;
        std::shared_ptr<EventPublisher> events;
        DbGatewayImpl gateway;
        EndOfDayRepository repository;
    };
    auto holder = std::make_shared<Holder>(database, events, std::move(preferences));
    return std::shared_ptr<EndOfDayRepository>(holder, &holder->repository);
}

// Nobody is signed in until the session wiring binds its source.
class NoSignedInActor final : public ActorContextSource {
public:
    std::optional<ActorContext> currentActor() const override { return std::nullopt; }
};

// Replaces an unset source with one that reports nobody, so the caller gets a non-null pointer and
// "no source" looks the same as "nobody signed in".
std::shared_ptr<const ActorContextSource> actorsOf(Ref& ref) {
    std::shared_ptr<const ActorContextSource> actors = ref.watch(actorContextSourceProvider);
    return actors ? actors : std::make_shared<NoSignedInActor>();
}

// Keeps order and repeats: items for p1, p1 and p2 give p1, p1, p2, not a set of two.
QStringList productIdsOf(const std::vector<SaleItemInput>& items) {
    QStringList ids;
    for (const SaleItemInput& item : items) ids.append(item.productId);
    return ids;
}

// The core engine commits inside each call; the notice follows only a write that returned, so
// a rolled-back checkout or refund announces nothing. An enclosing held transaction still holds it.
class AnnouncingSaleRecorder final : public SaleRecorder {
public:
    AnnouncingSaleRecorder(std::shared_ptr<SaleRecorder> inner, DatabasePtr database, std::shared_ptr<EventPublisher> events)
        : inner_(std::move(inner)), database_(std::move(database)), events_(std::move(events)) {}

    RecordedSale record(const SaleCart& cart, const SalePayment& payment, const SaleActor& actor) override {
        // When this throws, the exception leaves the method before an event is built.
        RecordedSale recorded = inner_->record(cart, payment, actor);
        SaleCreatedEvent created;
        // Customer, payment method and id are taken from the sale the inner recorder returned, so
        // the event describes what was recorded; the idempotency key and the products exist in the
        // cart and are taken from there.
        created.customerId = recorded.sale.customerId;
        created.paymentMethod = recorded.sale.paymentMethod;
        created.saleId = recorded.sale.id;
        created.idempotencyKey = cart.idempotencyKey;
        // One id per cart line, so a product on two lines is listed twice.
        for (const SaleCartLine& line : cart.lines) created.productIds.append(line.productId);
        events_->publish(std::move(created));
        return recorded;
    }

    void returnItems(const SaleReturn& request, const SaleActor& actor) override {
        // Returns nothing, so unlike record() the customer of the sale has to be looked up
        // afterwards.
        inner_->returnItems(request, actor);
        SaleChangedEvent changed;
        changed.saleId = request.saleId;
        // A sale id without a row leaves the customer id at its default; the event is still
        // published with the sale and its products.
        if (const auto row = database_->targetDb()->queryOne(
                QStringLiteral("SELECT customer_id FROM sales WHERE id = ? LIMIT 1"), {request.saleId})) {
            changed.customerId = row->textOr(QStringLiteral("customer_id"));
        }
        changed.productIds = productIdsOf(request.items);
        events_->publish(std::move(changed));
    }

    void recordLaterPayment(const LaterPayment& payment, const SaleActor& actor) override {
        // Forwarded without publishing an event here; the calls below are plain forwards too.
        inner_->recordLaterPayment(payment, actor);
    }
    bool takesLaterPaymentsOnTheSale() const override { return inner_->takesLaterPaymentsOnTheSale(); }
    std::vector<PendingSaleReceipt> pendingReceipts() override { return inner_->pendingReceipts(); }
    void settleReceipt(const QString& saleId) override { inner_->settleReceipt(saleId); }

private:
    const std::shared_ptr<SaleRecorder> inner_;
    // Serves only the customer lookup after a return. It must be the database the inner recorder
    // writes to, or the lookup would search the wrong sales table.
    const DatabasePtr database_;
    const std::shared_ptr<EventPublisher> events_;
};

}  // namespace

QString DualDatabaseRoutingResult::toString() const {
    // The namespace is spelled out because this member function hides the free toString inside the
    // class. The values go into one arg() call, which fills the places in a single pass, so a path
    // containing "%3" is not taken for a placeholder.
    return QStringLiteral("DualDatabaseRoutingResult(decision: %1, path: %2, isTargetSelected: %3, hasTargetDb: %4)")
        .arg(korvala::toString(decision), path, isTargetSelected ? QStringLiteral("true") : QStringLiteral("false"),
             targetDb ? QStringLiteral("true") : QStringLiteral("false"));
}

// An empty opener is replaced by CoreAppDatabase::open, so the opener can be called later without
// a check; passing one swaps how the target file is opened.
DualDatabaseRoutingCoordinator::DualDatabaseRoutingCoordinator(DatabaseRoutingResolver resolver, DatabaseOpener opener)
    : resolver_(resolver), opener_(opener ? std::move(opener) : [](const QString& path) { return CoreAppDatabase::open(path); }) {}

DualDatabaseRoutingResult DualDatabaseRoutingCoordinator::resolveAndOpen(const SqliteConnectionFactory& dbFactory,
                                                                         const QString& legacyDbPath,
                                                                         const std::optional<QString>& requestedTenantId,
                                                                         const QString& targetDbPath) const {
    // Runs outside the try block, so an exception from the resolver reaches the caller and is not
    // turned into a blocked decision.
    const DatabaseRoutingResult result = resolver_.resolve(dbFactory, legacyDbPath, requestedTenantId, targetDbPath);
    qDebug().noquote() << "[DualDatabaseRoutingCoordinator]" << result.toString();
    // Other decisions keep the resolver's own path and carry no database; the opener is not called
    // for them.
    if (result.decision != RoutingDecision::targetSelected) return {result.decision, result.path, false, nullptr};
    try {
        DatabasePtr database = opener_(result.path);
        return {RoutingDecision::targetSelected, result.path, true, std::move(database)};
    } catch (const std::exception& error) {
        // The pointer form of the cast gives null for a foreign exception instead of throwing, and
        // the text then comes from what(), read as UTF-8.
        const auto* app = dynamic_cast<const AppError*>(&error);
        qDebug().noquote() << "[DualDatabaseRoutingCoordinator] Hedef CoreAppDatabase açılış hatası (fail-closed): "
                           << (app ? app->message() : QString::fromUtf8(error.what()));
        // The exception ends here and startup sees a decision instead. The path changes to the
        // legacy one, so the result does not name a target that could not be opened.
        return {RoutingDecision::blockedFailClosed, legacyDbPath, false, nullptr};
    }
}

// The database must be non-null: it is the fallback captured by the factories below, and the
// repository factories dereference what they are given. Each captured copy also shares ownership,
// so the database lives at least as long as the overrides.
std::vector<ProviderOverride> DualDatabaseRoutingCoordinator::createRepositoryOverrides(DatabasePtr database,
                                                                                        bool enableSalesEngine) {
    std::vector<ProviderOverride> overrides;
    // The notifier is created with the routed database, the same handle the other factories hold
    // as their fallback.
    overrides.push_back(coreNextActiveDatabaseProvider.notifier.overrideWith(
        [database](Ref&) { return std::make_shared<CoreNextActiveDatabaseNotifier>(database); }));
    // The runner finds its database through the same lookup as the repositories, so both work on
    // the same one. A fixed handle here could leave the runner on the old database after a switch.
    overrides.push_back(onActiveWithEvents(coreNextTransactionRunnerProvider, database,
                                           [](const DatabasePtr& db, const std::shared_ptr<EventPublisher>& events)
                                               -> std::shared_ptr<IDbTransactionRunner> {
                                               return std::make_shared<CoreNextTransactionRunner>(db->targetDb(), events);
                                           }));
    overrides.push_back(onActive(coreNextCustomerRepositoryProvider, database, [](const DatabasePtr& db) -> std::shared_ptr<ICustomerRepository> {
        return CoreNextCustomerRepository::fromCoreAppDatabase(*db);
    }));
    overrides.push_back(onActive(coreNextProductRepositoryProvider, database, [](const DatabasePtr& db) -> std::shared_ptr<IProductRepository> {
        return CoreNextProductRepository::fromCoreAppDatabase(*db);
    }));
    overrides.push_back(onActive(coreNextFinancialTransactionRepositoryProvider, database,
                                 [](const DatabasePtr& db) -> std::shared_ptr<IFinancialTransactionRepository> {
                                     return CoreNextFinancialTransactionRepository::fromCoreAppDatabase(*db);
                                 }));
    overrides.push_back(onActive(coreNextOrderRepositoryProvider, database, [](const DatabasePtr& db) -> std::shared_ptr<IOrderRepository> {
        return CoreNextOrderRepository::fromCoreAppDatabase(*db);
    }));
    overrides.push_back(onActive(coreNextInstallmentRepositoryProvider, database,
                                 [](const DatabasePtr& db) -> std::shared_ptr<IInstallmentRepository> {
                                     return CoreNextInstallmentRepository::fromCoreAppDatabase(*db);
                                 }));
    overrides.push_back(onActive(coreNextHazelnutRepositoryProvider, database,
                                 [](const DatabasePtr& db) -> std::shared_ptr<CoreNextHazelnutRepository> {
                                     return CoreNextHazelnutRepository::fromCoreAppDatabase(*db);
                                 }));
    // Reuses the legacy repository on the core connection. The publisher is needed because the
    // gateway under it is constructed with one.
    overrides.push_back(onActiveWithEvents(coreNextGibInvoiceRepositoryProvider, database,
                                           [](const DatabasePtr& db, const std::shared_ptr<EventPublisher>& events) {
                                               return onCoreGateway<IGibInvoiceRepository, SqliteInvoiceRepository>(db, events);
                                           }));
    // Written out instead of using onActiveWithEvents, whose factory receives only a database and
    // a publisher; this one needs the preferences too.
    overrides.push_back(coreNextEndOfDayRepositoryProvider.overrideWith([database](Ref& ref) -> std::shared_ptr<EndOfDayRepository> {
        return endOfDayOnCore(activeDatabase(ref, database), ref.watch(eventPublisherProvider),
                              ref.watch(sharedPreferencesProvider));
    }));
    overrides.push_back(onActiveWithEvents(coreNextReportRepositoryProvider, database,
                                           [](const DatabasePtr& db, const std::shared_ptr<EventPublisher>& events) {
                                               // Interface and implementation are the same type
                                               // here because the provider exposes the concrete
                                               // report repository.
                                               return onCoreGateway<SqliteReportRepository, SqliteReportRepository>(db, events);
                                           }));
    overrides.push_back(onActiveWithEvents(
        coreNextDashboardRepositoryProvider, database,
        [](const DatabasePtr& db, const std::shared_ptr<EventPublisher>& events) -> std::shared_ptr<IDashboardRepository> {
            // A gateway of its own per read: the end-of-day page's repository may be busy on another thread.
            return CoreNextDashboardRepository::fromCoreAppDatabase(*db, [db, events](const DayBounds& day) {
                // Gateway and repository live on the stack for this one read. The handles captured
                // by value keep the database and the publisher alive for as long as the dashboard
                // repository holds the callback.
                DbGatewayImpl gateway(*db->targetDb(), *events);
                return EndOfDayRepository(gateway).fetchOrderBreakdown(day);
            });
        }));
    overrides.push_back(onActive(coreNextUserRepositoryProvider, database, [](const DatabasePtr& db) -> std::shared_ptr<IUserRepository> {
        return CoreNextUserRepository::fromCoreAppDatabase(*db);
    }));
    overrides.push_back(onActive(coreNextSettingsRepositoryProvider, database,
                                 [](const DatabasePtr& db) -> std::shared_ptr<ISettingsRepository> {
                                     return CoreNextSettingsRepository::fromCoreAppDatabase(*db);
                                 }));
    overrides.push_back(onActive(coreNextRecoveryRepositoryProvider, database,
                                 [](const DatabasePtr& db) -> std::shared_ptr<IRecoveryRepository> {
                                     return CoreNextRecoveryRepository::fromCoreAppDatabase(*db);
                                 }));
    // With the engine off the list ends here, so the sale repository, recorder, engine flag and
    // sync executor get no override from this method.
    if (!enableSalesEngine) return overrides;

    overrides.push_back(onActive(coreNextSaleRepositoryProvider, database, [](const DatabasePtr& db) -> std::shared_ptr<ISaleRepository> {
        return CoreNextSaleRepository::fromCoreAppDatabase(*db);
    }));
    // The flag is in the same list as the recorder, so code that sees the engine enabled also gets
    // the core recorder.
    overrides.push_back(coreNextSalesEngineEnabledProvider.notifier.overrideWith(
        [](Ref&) { return std::make_shared<BoolStateNotifier>(true); }));
    overrides.push_back(coreNextSaleRecorderProvider.overrideWith([database](Ref& ref) -> std::shared_ptr<SaleRecorder> {
        // Looked up once and shared, so checkout, refund and the customer lookup that follows a
        // return all use the same database within one recorder.
        const DatabasePtr active = activeDatabase(ref, database);
        auto recorder = std::make_shared<CoreSaleRecorder>(active, std::make_shared<const CoreCheckoutUseCase>(active),
                                                           std::make_shared<const CoreRefundUseCase>(active), actorsOf(ref));
        // The announcing wrapper goes on the outside, so users of this provider cannot reach the
        // inner recorder and write a sale without its event.
        return std::make_shared<AnnouncingSaleRecorder>(std::move(recorder), active, ref.watch(eventPublisherProvider));
    }));
    // The routed database serves when the active one is missing or closed.
    overrides.push_back(coreNextSyncExecutorProvider.overrideWith([database](Ref& ref) -> std::shared_ptr<CoreNextSyncExecutor> {
        return createCoreNextSyncExecutor(ref, activeDatabase(ref, database));
    }));
    return overrides;
}

// Nullopt means the core database is not in use and no override was made; it differs from a list,
// which is returned only with an open target.
std::optional<std::vector<ProviderOverride>> DualDatabaseRoutingCoordinator::routeAtStartup(
    const SqliteConnectionFactory& dbFactory, bool enableSalesEngine, const QString& legacyDbPath,
    const std::optional<QString>& requestedTenantId, const QString& targetDbPath) const {
    const DualDatabaseRoutingResult result = resolveAndOpen(dbFactory, legacyDbPath, requestedTenantId, targetDbPath);
    // Both are tested because the flag says only that the opener returned without throwing; a
    // custom opener may still have returned null.
    if (!result.isTargetSelected || !result.targetDb) return std::nullopt;
    // Static, so it holds for the whole process and not just this coordinator. It is set only
    // after the open succeeded; a blocked or legacy route leaves it untouched.
    CoreAppDatabase::setCoreDatabasePathOverride(result.path);
    std::vector<ProviderOverride> overrides = createRepositoryOverrides(result.targetDb, enableSalesEngine);
    // With the engine on, the list already starts the flag as true.
    if (!enableSalesEngine) {
        // States false outright instead of relying on the provider's own starting value. Added
        // only in this branch, as otherwise the list would hold two overrides for the same
        // notifier.
        overrides.push_back(coreNextSalesEngineEnabledProvider.notifier.overrideWith(
            [](Ref&) { return std::make_shared<BoolStateNotifier>(false); }));
    }
    return overrides;
}

}  // namespace korvala
