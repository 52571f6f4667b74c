#pragma once

#include "presentation/controllers/contact_import_model.h"
#include "presentation/controllers/data_reset_plan.h"

namespace korvala {

class ProviderContainer;

// The clearing's and the resets' services over the running application's own: the sync
// scheduler, the sign-in, the reset service, the backups, the preferences and the screens'
// providers. Each is read from the container when its step runs, not before.
DataResetServices makeDataResetServices(ProviderContainer& container);

// The contact import's writes through the customer list of the customers tab; the lists are
// rebuilt once, after the last contact.
ContactImportSink makeContactImportSink(ProviderContainer& container);

}  // namespace korvala
