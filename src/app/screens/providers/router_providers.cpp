#include "config/router.h"

#include "platform/state/provider_container.h"
#include "presentation/controllers/route_redirect.h"
#include "providers/auth_providers.h"

namespace korvala::router_detail {

std::shared_ptr<Router> createRouter(Ref& ref) {
    ProviderContainer& container = ref.container();
    // Navigation after the container ended finds nobody signed in.
    auto isLive = std::make_shared<bool>(true);
    auto redirect = [&container, isLive](const QString& location, const RouteGuard* guard) {
        if (!*isLive) return routeRedirect(nullptr, false, location, guard);
        const std::shared_ptr<const AuthUser> user = container.read(currentUserProvider);
        const std::shared_ptr<const bool> gate = container.read(pendingAuthPostFlowGateProvider.state);
        return routeRedirect(user.get(), gate && *gate, location, guard);
    };
    struct Held {
        std::shared_ptr<Router> router;
        ListenerSubscription user;
        ListenerSubscription gate;
    };
    auto held = std::make_shared<Held>();
    held->router = std::make_shared<Router>(std::move(redirect));
    Router* router = held->router.get();
    // A sign-out or a lost right moves the user off a guarded page at once. A session being
    // read again (loading, as after a restore) is no sign-out: its outcome decides.
    held->user = container.listen(currentUserProvider, [router, &container](const std::shared_ptr<const AuthUser>&) {
        if (container.exists(authNotifierProvider.notifier) && container.read(authNotifierProvider.notifier)->state().isLoading()) {
            return;
        }
        router->refresh();
    });
    held->gate = container.listen(pendingAuthPostFlowGateProvider.state,
                                  [router](const std::shared_ptr<const bool>&) { router->refresh(); });
    ref.onDispose([isLive, weak = std::weak_ptr<Held>(held)] {
        *isLive = false;
        if (const auto alive = weak.lock()) {
            alive->user.cancel();
            alive->gate.cancel();
        }
    });
    return std::shared_ptr<Router>(held, router);
}

}  // namespace korvala::router_detail
