#pragma once

#include "presentation/controllers/product_form_notifier.h"

namespace korvala {

class ProviderContainer;

// The product form's collaborators in `container`: the products page's list controller for the
// writes, the settings notifier for the VAT categories and the category pool to refresh.
// `uuids` and `clock` are kept by the caller while the form lives; none takes the defaults.
ProductFormNotifier::Services productFormServices(ProviderContainer& container, UuidSource* uuids = nullptr,
                                                  const Clock* clock = nullptr);

}  // namespace korvala
