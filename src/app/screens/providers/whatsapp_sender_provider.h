#pragma once

#include "domain/services/whatsapp_sender.h"
#include "platform/state/provider.h"

namespace korvala {

// The one WhatsApp sender of the customer and order screens; none until one is wired, and
// their reminder buttons stay disabled.
inline const Provider<WhatsAppSender> whatsAppSenderProvider{
    QStringLiteral("whatsAppSenderProvider"), [](Ref&) { return std::shared_ptr<WhatsAppSender>(); }};

}  // namespace korvala
