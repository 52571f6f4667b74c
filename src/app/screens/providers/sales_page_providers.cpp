#include "providers/sales_page_providers.h"

#include "platform/state/provider_container.h"

namespace korvala::sales_page_provider_detail {

std::shared_ptr<SalesPageController> salesPageController(Ref& ref) {
    return std::make_shared<SalesPageController>(ref.container(), SalesPageController::Options{});
}

}  // namespace korvala::sales_page_provider_detail
