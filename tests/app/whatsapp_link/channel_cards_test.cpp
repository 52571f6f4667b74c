/*
 * Checks the WhatsApp cards of the message settings: first the master switch logic on plain JSON
 * lists, then the settings sheet with its cards and linking dialog against a fake cloud. A widget
 * test scripts the cloud's answers, opens the sheet, presses a control and compares subtitles,
 * template flags, the guard's dirty state and the requests the cloud received. Answers must be
 * scripted before the action that asks for them. The last test also saves pictures of the cards
 * and dialog views and checks that no label is clipped.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <QDir>

#include "app/settings_screens/settings_hub_fixture.h"
#include "config/theme/my_app.h"
#include "support/dialog_picture.h"
#include "support/test_paths.h"
#include "domain/notifications/template_entry_text.h"
#include "infrastructure/network/api_client.h"
#include "presentation/controllers/sms_templates_model.h"
#include "presentation/pages/settings/widgets/sms_channel_cards.h"
#include "presentation/pages/settings/widgets/sms_settings_sheet.h"
#include "presentation/pages/settings/widgets/sms_sub_widgets.h"
#include "presentation/pages/settings/widgets/sms_templates_section.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/whatsapp/evolution_qr_dialog.h"
#include "providers/network_providers.h"
#include "providers/notification_settings_providers.h"
#include "support/fake_cloud/fake_cloud.h"

namespace korvala::testing {
namespace {

// Makes a picture that looks like a code but carries none. The pattern is computed, so it is the
// same on every run: pixel (9, 4) gives 63 + 12 = 75, divisible by 5 and black, while (9, 5) gives
// 78 and stays white. The 8 by 8 corner is solid black.
QByteArray pngBase64Picture() {
    QImage image(33, 33, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 33; ++y) {
        for (int x = 0; x < 33; ++x) {
            if ((x * 7 + y * 3) % 5 == 0 || (x < 8 && y < 8)) image.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

// "id:on" of every template whose WhatsApp flag is on, in list order.
QStringList onEvents(const Json& list) {
    // An entry without an id is added as an empty string, so it would show up in a comparison
    // instead of vanishing.
    QStringList on;
    for (const Json& entry : list) {
        if (isTemplateMemberTrue(entry, "whatsapp_enabled")) on << templateMemberText(entry, "id").value_or(QString());
    }
    return on;
}

// Starts from the built-in templates and adds one custom entry, "promo", that is on. Templates
// named in the map get that flag, the others keep their built-in one, and a name that matches no
// template has no effect.
Json withFlags(const std::map<QString, bool>& flags) {
    Json list = builtInSmsTemplateList();
    list.push_back(Json{{"id", "promo"}, {"name", "Kampanya"}, {"whatsapp_template", "x"}, {"whatsapp_enabled", true}});
    for (Json& entry : list) {
        const auto found = flags.find(templateMemberText(entry, "id").value_or(QString()));
        if (found != flags.end()) entry["whatsapp_enabled"] = found->second;
    }
    return list;
}

// The master switch as a log of its moves over one list: what is on after each, and what is
// remembered. The custom "promo" never moves.
TEST(WhatsAppMasterSwitch, OffThenOnRestoresTheEventsThatWereOn) {
    const QStringList all = onEvents(withFlags({}));
    // Twelve built-in events and the custom "promo" are on by default.
    ASSERT_EQ(all.size(), 13);
    std::map<QString, bool> some;
    for (const Json& entry : withFlags({})) {
        // Only event templates are put in the map, so "promo" stays on throughout and shows
        // whether the switch touches entries that are not events.
        if (isWhatsAppEventTemplate(entry)) some[templateMemberText(entry, "id").value_or(QString())] = false;
    }
    some[QStringLiteral("sale")] = true;
    some[QStringLiteral("order_ready")] = true;
    Json list = withFlags(some);
    std::optional<std::set<QString>> remembered;
    // The switch reads as on only if an event is on and the second argument is true. The same list
    // gives false when that argument is false, and further down a list with only "promo" on gives
    // false as well.
    EXPECT_TRUE(isWhatsAppMasterOn(list, true));
    EXPECT_FALSE(isWhatsAppMasterOn(list, false));

    struct Move {
        bool isOn;
        QStringList after;
    };
    const std::vector<Move> log{
        {false, {"promo"}},
        // Off again with nothing on: the memory stays.
        {false, {"promo"}},
        {true, {"sale", "order_ready", "promo"}},
    };
    for (const Move& move : log) {
        // The memory is passed by reference and carried from move to move. The first "off" fills
        // it, the second finds nothing on and must not overwrite it with an empty set, and the
        // "on" reads it back.
        applyWhatsAppMaster(list, move.isOn, remembered);
        EXPECT_EQ(onEvents(list), move.after);
    }
    // The list keeps the short id "sale", but the memory holds the full id "sale_created". That is
    // what lets either spelling be restored.
    EXPECT_EQ(remembered, (std::set<QString>{"sale_created", "order_ready"}));

    // The first "on" of an opened page, nothing remembered: every event template.
    Json none = withFlags(some);
    for (Json& entry : none) {
        if (isWhatsAppEventTemplate(entry)) entry["whatsapp_enabled"] = false;
    }
    EXPECT_FALSE(isWhatsAppMasterOn(none, true));
    // An optional without a value means that nothing was ever remembered, which differs from
    // remembering an empty set: here every event goes on.
    std::optional<std::set<QString>> fresh;
    applyWhatsAppMaster(none, true, fresh);
    EXPECT_EQ(onEvents(none), all);
    // An entry kept under the full id counts as the same event.
    Json canonical = Json::array({Json{{"id", "sale_created"}, {"whatsapp_enabled", false}}});
    // The memory from the moves above still holds "sale_created", so the entry is found although
    // this list spells the id in full.
    applyWhatsAppMaster(canonical, true, remembered);
    EXPECT_EQ(onEvents(canonical), QStringList{"sale_created"});
}

// The sheet over the real settings file, its cards and the real linking dialog against the
// fake cloud, with timers in milliseconds.
class ChannelCardsTest : public SettingsHubTest {
protected:
    // Replaces the container of the base fixture with one whose API client talks to the fake
    // cloud. The cloud must listen before its address is asked for, the router is let go before
    // the container it was read from, and the sign-in comes after the swap so that it reaches the
    // new container.
    void SetUp() override {
        SettingsHubTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        // The limit of 3 s stays above the 2 s delays used for the pictures, so a slow answer
        // there is waited for and not turned into a timeout.
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::milliseconds(3000));
        client_->setJwtToken(cloud_.issueToken());
        router_.reset();
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            signedInUserFromTestState(), sharedPreferencesProvider.overrideWithValue(preferences_),
            settingsNotifierProvider.notifier.overrideWithValue(notifier_), apiClientProvider.overrideWithValue(client_)});
        router_ = container_->read(routerProvider);
        router_->start();
        signIn(frameUser(UserRole::cashier, {"settings:view", "settings:finance"}));
        clearNotices();
    }
    void TearDown() override {
        // Dialogs are closed while the container and the cloud they use still exist.
        closeDialogs();
        SettingsHubTest::TearDown();
    }

    // Builds the sheet with its own maker for the linking dialog, so the dialog runs its usual
    // steps with a poll, retry and auto close of 20 to 30 ms. The caller owns the sheet and may
    // destroy it early.
    std::unique_ptr<SmsSettingsSheet> openSheet(QSize size = {1280, 720}) {
        SmsSettingsSheet::Options options;
        options.leave = [] {};
        options.linkDialog = [this](QWidget* parent) {
            EvolutionQrTimings timings;
            timings.statusPoll = std::chrono::milliseconds(30);
            timings.retryDelay = std::chrono::milliseconds(20);
            timings.autoClose = std::chrono::milliseconds(30);
            return new EvolutionQRDialog(evolutionQrServices(*container_), container_.get(), parent, timings);
        };
        auto sheet = std::make_unique<SmsSettingsSheet>(*container_, std::move(options));
        sheet->resize(size);
        sheet->show();
        settle();
        return sheet;
    }
    // Twenty rounds of 5 ms give at least 100 ms in all. Handling the queued events once would not
    // do, because the answers come back over a local connection and need some time to arrive.
    static void settle() {
        for (int round = 0; round < 20; ++round) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
    // Reads the flags from the sheet's controller, so changes that have not been saved are
    // included.
    static QStringList flagsOf(const SmsSettingsSheet& sheet) { return onEvents(sheet.controller().templates()); }

    FakeCloud cloud_;
    std::shared_ptr<ApiClient> client_;
};

// An unlinked master switch stays usable but does not flip by itself: it opens the linking dialog
// and waits for the result. Three outcomes follow each other on one sheet: dialog closed, number
// linked, and switching while already linked.
TEST_F(ChannelCardsTest, TheMasterWhileUnlinkedLinksFirstAndAClosedDialogChangesNothing) {
    auto sheet = openSheet();
    SmsChannelCards* cards = sheet->channelCards();
    EXPECT_EQ(cards->connectionSubtitle()->text(), QStringLiteral("Henüz bağlı değil — QR kod taraması gerekli"));
    EXPECT_EQ(cards->masterSubtitle()->text(), QStringLiteral("Açmak için önce numaranızı bağlayın"));
    EXPECT_TRUE(cards->linkButton()->isVisible());
    EXPECT_FALSE(cards->refreshButton()->isVisible());
    ASSERT_TRUE(cards->masterSwitch()->isEnabled());
    EXPECT_FALSE(cards->masterSwitch()->isChecked());
    const QStringList stored = flagsOf(*sheet);

    // Space on the switch opens the linking dialog; closing it without a link changes nothing.
    cards->masterSwitch()->setFocus();
    QTest::keyClick(cards->masterSwitch(), Qt::Key_Space);
    settle();
    ASSERT_TRUE(sheet->linkDialog());
    QTest::keyClick(sheet->linkDialog(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(sheet->linkDialog());
    // A clean guard together with equal flags proves that the closed dialog left no half-made
    // change behind.
    EXPECT_FALSE(sheet->guard()->isDirty());
    EXPECT_EQ(flagsOf(*sheet), stored);
    EXPECT_FALSE(cards->masterSwitch()->isChecked());

    // Linked in the dialog: the events go on and the page is changed.
    cloud_.setWhatsAppQrAnswers({ScriptedResponse::json(200, R"({"already_connected":true,"phone":"+905321112233"})")});
    // The two answers have to agree. The first ends the dialog as linked at once, and this one is
    // what a status check gets.
    cloud_.whatsAppStatus() = ScriptedResponse::json(200, R"({"status":"open","phone":"+905321112233"})");
    QTest::mouseClick(cards->masterSwitch(), Qt::LeftButton);
    // The dialog closes by itself a moment after it succeeds and the page changes only then, so
    // the test waits for the change itself. The minute is a ceiling and not a delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->guard()->isDirty(); }, 60'000));
    EXPECT_FALSE(sheet->linkDialog());
    EXPECT_TRUE(cards->masterSwitch()->isChecked());
    EXPECT_EQ(cards->connectionSubtitle()->text(), QStringLiteral("+905321112233 bağlı ✓"));
    EXPECT_EQ(cards->masterSubtitle()->text(), QStringLiteral("Açık — seçili işlemlerde otomatik mesaj gider"));

    // Off then on again, linked: no dialog, the same events back.
    const QStringList on = flagsOf(*sheet);
    QTest::mouseClick(cards->masterSwitch(), Qt::LeftButton);
    settle();
    EXPECT_EQ(cards->masterSubtitle()->text(), QStringLiteral("Kapalı — hiçbir işlemde WhatsApp mesajı gitmez"));
    // Switching off remembered which events were on, so this press restores exactly those.
    QTest::mouseClick(cards->masterSwitch(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(sheet->linkDialog());
    EXPECT_EQ(flagsOf(*sheet), on);
}

// The page closed under an open linking dialog, from each of its openers: the dialog goes with
// it and tells nobody.
TEST_F(ChannelCardsTest, ThePageClosingUnderTheLinkingDialog) {
    // The three openers are the card's link button, the master switch and the link button inside
    // the first template tile.
    for (int opener = 0; opener < 3; ++opener) {
        SCOPED_TRACE(opener);
        auto sheet = openSheet();
        SmsChannelCards* cards = sheet->channelCards();
        if (opener == 0) cards->linkButton()->click();
        if (opener == 1) cards->masterSwitch()->click();
        if (opener == 2) {
            SmsTemplateTileWidget* sale = sheet->templatesSection()->tiles().at(0);
            sale->header()->setFocus();
            QTest::keyClick(sale->header(), Qt::Key_Space);
            sale->linkButton()->click();
        }
        settle();
        ASSERT_TRUE(sheet->linkDialog());
        // Destroys the sheet while its dialog is still open. The settle() after it lasts longer
        // than the 30 ms poll, so a timer or answer that had outlived the dialog would get its
        // chance to act.
        sheet.reset();
        settle();
    }
}

TEST_F(ChannelCardsTest, LinkingAndUnlinkingAskForTheFinanceRight) {
    // This user may see the settings but lacks "settings:finance", the right that SetUp grants as
    // well.
    signIn(frameUser(UserRole::cashier, {"settings:view"}));
    auto sheet = openSheet();
    SmsChannelCards* cards = sheet->channelCards();
    const QStringList stored = flagsOf(*sheet);
    // The button and the switch have different types, so both are cast to QWidget for the one
    // list.
    for (QWidget* action : {static_cast<QWidget*>(cards->linkButton()), static_cast<QWidget*>(cards->masterSwitch())}) {
        QTest::mouseClick(action, Qt::LeftButton);
        settle();
        EXPECT_TRUE(deniedText().contains(QStringLiteral("WhatsApp Bağlama")));
        EXPECT_FALSE(sheet->linkDialog());
        closeDialogs();
    }
    EXPECT_EQ(flagsOf(*sheet), stored);
    EXPECT_FALSE(sheet->guard()->isDirty());
    // The refusal comes before any network use: not even the code was asked for.
    EXPECT_EQ(cloud_.requestsTo("GET", "/api/v1/whatsapp/evolution/qr").size(), 0);

    // Changes what the cloud reports while the sheet is open. The card learns of it through the
    // refresh button, and then the disconnect button can be tried.
    cloud_.whatsAppStatus() = ScriptedResponse::json(200, R"({"status":"open","name":"Dükkan"})");
    // "Durumu Yenile" asks no right: it changes nothing.
    cards->refreshButton()->click();
    settle();
    ASSERT_TRUE(cards->disconnectButton()->isVisible());
    QTest::mouseClick(cards->disconnectButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(deniedText().contains(QStringLiteral("WhatsApp Bağlantısını Kesme")));
    // The right is checked before the question is asked, so a refused user sees the denial and no
    // confirmation.
    EXPECT_FALSE(openDialog(QStringLiteral("whatsAppUnlinkQuestion")));
    EXPECT_EQ(cloud_.requestsTo("POST", "/api/v1/whatsapp/evolution/disconnect").size(), 0);
}

TEST_F(ChannelCardsTest, UnlinkingFromTheCardAsksFirstAndKeepsTheFlags) {
    cloud_.whatsAppStatus() = ScriptedResponse::json(200, R"({"status":"open"})");
    auto sheet = openSheet();
    SmsChannelCards* cards = sheet->channelCards();
    // The scripted status has no phone number, so the subtitle uses its wording without one.
    EXPECT_EQ(cards->connectionSubtitle()->text(), QStringLiteral("Numara bağlı ✓"));
    const QStringList stored = flagsOf(*sheet);

    // One press of the disconnect button and what must follow. The post count is the total so far,
    // because the cloud keeps its record across the steps: 0 after the cancel, 1 after the
    // failure, 2 after the success.
    struct Step {
        bool isConfirmed;
        ScriptedResponse answer;
        qsizetype posts;
        QString subtitle;
        QString notice;
    };
    // The order matters: cancelling and a failed call both leave the number linked, so the next
    // step still finds a disconnect button to press. The success has to come last.
    const std::vector<Step> steps{
        {false, ScriptedResponse::json(200, "{}"), 0, QStringLiteral("Numara bağlı ✓"), {}},
        {true, ScriptedResponse::json(503, R"({"error":"gateway"})"), 1, QStringLiteral("Numara bağlı ✓"),
         QStringLiteral("Bağlantı kesilemedi: ")},
        {true, ScriptedResponse::json(200, R"({"ok":true})"), 2, QStringLiteral("Henüz bağlı değil — QR kod taraması gerekli"),
         QStringLiteral("WhatsApp bağlantısı kesildi.")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.notice.toStdString());
        cloud_.whatsAppDisconnect() = step.answer;
        QTest::mouseClick(cards->disconnectButton(), Qt::LeftButton);
        settle();
        QDialog* question = openDialog(QStringLiteral("whatsAppUnlinkQuestion"));
        ASSERT_TRUE(question);
        if (step.isConfirmed) {
            question->accept();
        } else {
            question->reject();
        }
        settle();
        EXPECT_EQ(cloud_.requestsTo("POST", "/api/v1/whatsapp/evolution/disconnect").size(), step.posts);
        EXPECT_EQ(cards->connectionSubtitle()->text(), step.subtitle);
        const QStringList notices = takeNotices();
        if (step.notice.isEmpty()) {
            EXPECT_TRUE(notices.isEmpty());
        } else {
            ASSERT_EQ(notices.size(), 1);
            // Only the start is compared, since the failure notice goes on with a reason after the
            // colon.
            EXPECT_TRUE(notices.front().startsWith(step.notice));
        }
    }
    EXPECT_EQ(cards->masterSubtitle()->text(), QStringLiteral("Açmak için önce numaranızı bağlayın"));
    // The event flags outlive the link. The master switch asks for a number again, but nothing was
    // changed in the templates, so there is nothing to save.
    EXPECT_EQ(flagsOf(*sheet), stored);
    EXPECT_FALSE(sheet->guard()->isDirty());
}

// Pictures for a person to look at, under <build>/screens/whatsapp: the link card in each
// state and the linking dialog in each view, light and dark, at the counter sizes.
TEST_F(ChannelCardsTest, CardsAndLinkingViewsAtTheCounterSizes) {
    const QString folder = buildPath(QStringLiteral("screens/whatsapp"));
    QDir().mkpath(folder);
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    const QString png = QString::fromLatin1(pngBase64Picture());
    // Two themes, two sizes and eight views (three cards and five dialog views) make 32 pictures.
    for (const ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        container_->read(themeModeProvider.notifier)->setThemeMode(theme);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString tag = QStringLiteral("%1-%2x%3")
                                    .arg(theme == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                    .arg(size.width())
                                    .arg(size.height());
            struct Card {
                const char* name;
                ScriptedResponse status;
            };
            ScriptedResponse slow = ScriptedResponse::json(200, R"({"status":"close"})");
            // Far longer than the 100 ms or so of settle(), so the card is still checking when its
            // picture is taken.
            slow.delay = std::chrono::milliseconds(2000);
            for (const Card& card : {Card{"checking", slow}, Card{"unlinked", ScriptedResponse::json(200, R"({"status":"close"})")},
                                     Card{"linked", ScriptedResponse::json(200, R"({"status":"open","phone":"+90 532 111 22 33"})")}}) {
                cloud_.whatsAppStatus() = card.status;
                // The window lives for one pass, so each state starts from a newly built sheet
                // that asks for the status afresh.
                MyApp root(*container_, nullptr, &notices);
                SmsSettingsSheet::Options options;
                options.leave = [] {};
                auto* sheet = new SmsSettingsSheet(*container_, std::move(options));
                root.setContent(sheet);
                root.resize(size);
                root.show();
                settle();
                EXPECT_TRUE(clippedLabels(*sheet->channelCards()).isEmpty()) << card.name;
                // The name joins state, theme and size, for example card-linked-dark-1024x600.png,
                // so no picture overwrites another.
                EXPECT_TRUE(root.grab().save(QDir(folder).filePath(QStringLiteral("card-%1-%2.png").arg(card.name, tag))));
            }
            // The answers to script, and the condition that tells when the dialog has reached the
            // view.
            struct View {
                const char* name;
                QList<ScriptedResponse> answers;
                std::function<bool(EvolutionQRDialog&)> ready;
            };
            ScriptedResponse waiting = ScriptedResponse::json(202, "{}");
            // Holds the first answer back so that the dialog stays in its loading view during the
            // picture.
            waiting.delay = std::chrono::milliseconds(2000);
            // A life of 0 means the code never runs out, so its view holds still. A life of 5 ms
            // runs out quickly through the automatic renewals until the expired notice appears.
            const std::vector<View> views{
                {"loading", {waiting}, [](EvolutionQRDialog& d) { return d.flow().state() == EvolutionQrState::loading; }},
                {"code", {ScriptedResponse::json(200, dumpJsonBytes(Json{{"qrcode", toStd(png)}, {"expiresInMs", 0}}))},
                 [](EvolutionQRDialog& d) { return d.flow().state() == EvolutionQrState::waitingForScan; }},
                {"expired", {ScriptedResponse::json(200, dumpJsonBytes(Json{{"qrcode", toStd(png)}, {"expiresInMs", 5}}))},
                 [](EvolutionQRDialog& d) { return d.flow().isExpired(); }},
                {"connected", {ScriptedResponse::json(200, R"({"already_connected":true,"name":"Şirin Kuruyemiş"})")},
                 [](EvolutionQRDialog& d) { return d.flow().state() == EvolutionQrState::connected; }},
                {"error", {ScriptedResponse::json(403, "{}")},
                 [](EvolutionQRDialog& d) { return d.flow().state() == EvolutionQrState::error; }},
            };
            for (const View& view : views) {
                cloud_.setWhatsAppQrAnswers(view.answers);
                MyApp window(*container_, nullptr, &notices);
                window.setContent(new QWidget);
                window.resize(size);
                window.show();
                EvolutionQrTimings timings;
                // With a short auto close the connected view could be gone before its picture is
                // taken.
                timings.autoClose = std::chrono::minutes(1);
                timings.retryDelay = std::chrono::milliseconds(1);
                auto* dialog = new EvolutionQRDialog(evolutionQrServices(*container_), container_.get(), &window, timings);
                dialog->open();
                ASSERT_TRUE(QTest::qWaitFor([&] { return view.ready(*dialog); }, 60'000)) << view.name;
                // A picture taken during a fade would show two views on top of each other.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isFading(); }, 60'000)) << view.name;
                settle();
                EXPECT_TRUE(clippedLabels(*dialog).isEmpty()) << view.name;
                EXPECT_TRUE(saveOverWindow(window, *dialog, QStringLiteral("whatsapp/qr-%1-%2").arg(view.name, tag)));
                // The flow is ended and the dialog deleted before the window, its parent, goes out
                // of scope at the end of the pass. In the loading view a request may still be out
                // at this point.
                dialog->flow().dispose();
                delete dialog;
            }
        }
    }
}

}  // namespace
}  // namespace korvala::testing
