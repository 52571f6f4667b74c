#pragma once

#include "presentation/controllers/collection_submission.h"
#include "providers/customer_providers.h"

namespace korvala {

class ProviderContainer;

// The collection page's customer: the customer detail family under the page's own name.
inline const auto& collectionCustomerDetailProvider = customerDetailProvider;

// The collection page's submission over the collection list, the settings, the print queue
// and the refreshes. The container outlives every submission.
CollectionSubmissionServices collectionSubmissionServices(ProviderContainer& container);

}  // namespace korvala
