/*
 * Builds the application frame inside a given widget and ties the header to the router.
 * buildAppFrame() gives the router its shell factory and pages first, then creates MyApp and puts
 * the router's widget in it. The hook from headerOpenHook() goes from permission code to access
 * check, page lookup and finally the push, run as a guarded task. The hooks sit in the shared
 * PosHeaderHooks and keep a bare container pointer, so the container must outlive their use.
 */
#include "providers/app_frame.h"

#include <QDebug>
#include <QLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/my_app.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/sign_in_hooks.h"
#include "presentation/pages/app_shell.h"
#include "presentation/widgets/connection_status_led.h"
#include "presentation/widgets/pos_header.h"
#include "presentation/widgets/rbac_guard.h"
#include "providers/app_pages.h"
#include "providers/shared_hardware_presence_hook.h"
#include "providers/shell_providers.h"
#include "providers/sync_providers.h"

namespace korvala {

namespace {

QString headerLabelOf(const QString& path) {
    return path == PosHeader::settingsPath ? QStringLiteral("Ayarlar Yetkisi") : QStringLiteral("Raporlar Yetkisi");
}

// Takes copies, since reference parameters of a coroutine could dangle once it suspends.
QCoro::Task<> pushHeaderPath(QPointer<Router> router, QString path) {
    if (router) co_await router->push(std::move(path));
}

}  // namespace

std::function<void(const QString& path, const QString& permission)> headerOpenHook(ProviderContainer& container,
                                                                                     Router& router, QWidget* context) {
    ProviderContainer* const owner = &container;
    const QPointer<Router> routerGuard(&router);
    const QPointer<QWidget> contextGuard(context);
    return [owner, routerGuard, contextGuard](const QString& path, const QString& permission) {
        const std::optional<Permission> needed = Permissions::tryFromCode(permission);
        // An unknown permission code opens nothing, rather than opening the page unchecked.
        if (!needed || !routerGuard) {
            qDebug().noquote() << "[Header] nothing to open for" << path;
            return;
        }
        requirePermissionAccess(
            contextGuard.data(), *owner,
            [routerGuard, path](const QString&, const QString&) {
                // Checked again in case the router went between the press and the grant.
                if (!routerGuard) return;
                if (!routerGuard->pageFactory(path)) {
                    qDebug().noquote() << "[Header] no page yet for" << path;
                    return;
                }
                GuardedTaskRunner::start(routerGuard.data(), pushHeaderPath(routerGuard, path),
                                         QStringLiteral("[Header] open"));
            },
            *needed, headerLabelOf(path));
    };
}

MyApp* buildAppFrame(ProviderContainer& container, QWidget* place) {
    const std::shared_ptr<Router> router = container.read(routerProvider);
    // The router stores the factory, so the lambda takes a bare pointer: a shared one would make
    // the router own itself and never be freed.
    Router* const routerPointer = router.get();
    router->setShellFactory([&container, routerPointer](QWidget* parent) -> RouterShell* {
        return new AppShell(container, *routerPointer, parent);
    });
    registerAppPages(container, *router);
    ProviderContainer* lit = &container;
    PosHeaderHooks::instance().makeConnectionLight = [lit](QWidget* parent) -> QWidget* {
        return new ConnectionStatusLed(*lit, parent);
    };
    // Read to have them built; the values are not used here.
    container.read(signInHooksProvider);
    container.read(sharedHardwarePresenceHookProvider);
    // Creates the scheduler; it follows the session on its own from here.
    container.read(syncProvider);

    auto* app = new MyApp(container, place);
    app->setObjectName(QStringLiteral("myApp"));
    // Set once MyApp exists, as it is the context of the access check.
    PosHeaderHooks::instance().open = headerOpenHook(container, *router, app);
    app->setContent(router->widget());
    // Reuses the place's layout, which also holds the start title, as a widget takes only one.
    QLayout* layout = place->layout() ? place->layout() : new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(app);
    return app;
}

}  // namespace korvala
