/*
 * Pins the built-in notice texts and the way TemplateResolver picks and fills one. The built-in
 * texts are compared with a golden JSON file. A table then feeds template lists, as they are
 * stored in the settings, to both channels and checks whether a text comes out and which. The last
 * table covers fillTokens(), the step that replaces placeholders once a text is chosen.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "domain/models/settings.h"
#include "domain/notifications/notification_templates.h"
#include "domain/notifications/template_resolver.h"
#include "platform/json.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

using Key = NotificationEventKey;

// SMS is on by default here, so that a missing SMS text in the table comes from the list and not
// from the general switch.
Settings shopWithList(std::optional<QString> list, bool isSmsEnabled = true) {
    Settings settings;
    settings.smsEnabled = isSmsEnabled;
    settings.smsTemplate = std::move(list);
    return settings;
}

// Sets the customer alone. The other placeholders stay in the result, which shows which template
// was chosen without a full set of values.
TemplateVariables resolverVariables() {
    TemplateVariables variables;
    variables.set(QStringLiteral("customer"), QStringLiteral("Ayşe"));
    return variables;
}

const QString kBuiltInSaleSms =
    QStringLiteral("Merhaba Ayşe, {amount} tutarındaki alışverişiniz kaydedilmiştir. {business}");

// The built-in texts as the shop's customers receive them, kept apart from the code.
Json builtInGolden() {
    QFile file(testsPath(QStringLiteral("app/notices/golden/built_in_texts.json")));
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion needs a function that returns
    // void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return parseJson(file.readAll());
}

TEST(BuiltInTexts, EveryEventHasItsTextOnBothChannelsCharacterForCharacter) {
    const Json golden = builtInGolden();
    // Goes through the whole key list, so a new event key needs an entry under both wa and sms in
    // the golden file.
    for (const Key key : kNotificationEventKeys) {
        const std::string wire = toStd(wireValue(key));
        SCOPED_TRACE(wire);
        EXPECT_EQ(defaultWhatsAppTemplate(key), fromStd(golden["wa"][wire].get<std::string>()));
        EXPECT_EQ(defaultSmsTemplate(key), fromStd(golden["sms"][wire].get<std::string>()));
        // Some events have a second, shorter name. The WhatsApp lookup accepts it and must give
        // the same text as the event key, while the SMS lookup returns nothing for it.
        if (const auto alias = aliasOf(key)) {
            EXPECT_EQ(builtInWhatsAppTemplate(*alias), defaultWhatsAppTemplate(key));
            EXPECT_FALSE(builtInSmsTemplate(*alias)) << "the SMS texts know no aliases";
        }
    }
    // The marks that carry a variation selector or a joiner, which editors tend to drop.
    EXPECT_TRUE(
        defaultWhatsAppTemplate(Key::orderPreparing).startsWith(QString::fromUcs4(U"\U0001F468\u200D\U0001F373")));
    // The pattern finds a small square that is not followed by its variation selector, so a single
    // one that lost it is enough to fail.
    EXPECT_FALSE(
        defaultWhatsAppTemplate(Key::saleCreated).contains(QRegularExpression(QStringLiteral("\u25AB(?!\uFE0F)"))));
    // These two SMS texts are written without Turkish letters. Correcting their spelling in the
    // code or the golden file would fail here.
    for (const Key key : {Key::orderReady, Key::orderShipped}) {
        EXPECT_FALSE(defaultSmsTemplate(key).contains(QRegularExpression(QStringLiteral("[çğıöşüÇĞİÖŞÜ]"))));
    }
}

// In both text columns an empty optional means that the channel sends nothing for this event.
struct ResolverCase {
    const char* name;
    std::optional<QString> list;
    Key key;
    std::optional<QString> whatsApp;  // unfilled; "<built-in>" for the event's built-in text
    std::optional<QString> sms;       // filled with resolverVariables()
};

// A marker that the loop below swaps for the event's own built-in text, which saves writing the
// long texts into the table.
const QString kBuiltIn = QStringLiteral("<built-in>");

TEST(TemplateResolverTable, ListsAndEntriesGiveTheTextOrNoneOnEachChannel) {
    // %1 takes the id and %2 the raw JSON members. Both are replaced in one call, so text inserted
    // for the first is not searched for the second.
    const QString entry = QStringLiteral(R"([{"id":"%1",%2}])");
    const auto one = [&](const char* id, const char* members) {
        return entry.arg(QLatin1String(id), QLatin1String(members));
    };
    // A missing, blank or empty list leaves WhatsApp on with the built-in text and SMS off, except
    // that the hazelnut event gets its SMS as well. A list that is not a JSON array silences both
    // channels. Otherwise the first entry matching the event key or its alias decides, even when
    // it is off and a later one is on. Switches and the custom flag count only as real booleans,
    // and a WhatsApp text of the shop's own is used only with that flag and when it differs from
    // the SMS text.
    const std::vector<ResolverCase> cases{
        {"no list", std::nullopt, Key::saleCreated, kBuiltIn, std::nullopt},
        {"blank list", QStringLiteral("  "), Key::debtCreated, kBuiltIn, std::nullopt},
        {"empty array", QStringLiteral("[]"), Key::orderReady, kBuiltIn, std::nullopt},
        {"empty array, hazelnut", QStringLiteral("[]"), Key::hazelnutPriceCut, kBuiltIn,
         QStringLiteral("Merhaba Ayşe, {cut_kg} kg fındık {effective_price} fiyattan kesildi. Tutar: {total_amount}. "
                        "İşlem: {settlement_type}. Kalan: {remaining_escrow_kg} kg. {business}")},
        {"an object", QStringLiteral("{}"), Key::saleCreated, std::nullopt, std::nullopt},
        {"not JSON", QStringLiteral("[{"), Key::saleCreated, std::nullopt, std::nullopt},
        {"alias, uncustomised text, no switch", one("sale", R"("whatsapp_template":"Merhaba {customer}")"),
         Key::saleCreated, std::nullopt, std::nullopt},
        {"alias, uncustomised text, switch on",
         one("sale", R"("whatsapp_template":"Merhaba {customer}","whatsapp_enabled":true)"), Key::saleCreated, kBuiltIn,
         std::nullopt},
        {"switch off", one("sale_created", R"("whatsapp_enabled":false,"sms_enabled":true)"), Key::saleCreated,
         std::nullopt, kBuiltInSaleSms},
        {"switch as text counts as absent", one("sale_created", R"("whatsapp_enabled":"true","sms_enabled":"true")"),
         Key::saleCreated, std::nullopt, std::nullopt},
        {"own text without the custom flag", one("sale_created", R"("whatsapp_template":"Selam {customer}")"),
         Key::saleCreated, kBuiltIn, std::nullopt},
        {"own text marked custom",
         one("sale_created", R"("whatsapp_template":" Selam {customer} ","whatsapp_custom":true)"), Key::saleCreated,
         QStringLiteral("Selam {customer}"), std::nullopt},
        {"custom text equal to the SMS text",
         one("order_ready",
             R"("whatsapp_template":"X","sms_template":"X","whatsapp_custom":true,"whatsapp_enabled":true)"),
         Key::orderReady, kBuiltIn, std::nullopt},
        {"custom flag as text", one("sale_created", R"("whatsapp_template":"Selam","whatsapp_custom":"true")"),
         Key::saleCreated, kBuiltIn, std::nullopt},
        {"starts like a built-in SMS",
         one("order_created",
             R"("whatsapp_template":"Sayın {customer}, {id} numaralı sipariş","whatsapp_enabled":true)"),
         Key::orderCreated, kBuiltIn, std::nullopt},
        {"first of two entries decides, though off",
         QStringLiteral(
             R"([{"id":"debt","whatsapp_enabled":false},{"id":"debt_created","whatsapp_enabled":true,"sms_enabled":true}])"),
         Key::debtCreated, std::nullopt, std::nullopt},
        {"blank SMS text gives the built-in one of the event key",
         one("debt", R"("sms_enabled":true,"sms_template":"  ")"), Key::debtCreated, std::nullopt,
         QStringLiteral("Merhaba Ayşe, hesabınıza {debt} tutarında vadeli işlem kaydedilmiştir. Güncel bakiyeniz: "
                        "{balance}. {business}")},
        {"older switch and text", one("collection", R"("enabled":true,"template":" Tahsilat {customer} ")"),
         Key::collectionRecorded, std::nullopt, QStringLiteral(" Tahsilat Ayşe ")},
        {"null sms_enabled falls back to enabled",
         one("sale", R"("sms_enabled":null,"enabled":true,"sms_template":"S {customer}")"), Key::saleCreated,
         std::nullopt, QStringLiteral("S Ayşe")},
        {"entry of another event only", one("order_ready", R"("sms_enabled":true)"), Key::saleCreated, kBuiltIn,
         std::nullopt},
        {"numeric id compared by its text",
         QStringLiteral(R"([{"id":5,"sms_enabled":true},{"id":"sale","sms_enabled":true,"sms_template":"T"}])"),
         Key::saleCreated, std::nullopt, QStringLiteral("T")},
        {"object where a text belongs",
         one("sale", R"("sms_enabled":true,"sms_template":{"a":1},"whatsapp_template":["x"],"whatsapp_enabled":true)"),
         Key::saleCreated, kBuiltIn, kBuiltInSaleSms},
        {"elements that are no objects are skipped",
         QStringLiteral(R"([null, 3, "sale", [], {"id":null}, {"id":"sale","sms_enabled":true,"sms_template":"U"}])"),
         Key::saleCreated, std::nullopt, QStringLiteral("U")},
    };
    const TemplateResolver resolver;
    for (const ResolverCase& row : cases) {
        SCOPED_TRACE(row.name);
        const Settings settings = shopWithList(row.list);
        // No variables are passed, so the column can hold the template with its placeholders still
        // in it.
        const std::optional<QString> whatsApp = resolver.resolveWhatsApp(row.key, settings, {});
        // An empty optional is not equal to the marker, so rows that expect no text take the other
        // branch.
        if (row.whatsApp == kBuiltIn) {
            // The built-in text goes through fillTokens() as well, because filling changes a text
            // even without variables: it removes the note and discount line placeholders and
            // shortens runs of line breaks.
            EXPECT_EQ(whatsApp, resolver.fillTokens(defaultWhatsAppTemplate(row.key), {}, true));
        } else {
            // A custom WhatsApp text comes back trimmed, " Selam {customer} " as "Selam
            // {customer}". The SMS column keeps the outer blanks, as in " Tahsilat Ayşe ".
            EXPECT_EQ(whatsApp, row.whatsApp);
        }
        EXPECT_EQ(resolver.resolve(row.key, settings, resolverVariables()), row.sms);
        // SMS is off: no text on that channel, whatever the list says; WhatsApp does not care.
        EXPECT_EQ(resolver.resolve(row.key, shopWithList(row.list, false), resolverVariables()), std::nullopt);
        // Compared with the result found above and not with the column, so it holds for the
        // built-in rows too.
        EXPECT_EQ(resolver.resolveWhatsApp(row.key, shopWithList(row.list, false), {}), whatsApp);
    }
}

TEST(TemplateResolverTable, TheBalanceReminderOnSmsAndDeepListsGiveNone) {
    const TemplateResolver resolver;
    // The entry turns the reminder on without giving a text, so the built-in one is expected from
    // resolveSms(), which takes no event key.
    const Settings listed = shopWithList(QStringLiteral(R"([{"id":"balance_reminder","sms_enabled":true}])"));
    EXPECT_EQ(resolver.resolveSms(listed, resolverVariables()),
              QStringLiteral("Merhaba Ayşe, hesabınızdaki güncel vadeli bakiye {balance}. Ödeme bilgisi için "
                             "işletmemizle iletişime geçebilirsiniz. {business}"));
    // This is well-formed JSON, only nested 100000 levels deep. A parser that calls itself for
    // each level could run out of stack, so such a list must be turned down like one that cannot
    // be read.
    const QString deep = QString(100000, u'[') + QString(100000, u']');
    for (const Key key : kNotificationEventKeys) {
        // Called below resolve(), with the raw list, so that neither the SMS switch nor the
        // built-in texts can hide what the lookup itself returns.
        EXPECT_EQ(resolver.findTemplate(key, deep, NotificationTemplateChannel::whatsapp), std::nullopt);
        EXPECT_EQ(resolver.findTemplate(key, deep, NotificationTemplateChannel::sms), std::nullopt);
    }
    // The depth sits in a member that the resolver has no use for, inside an entry that is
    // otherwise valid and switched on. The expected result is still no text, so the whole list is
    // refused and not just that member.
    const QString deepEntry =
        QStringLiteral(R"([{"id":"sale","sms_enabled":true,"x":%1%2}])").arg(QString(5000, u'['), QString(5000, u']'));
    EXPECT_EQ(resolver.resolve(Key::saleCreated, shopWithList(deepEntry), {}), std::nullopt);
}

// One input text with its expected result on each channel. The two differ only where a placeholder
// has a form of its own for SMS or WhatsApp.
struct FillCase {
    const char* name;
    QString text;
    std::vector<std::pair<const char*, QString>> variables;
    QString whatsApp;
    QString sms;
};

TEST(TemplateFiller, EachSpecialPlaceholderOnBothChannels) {
    // {items} takes the channel's own form, but only if items itself is set; with whatsapp_items
    // alone it stays as written. On SMS {note_line} and {sms_note_line} both give the SMS form,
    // which is why it appears twice, while on WhatsApp the two sms_ lines vanish. Names match by
    // exact case and without blanks. Runs of three or more line breaks shrink to two, also where a
    // removed placeholder stood between them. Values are inserted in a single pass, so a customer
    // called "{balance} Ltd" keeps that name.
    const std::vector<FillCase> cases{
        {"items take the channel's own form",
         QStringLiteral("[{items}]"),
         {{"items", "2 x Elma"}, {"sms_items", "2 x Elma (sms)"}, {"whatsapp_items", "▫️ 2 x Elma — 5,00 ₺"}},
         QStringLiteral("[▫️ 2 x Elma — 5,00 ₺]"),
         QStringLiteral("[2 x Elma (sms)]")},
        {"items without channel forms",
         QStringLiteral("{items}"),
         {{"items", "Çay"}},
         QStringLiteral("Çay"),
         QStringLiteral("Çay")},
        {"items without any value stay",
         QStringLiteral("{items}"),
         {{"whatsapp_items", "x"}},
         QStringLiteral("{items}"),
         QStringLiteral("{items}")},
        {"note and discount lines",
         QStringLiteral("A{note_line}{discount_line}{sms_note_line}{sms_discount_line}B"),
         {{"note_line", "\nnot"},
          {"sms_note_line", " (Not: n)"},
          {"discount_line", "\nind"},
          {"sms_discount_line", " (İ)"}},
         QStringLiteral("A\nnot\nindB"),
         QStringLiteral("A (Not: n) (İ) (Not: n) (İ)B")},
        {"the four lines never remain",
         QStringLiteral("A{note_line}{discount_line}{sms_note_line}{sms_discount_line}B"),
         {},
         QStringLiteral("AB"),
         QStringLiteral("AB")},
        {"other channel names are no placeholders",
         QStringLiteral("{whatsapp_items}{sms_items}{sms_x}"),
         {{"whatsapp_items", "w"}, {"sms_items", "s"}, {"sms_x", "x"}},
         QStringLiteral("{whatsapp_items}{sms_items}{sms_x}"),
         QStringLiteral("{whatsapp_items}{sms_items}{sms_x}")},
        {"unknown and capitalised names stay",
         QStringLiteral("{balance} {Customer} { customer} {customer}"),
         {{"customer", "Ali"}},
         QStringLiteral("{balance} {Customer} { customer} Ali"),
         QStringLiteral("{balance} {Customer} { customer} Ali")},
        {"every occurrence",
         QStringLiteral("{id}/{id}"),
         {{"id", "S-1"}},
         QStringLiteral("S-1/S-1"),
         QStringLiteral("S-1/S-1")},
        {"three line breaks become two, repeatedly",
         QStringLiteral("a\n\n\n\n\nb{note_line}\n\n\nc"),
         {},
         QStringLiteral("a\n\nb\n\nc"),
         QStringLiteral("a\n\nb\n\nc")},
        {"braces around a placeholder",
         QStringLiteral("{{customer}}"),
         {{"customer", "Ali"}},
         QStringLiteral("{Ali}"),
         QStringLiteral("{Ali}")},
        // A value holding a placeholder is inserted as written and never filled again.
        {"one pass",
         QStringLiteral("{customer}: {note} / {balance}"),
         {{"customer", "{balance} Ltd"}, {"note", "{customer}"}, {"balance", "250,00 ₺"}},
         QStringLiteral("{balance} Ltd: {customer} / 250,00 ₺"),
         QStringLiteral("{balance} Ltd: {customer} / 250,00 ₺")},
        {"a note line holding a placeholder",
         QStringLiteral("{note_line}|{business}"),
         {{"note_line", "\n{business}"}, {"sms_note_line", " ({business})"}, {"business", "Şirin"}},
         QStringLiteral("\n{business}|Şirin"),
         QStringLiteral(" ({business})|Şirin")},
    };
    const TemplateResolver resolver;
    for (const FillCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so a value from one case cannot fill a placeholder that the
        // next expects to stay.
        TemplateVariables variables;
        for (const auto& [name, value] : row.variables) variables.set(QString::fromLatin1(name), value);
        // The last argument chooses the channel: true fills for WhatsApp, false for SMS.
        EXPECT_EQ(resolver.fillTokens(row.text, variables, true), row.whatsApp);
        EXPECT_EQ(resolver.fillTokens(row.text, variables, false), row.sms);
    }
}

}  // namespace
}  // namespace korvala::testing
