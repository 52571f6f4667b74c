/*
 * Calls the opener's callback outside the try, so what it throws reaches the caller; without one,
 * it pops the router just when there is a router with something to pop, and otherwise does
 * nothing.
 */
#include "presentation/pages/settings/settings_page_back.h"

#include <QDebug>
#include <exception>

#include "config/router.h"
#include "platform/state/provider_container.h"

namespace korvala {

void goBackFromSettingsPage(ProviderContainer& container, const std::function<void()>& openersBack, const QString& tag) {
    if (openersBack) {
        openersBack();
        return;
    }
    try {
        if (const std::shared_ptr<Router> router = container.read(routerProvider); router && router->canPop()) router->pop();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[" + tag + "] back failed:" << error.what();
    }
}

}  // namespace korvala
