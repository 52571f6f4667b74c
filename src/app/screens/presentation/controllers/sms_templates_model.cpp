/*
 * Turns the stored template list into a usable JSON list and answers the page's questions about
 * it. Loading parses the text, normalises each entry's flags and texts, and appends missing
 * built-in entries; text it cannot use gives the built-in list instead. From an entry the other
 * functions derive the tile to draw, the texts an edit dialog opens with, and the entry to store
 * afterwards. The master switch functions change the WhatsApp flags of event entries together.
 * Short ids such as "sale" are mapped to event ids such as "sale_created" before they are compared
 * with the event set.
 */
#include "presentation/controllers/sms_templates_model.h"

#include <QDebug>
#include <algorithm>

#include "domain/notifications/notification_templates.h"
#include "domain/notifications/template_entry_text.h"

namespace korvala {

namespace {

// whatsAppOf is the key the WhatsApp text is looked up under. It differs from id in the first four
// rows, where "debt" uses "debt_created", and equals it in the rest.
struct BuiltIn {
    const char* id;
    const char* name;
    const char* sms;
    const char* whatsAppOf;
};

// Built once, on first use. The row order is the order of the default list.
const std::vector<BuiltIn>& builtIns() {
    static const std::vector<BuiltIn> list{
        {"sale", "Satış Onayı",
         "Merhaba {customer}, {id} numaralı satış işleminiz tamamlandı. Toplam: {amount}. {business}", "sale_created"},
        {"debt", "Vadeli Bakiye Kaydı",
         "Merhaba {customer}, {id} numaralı işlem sonrası vadeli tutarınız {debt}, güncel bakiyeniz "
         "{balance}.{sms_note_line} {business}",
         "debt_created"},
        {"collection", "Ödeme Alındı",
         "Merhaba {customer}, {amount} tutarındaki ödemeniz alındı. Kalan bakiyeniz {debt}. {business}",
         "collection_recorded"},
        {"order", "Sipariş Alındı",
         "Merhaba {customer}, {id} numaralı siparişiniz alındı. Toplam: {amount}. {business}", "order_created"},
        {"order_preparing", "Sipariş Hazırlanıyor",
         "Merhaba {customer}, {id} numaralı siparişiniz hazırlanıyor. {business}", "order_preparing"},
        {"order_ready", "Sipariş Hazır",
         "Merhaba {customer}, {id} numaralı siparişiniz hazır. Teslim alabilirsiniz. {business}", "order_ready"},
        {"order_shipped", "Sipariş Yola Çıktı",
         "Merhaba {customer}, {id} numaralı siparişiniz kargoya verildi / yola çıktı. {business}", "order_shipped"},
        {"order_delivered", "Sipariş Teslim Edildi",
         "Merhaba {customer}, {id} numaralı siparişiniz teslim edildi. Bizi tercih ettiğiniz için teşekkür ederiz. "
         "{business}",
         "order_delivered"},
        {"order_cancelled", "Sipariş İptal Edildi",
         "Merhaba {customer}, {id} numaralı siparişiniz iptal edildi. Ayrıntılı bilgi için işletmemizle iletişime "
         "geçebilirsiniz. {business}",
         "order_cancelled"},
        {"balance_reminder", "Bakiye Hatırlatması",
         "Merhaba {customer}, hesabınızdaki güncel vadeli bakiye {balance}. Ödeme bilgisi için işletmemizle "
         "iletişime geçebilirsiniz. {business}",
         "balance_reminder"},
        {"hazelnut_escrow_created", "Emanet Fındık Alındığında",
         "Merhaba {customer}, {receipt_no} fişle {net_kg} kg ({rendiment} randıman) emanet fındığınız teslim alındı. "
         "Toplam emanet: {total_escrow_kg} kg. {business}",
         "hazelnut_escrow_created"},
        {"hazelnut_price_cut", "Emanet Fındık Fiyatı Kesildiğinde",
         "Merhaba {customer}, {cut_kg} kg fındık {effective_price} fiyattan kesildi. Tutar: {total_amount}. İşlem: "
         "{settlement_type}. Kalan: {remaining_escrow_kg} kg. {business}",
         "hazelnut_price_cut"},
    };
    return list;
}

// A missing text stays empty as an optional, so callers can tell it from one that is present but
// blank.
std::optional<QString> trimmedText(const Json& entry, const char* key) {
    std::optional<QString> text = templateMemberText(entry, key);
    if (text) *text = text->trimmed();
    return text;
}

// A member holding null counts as missing, so defaults are filled in for both cases.
bool isAbsent(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found == entry.end() || found->is_null();
}

// "sms_template", or the older "template" when that is absent or null.
std::optional<QString> smsTextOf(const Json& entry) {
    // An empty string in "sms_template" is present, so it does not fall back to "template".
    return trimmedText(entry, isAbsent(entry, "sms_template") ? "template" : "sms_template");
}

// Tests for emptiness only, so the text must already be trimmed; "  " would pass as a real text.
bool templatesIsBlank(const std::optional<QString>& text) { return !text || text->isEmpty(); }

bool startsWithAny(const QString& text, std::initializer_list<const char16_t*> starts) {
    return std::any_of(starts.begin(), starts.end(),
                       [&](const char16_t* start) { return text.startsWith(QString::fromUtf16(start)); });
}

// A WhatsApp text earlier versions wrote for the shop, not one the shop wrote.
bool isGeneratedWhatsApp(const std::optional<QString>& whatsApp, const std::optional<QString>& sms, bool isCustom) {
    // The shop's own mark outranks every guess below, so a custom text that opens with "Merhaba "
    // is kept as the shop's.
    if (isCustom) return false;
    if (templatesIsBlank(whatsApp)) return true;
    // The blank test above has already returned for a missing text, so the dereference has a value
    // from here on.
    if (sms && *whatsApp == *sms) return true;
    return startsWithAny(*whatsApp, {u"Merhaba ", u"🧾 *Satış Bilgilendirmesi*",
                                     u"🛎️ *Siparişiniz Alındı*\n\nSayın *{customer}*,\n#{id} numaralı siparişiniz onaylanmış"});
}

// Takes the first entry whose id matches exactly; short and canonical ids are not treated as equal
// here.
std::optional<QString> builtInWhatsAppOfId(const Json& list, const QString& id) {
    for (const Json& entry : list) {
        if (templateMemberText(entry, "id") == id) return templateMemberText(entry, "whatsapp_template");
    }
    return std::nullopt;
}

// Brings an entry to the current shape in place. The steps depend on each other: flags are filled
// before they are mirrored, and the text is judged before it is replaced.
void normalise(Json& entry, const Json& builtInList) {
    // Must come before "enabled" is rewritten. An entry with only "enabled": true gets
    // "sms_enabled": true and keeps both; in the other order "enabled" would become false first
    // and both would end up off.
    if (isAbsent(entry, "sms_enabled")) entry["sms_enabled"] = isTemplateMemberTrue(entry, "enabled");
    entry["enabled"] = isTemplateMemberTrue(entry, "sms_enabled");
    if (!entry.contains("sms_template") && entry.contains("template")) entry["sms_template"] = entry["template"];
    const std::optional<QString> whatsApp = trimmedText(entry, "whatsapp_template");
    const std::optional<QString> sms = smsTextOf(entry);
    const bool isCustom = isTemplateMemberTrue(entry, "whatsapp_custom");
    const bool isGenerated = isGeneratedWhatsApp(whatsApp, sms, isCustom);
    // An entry without a flag starts on only if its text looks like the shop's own. One with just
    // an SMS text has a blank WhatsApp text, counts as generated and starts off. A stored flag is
    // left as it is.
    if (isAbsent(entry, "whatsapp_enabled")) entry["whatsapp_enabled"] = !isGenerated;
    if (isCustom && !templatesIsBlank(whatsApp)) {
        entry["whatsapp_template"] = toStd(*whatsApp);
        return;
    }
    if (const std::optional<QString> id = templateMemberText(entry, "id")) {
        // Without the custom mark, the built-in text replaces the stored one, even a text not
        // recognised as generated. The match is on the raw id: "sale" is replaced, while
        // "sale_created" is not in the built-in list and goes on to the last step.
        if (const std::optional<QString> builtIn = builtInWhatsAppOfId(builtInList, *id)) {
            entry["whatsapp_template"] = toStd(*builtIn);
            return;
        }
    }
    if (templatesIsBlank(whatsApp) && entry.contains("template")) entry["whatsapp_template"] = entry["template"];
}

// The flag is raised first and lowered only on the last step, so an early return or an exception
// reports the list as unreadable.
Json readStoredList(const QString& stored, bool& isUnreadable) {
    const Json builtIn = builtInSmsTemplateList();
    isUnreadable = true;
    const std::optional<Json> decoded = tryParseJson(stored.toUtf8());
    if (!decoded || !decoded->is_array()) return builtIn;
    Json list = Json::array();
    for (const Json& element : *decoded) {
        // One element that is not an object gives up the whole stored list, not just that element.
        if (!element.is_object()) return builtIn;
        const std::optional<QString> id = templateMemberText(element, "id");
        // Entries with these ids are left out. The built-in list has neither, so the step that
        // appends missing entries does not bring them back.
        if (id == QLatin1String("discount") || id == QLatin1String("discount_applied")) continue;
        list.push_back(element);
    }
    // Runs before the built-in entries are added, as those already carry every flag and text.
    for (Json& entry : list) normalise(entry, builtIn);
    QStringList ids;
    for (const Json& entry : list) {
        if (const std::optional<QString> id = templateMemberText(entry, "id")) ids.append(*id);
    }
    for (const Json& entry : builtIn) {
        // The dereference relies on builtInSmsTemplateList giving each entry an id. Missing
        // entries go at the end, so the stored order is kept.
        if (!ids.contains(*templateMemberText(entry, "id"))) list.push_back(entry);
    }
    isUnreadable = false;
    return list;
}

// Ids outside the four short ones, including unknown and empty ones, come back unchanged.
QString aliasTarget(const QString& id) {
    if (id == QLatin1String("sale")) return QStringLiteral("sale_created");
    if (id == QLatin1String("debt")) return QStringLiteral("debt_created");
    if (id == QLatin1String("collection")) return QStringLiteral("collection_recorded");
    if (id == QLatin1String("order")) return QStringLiteral("order_created");
    return id;
}

}  // namespace

// The SMS text is written under both "template" and "sms_template". A missing WhatsApp text
// becomes an empty string, and all three flags start on.
Json builtInSmsTemplateList() {
    Json list = Json::array();
    for (const BuiltIn& item : builtIns()) {
        const QString sms = QString::fromUtf8(item.sms);
        list.push_back(Json{{"id", item.id},
                            {"name", item.name},
                            {"template", toStd(sms)},
                            {"sms_template", toStd(sms)},
                            {"whatsapp_template", toStd(builtInWhatsAppTemplate(QString::fromLatin1(item.whatsAppOf))
                                                            .value_or(QString()))},
                            {"enabled", true},
                            {"sms_enabled", true},
                            {"whatsapp_enabled", true}});
    }
    return list;
}

// Both fallbacks give the same built-in list; the flag tells them apart. Nothing stored, or only
// spaces, is a normal start and leaves it false, while text that cannot be used sets it.
SmsTemplateLoad loadSmsTemplates(const std::optional<QString>& stored) {
    SmsTemplateLoad load;
    if (!stored || stored->trimmed().isEmpty()) {
        load.list = builtInSmsTemplateList();
        return load;
    }
    try {
        load.list = readStoredList(*stored, load.isStoredListUnreadable);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[SmsSettings] template list not read:" << error.what();
        load.list = builtInSmsTemplateList();
        load.isStoredListUnreadable = true;
    }
    return load;
}

Json parseFlexibleSmsTemplates(const std::optional<QString>& stored) { return loadSmsTemplates(stored).list; }

QString canonicalEventId(const QString& id) { return aliasTarget(id); }

// This set decides what counts as an event template: entries in it can be toggled but not deleted,
// and the master switch acts on them. It holds canonical ids only.
const QStringList& smsTemplateEventIds() {
    static const QStringList ids{
        QStringLiteral("sale_created"),    QStringLiteral("debt_created"),       QStringLiteral("collection_recorded"),
        QStringLiteral("order_created"),   QStringLiteral("order_preparing"),    QStringLiteral("order_ready"),
        QStringLiteral("order_shipped"),   QStringLiteral("order_delivered"),    QStringLiteral("order_cancelled"),
        QStringLiteral("balance_reminder"), QStringLiteral("hazelnut_escrow_created"), QStringLiteral("hazelnut_price_cut"),
    };
    return ids;
}

bool isSmsEventId(const QString& id) { return smsTemplateEventIds().contains(id); }

// Expects a canonical id. The short "sale" is not in the table and would get the general label at
// the end.
QString triggerLabel(const QString& eventId) {
    static const std::vector<std::pair<const char*, const char*>> labels{
        {"sale_created", "Satış tamamlandığında"},
        {"debt_created", "Vadeli işlem oluşturulduğunda"},
        {"collection_recorded", "Tahsilat kaydedildiğinde"},
        {"order_created", "Sipariş alındığında"},
        {"order_preparing", "Sipariş hazırlanmaya başladığında"},
        {"order_ready", "Sipariş hazır olduğunda"},
        {"order_shipped", "Sipariş yola çıktığında / kargoya verildiğinde"},
        {"order_delivered", "Sipariş teslim edildiğinde"},
        {"order_cancelled", "Sipariş iptal edildiğinde"},
        {"balance_reminder", "Bakiye hatırlatması gönderildiğinde"},
        {"hazelnut_escrow_created", "Emanet fındık alındığında"},
        {"hazelnut_price_cut", "Emanet fındık fiyatı kesildiğinde"},
    };
    for (const auto& [id, label] : labels) {
        if (eventId == QLatin1String(id)) return QString::fromUtf8(label);
    }
    return QStringLiteral("İşlem gerçekleştiğinde");
}

// The link state only affects highlighting, toggling and the offer to link; the texts and the
// reset and delete offers depend on the entry alone.
SmsTemplateTile smsTemplateTile(const Json& entry, bool isLinked) {
    SmsTemplateTile tile;
    const QString id = templateMemberText(entry, "id").value_or(QString());
    tile.name = templateMemberText(entry, "name").value_or(QString());
    tile.eventId = canonicalEventId(id);
    tile.trigger = triggerLabel(tile.eventId);
    tile.isEventTemplate = isSmsEventId(tile.eventId);
    tile.isCustom = isTemplateMemberTrue(entry, "whatsapp_custom");
    tile.isOn = isTemplateMemberTrue(entry, "whatsapp_enabled");
    tile.isHighlighted = isLinked && tile.isOn;
    tile.canToggle = isLinked && tile.isEventTemplate;
    // The raw id is tried first and the canonical one only if that has no built-in text.
    tile.defaultText = builtInWhatsAppTemplate(id);
    if (!tile.defaultText) tile.defaultText = builtInWhatsAppTemplate(tile.eventId);
    const std::optional<QString> own = templateMemberText(entry, "whatsapp_template");
    // A custom entry shows its own text and falls back to the default; any other shows the default
    // and falls back to its own. A stored text without the custom mark is therefore hidden
    // whenever a default exists.
    const std::optional<QString> preview = tile.isCustom ? (own ? own : tile.defaultText) : (tile.defaultText ? tile.defaultText : own);
    tile.preview = preview.value_or(QString());
    tile.offersLink = !isLinked && tile.isEventTemplate;
    tile.offersReset = tile.isCustom && tile.defaultText.has_value();
    // Event entries are not deletable. A removed built-in entry would be appended again on the
    // next load anyway.
    tile.offersDelete = !tile.isEventTemplate;
    return tile;
}

// Lists the same twelve ids as smsTemplateEventIds, with wording of its own. The two must stay in
// step, since editOpeningEvent preselects an id from that set.
const std::vector<SmsTemplateChoice>& smsTemplateEventChoices() {
    static const std::vector<SmsTemplateChoice> choices{
        {QStringLiteral("sale_created"), QStringLiteral("Satış Tamamlandığında")},
        {QStringLiteral("debt_created"), QStringLiteral("Borç Eklendiğinde")},
        {QStringLiteral("collection_recorded"), QStringLiteral("Tahsilat Yapıldığında")},
        {QStringLiteral("order_created"), QStringLiteral("Sipariş Alındığında")},
        {QStringLiteral("order_preparing"), QStringLiteral("Sipariş Hazırlanmaya Başladığında")},
        {QStringLiteral("order_ready"), QStringLiteral("Sipariş Hazırlandığında")},
        {QStringLiteral("order_shipped"), QStringLiteral("Sipariş Kargoya Verildiğinde")},
        {QStringLiteral("order_delivered"), QStringLiteral("Sipariş Teslim Edildiğinde")},
        {QStringLiteral("order_cancelled"), QStringLiteral("Sipariş İptal Edildiğinde")},
        {QStringLiteral("balance_reminder"), QStringLiteral("Bakiye Hatırlatması Gönderildiğinde")},
        {QStringLiteral("hazelnut_escrow_created"), QStringLiteral("Emanet Fındık Alındığında")},
        {QStringLiteral("hazelnut_price_cut"), QStringLiteral("Emanet Fındık Fiyatı Kesildiğinde")},
    };
    return choices;
}

// Each pair is the token put into the text and the label shown for it. The "{sms_note_line}" token
// used in the built-in debt SMS is not offered here.
const std::vector<SmsTemplateChoice>& smsTemplatePlaceholders() {
    static const std::vector<SmsTemplateChoice> placeholders{
        {QStringLiteral("{customer}"), QStringLiteral("Müşteri")},
        {QStringLiteral("{amount}"), QStringLiteral("Tutar")},
        {QStringLiteral("{paid}"), QStringLiteral("Ödenen")},
        {QStringLiteral("{debt}"), QStringLiteral("Kalan Borç")},
        {QStringLiteral("{balance}"), QStringLiteral("Bakiye")},
        {QStringLiteral("{payment_status}"), QStringLiteral("Ödeme Durumu")},
        {QStringLiteral("{discount}"), QStringLiteral("İndirim")},
        {QStringLiteral("{id}"), QStringLiteral("Fiş/İşlem No")},
        {QStringLiteral("{items}"), QStringLiteral("Ürünler")},
        {QStringLiteral("{note}"), QStringLiteral("Sipariş Notu")},
        {QStringLiteral("{business}"), QStringLiteral("İşletme Adı")},
        {QStringLiteral("{date}"), QStringLiteral("İşlem Tarihi")},
        {QStringLiteral("{net_kg}"), QStringLiteral("Net Kilo")},
        {QStringLiteral("{rendiment}"), QStringLiteral("Randıman")},
        {QStringLiteral("{receipt_no}"), QStringLiteral("Makbuz No")},
        {QStringLiteral("{total_escrow_kg}"), QStringLiteral("Toplam Emanet")},
        {QStringLiteral("{cut_kg}"), QStringLiteral("Kesilen Kilo")},
        {QStringLiteral("{effective_price}"), QStringLiteral("Net Fiyat")},
        {QStringLiteral("{settlement_type}"), QStringLiteral("Ödeme Şekli")},
    };
    return placeholders;
}

namespace {

// The id as the dialog first holds it, before a value outside the event set is replaced.
QString selectedEventOf(const std::optional<Json>& entry) {
    const std::optional<QString> id = entry ? templateMemberText(*entry, "id") : std::nullopt;
    return id ? aliasTarget(*id) : QStringLiteral("sale_created");
}

}  // namespace

// An entry with an id outside the event set, such as "my_note", opens with "sale_created"
// selected, as does a new one.
QString editOpeningEvent(const std::optional<Json>& entry) {
    const QString selected = selectedEventOf(entry);
    return isSmsEventId(selected) ? selected : QStringLiteral("sale_created");
}

QString editOpeningMessage(const std::optional<Json>& entry) {
    const Json opened = entry && entry->is_object() ? *entry : Json::object();
    const std::optional<QString> whatsApp = trimmedText(opened, "whatsapp_template");
    const std::optional<QString> sms = smsTextOf(opened);
    const bool isCustom = isTemplateMemberTrue(opened, "whatsapp_custom");
    // Blank text gives way to the built-in one even when marked custom. Otherwise only an unmarked
    // text does, if it repeats the SMS text or opens with one of these phrases.
    const bool showsBuiltIn =
        templatesIsBlank(whatsApp) ||
        (!isCustom && ((sms && *whatsApp == *sms) ||
                       startsWithAny(*whatsApp, {u"Merhaba ", u"Merhaba {customer}", u"Sayın {customer}, {id} numaralı"})));
    if (!showsBuiltIn) return *whatsApp;
    if (const std::optional<QString> id = templateMemberText(opened, "id")) {
        if (const std::optional<QString> text = builtInWhatsAppTemplate(*id)) return *text;
    }
    // Uses the id before it is replaced by "sale_created", so an unknown id without a built-in
    // text opens with an empty message and not with the sale text.
    return builtInWhatsAppTemplate(selectedEventOf(entry)).value_or(QString());
}

// Trims before testing because savedTemplateEntry trims too: a name of spaces would be stored as
// an empty one.
SmsTemplateEditErrors validateTemplateEdit(const QString& name, const QString& message) {
    SmsTemplateEditErrors errors;
    if (name.trimmed().isEmpty()) errors.name = QStringLiteral("Şablon adı gerekli");
    if (message.trimmed().isEmpty()) errors.message = QStringLiteral("Şablon içeriği gerekli");
    return errors;
}

Json savedTemplateEntry(const std::optional<Json>& opened, const QString& name, const QString& eventId,
                        const QString& message) {
    // Starts from a copy of the opened entry so that members the dialog does not edit survive the
    // save.
    Json entry = opened && opened->is_object() ? *opened : Json::object();
    entry["id"] = toStd(eventId);
    entry["name"] = toStd(name.trimmed());
    const QString text = message.trimmed();
    entry["whatsapp_template"] = toStd(text);
    const std::optional<QString> builtIn = builtInWhatsAppTemplate(eventId);
    // Saving the built-in text unchanged leaves the entry uncustomised, so it keeps following the
    // built-in text. Both sides are trimmed, so outer spaces make no difference. An event with no
    // built-in text is always custom.
    entry["whatsapp_custom"] = !builtIn || text != builtIn->trimmed();
    // Only a missing flag is turned on; an entry the shop switched off stays off after an edit.
    if (isAbsent(entry, "whatsapp_enabled")) entry["whatsapp_enabled"] = true;
    if (isAbsent(entry, "sms_template")) {
        // Fills the SMS text from the older member, or with an empty string, so the mirroring
        // below always has a value to copy.
        entry["sms_template"] = isAbsent(entry, "template") ? Json("") : entry["template"];
    }
    entry["template"] = entry["sms_template"];
    return entry;
}

// Returns the new text and the cursor position right after the inserted token. A negative start
// means there is no cursor, so the token goes at the end.
PlaceholderInsertion insertPlaceholder(const QString& text, int selectionStart, int selectionEnd,
                                       const QString& placeholder) {
    if (selectionStart < 0) return {text + placeholder, static_cast<int>(text.size() + placeholder.size())};
    const int length = static_cast<int>(text.size());
    // The selection may run backwards or past the end. With "Merhaba X", a selection from 9 to 8
    // and "{id}", start is 8 and end 9: the X is replaced, giving "Merhaba {id}" with the cursor
    // at 12.
    const int start = std::clamp(std::min(selectionStart, selectionEnd), 0, length);
    const int end = std::clamp(std::max(selectionStart, selectionEnd), 0, length);
    QString changed = text;
    changed.replace(start, end - start, placeholder);
    return {changed, start + static_cast<int>(placeholder.size())};
}

bool isWhatsAppEventTemplate(const Json& entry) {
    return isSmsEventId(canonicalEventId(templateMemberText(entry, "id").value_or(QString())));
}

// One event that is on is enough. Entries outside the event set do not count, and without a link
// the answer is false whatever the flags say.
bool isWhatsAppMasterOn(const Json& list, bool isLinked) {
    if (!isLinked || !list.is_array()) return false;
    return std::any_of(list.begin(), list.end(), [](const Json& entry) {
        return entry.is_object() && isWhatsAppEventTemplate(entry) && isTemplateMemberTrue(entry, "whatsapp_enabled");
    });
}

void applyWhatsAppMaster(Json& list, bool isOn, std::optional<std::set<QString>>& remembered) {
    if (!list.is_array()) return;
    if (isOn) {
        // With nothing remembered, every event is switched on.
        const bool isAll = !remembered || remembered->empty();
        for (Json& entry : list) {
            if (!entry.is_object() || !isWhatsAppEventTemplate(entry)) continue;
            const QString event = canonicalEventId(templateMemberText(entry, "id").value_or(QString()));
            // Assigns both ways: if only "order_ready" is remembered, it goes on and the other
            // events go off, even one that was on.
            entry["whatsapp_enabled"] = isAll || remembered->count(event) > 0;
        }
        return;
    }
    std::set<QString> wereOn;
    for (Json& entry : list) {
        if (!entry.is_object() || !isWhatsAppEventTemplate(entry)) continue;
        // The flag has to be read before it is cleared below, or nothing would be remembered.
        if (isTemplateMemberTrue(entry, "whatsapp_enabled")) {
            wereOn.insert(canonicalEventId(templateMemberText(entry, "id").value_or(QString())));
        }
        entry["whatsapp_enabled"] = false;
    }
    // Switching off when no event is on keeps the earlier memory, so doing it twice in a row does
    // not lose the shop's selection.
    if (!wereOn.empty()) remembered = std::move(wereOn);
}

}  // namespace korvala
