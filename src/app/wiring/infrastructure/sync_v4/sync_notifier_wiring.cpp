/*
 * Connects the sync notifier to the provider container. Most hooks are closures that keep a
 * reference to the container and read the provider when called, so a change of account, engine or
 * database counts from the next call without building the notifier again. The API client and the
 * preferences are read once, up front. The picture hooks work only while an open core database is
 * active, and hold shared pointers to it and to the picture service across their waits.
 */
#include "infrastructure/sync_v4/sync_notifier_wiring.h"

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/repositories/core_next_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "core_next/infrastructure/sync/core_next_sync_executor.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/product_image_peer_service.h"
#include "infrastructure/services/dataset_loader_service.h"
#include "infrastructure/sync_v4/invalidate_synced_providers.h"
#include "platform/state/provider_container.h"
#include "providers/auth_providers.h"
#include "providers/catalogue_source_providers.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"
#include "providers/legacy_sync_providers.h"
#include "providers/network_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

namespace {

std::shared_ptr<SyncV4Service> legacyServiceOf(ProviderContainer& container) {
    // The service borrows the manager; the holder keeps it alive with the service.
    struct Holder {
        // Declared before the service so that it is destroyed after it: members go in reverse
        // order, and the service holds a raw pointer to this manager.
        std::shared_ptr<DatabaseManager> manager;
        std::unique_ptr<SyncV4Service> service;
    };
    auto holder = std::make_shared<Holder>();
    holder->manager = container.read(databaseManagerProvider);
    SyncV4Service::Options options;
    options.client = container.read(apiClientProvider);
    options.preferences = container.read(sharedPreferencesProvider);
    options.database = holder->manager.get();
    // At each pass: the account signed in after the service was made counts.
    ProviderContainer* const signedIn = &container;
    options.companyId = [signedIn] { return signedIn->read(legacySyncCompanyProvider)->current(); };
    options.images = container.read(productImagePeerServiceProvider);
    // A catalogue cleared by the cloud must not show through the mounted dataset.
    ProviderContainer* const target = &container;
    // A coroutine only to fit the hook's type: it awaits nothing, so the dataset is unmounted by
    // the time the call returns its task. Without a loader there is nothing to do.
    options.catalogSourceResetter = [target]() -> QCoro::Task<> {
        if (const std::shared_ptr<DatasetLoaderService> loader = target->read(datasetLoaderServiceProvider)) {
            loader->unmountActiveVersion();
        }
        co_return;
    };
    holder->service = std::make_unique<SyncV4Service>(std::move(options));
    // Points at the service but shares ownership of the holder, so the last copy to go frees the
    // service and then the manager.
    return std::shared_ptr<SyncV4Service>(holder, holder->service.get());
}

// Taken by value: the coroutine frame keeps the service alive during the online check. A null
// service ends the task at once.
QCoro::Task<> checkWithAuthService(std::shared_ptr<AuthService> auth) {
    if (auth) co_await auth->checkCurrentUserSessionOnline();
}

// The category lists and filters go back to their empty starting values when rebuilt.
void invalidateProductProjections(ProviderContainer& container) {
    // Matched as text, so the compiler does not notice a provider that is renamed: its name has to
    // be changed here too.
    for (const char* name : {"productRepositoryProvider", "productsControllerProvider", "salesProductsControllerProvider",
                             "ordersProductsControllerProvider", "allProductsProvider", "lowStockProductsProvider",
                             "productInventorySummaryProvider", "productCategoriesStateProvider",
                             "productCategoryFilterProvider", "salesProductCategoryFilterProvider",
                             "ordersProductCategoryFilterProvider"}) {
        container.invalidateByName(QString::fromLatin1(name));
    }
}

// Gives null in three cases: no state yet, a state without a database, and a database that is
// closed.
std::shared_ptr<CoreAppDatabase> routedCoreDatabase(ProviderContainer& container) {
    const auto active = container.read(coreNextActiveDatabaseProvider.state);
    return active && *active && (*active)->isOpen() ? *active : nullptr;
}

// The picture service of the shop's computers, ready for this pass; none without a core file.
QCoro::Task<std::shared_ptr<ProductImagePeerService>> corePictureServiceOf(ProviderContainer* container) {
    const std::shared_ptr<ProductImagePeerService> images = container->read(productImagePeerServiceProvider);
    if (!images || !routedCoreDatabase(*container)) co_return std::shared_ptr<ProductImagePeerService>();
    // Held weakly because the closure stays with the picture service: it must not keep the client
    // alive. Once the client is gone the source answers with no token.
    std::weak_ptr<ApiClient> client = container->read(apiClientProvider);
    // Asks the client at each call, so a token renewed after this point is the one used.
    images->setAccessTokenSource([client]() -> std::optional<QString> {
        const auto held = client.lock();
        return held ? held->jwtToken() : std::nullopt;
    });
    // The company is read for each pass, so a change of account reaches the service here.
    co_await images->start(container->read(legacySyncCompanyProvider)->current());
    co_return images;
}

QCoro::Task<> prepareCorePicturesOf(ProviderContainer* container) {
    const std::shared_ptr<ProductImagePeerService> images = co_await corePictureServiceOf(container);
    // Looked up again after the wait: the database may have been closed or replaced while the
    // service was starting.
    const std::shared_ptr<CoreAppDatabase> database = routedCoreDatabase(*container);
    if (!images || !database) co_return;
    // Through the repository: the product's change reaches the core outbox like any edit.
    const std::shared_ptr<CoreNextProductRepository> products = CoreNextProductRepository::fromCoreAppDatabase(*database);
    // Both pointers are captured by value, so the repository and the database it was made from
    // live as long as the store does.
    ProductImagePeerService::CoreImageStore store = [products, database](const QString& id, const QString& uri) {
        // The repository's save makes a product live: one put aside keeps its picture as it is.
        if (!database->targetDb()->queryOne(
                QStringLiteral("SELECT 1 FROM products WHERE id = ? AND is_active = 1 AND is_deleted = 0"), {id})) {
            return;
        }
        // Reads the product at the moment its picture is stored, so the update carries its present
        // fields and changes only the image. A product that is not found is left out quietly.
        std::optional<ProductEntity> product = products->findById(id);
        if (!product) return;
        product->imageUrl = uri;
        products->update(*product);
    };
    // The service gets a plain reference; the `database` pointer in this frame keeps it valid
    // until the wait ends.
    co_await images->prepareCoreImages(*database->targetDb(), std::move(store));
}

// Takes the service as it stands: its start and token source belong to prepareCorePicturesOf().
// Answers 0 when there is no service or no open core database.
QCoro::Task<int> fetchCorePicturesOf(ProviderContainer* container) {
    const std::shared_ptr<ProductImagePeerService> images = container->read(productImagePeerServiceProvider);
    const std::shared_ptr<CoreAppDatabase> database = routedCoreDatabase(*container);
    if (!images || !database) co_return 0;
    co_return co_await images->fetchMissingPictures(*database->targetDb());
}

}  // namespace

SyncNotifier::Collaborators syncNotifierCollaborators(ProviderContainer& container) {
    SyncNotifier::Collaborators collaborators;
    collaborators.client = container.read(apiClientProvider);
    collaborators.preferences = container.read(sharedPreferencesProvider);
    collaborators.legacyDatabase = [&container] { return container.read(databaseProvider); };
    // The engine flag is read at each call. While it is unset or off the answer is null and the
    // executor's provider is not even asked.
    collaborators.coreExecutor = [&container]() -> std::shared_ptr<CoreNextSyncExecutor> {
        const std::shared_ptr<const bool> isCoreEngine = container.read(coreNextSalesEngineEnabledProvider.state);
        if (!isCoreEngine || !*isCoreEngine) return nullptr;
        return container.read(coreNextSyncExecutorProvider);
    };
    // Unlike routedCoreDatabase(), this also hands out a database that is closed; the caller has
    // to check.
    collaborators.activeCoreDatabase = [&container]() -> std::shared_ptr<CoreAppDatabase> {
        const auto active = container.read(coreNextActiveDatabaseProvider.state);
        return active ? *active : nullptr;
    };
    // `kinds` is passed on by reference within the call, while `isAlive` is handed over for good.
    collaborators.refreshSyncedScreens = [&container](std::function<bool()> isAlive,
                                                      const std::optional<QSet<QString>>& kinds) {
        invalidateSyncedProviders(container, std::move(isAlive), kinds);
    };
    collaborators.refreshProductScreens = [&container] { invalidateProductProjections(container); };
    collaborators.prepareCorePictures = [&container] { return prepareCorePicturesOf(&container); };
    collaborators.fetchCorePictures = [&container] { return fetchCorePicturesOf(&container); };
    return collaborators;
}

std::shared_ptr<SyncNotifier> makeSyncNotifier(ProviderContainer& container, SyncNotifier::Options options) {
    // Filled only when unset, so a hook given by the caller is kept. The service is built when the
    // notifier asks for it, not here.
    if (!options.createLegacyService) options.createLegacyService = [&container] { return legacyServiceOf(container); };
    if (!options.checkSession) {
        // A plain function that returns the other coroutine's task: the service travels as an
        // argument, so the running check does not depend on this closure.
        options.checkSession = [&container]() { return checkWithAuthService(container.read(authServiceProvider)); };
    }
    if (!options.startWhatsappFlush) {
        options.startWhatsappFlush = [&container] {
            // The outbox is looked up at flush time; without one the flush is skipped.
            if (auto outbox = container.read(whatsappNotificationOutboxProvider)) outbox->startFlush();
        };
    }
    return std::make_shared<SyncNotifier>(syncNotifierCollaborators(container), std::move(options));
}

}  // namespace korvala
