/*
 * Checks the template model from stored text to saved entry: a stored list is loaded and
 * normalised, each entry is turned into a tile, and an edit opens on an entry and produces the one
 * to save. The tests share one set of built-in ids and read expected WhatsApp texts from the
 * built-in table, so a reworded built-in text needs no change here. The steps agree on one rule: a
 * text marked custom is kept as written, while an unmarked one can give way to the built-in text.
 * No state passes between tests, since each builds its own JSON.
 */
#include <gtest/gtest.h>

#include "domain/notifications/notification_templates.h"
#include "domain/notifications/template_entry_text.h"
#include "presentation/controllers/sms_templates_model.h"

namespace korvala::testing {
namespace {

QString text(const Json& entry, const char* key) { return templateMemberText(entry, key).value_or(QStringLiteral("<none>")); }

// Keeps list order and duplicates, so comparing the result checks position as well as presence. A
// numeric id is compared by its text: 7 reads as "7".
QStringList idsOf(const Json& list) {
    QStringList ids;
    for (const Json& entry : list) ids.append(text(entry, "id"));
    return ids;
}

// Dereferences the lookup without a check, so pass only an event id that has a built-in text, such
// as "sale_created". The short alias "sale" is first mapped to that event id by the model.
QString whatsAppOf(const char* id) { return *builtInWhatsAppTemplate(QString::fromLatin1(id)); }

// The order matters, not just the set: the tests compare whole id lists and also pick entries by
// position, such as 1 for "debt" and 5 for "order_ready". Moving an id here means updating those
// indexes.
const QStringList kBuiltInIds{"sale",          "debt",          "collection",      "order",
                              "order_preparing", "order_ready", "order_shipped",   "order_delivered",
                              "order_cancelled", "balance_reminder", "hazelnut_escrow_created", "hazelnut_price_cut"};

TEST(SmsTemplateLoad, unreadableOrEmptyStoredListsGiveTheBuiltInList) {
    struct Case {
        const char* name;
        std::optional<QString> stored;
        bool isUnreadable;
    };
    // Absent, blank and "[]" count as nothing stored, so they give the built-ins without the
    // unreadable mark. Text that isn't a JSON array sets the mark, and so does an array with one
    // element that isn't an object: the valid "order_ready" beside the 3 is dropped with it,
    // rather than kept as half a list.
    const Case cases[] = {
        {"none", std::nullopt, false},
        {"blank", QStringLiteral("  \n"), false},
        {"empty array", QStringLiteral("[]"), false},
        {"object", QStringLiteral(R"({"id":"sale"})"), true},
        {"array holding a number", QStringLiteral(R"([{"id":"order_ready","name":"Hazır"}, 3])"), true},
        {"not JSON", QStringLiteral("[{kırık"), true},
        {"a text", QStringLiteral(R"("sale")"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmsTemplateLoad load = loadSmsTemplates(c.stored);
        EXPECT_EQ(idsOf(load.list), kBuiltInIds);
        EXPECT_EQ(load.isStoredListUnreadable, c.isUnreadable);
        // Compares every member, so a fallback list that has the right ids but altered texts or
        // switches still fails.
        EXPECT_EQ(load.list, builtInSmsTemplateList());
    }
}

TEST(SmsTemplateLoad, builtInEntriesCarryBothTextsAndAllSwitchesOn) {
    const Json list = builtInSmsTemplateList();
    const Json& debt = list[1];
    EXPECT_EQ(text(debt, "name"), "Vadeli Bakiye Kaydı");
    // The SMS text is stored under two keys, and both must hold the same wording.
    EXPECT_EQ(debt["template"], debt["sms_template"]);
    EXPECT_TRUE(text(debt, "sms_template").contains("{sms_note_line}"));
    EXPECT_EQ(text(debt, "whatsapp_template"), whatsAppOf("debt_created"));
    for (const Json& entry : list) {
        EXPECT_EQ(entry["enabled"], true);
        EXPECT_EQ(entry["sms_enabled"], true);
        EXPECT_EQ(entry["whatsapp_enabled"], true);
        // The mark is absent rather than false on built-in entries, which is why later cases can
        // treat a missing mark as not custom.
        EXPECT_FALSE(entry.contains("whatsapp_custom"));
    }
}

// Nine entries go in and seven stay: "discount" and "discount_applied" are dropped wherever they
// stand. The rest keep their stored order, and the nine built-in ids not among them follow, which
// makes sixteen. "sale_created" stays beside "sale", because an alias and its event id are not
// merged into one entry.
TEST(SmsTemplateLoad, storedEntriesAreNormalisedInPlaceAndMissingBuiltInsAppended) {
    const QString stored = QString::fromUtf8(R"([
        {"id":"discount","name":"Eski indirim"},
        {"id":"sale","name":"Eski Satış","template":"T","enabled":false},
        {"id":"order_ready","whatsapp_custom":true,"whatsapp_template":"  Hazır *{customer}*  ","template":"S"},
        {"id":"order","whatsapp_custom":false,"whatsapp_template":"Elle yazılmış metin","template":"S"},
        {"id":"promo","name":"Kampanya","template":"Kampanya: {customer}","sms_enabled":true},
        {"id":"promo2","template":"Aynı","whatsapp_template":"Aynı"},
        {"id":"sale_created","name":"Yeni Satış","whatsapp_template":"Sayın {customer}","whatsapp_custom":true,"extra":{"k":1}},
        {"id":"discount_applied"},
        {"id":7,"name":42,"whatsapp_template":"Kendi metnim","whatsapp_custom":true}
    ])");
    const SmsTemplateLoad load = loadSmsTemplates(stored);
    ASSERT_FALSE(load.isStoredListUnreadable);
    const Json& list = load.list;
    QStringList expected{"sale", "order_ready", "order", "promo", "promo2", "sale_created", "7"};
    // Appends in built-in order the ids the stored list lacks, starting with "debt", as "sale" is
    // already there.
    for (const QString& id : kBuiltInIds) {
        if (!expected.contains(id)) expected.append(id);
    }
    ASSERT_EQ(idsOf(list), expected);

    // An old entry with just "template" and "enabled": the SMS switch takes over the false, and
    // the text is copied to "sms_template". With no WhatsApp text stored, the built-in one is
    // filled in but its switch stays off.
    const Json& sale = list[0];
    EXPECT_EQ(sale["sms_enabled"], false);
    EXPECT_EQ(sale["enabled"], false);
    EXPECT_EQ(text(sale, "sms_template"), "T");
    EXPECT_EQ(text(sale, "whatsapp_template"), whatsAppOf("sale_created"));
    EXPECT_EQ(sale["whatsapp_enabled"], false);

    const Json& ready = list[1];
    // The custom mark keeps this wording instead of the built-in one; just the surrounding spaces
    // go.
    EXPECT_EQ(text(ready, "whatsapp_template"), "Hazır *{customer}*");
    EXPECT_EQ(ready["whatsapp_enabled"], true);

    // Text and switch follow separate rules. The mark is false, so the handwritten wording is
    // replaced by the built-in text, yet the fact that such a wording was stored still turns the
    // WhatsApp switch on.
    const Json& order = list[2];
    EXPECT_EQ(text(order, "whatsapp_template"), whatsAppOf("order_created"));
    EXPECT_EQ(order["whatsapp_enabled"], true);

    const Json& promo = list[3];
    EXPECT_EQ(promo["enabled"], true);
    // "promo" has no built-in text to fall back on, so the SMS text fills the gap, with the switch
    // off.
    EXPECT_EQ(text(promo, "whatsapp_template"), "Kampanya: {customer}");
    EXPECT_EQ(promo["whatsapp_enabled"], false);

    // A WhatsApp text equal to the SMS text counts as a copy, not as a choice to use WhatsApp, so
    // the switch is off.
    EXPECT_EQ(list[4]["whatsapp_enabled"], false);

    const Json& saleCreated = list[5];
    EXPECT_EQ(text(saleCreated, "whatsapp_template"), "Sayın {customer}");
    // Members the model doesn't know must survive loading, or a later save would lose them.
    EXPECT_EQ(saleCreated["extra"], (Json{{"k", 1}}));

    EXPECT_EQ(text(list[6], "whatsapp_template"), "Kendi metnim");
    // The id is still a number in the JSON; just the comparison above reads it as text.
    EXPECT_EQ(list[6]["id"], 7);
}

// Neither entry carries a custom mark, and both texts look generated: one opens with a greeting,
// the other with a receipt heading. They are replaced by the built-in text and, unlike the
// handwritten "order" text in the previous test, leave the WhatsApp switch off.
TEST(SmsTemplateLoad, generatedTextsOfEarlierVersionsFollowTheBuiltInText) {
    const QString stored = QString::fromUtf8(R"([
        {"id":"order_shipped","template":"S","whatsapp_template":"Merhaba {customer}, kargoda."},
        {"id":"collection","template":"S","whatsapp_template":"🧾 *Satış Bilgilendirmesi* eski"}
    ])");
    const Json list = parseFlexibleSmsTemplates(stored);
    EXPECT_EQ(text(list[0], "whatsapp_template"), whatsAppOf("order_shipped"));
    EXPECT_EQ(list[0]["whatsapp_enabled"], false);
    EXPECT_EQ(text(list[1], "whatsapp_template"), whatsAppOf("collection_recorded"));
    EXPECT_EQ(list[1]["whatsapp_enabled"], false);
}

TEST(SmsTemplateNames, aliasesAndTriggerLabels) {
    // Four short ids map to event ids; an id without an alias, known or not, passes through
    // unchanged, and so does the empty one.
    const std::pair<const char*, const char*> canonical[] = {
        {"sale", "sale_created"}, {"debt", "debt_created"}, {"collection", "collection_recorded"},
        {"order", "order_created"}, {"order_ready", "order_ready"}, {"promo", "promo"}, {"", ""}};
    for (const auto& [id, event] : canonical) EXPECT_EQ(canonicalEventId(QString::fromLatin1(id)), QString::fromLatin1(event));
    EXPECT_EQ(triggerLabel("order_shipped"), "Sipariş yola çıktığında / kargoya verildiğinde");
    EXPECT_EQ(triggerLabel("hazelnut_price_cut"), "Emanet fındık fiyatı kesildiğinde");
    // The lookup takes the id as given: the alias "sale" isn't resolved first and gets the general
    // label, the same one an unknown id such as "promo" gets in the tile cases.
    EXPECT_EQ(triggerLabel("sale"), "İşlem gerçekleştiğinde");
    EXPECT_EQ(smsTemplateEventIds().size(), 12);
}

TEST(SmsTemplateTiles, derivedValuesFollowTheEntryAndTheLink) {
    const Json builtIn = builtInSmsTemplateList()[5];  // order_ready
    Json custom = builtIn;
    custom["whatsapp_custom"] = true;
    custom["whatsapp_template"] = "Özel metin";
    Json off = builtIn;
    off["whatsapp_enabled"] = false;
    // Marked custom and switched on, yet its id is outside the built-in set, which separates the
    // rules that need a built-in event from those that read the entry alone.
    const Json foreign{{"id", "promo"}, {"name", "Kampanya"}, {"whatsapp_template", "Kampanya metni"},
                       {"whatsapp_custom", true}, {"whatsapp_enabled", true}};
    const Json bare = Json::object();

    struct Case {
        const char* name;
        Json entry;
        bool isLinked;
        bool canToggle, isHighlighted, offersLink, offersReset, offersDelete;
        QString preview;
        QString trigger;
    };
    const QString ready = whatsAppOf("order_ready");
    // A tile can be toggled when it is linked and its event is built in, and is highlighted when
    // linked and switched on, so "promo" is highlighted without being toggleable. The link offer
    // needs a built-in event too. Reset needs a built-in text to return to, so the custom
    // "order_ready" offers it while the custom "promo" offers deletion instead. An entry without
    // members is treated as outside the set and previews as empty text.
    const Case cases[] = {
        {"built-in, linked", builtIn, true, true, true, false, false, false, ready, "Sipariş hazır olduğunda"},
        {"built-in, not linked", builtIn, false, false, false, true, false, false, ready, "Sipariş hazır olduğunda"},
        {"switched off", off, true, true, false, false, false, false, ready, "Sipariş hazır olduğunda"},
        {"custom text", custom, true, true, true, false, true, false, "Özel metin", "Sipariş hazır olduğunda"},
        {"outside the event set", foreign, true, false, true, false, false, true, "Kampanya metni",
         "İşlem gerçekleştiğinde"},
        {"outside the event set, not linked", foreign, false, false, false, false, false, true, "Kampanya metni",
         "İşlem gerçekleştiğinde"},
        {"no members", bare, true, false, false, false, false, true, "", "İşlem gerçekleştiğinde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmsTemplateTile tile = smsTemplateTile(c.entry, c.isLinked);
        EXPECT_EQ(tile.canToggle, c.canToggle);
        EXPECT_EQ(tile.isHighlighted, c.isHighlighted);
        EXPECT_EQ(tile.offersLink, c.offersLink);
        EXPECT_EQ(tile.offersReset, c.offersReset);
        EXPECT_EQ(tile.offersDelete, c.offersDelete);
        EXPECT_EQ(tile.preview, c.preview);
        EXPECT_EQ(tile.trigger, c.trigger);
    }
    // Not custom: the built-in text wins over a stored one.
    Json stale = builtIn;
    stale["whatsapp_template"] = "Eski metin";
    EXPECT_EQ(smsTemplateTile(stale, true).preview, ready);
    EXPECT_TRUE(smsTemplateTile(custom, true).isCustom);
}

TEST(SmsTemplateEdit, openingEventAndMessage) {
    // The alias is resolved before the built-in text is looked up, so "debt" opens as
    // "debt_created". Its stored greeting counts as generated and is not shown.
    const Json debtAlias{{"id", "debt"}, {"whatsapp_template", "Merhaba eski"}, {"template", "S"}};
    EXPECT_EQ(editOpeningEvent(debtAlias), "debt_created");
    EXPECT_EQ(editOpeningMessage(debtAlias), whatsAppOf("debt_created"));
    EXPECT_EQ(editOpeningEvent(std::nullopt), "sale_created");
    EXPECT_EQ(editOpeningMessage(std::nullopt), whatsAppOf("sale_created"));
    // The event falls back to "sale_created" because the editor needs a known one, but the message
    // must not take that event's text along.
    const Json foreign{{"id", "promo"}, {"whatsapp_template", "Sayın {customer}, {id} numaralı kampanya"}};
    EXPECT_EQ(editOpeningEvent(foreign), "sale_created");
    // No built-in text for "promo": the generated-looking text gives way to nothing.
    EXPECT_EQ(editOpeningMessage(foreign), "");
    // Marked custom, shown as written even when it equals the SMS text.
    const Json custom{{"id", "order_ready"}, {"whatsapp_template", " S "}, {"sms_template", "S"}, {"whatsapp_custom", true}};
    EXPECT_EQ(editOpeningMessage(custom), "S");
    // The same texts without the mark: equality with the SMS text now makes it a copy, so the
    // built-in text is shown.
    const Json same{{"id", "order_ready"}, {"whatsapp_template", "S"}, {"sms_template", "S"}};
    EXPECT_EQ(editOpeningMessage(same), whatsAppOf("order_ready"));
    // Unmarked, but neither generated-looking nor equal to an SMS text, so it is shown as written,
    // unknown placeholder included.
    const Json own{{"id", "order_ready"}, {"whatsapp_template", "Kendi {bilinmeyen} metnim"}};
    EXPECT_EQ(editOpeningMessage(own), "Kendi {bilinmeyen} metnim");
}

TEST(SmsTemplateEdit, savedEntryKeepsMembersAndMarksCustomText) {
    const Json opened{{"id", "order"}, {"name", "Sipariş"}, {"whatsapp_enabled", false}, {"template", "Eski SMS"},
                      {"own_key", "kalır"}};
    const QString builtIn = whatsAppOf("order_created");
    struct Case {
        const char* name;
        std::optional<Json> opened;
        QString event;
        QString message;
        bool isCustom;
        bool isEnabled;
    };
    // The custom mark is worked out on saving by comparing the trimmed message with the event's
    // built-in text: added spaces and a newline leave it false, while one "!" makes it true. The
    // WhatsApp switch keeps the opened entry's false and starts as true for a new entry. An
    // unknown placeholder doesn't stop the save.
    const Case cases[] = {
        {"unchanged built-in text", opened, "order_created", QStringLiteral("  ") + builtIn + QStringLiteral("\n"), false,
         false},
        {"one character more", opened, "order_created", builtIn + QStringLiteral("!"), true, false},
        {"new entry", std::nullopt, "order_ready", whatsAppOf("order_ready"), false, true},
        {"new entry, unknown placeholder", std::nullopt, "order_ready", "Merhaba {yok} {customer}", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json saved = savedTemplateEntry(c.opened, QStringLiteral("  Adı  "), c.event, c.message);
        // The saved id is the chosen event, so an entry opened as "order" is written back as
        // "order_created".
        EXPECT_EQ(text(saved, "id"), c.event);
        EXPECT_EQ(text(saved, "name"), "Adı");
        EXPECT_EQ(text(saved, "whatsapp_template"), c.message.trimmed());
        EXPECT_EQ(saved["whatsapp_custom"], c.isCustom);
        EXPECT_EQ(saved["whatsapp_enabled"], c.isEnabled);
        EXPECT_EQ(saved["template"], saved["sms_template"]);
    }
    const Json saved = savedTemplateEntry(opened, "Sipariş", "order_created", "x");
    // The opened entry has just "template"; saving fills both SMS keys from it, because this edit
    // changes the WhatsApp text alone.
    EXPECT_EQ(text(saved, "sms_template"), "Eski SMS");
    EXPECT_EQ(text(saved, "own_key"), "kalır");
    EXPECT_EQ(text(savedTemplateEntry(std::nullopt, "A", "sale_created", "x"), "sms_template"), "");
}

TEST(SmsTemplateEdit, blankFieldsAreRefused) {
    // Spaces and newlines count as blank, in line with the trimming done on save.
    EXPECT_EQ(validateTemplateEdit("  ", "x").name, QStringLiteral("Şablon adı gerekli"));
    EXPECT_EQ(validateTemplateEdit("Ad", " \n ").message, QStringLiteral("Şablon içeriği gerekli"));
    EXPECT_FALSE(validateTemplateEdit("Ad", "x").any());
}

TEST(SmsTemplateEdit, placeholderGoesAtTheCaretOrReplacesTheSelection) {
    struct Case {
        QString text;
        int start, end;
        QString result;
        int caret;
    };
    // The placeholder is 10 characters long, so the caret lands at the lower selection end plus
    // 10: 6 gives 16, and the reversed selection 7 to 6 gives the same. An offset of -1 means no
    // caret and appends, so "ab" gives 2 + 10 = 12. Zero is a real position and inserts in front.
    const Case cases[] = {
        {"Sayın ", 6, 6, "Sayın {customer}", 16},
        {"Sayın X, hoş geldiniz", 6, 7, "Sayın {customer}, hoş geldiniz", 16},
        {"Sayın X", 7, 6, "Sayın {customer}", 16},
        {"ab", -1, -1, "ab{customer}", 12},
        {"ab", 0, 0, "{customer}ab", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const PlaceholderInsertion inserted = insertPlaceholder(c.text, c.start, c.end, "{customer}");
        EXPECT_EQ(inserted.text, c.result);
        EXPECT_EQ(inserted.caret, c.caret);
    }
}

}  // namespace
}  // namespace korvala::testing
