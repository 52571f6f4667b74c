/*
 * Assembles the onboarding controller from repositories, sign-in, seeding and sync, and supplies
 * the default sync hooks. What the factory watches causes a new controller when it changes; what
 * the closures read is looked up at the time of the call, so they see the user and services of
 * that moment. The two seeding steps log their failures and go on, while sign-in and the bootstrap
 * pass theirs to the caller.
 */
#include "providers/onboarding_providers.h"

#include <QDebug>

#include "domain/models/auth_user.h"
#include "domain/models/user_role.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_db_transaction_runner.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "domain/services/demo_data_seeder.h"
#include "domain/services/password_hash_service.h"
#include "domain/services/starter_catalog_service.h"
#include "platform/shared_preferences.h"
#include "platform/errors.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "infrastructure/sync_v4/bootstrap_sync_service.h"
#include "providers/auth_providers.h"
#include "providers/core_next_providers.h"
#include "providers/settings_providers.h"
#include "providers/legacy_sync_providers.h"
#include "providers/network_providers.h"
#include "providers/product_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::onboarding_providers_detail {

std::shared_ptr<OnboardingController::SyncHooks> createSyncHooks(Ref&) {
    auto hooks = std::make_shared<OnboardingController::SyncHooks>();
    hooks->waitUntilSynced = []() -> QCoro::Task<> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // error is thus kept in the task and surfaces where the task is awaited, not at the call.
        throw StateError(QStringLiteral("sync scheduler not available"));
        co_return;
    };
    hooks->triggerSync = [] { qDebug() << "Sync pass not started: no sync scheduler"; };
    hooks->invalidateSynced = [](const QString& kind) { qDebug().noquote() << "No synced screens to refresh for" << kind; };
    return hooks;
}

std::shared_ptr<OnboardingController> createController(Ref& ref) {
    ProviderContainer& container = ref.container();
    OnboardingController::Options options;
    options.cloud = ref.watch(accountCloudProvider);
    options.preferences = ref.watch(sharedPreferencesProvider);
    options.profiles = ref.watch(businessProfileRepositoryProvider);
    options.settings = ref.watch(settingsRepositoryProvider);
    options.settingsWritten = [&container] { settingsWrittenElsewhere(container); };
    options.hashes = std::make_shared<const PasswordHashService>();
    // The capture belongs to the closure object, not to the coroutine's frame. Whatever is needed
    // across a suspension has to be a parameter or a local, as the notifier is here.
    options.signIn = [&container](QString username, QString password) -> QCoro::Task<> {
        const std::shared_ptr<AppAuthNotifier> notifier = container.read(authNotifierProvider.notifier);
        if (notifier) co_await notifier->login(std::move(username), std::move(password));
    };
    options.companyId = [&container]() -> std::optional<QString> {
        const std::shared_ptr<const AuthUser> user = container.read(currentUserProvider);
        // Nobody signed in and a user without a company both give an empty result.
        return user ? user->companyId : std::nullopt;
    };
    // Seeding is a courtesy to a new shop: a failure is logged and the registration goes on.
    options.seedDemo = [&container](DemoSeedRequest request) -> QCoro::Task<> {
        try {
            // The seeder is handed the objects and not the pointers, so these four locals keep the
            // repositories alive until seed() returns.
            const std::shared_ptr<IProductRepository> products = container.read(productRepositoryProvider);
            const std::shared_ptr<ICustomerRepository> customers = container.read(customerRepositoryProvider);
            const std::shared_ptr<IOrderRepository> orders = container.read(orderRepositoryProvider);
            const std::shared_ptr<ISaleRepository> sales = container.read(saleRepositoryProvider);
            DemoDataSeeder seeder(*products, *customers, *orders, *sales);
            const std::shared_ptr<const bool> isCoreSales = container.read(coreNextSalesEngineEnabledProvider.state);
            // The flag alone does not switch the path: a recorder and a signed-in user are needed
            // too, because the sales are recorded under that user's id, name and role. If one is
            // missing, the seeder is left as constructed.
            if (isCoreSales && *isCoreSales) {
                const std::shared_ptr<const AuthUser> user = container.read(currentUserProvider);
                if (std::shared_ptr<SaleRecorder> checkout = container.read(coreNextSaleRecorderProvider); checkout && user) {
                    seeder.recordSalesThrough(std::move(checkout), {user->id, user->name, userRoleName(user->role)});
                }
            }
            seeder.seed(request.businessType, request.companyId, request.catalogSeededByCloud);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[Onboarding] Demo data not created:" << error.what();
        }
        // Nothing in this body suspends; the co_return is what makes it a coroutine, as the Task
        // return type requires.
        co_return;
    };
    options.seedStarterCatalog = [&container](std::optional<QString> companyId) -> QCoro::Task<int> {
        // Remains 0 when anything below throws, so a failure is reported as no products created.
        int created = 0;
        try {
            const std::shared_ptr<IDbTransactionRunner> transactions =
                product_provider_detail::productTransactionRunner(container);
            // Caught by the handler below, so a database that is not open ends in a log line and a
            // count of 0.
            if (!transactions) throw StateError(QStringLiteral("database_not_open"));
            // A missing company id is passed on as an empty string.
            created = StarterCatalogService::seedIfEmpty(companyId.value_or(QString()),
                                                         *container.read(sharedPreferencesProvider),
                                                         *container.read(productRepositoryProvider), *transactions);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[Onboarding] Starter catalogue not created:" << error.what();
        }
        co_return created;
    };
    // The hooks are copied into the options. Because their provider is watched, replacing them
    // produces a new controller instead of leaving the old copies in use.
    options.sync = *ref.watch(onboardingSyncHooksProvider);
    // Unlike the seeding steps this one has no handler: a missing service or a failed run reaches
    // whoever awaits the task. The local pointer keeps the service alive throughout the run.
    options.runBootstrap = [&container](OnboardingController::Progress progress) -> QCoro::Task<> {
        const std::shared_ptr<BootstrapSyncService> bootstrap = container.read(bootstrapSyncServiceProvider);
        if (!bootstrap) throw StateError(QStringLiteral("bootstrap sync not available"));
        co_await bootstrap->runBootstrap(std::move(progress));
    };
    return std::make_shared<OnboardingController>(std::move(options));
}

}  // namespace korvala::onboarding_providers_detail
