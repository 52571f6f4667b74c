#pragma once

#include <QString>
#include <QStringList>

#include "domain/notifications/notification_event_key.h"
#include "domain/notifications/template_variables.h"
#include "platform/json.h"

namespace korvala {

// One resolved WhatsApp notice, as the handler hands it to the outbox.
struct WhatsAppNotice {
    QString clientEventId;  // a fresh UUID per notice
    NotificationEventKey eventType = NotificationEventKey::saleCreated;
    QString phone;         // as the handler found it
    QString fallbackBody;  // the filled text
    TemplateVariables variables;
};

// The outbox entry of a notice: the cloud's template parameters of the event, in their order
// (a missing variable is the empty text), and the filled text as the fallback body.
Json whatsAppRequestOf(const WhatsAppNotice& notice);
// The variable names behind those parameters.
QStringList whatsAppParameterNames(NotificationEventKey key, const TemplateVariables& variables);

}  // namespace korvala
