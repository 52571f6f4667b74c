#include "domain/notifications/template_resolver.h"

#include "domain/models/settings.h"
#include "domain/notifications/notification_templates.h"
#include "domain/notifications/template_entry_text.h"
#include "platform/json.h"

namespace korvala {

namespace {

bool isBoolean(const Json& object, const char* key, bool value) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>() == value;
}

bool isAbsentOrNull(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null();
}

std::optional<QString> textForm(const Json& object, const char* key) { return templateMemberText(object, key); }

// The entry's SMS text: "sms_template", or the older "template" when that is absent or null.
std::optional<QString> smsTextOf(const Json& entry) {
    return textForm(entry, isAbsentOrNull(entry, "sms_template") ? "template" : "sms_template");
}

bool isUncustomised(const std::optional<QString>& whatsApp, const std::optional<QString>& sms, bool isCustom) {
    if (!whatsApp || whatsApp->isEmpty()) return true;
    if (sms && *whatsApp == *sms) return true;
    if (isCustom) return false;
    return whatsApp->startsWith(QStringLiteral("Merhaba ")) ||
           whatsApp->startsWith(QStringLiteral("Merhaba {customer}")) ||
           whatsApp->startsWith(QStringLiteral("Sayın {customer}, {id} numaralı"));
}

template <typename Lookup>
std::optional<QString> firstBuiltIn(Lookup lookup, const QString& entryId, NotificationEventKey key) {
    if (auto text = lookup(entryId)) return text;
    if (auto text = lookup(wireValue(key))) return text;
    if (const auto alias = aliasOf(key)) return lookup(*alias);
    return std::nullopt;
}

std::optional<QString> whatsAppChoice(const Json& entry, const QString& entryId, NotificationEventKey key) {
    const bool isCustom = isBoolean(entry, "whatsapp_custom", true);
    std::optional<QString> whatsApp = textForm(entry, "whatsapp_template");
    if (whatsApp) *whatsApp = whatsApp->trimmed();
    std::optional<QString> sms = smsTextOf(entry);
    if (sms) *sms = sms->trimmed();
    const bool isOwnText = !isUncustomised(whatsApp, sms, isCustom);
    if (isBoolean(entry, "whatsapp_enabled", false)) return std::nullopt;
    if (isBoolean(entry, "whatsapp_enabled", true) || isOwnText) {
        const std::optional<QString> builtIn = firstBuiltIn(builtInWhatsAppTemplate, entryId, key);
        if (isOwnText && (isCustom || !builtIn)) return whatsApp;
        return builtIn;
    }
    return std::nullopt;
}

std::optional<QString> smsChoice(const Json& entry, const QString& entryId, NotificationEventKey key) {
    const char* switchKey = isAbsentOrNull(entry, "sms_enabled") ? "enabled" : "sms_enabled";
    if (!isBoolean(entry, switchKey, true)) return std::nullopt;
    const std::optional<QString> text = smsTextOf(entry);
    if (text && !text->trimmed().isEmpty()) return text;
    return firstBuiltIn(builtInSmsTemplate, entryId, key);
}

bool resolverIsBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// What a placeholder of `name` becomes, or none when it stays as written.
std::optional<QString> replacementOf(const QString& name, const TemplateVariables& variables, bool isWhatsApp) {
    const auto channelValue = [&](const char* whatsAppName, const char* smsName) {
        return variables.valueOr(QString::fromLatin1(isWhatsApp ? whatsAppName : smsName));
    };
    if (name == QLatin1String("note_line")) return channelValue("note_line", "sms_note_line");
    if (name == QLatin1String("discount_line")) return channelValue("discount_line", "sms_discount_line");
    if (name == QLatin1String("sms_note_line") || name == QLatin1String("sms_discount_line")) {
        return isWhatsApp ? QString() : variables.valueOr(name);
    }
    if (name.startsWith(QLatin1String("whatsapp_")) || name.startsWith(QLatin1String("sms_"))) return std::nullopt;
    if (name == QLatin1String("items")) {
        if (!variables.contains(name)) return std::nullopt;
        return variables.value(isWhatsApp ? QStringLiteral("whatsapp_items") : QStringLiteral("sms_items"))
            .value_or(variables.valueOr(name));
    }
    return variables.value(name);
}

}  // namespace

std::optional<QString> TemplateResolver::resolve(NotificationEventKey key, const Settings& settings,
                                                 const TemplateVariables& variables) const {
    if (!settings.smsEnabled || resolverIsBlank(settings.smsTemplate)) return std::nullopt;
    const std::optional<QString> text = findTemplate(key, *settings.smsTemplate, NotificationTemplateChannel::sms);
    if (!text) return std::nullopt;
    return fillTokens(*text, variables, false);
}

std::optional<QString> TemplateResolver::resolveSms(const Settings& settings,
                                                    const TemplateVariables& variables) const {
    return resolve(NotificationEventKey::balanceReminder, settings, variables);
}

std::optional<QString> TemplateResolver::resolveWhatsApp(NotificationEventKey key, const Settings& settings,
                                                         const TemplateVariables& variables) const {
    const std::optional<QString> text =
        resolverIsBlank(settings.smsTemplate) ? std::optional<QString>(defaultWhatsAppTemplate(key))
                                      : findTemplate(key, *settings.smsTemplate, NotificationTemplateChannel::whatsapp);
    if (!text) return std::nullopt;
    return fillTokens(*text, variables, true);
}

std::optional<QString> TemplateResolver::findTemplate(NotificationEventKey key, const QString& templateList,
                                                      NotificationTemplateChannel channel) const {
    try {
        // tryParseJson refuses lists nested too deep to walk safely.
        const std::optional<Json> list = tryParseJson(templateList.toUtf8());
        if (!list || !list->is_array()) return std::nullopt;
        QStringList ids{wireValue(key)};
        if (const auto alias = aliasOf(key)) ids.append(*alias);
        for (const Json& entry : *list) {
            if (!entry.is_object()) continue;
            const std::optional<QString> id = textForm(entry, "id");
            if (!id || !ids.contains(*id)) continue;
            switch (channel) {
            case NotificationTemplateChannel::whatsapp:
                return whatsAppChoice(entry, *id, key);
            case NotificationTemplateChannel::sms:
                return smsChoice(entry, *id, key);
            }
        }
        switch (channel) {
        case NotificationTemplateChannel::whatsapp:
            return defaultWhatsAppTemplate(key);
        case NotificationTemplateChannel::sms:
            if (key == NotificationEventKey::hazelnutEscrowCreated || key == NotificationEventKey::hazelnutPriceCut) {
                return defaultSmsTemplate(key);
            }
            return std::nullopt;
        }
    } catch (const std::exception&) {
        // A list of unexpected shape sends nothing on this channel, as a list that does not parse.
    }
    return std::nullopt;
}

QString TemplateResolver::fillTokens(const QString& text, const TemplateVariables& variables, bool isWhatsApp) const {
    QString filled;
    filled.reserve(text.size() + 256);
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'{', at);
        if (open < 0) {
            filled += QStringView(text).mid(at);
            break;
        }
        filled += QStringView(text).mid(at, open - at);
        const qsizetype close = text.indexOf(u'}', open + 1);
        const QString name = close < 0 ? QString() : text.mid(open + 1, close - open - 1);
        const std::optional<QString> replacement =
            name.isEmpty() || name.contains(u'{') ? std::nullopt : replacementOf(name, variables, isWhatsApp);
        if (!replacement) {
            filled += u'{';
            at = open + 1;
            continue;
        }
        filled += *replacement;
        at = close + 1;
    }
    const QString three(3, u'\n');
    const QString two(2, u'\n');
    while (filled.contains(three)) filled.replace(three, two);
    return filled;
}

}  // namespace korvala
