#pragma once

#include <QString>
#include <optional>

#include "presentation/widgets/sales/product_filter_sort_choices.h"

namespace korvala {

class ProviderContainer;

// The order picker's category, sort and stock filter: what the three orders filter providers
// hold, their saved copy and the once-per-run restore. Main thread.
namespace order_product_filters {

ProductFilterChoice current(ProviderContainer& container);
// One for a stock filter, one for a category that is not blank, one for a sort other than the
// order by name.
int activeCount(const ProductFilterChoice& choice);
// Once per run: the saved values go to the providers that are still empty.
void hydrate(ProviderContainer& container);
// "name_asc" becomes none; the providers take the choice and the saved copy follows it.
void apply(ProviderContainer& container, ProductFilterChoice choice);

}  // namespace order_product_filters

}  // namespace korvala
