/*
 * Supplies the callbacks behind the data resets and the contact import. The container is captured
 * as a plain pointer and must outlive the structs; providers are looked up when a callback runs,
 * so a step still finds current objects after an earlier one has invalidated them. Nothing here
 * fixes the order of the reset steps: the caller does, pairing each reset with its reload and
 * writing the marker before the local files go.
 */
#include "providers/data_transfer_services.h"

#include <QDir>

#include "core_next/infrastructure/database/core_app_database.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/auth_service_user_ops.h"
#include "infrastructure/services/backup_service.h"
#include "infrastructure/services/data_reset_service.h"
#include "infrastructure/services/device_reset_marker.h"
#include "infrastructure/sync_v4/sync_notifier.h"
#include "platform/known_folders.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/audit_controller.h"
#include "presentation/controllers/backup_controller.h"
#include "presentation/controllers/customers_controller.h"
#include "providers/auth_providers.h"
#include "providers/core_next_providers.h"
#include "providers/customer_providers.h"
#include "providers/database_providers.h"
#include "providers/shared_preferences_providers.h"
#include "providers/product_providers.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

// The categories are state that is set, not invalidated by name, so the reloads clear them with
// this separate step.
void emptyCategories(ProviderContainer& container) {
    container.read(productCategoriesStateProvider.notifier)->setState({});
}

// Names are matched as text, so each has to equal the string its provider was constructed with; a
// misspelt one is not caught by the compiler.
void invalidateNamed(ProviderContainer& container, std::initializer_list<const char*> names) {
    for (const char* name : names) container.invalidateByName(QString::fromLatin1(name));
}

// The files the local reset deletes, named before any goes.
DeviceResetMarker markerFor(ProviderContainer& container) {
    DeviceResetMarker marker;
    // Three sources can name a database file: the legacy path, a non-empty chosen path, and the
    // core path, which is the override or else the default. An in-memory database has no file and
    // is taken out, and when two sources give the same path it is listed once.
    marker.databases << container.read(databaseManagerProvider)->getLegacyDatabasePath();
    if (const auto chosen = DatabaseManager::coreNextDatabasePathOverride(); chosen && !chosen->isEmpty()) {
        marker.databases << *chosen;
    }
    marker.databases << CoreAppDatabase::coreDatabasePathOverride().value_or(CoreAppDatabase::resolveDefaultDatabasePath());
    marker.databases.removeAll(CoreAppDatabase::inMemoryPath);
    marker.databases.removeDuplicates();
    marker.folders << container.read(backupServiceProvider)->backupFolder()
                   << QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("product_images"));
    marker.preferencesFile = container.read(sharedPreferencesProvider)->filePath();
    return marker;
}

}  // namespace

DataResetServices makeDataResetServices(ProviderContainer& container) {
    ProviderContainer* c = &container;
    DataResetServices s;
    s.logSystemAction = [c](const QString& action, const QString& details, const ResetActor&) {
        // The trail names the signed-in user itself, whom the guard has just checked.
        c->read(auditControllerProvider)->logSystemAction(action, details);
    };
    s.resetProductCatalog = [c] { return c->read(syncProvider)->resetProductCatalog(); };
    s.reloadCatalogue = [c] {
        invalidateNamed(*c, {"productRepositoryProvider", "productsControllerProvider", "salesProductsControllerProvider",
                             "ordersProductsControllerProvider", "productInventorySummaryProvider"});
        emptyCategories(*c);
    };
    s.resetOperationalData = [c] { return c->read(syncProvider)->resetOperationalData(); };
    // Wider than reloadCatalogue: sales, ledger, orders, customers and the dashboard are dropped
    // too. The repositories are named ahead of the list controllers.
    s.reloadOperational = [c] {
        invalidateNamed(*c, {"productRepositoryProvider", "saleRepositoryProvider", "financialTransactionRepositoryProvider",
                             "orderRepositoryProvider", "customerRepositoryProvider", "productsControllerProvider",
                             "salesControllerProvider", "ordersControllerProvider", "customersControllerProvider",
                             "dashboardProvider"});
        emptyCategories(*c);
    };
    s.waitUntilSynced = [c] { return c->read(syncProvider)->waitUntilSynced(); };
    s.unsentRowCount = [c] { return c->read(syncProvider)->unsentRowCount(); };
    s.confirmPassword = [c](const QString& password) {
        return c->read(authServiceProvider)->userOps().confirmCurrentPassword(password);
    };
    s.prepareForFactoryReset = [c] { return c->read(syncProvider)->prepareForFactoryReset(); };
    s.revokeServerSession = [c] { return c->read(authNotifierProvider.notifier)->revokeServerSessionOnly(); };
    // The list is gathered and written in one go when the callback runs, not when the services are
    // built.
    s.writeResetMarker = [c] { markerFor(*c).write(); };
    s.removeResetMarker = [] { DeviceResetMarker::remove(); };
    s.resetLocalDatabase = [c] { DataResetService(*c->read(databaseManagerProvider)).resetLocalDatabase(); };
    // Sets the provider to null so later readers do not get the database that was active before
    // the reset.
    s.forgetActiveCoreDatabase = [c] { c->read(coreNextActiveDatabaseProvider.notifier)->set(nullptr); };
    s.clearAllBackups = [c] { c->read(backupControllerProvider.notifier)->clearAllBackups(); };
    s.clearProductImages = [] { DataResetService::clearProductImages(); };
    s.clearPreferences = [c] {
        const std::shared_ptr<SharedPreferences> preferences = c->read(sharedPreferencesProvider);
        // The key list is taken first, because remove changes the set being walked. The token
        // storage drops its cached values last, so they do not outlive the stored keys.
        const QStringList keys = preferences->keys();
        for (const QString& key : keys) preferences->remove(key);
        c->read(secureTokenStorageProvider)->forgetCachedValues();
    };
    s.reloadAfterDeviceReset = [c] {
        invalidateNamed(*c, {"syncProvider", "settingsProvider", "settingsNotifierProvider", "productRepositoryProvider",
                             "productsControllerProvider"});
        emptyCategories(*c);
    };
    s.logout = [c](QString message) { return c->read(authNotifierProvider.notifier)->logout(std::move(message)); };
    return s;
}

ContactImportSink makeContactImportSink(ProviderContainer& container) {
    ProviderContainer* c = &container;
    // One list for the whole import: a rebuild in between would hand out another.
    auto list = std::make_shared<std::shared_ptr<CustomersController>>();
    ContactImportSink sink;
    // Has to run before addCustomer: it fills the shared slot the other two callbacks use. A
    // second call switches them to the list current then.
    sink.existingCustomers = [c, list] {
        *list = c->read(customersControllerProvider.notifier);
        return (*list)->getAllCustomers();
    };
    sink.addCustomer = [list](CustomerEntity customer) { return (*list)->addCustomer(std::move(customer), false, false); };
    // An import that stopped before reading the list leaves the slot empty, and then there is
    // nothing to rebuild.
    sink.rebuildLists = [list] {
        if (*list) (*list)->invalidateAll();
    };
    return sink;
}

}  // namespace korvala
