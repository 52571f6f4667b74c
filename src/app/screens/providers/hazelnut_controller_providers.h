#pragma once

#include <memory>

#include "platform/state/provider.h"
#include "presentation/controllers/hazelnut_controller.h"

namespace korvala {

class ProviderContainer;
class WhatsAppEventQueue;

namespace hazelnut_controller_providers_detail {
std::shared_ptr<HazelnutController> createController(Ref& ref);
}  // namespace hazelnut_controller_providers_detail

// The parts the controller reads from `container` at each call: screens' values dropped by
// name, the sync pass, the publisher, the customer and settings stores, the printing service.
HazelnutControllerParts hazelnutControllerParts(ProviderContainer& container,
                                                std::shared_ptr<IHazelnutRepository> repository);

// The shop's one WhatsApp outbox as the send sees it; none while there is no outbox.
std::shared_ptr<WhatsAppEventQueue> whatsAppEventQueueOf(ProviderContainer& container);

// Built on the hazelnut store that serves the shop, again whenever that changes.
inline const Provider<HazelnutController> hazelnutControllerProvider{
    QStringLiteral("hazelnutControllerProvider"), hazelnut_controller_providers_detail::createController};

}  // namespace korvala
