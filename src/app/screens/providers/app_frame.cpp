#include "providers/app_frame.h"

#include <QLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/router.h"
#include "config/theme/my_app.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/sign_in_hooks.h"
#include "presentation/pages/app_shell.h"
#include "presentation/widgets/connection_status_led.h"
#include "presentation/widgets/pos_header.h"
#include "providers/app_pages.h"
#include "providers/shared_hardware_presence_hook.h"
#include "providers/shell_providers.h"
#include "providers/sync_providers.h"

namespace korvala {

MyApp* buildAppFrame(ProviderContainer& container, QWidget* place) {
    const std::shared_ptr<Router> router = container.read(routerProvider);
    Router* const routerPointer = router.get();
    router->setShellFactory([&container, routerPointer](QWidget* parent) -> RouterShell* {
        return new AppShell(container, *routerPointer, parent);
    });
    registerAppPages(container, *router);
    ProviderContainer* lit = &container;
    PosHeaderHooks::instance().makeConnectionLight = [lit](QWidget* parent) -> QWidget* {
        return new ConnectionStatusLed(*lit, parent);
    };
    container.read(signInHooksProvider);
    container.read(sharedHardwarePresenceHookProvider);
    // Creates the scheduler; it follows the session on its own from here.
    container.read(syncProvider);

    auto* app = new MyApp(container, place);
    app->setObjectName(QStringLiteral("myApp"));
    app->setContent(router->widget());
    QLayout* layout = place->layout() ? place->layout() : new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(app);
    return app;
}

}  // namespace korvala
