/*
 * Fills the router's table: a path goes in with a builder, and a page object is made when its
 * builder is called, so registering builds no screen. Part of the builders stand here as lambdas;
 * the rest come from register functions declared in the pages' own headers. The onboarding paths
 * are grouped in a local helper that registerAppPages calls along the way. The lambdas hold the
 * container by reference and the router by pointer, so both must outlive the router's use of them.
 */
#include "providers/app_pages.h"

#include "config/router.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/admin/admin_page.h"
#include "presentation/pages/calculators_page.h"
#include "presentation/pages/collection_page.h"
#include "presentation/pages/customer_details_page.h"
#include "presentation/pages/customer_form_page.h"
#include "presentation/pages/customers_page.h"
#include "presentation/pages/end_of_day_page.h"
#include "presentation/pages/forgot_password_page.h"
#include "presentation/pages/home_page.h"
#include "presentation/pages/login_form_page.h"
#include "presentation/pages/login_page.h"
#include "presentation/pages/order_details/order_details_entry.h"
#include "presentation/pages/orders_page.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/pages/product_form_page.h"
#include "presentation/pages/products_page.h"
#include "presentation/pages/onboarding/bootstrap_loading_view.h"
#include "presentation/pages/onboarding/onboarding_splash_screen.h"
#include "presentation/pages/onboarding/onboarding_step1_page.h"
#include "presentation/pages/onboarding/onboarding_step2_page.h"
#include "presentation/pages/onboarding/onboarding_success_page.h"
#include "presentation/pages/register_page.h"
#include "presentation/pages/reports_page.h"
#include "presentation/pages/settings/about_page.h"
#include "presentation/pages/settings/account_page.h"
#include "presentation/pages/settings/backup_manage_page.h"
#include "presentation/pages/gib_invoices_page.h"
#include "presentation/pages/settings/business_info_page.h"
#include "presentation/pages/settings/widgets/user_management_page.h"
#include "presentation/pages/settings/catalog_import_wizard_page.h"
#include "presentation/pages/settings/catalog_settings_page.h"
#include "presentation/pages/settings/hardware_test_page.h"
#include "presentation/pages/settings/label_template_editor_page.h"
#include "presentation/pages/settings/support_page.h"
#include "presentation/pages/settings/widgets/sms_settings_sheet.h"
#include "presentation/pages/settings_page.h"
#include "presentation/pages/warehouse_details_page.h"
#include "presentation/pages/sale_details_page.h"
#include "presentation/pages/sales_history_page.h"
#include "presentation/pages/sales_page.h"
#include "presentation/pages/data_transfer_page.h"
#include "providers/auth_providers.h"

namespace korvala {

namespace {

// Registers the first-run screens. The splash takes only the router, the two steps and the success
// page take the container as well, and the bootstrap view takes a finishing callback in place of
// the router.
void registerOnboardingPages(ProviderContainer& container, Router& router) {
    // The builders copy this pointer, so they stay usable after the function has returned; what
    // they depend on is the Router object itself.
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/onboarding"),
                        [routerPointer](const RouteState&) { return new OnboardingSplashScreen(*routerPointer); });
    router.registerPage(QStringLiteral("/onboarding/business"), [&container, routerPointer](const RouteState&) {
        return new OnboardingStep1Page(container, *routerPointer);
    });
    router.registerPage(QStringLiteral("/onboarding/admin"), [&container, routerPointer](const RouteState&) {
        return new OnboardingStep2Page(container, *routerPointer);
    });
    router.registerPage(QStringLiteral("/onboarding/success"), [&container, routerPointer](const RouteState&) {
        return new OnboardingSuccessPage(container, *routerPointer);
    });
    // The loading view is not given the router. It learns where to go next only through the
    // callback, so the end of the onboarding flow is decided here and not in the view.
    router.registerPage(QStringLiteral("/onboarding/bootstrap"), [&container, routerPointer](const RouteState&) {
        return new BootstrapLoadingView(container, [&container, routerPointer] {
            // Cleared before the move to "/", so code that runs during the navigation and reads
            // the gate finds it false already. With the two lines swapped, it would still read
            // true at that moment.
            container.read(pendingAuthPostFlowGateProvider.notifier)->set(false);
            routerPointer->go(QStringLiteral("/"));
        });
    });
}

}  // namespace

// Registers the signed-out pages first, then onboarding, then the working screens. A new screen
// needs its call added here, either as a lambda or through a register function of its own page.
// The pages are returned by plain new, so whoever calls a builder takes over the object.
void registerAppPages(ProviderContainer& container, Router& router) {
    Router* const routerPointer = &router;
    router.registerPage(QStringLiteral("/login"), [&container, routerPointer](const RouteState&) {
        return new LoginPage(container, *routerPointer);
    });
    router.registerPage(QStringLiteral("/login/form"), [&container, routerPointer](const RouteState&) {
        return new LoginFormPage(container, *routerPointer);
    });
    router.registerPage(QStringLiteral("/register"), [&container, routerPointer](const RouteState&) {
        return new RegisterPage(container, *routerPointer);
    });
    router.registerPage(QStringLiteral("/forgot-password"), [&container, routerPointer](const RouteState&) {
        return new ForgotPasswordPage(container, *routerPointer);
    });
    // The local helper takes the container first, while the register functions below take the
    // router first; keep the two orders apart when adding a call.
    registerOnboardingPages(container, router);
    registerLabelTemplateEditorPage(router, container);
    registerSalesPage(router, container);
    // The history page gets the container alone, so its builder does not capture the router
    // pointer.
    router.registerPage(QStringLiteral("/sales/history"),
                        [&container](const RouteState&) { return new SalesHistoryPage(container); });
    // The name after the colon and the key read from pathParameters must be the same word. For
    // "/sales/detail/42" the page is built with the id "42"; renaming one side alone would leave
    // the page without its sale.
    router.registerPage(QStringLiteral("/sales/detail/:id"), [&container](const RouteState& state) {
        return new SaleDetailsPage(container, state.pathParameters.value(QStringLiteral("id")));
    });
    registerHardwareTestPage(router, container);
    registerSettingsPage(router, container);
    registerCalculatorsPage(router, container);
    registerProductFormPages(router, container);
    registerCollectionPage(router, container);
    registerCustomerFormPages(router, container);
    registerCustomersPage(router, container);
    registerReportsPages(router, container);
    registerOrdersPage(router, container);
    registerOrderDetailsPage(router, container);
    registerProductsPage(router, container);
    registerCatalogSettingsPage(router, container);
    registerOrderCreationPage(router, container);
    registerCustomerDetailsPage(router, container);
    registerBusinessInfoPage(router, container);
    registerAccountPage(router, container);
    registerAdminPages(router, container);
    registerHomePage(router, container);
    registerCatalogImportWizardPage(router, container);
    registerUserManagementPage(router, container);
    registerBackupManagePage(router, container);
    registerSmsSettingsSheet(router, container);
    registerGibInvoicesPage(router, container);
    registerAboutPage(router, container);
    registerSupportPage(router, container);
    registerWarehouseScreens(router, container);
    registerDataTransferPages(router, container);
}

}  // namespace korvala
