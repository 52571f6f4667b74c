/*
 * Maps the keys of settings entries to the way they open, and opens them. The registry is filled
 * once by its provider with routes and with the openers of the GIB helpers. A request looks up its
 * key, passes the permission guard if the hub entry names one, and ends in openNow, which pushes a
 * route or calls an action. Because the guard can answer later, the opener is carried by copy and
 * the router and widget by guarded pointers.
 */
#include "presentation/controllers/settings_entry_registry.h"

#include <QDebug>
#include <QPointer>

#include "config/router.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/settings_hub_model.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/gib_invoice_screen_providers.h"

namespace korvala {

namespace {

// Takes the route by value, because a coroutine's frame must own what it uses after a suspension.
// A router that is already gone makes this a no-op.
QCoro::Task<> pushEntryRoute(QPointer<Router> router, QString route) {
    if (router) co_await router->push(std::move(route));
}

// A route takes precedence over an action; an opener with neither does nothing. The push runs as a
// task tied to the router, not to the widget, so closing the widget does not end it.
void openNow(QWidget* context, Router& router, const SettingsEntryOpener& opener) {
    if (!opener.route.isEmpty()) {
        GuardedTaskRunner::start(&router, pushEntryRoute(QPointer<Router>(&router), opener.route),
                                 QStringLiteral("[Settings] open entry"));
        return;
    }
    if (opener.open) opener.open(context);
}

}  // namespace

void SettingsEntryRegistry::registerRoute(const QString& key, const QString& route) {
    // Assignment replaces an earlier opener for the key, action included, so the last registration
    // counts.
    openers_[key] = SettingsEntryOpener{route, {}};
}

void SettingsEntryRegistry::registerAction(const QString& key, std::function<void(QWidget* context)> open) {
    openers_[key] = SettingsEntryOpener{{}, std::move(open)};
}

// The pointer leads into the map. Registering other keys leaves it valid, but registering the same
// key again changes what it points to.
const SettingsEntryOpener* SettingsEntryRegistry::opener(const QString& key) const {
    const auto found = openers_.find(key);
    return found == openers_.end() ? nullptr : &found->second;
}

namespace settings_entry_registry_detail {

// Runs when the provider builds the registry. Keys must match those of the hub entries, since
// openSettingsEntry uses one key for both lookups.
std::shared_ptr<SettingsEntryRegistry> createRegistry(Ref& ref) {
    auto registry = std::make_shared<SettingsEntryRegistry>();
    registry->registerRoute(QStringLiteral("hardware"), QStringLiteral("/hardware"));
    registry->registerRoute(QStringLiteral("labelTemplates"), QStringLiteral("/settings/label-templates"));
    registry->registerRoute(QStringLiteral("catalogSettings"), QStringLiteral("/settings/catalog"));
    registry->registerRoute(QStringLiteral("businessInfo"), QStringLiteral("/settings/business"));
    registry->registerRoute(QStringLiteral("account"), QStringLiteral("/settings/account"));
    registry->registerRoute(QStringLiteral("adminPanel"), QStringLiteral("/admin"));
    registerGibSettingsEntry(*registry, ref.container());
    registry->registerRoute(QStringLiteral("userManagement"), QStringLiteral("/settings/users"));
    registry->registerRoute(QStringLiteral("backups"), QStringLiteral("/settings/backups"));
    registry->registerRoute(QStringLiteral("whatsappNotices"), QStringLiteral("/settings/notifications"));
    registerGibInvoicesEntry(*registry);
    registry->registerRoute(QStringLiteral("about"), QStringLiteral("/settings/about"));
    registry->registerRoute(QStringLiteral("support"), QStringLiteral("/settings/support"));
    // This entry and the danger zone share one page and differ in the mode of the query.
    registry->registerRoute(QStringLiteral("dataTransfer"), QStringLiteral("/settings/data?mode=transfer"));
    registry->registerRoute(QStringLiteral("dangerZone"), QStringLiteral("/settings/data?mode=dangerous"));
    return registry;
}

}  // namespace settings_entry_registry_detail

// True means that the key has an opener, not that a page appeared: the guard may still refuse
// after this has returned.
bool openSettingsEntry(QWidget* context, ProviderContainer& container, Router& router, const QString& key) {
    const std::shared_ptr<SettingsEntryRegistry> registry = container.read(settingsEntryRegistryProvider);
    const SettingsEntryOpener* found = registry->opener(key);
    if (!found) {
        qDebug().noquote() << "[Settings] no page for the entry" << key;
        return false;
    }
    // A copy: the action may run after a later registration replaced this one.
    const SettingsEntryOpener opener = *found;
    const SettingsEntry* entry = settingsHubEntry(key);
    // A key that the hub does not list, or lists without a permission, opens at once.
    if (!entry || !entry->guardPermission) {
        openNow(context, router, opener);
        return true;
    }
    // The guard's callback can run after this function has returned, when plain references might
    // dangle. Without the router nothing opens; a widget that has gone reaches openNow as null,
    // which a route does not use.
    const QPointer<Router> routerGuard(&router);
    const QPointer<QWidget> contextGuard(context);
    requirePermissionAccess(
        context, container,
        [routerGuard, contextGuard, opener](const QString&, const QString&) {
            if (routerGuard) openNow(contextGuard.data(), *routerGuard, opener);
        },
        *entry->guardPermission, entry->guardLabel);
    return true;
}

}  // namespace korvala
