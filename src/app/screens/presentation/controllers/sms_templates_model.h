#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/json.h"

namespace korvala {

// The notification settings' template list: loading every shape older versions stored, the
// tiles' derived values and the edit dialog's rules. Pure functions; nothing here throws.

struct SmsTemplateLoad {
    // A JSON array of entry objects, the normalised list the page edits and saves.
    Json list = Json::array();
    // A stored, non-blank list that could not be read: the built-in list stands in for it,
    // while the sender, reading the same text, sends nothing until it is saved again.
    bool isStoredListUnreadable = false;
};

// The twelve built-in entries, in their order, built afresh.
Json builtInSmsTemplateList();
SmsTemplateLoad loadSmsTemplates(const std::optional<QString>& stored);
Json parseFlexibleSmsTemplates(const std::optional<QString>& stored);

// "sale" → "sale_created" and the other three aliases; any other id unchanged.
QString canonicalEventId(const QString& id);
// The twelve event ids that send an automatic message, in their order.
const QStringList& smsTemplateEventIds();
bool isSmsEventId(const QString& id);
QString triggerLabel(const QString& eventId);

struct SmsTemplateTile {
    QString name;
    QString eventId;
    QString trigger;
    QString preview;
    std::optional<QString> defaultText;
    bool isEventTemplate = false;
    bool isCustom = false;
    bool isOn = false;
    bool isHighlighted = false;  // linked and on
    bool canToggle = false;
    bool offersLink = false;
    bool offersReset = false;
    bool offersDelete = false;
    bool operator==(const SmsTemplateTile&) const = default;
};

SmsTemplateTile smsTemplateTile(const Json& entry, bool isLinked);

// The master switch has no flag of its own: it reads and writes the events' WhatsApp flags.
bool isWhatsAppEventTemplate(const Json& entry);
bool isWhatsAppMasterOn(const Json& list, bool isLinked);
// On: every event template back on when nothing is remembered, else only the remembered events.
// Off: every event template off, and the events that were on remembered (an empty set keeps
// the earlier memory). Other templates are never touched.
void applyWhatsAppMaster(Json& list, bool isOn, std::optional<std::set<QString>>& remembered);

// The edit dialog.
struct SmsTemplateChoice {
    QString value;
    QString label;
};
const std::vector<SmsTemplateChoice>& smsTemplateEventChoices();
const std::vector<SmsTemplateChoice>& smsTemplatePlaceholders();

// The event the dialog opens with: the entry's id in its full form, "sale_created" for a new
// entry, no id or an id outside the event set.
QString editOpeningEvent(const std::optional<Json>& entry);
QString editOpeningMessage(const std::optional<Json>& entry);

struct SmsTemplateEditErrors {
    std::optional<QString> name;
    std::optional<QString> message;
    bool any() const { return name || message; }
};
SmsTemplateEditErrors validateTemplateEdit(const QString& name, const QString& message);

// The entry handed back on "Kaydet": every member of the opened one kept.
Json savedTemplateEntry(const std::optional<Json>& opened, const QString& name, const QString& eventId,
                        const QString& message);

struct PlaceholderInsertion {
    QString text;
    int caret = 0;
};
// With no cursor (a start below 0) the placeholder goes at the end; otherwise it replaces the
// selection and the caret follows it.
PlaceholderInsertion insertPlaceholder(const QString& text, int selectionStart, int selectionEnd,
                                       const QString& placeholder);

}  // namespace korvala
