#pragma once

#include <memory>

#include "platform/state/provider.h"

class QObject;

namespace korvala {

class AboutController;
class ProviderContainer;
class SupportController;
class UpdateOfferWatcher;

namespace about_support_providers_detail {
std::shared_ptr<AboutController> createAboutController(Ref& ref);
std::shared_ptr<SupportController> createSupportController(Ref& ref);
}  // namespace about_support_providers_detail

// Reads the release service, the version, the device, the sign-in and the crash reporter at
// each call; the update dialog opens with open().
inline const Provider<AboutController> aboutControllerProvider{QStringLiteral("aboutControllerProvider"),
                                                               about_support_providers_detail::createAboutController};

// Over portalRepositoryProvider; one per container, so a retried ticket or reply keeps its key
// across the support page's reopening.
inline const Provider<SupportController> supportControllerProvider{
    QStringLiteral("supportControllerProvider"), about_support_providers_detail::createSupportController};

// The notices of the periodic update offer, whose "Göster" opens the about page through the
// settings hub's entry; lives as long as `parent`.
UpdateOfferWatcher* startUpdateOfferWatcher(ProviderContainer& container, QObject* parent);

}  // namespace korvala
