/*
 * Fills two bundles of callbacks through which page controllers reach the settings notifier, the
 * product list, the print queue, the settings repository and the audit log. The callbacks hold
 * only the container's address and read their provider when called, so they meet the instance in
 * use at that moment. The container must therefore outlive both bundles. For a category change,
 * moving the products, storing the settings, telling the notifier and dropping stale lists are
 * separate callbacks, and the caller decides their order.
 */
#include "providers/products_page_services.h"

#include "domain/repositories/i_settings_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/printing/printing_application_service.h"
#include "infrastructure/services/audit_service.h"
#include "platform/state/provider_container.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/print_documents_providers.h"
#include "providers/product_providers.h"
#include "providers/settings_providers.h"
#include "providers/settings_repository_providers.h"

namespace korvala {

namespace {

// The by-value parameters live in the coroutine's frame, so the service stays alive until the
// queueing ends, even if its provider is rebuilt meanwhile. A capturing lambda written as the
// coroutine would leave its captures in the lambda object instead.
QCoro::Task<> queueThroughService(std::shared_ptr<PrintingApplicationService> printing, std::vector<ProductEntity> products,
                                  Settings settings) {
    co_await printing->queueProductLabels(std::move(products), std::move(settings));
}

}  // namespace

ShelfLabelServices shelfLabelServices(ProviderContainer& container) {
    ProviderContainer* const target = &container;
    ShelfLabelServices services;
    services.settingsState = [target] { return target->read(settingsNotifierProvider.notifier)->state(); };
    services.loadSettings = [target] { target->read(settingsNotifierProvider.notifier)->loadSettings(); };
    services.findAllMatching = [target](int offset) {
        return target->read(productsControllerProvider.notifier)->findAllMatching(offset);
    };
    services.queueLabels = [target](std::vector<ProductEntity> products, Settings settings) {
        return queueThroughService(target->read(printingApplicationServiceProvider), std::move(products),
                                   std::move(settings));
    };
    return services;
}

CatalogSettingsController::Services catalogSettingsServices(ProviderContainer& container) {
    ProviderContainer* const target = &container;
    CatalogSettingsController::Services services;
    services.currentSettings = [target]() -> std::optional<Settings> {
        return target->read(settingsNotifierProvider.notifier)->state().value();
    };
    services.updateSettings = [target](Settings settings) {
        return target->read(settingsNotifierProvider.notifier)->updateSettings(std::move(settings));
    };
    // The new category goes before the old one in this call. The alongside callback is passed
    // through untouched; it is the controller that runs it.
    services.moveProducts = [target](const catalog_settings::CategoryMove& move, const std::function<void()>& alongside) {
        target->read(productsControllerProvider.notifier)
            ->updateCategoryProducts(move.newCategory, move.oldCategory, move.vatRate, alongside);
    };
    // The VAT list alone changes: no identity field, so no profile row and no push.
    services.storeSettings = [target](const Settings& settings) {
        target->read(settingsRepositoryProvider)->updateSettings(settings);
    };
    services.afterStored = [target] { target->read(settingsNotifierProvider.notifier)->storedAlongside(); };
    // Only providers that have been built are invalidated: one that nobody has read holds no stale
    // value, and its first read will fetch the stored data anyway.
    services.invalidate = [target] {
        for (const ProviderBase* provider : std::initializer_list<const ProviderBase*>{
                 &productsControllerProvider.notifier, &productCategoriesProvider, &productInventorySummaryProvider}) {
            if (target->exists(*provider)) target->invalidate(*provider);
        }
        // The cache object is changed in place rather than invalidated, so whoever shares it sees
        // the flag fall.
        target->read(productCategoryCacheProvider)->isFresh = false;
    };
    services.audit = [target](const QString& entityId, const QString& event, const QString& newValue,
                              const std::optional<QString>& oldValue) {
        AuditEventDetails details;
        details.entityId = entityId;
        details.newValue = newValue;
        details.oldValue = oldValue;
        details.notes = QStringLiteral("Kategori ve varsayılan KDV ayarı değiştirildi.");
        target->read(auditServiceProvider)->logEvent(QStringLiteral("product_category"), event, details);
    };
    return services;
}

}  // namespace korvala
