#pragma once

#include "presentation/controllers/catalog_settings_controller.h"
#include "presentation/controllers/product_quick_actions.h"

namespace korvala {

class ProviderContainer;

// The shelf labels of the products page: its list's matching products, the settings notifier,
// the print queue's label route.
ShelfLabelServices shelfLabelServices(ProviderContainer& container);
// The catalogue settings page's writes: the products page's list, the settings notifier and
// the settings repository of the database in use, the audit service.
CatalogSettingsController::Services catalogSettingsServices(ProviderContainer& container);

}  // namespace korvala
