#pragma once

#include <QString>
#include <optional>

#include "domain/notifications/notification_event_key.h"
#include "domain/notifications/template_variables.h"

namespace korvala {

struct Settings;

enum class NotificationTemplateChannel { sms, whatsapp };

// Picks the text of an event on one channel from the shop's template list (Settings.smsTemplate,
// JSON) or the built-in texts, and fills its placeholders. No state; nothing throws: a list that
// does not parse or holds unexpected values gives none, and none means nothing goes out.
class TemplateResolver {
public:
    // The SMS text; none unless SMS is on and the shop keeps a template list.
    std::optional<QString> resolve(NotificationEventKey key, const Settings& settings,
                                   const TemplateVariables& variables) const;
    // resolve() of the balance reminder.
    std::optional<QString> resolveSms(const Settings& settings, const TemplateVariables& variables) const;
    // The WhatsApp text; no settings switch is read, the list's own switches decide.
    std::optional<QString> resolveWhatsApp(NotificationEventKey key, const Settings& settings,
                                           const TemplateVariables& variables) const;

    // The unfilled text the list chooses for the event.
    std::optional<QString> findTemplate(NotificationEventKey key, const QString& templateList,
                                        NotificationTemplateChannel channel) const;
    // Fills every placeholder in one pass over `text`: an inserted value is never read for
    // placeholders again. A placeholder without a value stays as written.
    QString fillTokens(const QString& text, const TemplateVariables& variables, bool isWhatsApp) const;
};

}  // namespace korvala
