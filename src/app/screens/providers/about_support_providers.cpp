/*
 * Hands the about and support controllers what they need from the provider container and starts
 * the watcher of update offers. The about controller gets callbacks that read the container when
 * called, so a user who signs in later is seen without rebuilding it; the support controller takes
 * its repository when it is built. The about callbacks and the watcher's action keep a bare
 * container pointer, so the container must outlive both.
 */
#include "providers/about_support_providers.h"

#include "config/router.h"
#include "domain/models/auth_user.h"
#include "domain/services/device_manager.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/version_checker.h"
#include "platform/crash_reporter.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/about_controller.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/controllers/support_controller.h"
#include "presentation/controllers/update_offer_watcher.h"
#include "presentation/widgets/update_dialog.h"
#include "providers/auth_providers.h"
#include "providers/hardware_providers.h"
#include "providers/network_providers.h"
#include "providers/upkeep_providers.h"

namespace korvala {

namespace about_support_providers_detail {

std::shared_ptr<AboutController> createAboutController(Ref& ref) {
    // The container outlives what it built.
    ProviderContainer* const container = &ref.container();
    AboutControllerServices services;
    services.releases = [container] { return container->read(releaseManagerServiceProvider); };
    services.appVersion = [] { return VersionChecker().getAppVersion(); };
    // Without a device manager this gives an empty string, while the company and token callbacks
    // give no value.
    services.deviceId = [container] {
        const std::shared_ptr<DeviceManager> devices = container->read(deviceManagerProvider);
        return devices ? devices->getDeviceId() : QString();
    };
    // No value has two sources: nobody is signed in, or the signed-in user has no company.
    services.companyId = [container]() -> std::optional<QString> {
        const std::shared_ptr<const AuthUser> user = container->read(currentUserProvider);
        return user ? user->companyId : std::nullopt;
    };
    services.storedAccessToken = [container]() -> std::optional<QString> {
        const std::shared_ptr<AuthService> auth = container->read(authServiceProvider);
        return auth ? auth->getJwtToken() : std::nullopt;
    };
    // Read from the client, not from the sign-in service as above, so the two tokens need not
    // agree.
    services.clientAccessToken = [container]() -> std::optional<QString> {
        const std::shared_ptr<ApiClient> client = container->read(apiClientProvider);
        return client ? client->jwtToken() : std::nullopt;
    };
    services.reporter = [] { return &CrashReporter::instance(); };
    services.presentDialog = &showUpdateDialog;
    return std::make_shared<AboutController>(std::move(services));
}

std::shared_ptr<SupportController> createSupportController(Ref& ref) {
    return std::make_shared<SupportController>(ref.watch(portalRepositoryProvider));
}

}  // namespace about_support_providers_detail

// `parent` owns the watcher and must go before `container`, whose address the about action keeps;
// AppCompositionRoot passes its attempt context for that.
UpdateOfferWatcher* startUpdateOfferWatcher(ProviderContainer& container, QObject* parent) {
    ProviderContainer* const held = &container;
    auto openAbout = [held] {
        const std::shared_ptr<Router> router = held->read(routerProvider);
        if (router) openSettingsEntry(nullptr, *held, *router, QStringLiteral("about"));
    };
    return new UpdateOfferWatcher(container.read(updateOfferProvider.notifier), std::move(openAbout), {}, parent);
}

}  // namespace korvala
