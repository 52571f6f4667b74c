#pragma once

#include "domain/services/whatsapp_sender.h"
#include "platform/state/provider.h"

namespace korvala {

namespace whatsapp_sender_provider_detail {
std::shared_ptr<WhatsAppSender> createSender(Ref& ref);
}  // namespace whatsapp_sender_provider_detail

// The one WhatsApp sender of the customer, order and e-Arşiv screens: the hazelnut receipt
// send over the shop's outbox, its notices on the application's banner.
inline const Provider<WhatsAppSender> whatsAppSenderProvider{QStringLiteral("whatsAppSenderProvider"),
                                                            whatsapp_sender_provider_detail::createSender};

}  // namespace korvala
