#include "providers/app_pages.h"

#include "config/router.h"
#include "platform/state/provider_container.h"

namespace korvala {

void registerAppPages(ProviderContainer& container, Router& router) {
    // No screen has registered its page yet; each comes with its own line here.
    Q_UNUSED(container);
    Q_UNUSED(router);
}

}  // namespace korvala
