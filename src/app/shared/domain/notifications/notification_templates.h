#pragma once

#include <QString>
#include <optional>

#include "domain/notifications/notification_event_key.h"

namespace korvala {

// The built-in texts of every event, before their placeholders are filled.
QString defaultWhatsAppTemplate(NotificationEventKey key);
QString defaultSmsTemplate(NotificationEventKey key);
// By a template list's id: WhatsApp knows the aliases too, SMS only the event keys.
std::optional<QString> builtInWhatsAppTemplate(const QString& idOrAlias);
std::optional<QString> builtInSmsTemplate(const QString& id);

}  // namespace korvala
