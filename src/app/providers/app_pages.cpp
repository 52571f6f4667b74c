#include "providers/app_pages.h"

#include "config/router.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/sale_details_page.h"
#include "presentation/pages/sales_history_page.h"

namespace korvala {

void registerAppPages(ProviderContainer& container, Router& router) {
    router.registerPage(QStringLiteral("/sales/history"),
                        [&container](const RouteState&) { return new SalesHistoryPage(container); });
    router.registerPage(QStringLiteral("/sales/detail/:id"), [&container](const RouteState& state) {
        return new SaleDetailsPage(container, state.pathParameters.value(QStringLiteral("id")));
    });
}

}  // namespace korvala
