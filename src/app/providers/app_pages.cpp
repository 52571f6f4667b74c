#include "providers/app_pages.h"

#include "config/router.h"
#include "platform/state/provider_container.h"
#include "presentation/pages/settings/hardware_test_page.h"
#include "presentation/pages/settings/label_template_editor_page.h"

namespace korvala {

void registerAppPages(ProviderContainer& container, Router& router) {
    registerLabelTemplateEditorPage(router, container);
    registerHardwareTestPage(router, container);
}

}  // namespace korvala
