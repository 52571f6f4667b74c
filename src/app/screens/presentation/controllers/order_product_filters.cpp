/*
 * Keeps the picker's filter choice in three providers and mirrors it in the shared preferences.
 * hydrate copies the saved values into the providers, apply overwrites the providers and then the
 * saved copy, and current only reads the providers. Both writers set one hydrated flag, and
 * hydrate does nothing once it is set, so a choice made before the restore is not overlaid by
 * older saved values.
 */
#include "presentation/controllers/order_product_filters.h"

#include <QDebug>
#include <exception>

#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/product_filter_prefs.h"
#include "providers/product_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala::order_product_filters {

namespace {

const QString kTag = QStringLiteral("[OrderProductFilters]");

std::optional<QString> valueOf(ProviderContainer& container,
                               const StateNotifierProvider<StateController<std::optional<QString>>>& provider) {
    return container.read(provider.notifier)->state();
}

void fillWhenEmpty(ProviderContainer& container, const StateNotifierProvider<StateController<std::optional<QString>>>& provider,
                   const std::optional<QString>& saved) {
    const auto holder = container.read(provider.notifier);
    // A value already in the provider wins over the saved one.
    if (!holder->state() && saved) holder->setState(saved);
}

}  // namespace

ProductFilterChoice current(ProviderContainer& container) {
    return {valueOf(container, ordersProductCategoryFilterProvider), valueOf(container, ordersProductSortProvider),
            valueOf(container, ordersProductStockFilterProvider)};
}

int activeCount(const ProductFilterChoice& choice) {
    int count = 0;
    if (choice.stockFilter) ++count;
    // A category of spaces counts as none: with a stock filter set and the default sort, the count
    // is 1.
    if (choice.category && !choice.category->trimmed().isEmpty()) ++count;
    if (choice.sortBy && *choice.sortBy != ProductFilterSortChoices::defaultSort) ++count;
    return count;
}

void hydrate(ProviderContainer& container) {
    const auto flag = container.read(ordersProductFiltersHydratedProvider.notifier);
    if (flag->state()) return;
    ProductFilterState saved;
    try {
        saved = ProductFilterPrefs::load(*container.read(sharedPreferencesProvider));
    } catch (const std::exception& error) {
        // A failed load is only logged. The flag is still set below, so the load is not tried
        // again in this run.
        qWarning().noquote() << kTag << "saved filters unreadable:" << error.what();
    }
    // Asked again after the load: if the flag was set while the preferences were being read, the
    // providers already hold the newer choice.
    if (flag->state()) return;
    flag->setState(true);
    fillWhenEmpty(container, ordersProductCategoryFilterProvider, saved.category);
    fillWhenEmpty(container, ordersProductSortProvider, saved.sort);
    fillWhenEmpty(container, ordersProductStockFilterProvider, saved.stock);
}

void apply(ProviderContainer& container, ProductFilterChoice choice) {
    if (choice.sortBy && *choice.sortBy == ProductFilterSortChoices::defaultSort) choice.sortBy.reset();
    // The flag goes first because a choice may leave a provider empty. Without it, a later hydrate
    // would take a just cleared category for one never set and bring the saved one back.
    container.read(ordersProductFiltersHydratedProvider.notifier)->setState(true);
    container.read(ordersProductCategoryFilterProvider.notifier)->setState(choice.category);
    container.read(ordersProductSortProvider.notifier)->setState(choice.sortBy);
    container.read(ordersProductStockFilterProvider.notifier)->setState(choice.stockFilter);
    // The choice holds for this run whether or not the copy is stored.
    try {
        const std::shared_ptr<SharedPreferences> preferences = container.read(sharedPreferencesProvider);
        // A refused save returns false and other failures throw; both end in the log, and the
        // providers keep the choice.
        if (!ProductFilterPrefs::save(*preferences, choice.category, choice.sortBy, choice.stockFilter)) {
            qWarning().noquote() << kTag << "filters not saved:" << preferences->lastError();
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << kTag << "filters not saved:" << error.what();
    }
}

}  // namespace korvala::order_product_filters
