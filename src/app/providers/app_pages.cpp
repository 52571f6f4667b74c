/*
 * Ties the app's paths to the pages that show them. Each registered factory creates its page when
 * called and keeps only references to the container and router, so both have to outlive the
 * factories and the pages built from them.
 */
#include "providers/app_pages.h"

#include "config/router.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/forgot_password_page.h"
#include "presentation/pages/login_form_page.h"
#include "presentation/pages/login_page.h"
#include "presentation/pages/settings/hardware_test_page.h"
#include "presentation/pages/settings/label_template_editor_page.h"
#include "presentation/pages/sale_details_page.h"
#include "presentation/pages/sales_history_page.h"
#include "presentation/pages/sales_page.h"

namespace korvala {

void registerAppPages(ProviderContainer& container, Router& router) {
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/login"), [&container, routerPointer](const RouteState&) {
        // The factory returns a bare new page and keeps no hold on it; its lifetime is up to the
        // receiver.
        return new LoginPage(container, *routerPointer);
    });
    router.registerPage(QStringLiteral("/login/form"), [&container, routerPointer](const RouteState&) {
        return new LoginFormPage(container, *routerPointer);
    });
    router.registerPage(QStringLiteral("/forgot-password"), [&container, routerPointer](const RouteState&) {
        return new ForgotPasswordPage(container, *routerPointer);
    });
    registerLabelTemplateEditorPage(router, container);
    registerSalesPage(router, container);
    router.registerPage(QStringLiteral("/sales/history"),
                        [&container](const RouteState&) { return new SalesHistoryPage(container); });
    router.registerPage(QStringLiteral("/sales/detail/:id"), [&container](const RouteState& state) {
        // The key has to match the ":id" of the path above. For "/sales/detail/42" the page gets
        // "42"; a different key would give an empty id.
        return new SaleDetailsPage(container, state.pathParameters.value(QStringLiteral("id")));
    });
    registerHardwareTestPage(router, container);
}

}  // namespace korvala
