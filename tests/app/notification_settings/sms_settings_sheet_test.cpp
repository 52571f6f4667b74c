/*
 * Drives the SMS settings page through its real widgets, with settings written to and read back
 * from the real store. Each test prepares the stored settings and the scripted link status, opens
 * the sheet, acts by click or key and calls settle() until requests and saves are done. Results
 * are then read from the widgets, the sheet's controller, the stored settings and a counter of how
 * often the page asked to leave. The order matters: the sheet works on a copy of the settings, so
 * changes to the store come before it opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "app/settings_screens/settings_hub_fixture.h"
#include "config/theme/my_app.h"
#include "domain/notifications/notification_templates.h"
#include "domain/notifications/template_entry_text.h"
#include "infrastructure/network/api_client.h"
#include "presentation/controllers/sms_templates_model.h"
#include "presentation/pages/settings/widgets/full_screen_settings_page.h"
#include "presentation/pages/settings/widgets/sms_channel_cards.h"
#include "presentation/pages/settings/widgets/sms_edit_template_dialog.h"
#include "presentation/pages/settings/widgets/sms_form_widgets.h"
#include "presentation/pages/settings/widgets/sms_settings_sheet.h"
#include "presentation/pages/settings/widgets/sms_sub_widgets.h"
#include "presentation/pages/settings/widgets/sms_templates_section.h"
#include "presentation/widgets/app_notification_banner.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/whatsapp/evolution_qr_dialog.h"
#include "providers/network_providers.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/posted_calls.h"
#include "support/test_paths.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// The sheet over the real settings file and notifier, the link status from the fake cloud.
class SmsSettingsSheetTest : public SettingsHubTest {
protected:
    // The base class has already built a container and router. The old router is dropped before
    // its container is replaced, and the new container serves this fixture's cloud client. Both
    // pages are registered before the router starts, so their routes exist from the beginning.
    void SetUp() override {
        SettingsHubTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::milliseconds(3000));
        client_->setJwtToken(cloud_.issueToken());
        router_.reset();
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            signedInUserFromTestState(), sharedPreferencesProvider.overrideWithValue(preferences_),
            settingsNotifierProvider.notifier.overrideWithValue(notifier_), apiClientProvider.overrideWithValue(client_)});
        router_ = container_->read(routerProvider);
        registerSettingsPage(*router_, *container_);
        registerSmsSettingsSheet(*router_, *container_);
        router_->start();
    }

    // Changes the stored record and reloads the notifier, so that the store and the state read by
    // the page agree. Fields the callback leaves alone keep their stored values.
    void store(const std::function<void(Settings&)>& change) {
        Settings settings = settings_->getSettings();
        change(settings);
        settings_->updateSettings(settings);
        notifier_->loadSettings();
        QApplication::processEvents();
    }

    // The sheet has no parent, so the returned pointer owns it. It comes back settled, with its
    // first status request over.
    std::unique_ptr<SmsSettingsSheet> openSheet(QSize size = {1280, 720}) {
        SmsSettingsSheet::Options options;
        // Leaving is only counted, so the sheet stays alive and can be inspected after a save or a
        // cancel.
        options.leave = [this] { ++leaves_; };
        auto sheet = std::make_unique<SmsSettingsSheet>(*container_, std::move(options));
        sheet->resize(size);
        sheet->show();
        settle();
        return sheet;
    }

    // Lets the status request and any save run to their ends.
    static void settle() {
        // Searches all widgets of the application, so it also finds sheets opened by the router or
        // placed inside another window, to which a test may hold no pointer.
        const auto isBusy = [] {
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* sheet = qobject_cast<SmsSettingsSheet*>(widget)) {
                    if (sheet->controller().isLoadingWhatsApp() || sheet->controller().isSaving()) return true;
                }
            }
            return false;
        };
        // At least 100 ms of event handling come first, so work that is queued but not yet visible
        // as loading or saving can start. Testing for busy at once could return before the request
        // has begun. The long wait afterwards ends as soon as nothing is busy.
        for (int round = 0; round < 20; ++round) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
        // However slow the machine, the status request and a save have ended.
        (void)QTest::qWaitFor([&] { return !isBusy(); }, 60'000);
        (void)drainPostedCalls();
    }

    static SmsTemplateTileWidget* tile(SmsSettingsSheet& sheet, int index) {
        return sheet.templatesSection()->tiles().at(static_cast<std::size_t>(index));
    }

    FakeCloud cloud_;
    std::shared_ptr<ApiClient> client_;
    // Runs on over all sheets of one test, so expectations compare running totals.
    int leaves_ = 0;
};

// With settings:view alone the push is refused and the location does not become the page's route.
// Adding settings:finance to the same role lets the hub entry through.
TEST_F(SmsSettingsSheetTest, theHubEntryOpensThePageForAFinanceHolderOnly) {
    EXPECT_EQ(registry().opener(QStringLiteral("whatsappNotices"))->route, "/settings/notifications");
    signIn(frameUser(UserRole::cashier, {"settings:view"}));
    router_->go(QStringLiteral("/settings"));
    QApplication::processEvents();
    auto refused = router_->push(QStringLiteral("/settings/notifications"));
    QApplication::processEvents();
    EXPECT_NE(router_->location(), "/settings/notifications");

    signIn(frameUser(UserRole::cashier, {"settings:view", "settings:finance"}));
    router_->go(QStringLiteral("/settings"));
    QApplication::processEvents();
    QWidget host;
    ASSERT_TRUE(openSettingsEntry(&host, *container_, *router_, QStringLiteral("whatsappNotices")));
    settle();
    EXPECT_EQ(router_->location(), "/settings/notifications");
    auto* sheet = qobject_cast<SmsSettingsSheet*>(router_->currentPage());
    ASSERT_TRUE(sheet);
    // Opening the page asks for the link status exactly once.
    EXPECT_EQ(cloud_.requestsTo("GET", "/api/v1/whatsapp/evolution/status").size(), 1);
    EXPECT_FALSE(sheet->controller().isLoadingWhatsApp());
}

TEST_F(SmsSettingsSheetTest, anEditedTemplateAndReminderRuleReachTheStoredSettings) {
    cloud_.whatsAppStatus() = ScriptedResponse::json(200, R"({"status":"open","phone":"+905551112233"})");
    // Reminders start off so that switching them on is an edit, and a last run is present so that
    // its removal can be seen after the save.
    store([](Settings& s) {
        s.smsAutoDebtReminderEnabled = false;
        s.smsAutoDebtReminderMinAmount = 150.5;
        s.autoDebtReminderLastRun = Timestamp::fromUtc(2026, 12, 29, 7);
    });
    const auto sheet = openSheet();
    EXPECT_EQ(sheet->channelCards()->connectionSubtitle()->text(), QStringLiteral("+905551112233 bağlı ✓"));
    // The template switch can be used because the scripted status reported an open link.
    EXPECT_TRUE(tile(*sheet, 5)->switchBox()->isEnabled());

    // The "order_ready" tile's text, edited in the dialog.
    tile(*sheet, 5)->editButton()->click();
    QApplication::processEvents();
    SmsEditTemplateDialog* dialog = sheet->templateDialog();
    ASSERT_TRUE(dialog);
    dialog->messageField()->setPlainText(QStringLiteral("Siparişiniz hazır, *{customer}*"));
    dialog->footer()->confirmButton()->click();
    QApplication::processEvents();
    // Confirming the dialog changes only the sheet's working list. The page is dirty from here on
    // and the store is untouched until the save.
    EXPECT_TRUE(sheet->guard()->isDirty());

    SmsReminderSection& reminders = *sheet->reminderSection();
    // With reminders off the fields are hidden. Space on the focused switch shows them, filled
    // with the stored amount.
    EXPECT_FALSE(reminders.fields()->isVisibleTo(sheet.get()));
    reminders.reminderSwitch()->setFocus();
    QTest::keyClick(reminders.reminderSwitch(), Qt::Key_Space);
    EXPECT_TRUE(reminders.fields()->isVisibleTo(sheet.get()));
    EXPECT_EQ(reminders.minAmountField()->text(), "150,50");
    // Without selecting first, the typed digits would be added to the text already in the field.
    reminders.ageDaysField()->selectAll();
    QTest::keyClicks(reminders.ageDaysField(), "21");
    reminders.startField()->setTime(QTime(9, 0));
    // Shortcuts need an active window. Ctrl+S is sent to a line edit to show that the page saves
    // while a field has the focus.
    sheet->activateWindow();
    reminders.ageDaysField()->setFocus();
    QTest::keyClick(reminders.ageDaysField(), Qt::Key_S, Qt::ControlModifier);
    settle();

    // A successful save makes the page leave without a question.
    EXPECT_EQ(leaves_, 1);
    const Settings stored = settings_->getSettings();
    EXPECT_TRUE(stored.smsAutoDebtReminderEnabled);
    EXPECT_EQ(stored.smsAutoDebtReminderDays, 21);
    EXPECT_DOUBLE_EQ(stored.smsAutoDebtReminderMinAmount, 150.5);
    EXPECT_EQ(stored.autoDebtReminderStartMinute, 540);
    EXPECT_EQ(stored.autoDebtReminderChannel, "whatsapp");
    // Both the switch and the new age of 21 days count as changes to the reminder rule, so the
    // last run is cleared.
    EXPECT_FALSE(stored.autoDebtReminderLastRun.has_value());
    const Json list = parseJson(*stored.smsTemplate);
    // The edited entry keeps its id and its place at index 5, and the dialog has marked it as
    // custom.
    EXPECT_EQ(templateMemberText(list[5], "id"), "order_ready");
    EXPECT_EQ(templateMemberText(list[5], "whatsapp_template"), "Siparişiniz hazır, *{customer}*");
    EXPECT_EQ(list[5]["whatsapp_custom"], true);
    // The reminder tick reads what the notifier now holds.
    EXPECT_TRUE(notifier_->state().value()->smsAutoDebtReminderEnabled);
}

TEST_F(SmsSettingsSheetTest, aFailedWriteKeepsThePageWithItsEdits) {
    const auto sheet = openSheet();
    // Empties the list of notices, so that the comparison at the end sees only what this save
    // reports.
    takeNotices();
    sheet->reminderSection()->reminderSwitch()->setChecked(true);
    // Writes start to fail only now, after the sheet has opened and been edited, so the failure
    // falls on the save.
    failSettingsWrites();
    sheet->footer()->confirmButton()->click();
    settle();
    EXPECT_EQ(leaves_, 0);
    EXPECT_TRUE(sheet->controller().isDirty());
    EXPECT_FALSE(sheet->controller().isSaving());
    // The button works again after the failure, so the user can retry with the same edits.
    EXPECT_TRUE(sheet->footer()->confirmButton()->isEnabled());
    EXPECT_TRUE(sheet->reminderSection()->reminderSwitch()->isChecked());
    EXPECT_TRUE(sheet->guard()->isDirty());
    EXPECT_EQ(takeNotices(), QStringList{"Ayarlar kaydedilirken bir sorun oluştu."});
}

// Hiding the fields must not reset them: "-1" is still there after the switch goes off and on. The
// refused save then marks only the wrong fields, so the age field shows no error.
TEST_F(SmsSettingsSheetTest, reminderFieldsHideKeepAndValidate) {
    store([](Settings& s) {
        s.smsAutoDebtReminderEnabled = true;
        s.currency = QStringLiteral("TL");
    });
    const auto sheet = openSheet();
    SmsReminderSection& reminders = *sheet->reminderSection();
    EXPECT_EQ(reminders.minAmountCaption()->text(), "Min. Tutar (TL)");
    reminders.minAmountField()->selectAll();
    QTest::keyClicks(reminders.minAmountField(), "-1");
    reminders.repeatDaysField()->selectAll();
    QTest::keyClicks(reminders.repeatDaysField(), "0");
    reminders.reminderSwitch()->setChecked(false);
    EXPECT_FALSE(reminders.fields()->isVisibleTo(sheet.get()));
    reminders.reminderSwitch()->setChecked(true);
    EXPECT_EQ(reminders.minAmountField()->text(), "-1");
    // Saves through the page's own entry point instead of the button. The check fails before any
    // write, so leaves_ stays 0.
    sheet->startSave();
    settle();
    EXPECT_EQ(leaves_, 0);
    EXPECT_EQ(reminders.minAmountError()->text(), "Geçerli tutar");
    EXPECT_TRUE(reminders.minAmountError()->isVisibleTo(sheet.get()));
    EXPECT_EQ(reminders.repeatDaysError()->text(), "En az 1 gün");
    EXPECT_FALSE(reminders.ageDaysError()->isVisibleTo(sheet.get()));
    // A valid amount takes the error away as it is typed, without another save.
    reminders.minAmountField()->selectAll();
    QTest::keyClicks(reminders.minAmountField(), "50,5");
    EXPECT_FALSE(reminders.minAmountError()->isVisibleTo(sheet.get()));
    EXPECT_EQ(reminders.startField()->displayFormat(), "HH:mm");
}

TEST_F(SmsSettingsSheetTest, tilesFollowTheLinkAndKeepTheirOpenState) {
    signIn(frameUser(UserRole::cashier, {"settings:view", "settings:finance"}));
    // The stored list holds one entry that is not built in. The twelve built-ins are added behind
    // it, which makes 13 tiles with this one at index 0.
    store([](Settings& s) {
        s.smsTemplate = QStringLiteral(R"([{"id":"promo","name":"Kampanya","whatsapp_template":"Kampanya metni",)"
                                       R"("whatsapp_custom":true}])");
    });
    const auto sheet = openSheet();
    ASSERT_EQ(sheet->templatesSection()->tiles().size(), 13u);
    SmsTemplateTileWidget* promo = tile(*sheet, 0);
    EXPECT_FALSE(promo->switchBox()->isEnabled());
    // The id "promo" matches no known event, so the tile shows a general trigger text.
    EXPECT_EQ(promo->triggerLabelWidget()->text(), "İşlem gerçekleştiğinde");
    EXPECT_TRUE(promo->customBadge()->isVisibleTo(sheet.get()));
    promo->header()->setFocus();
    QTest::keyClick(promo->header(), Qt::Key_Space);
    EXPECT_TRUE(promo->body()->isVisibleTo(sheet.get()));
    EXPECT_EQ(promo->previewLabel()->text(), "Kampanya metni");
    // The custom entry can be deleted and has no link button. The built-in one below is the other
    // way round, and it offers no reset while its text is unchanged.
    EXPECT_TRUE(promo->deleteButton()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(promo->linkButton()->isVisibleTo(sheet.get()));

    QTest::mouseClick(tile(*sheet, 1)->header(), Qt::LeftButton);
    SmsTemplateTileWidget* sale = tile(*sheet, 1);
    EXPECT_TRUE(sale->linkButton()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sale->deleteButton()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sale->resetButton()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sale->switchBox()->isEnabled());
    // The switch shows the stored choice even while the missing link keeps it disabled.
    EXPECT_TRUE(sale->switchBox()->isChecked());
    EXPECT_FALSE(sheet->guard()->isDirty());

    // Linked now (on the phone, while the linking dialog was open): the switch works, and the
    // open tiles stay open through the redraw.
    cloud_.whatsAppStatus() = ScriptedResponse::json(200, R"({"status":"open","name":"Dükkan"})");
    // Closing the link dialog makes the page ask for the status again, which is why the new reply
    // is scripted before this click.
    sale->linkButton()->click();
    ASSERT_TRUE(sheet->linkDialog());
    sheet->linkDialog()->closeButton()->click();
    settle();
    // The same tile pointers are used before and after the status change, so the tiles have to be
    // updated in place and not made anew.
    EXPECT_TRUE(sale->switchBox()->isEnabled());
    QTest::mouseClick(sale->switchBox(), Qt::LeftButton);
    EXPECT_FALSE(sale->switchBox()->isChecked());
    EXPECT_TRUE(sheet->guard()->isDirty());
    EXPECT_TRUE(promo->body()->isVisibleTo(sheet.get()));
    EXPECT_TRUE(sale->body()->isVisibleTo(sheet.get()));

    // Removing entry 0 moves the next one from index 1 to 0. The open set shrinks from 0 and 1 to
    // just 0, and it now means the other tile. Tiles are looked up again from here, since the
    // deleted one must not be touched.
    promo->deleteButton()->click();
    settle();
    ASSERT_EQ(sheet->templatesSection()->tiles().size(), 12u);
    EXPECT_TRUE(tile(*sheet, 0)->body()->isVisibleTo(sheet.get()));
    EXPECT_EQ(sheet->controller().expandedTiles(), (std::set<int>{0}));
}

// A long list is made in turns after the first frame: every entry still gets its own tile,
// the late ones answer for their own entries, and Tab walks the tiles in order before the
// footer, also after an added entry made them all again.
TEST_F(SmsSettingsSheetTest, aLongListGetsEveryTileInItsPlace) {
    signIn(frameUser(UserRole::cashier, {"settings:view", "settings:finance"}));
    Json list = Json::array();
    for (int index = 0; index < 60; ++index) {
        list.push_back(Json{{"id", toStd(QStringLiteral("kampanya_%1").arg(index))},
                            {"name", toStd(QStringLiteral("Kampanya %1").arg(index))},
                            {"whatsapp_template", toStd(QStringLiteral("Kampanya metni %1").arg(index))},
                            {"whatsapp_custom", true}});
    }
    store([&list](Settings& s) { s.smsTemplate = dumpJson(list); });
    const auto sheet = openSheet();
    SmsTemplatesSection& section = *sheet->templatesSection();
    // Walks the focus chain once around, starting behind the add button and ending when it comes
    // back to it. Headers are collected by object name and compared one by one with the section's
    // tiles, so a missing, doubled or swapped tile fails. An ASSERT in here leaves only the
    // lambda, not the test.
    const auto checkTabWalk = [&] {
        ASSERT_TRUE(section.isComplete());
        ASSERT_EQ(section.tiles().size(), sheet->controller().templates().size());
        std::vector<QWidget*> headers;
        QWidget* footer = sheet->footer()->confirmButton();
        bool isFooterReached = false;
        for (QWidget* at = section.addButton()->nextInFocusChain(); at != section.addButton(); at = at->nextInFocusChain()) {
            // Once the footer's button has been passed, any further tile header is out of order.
            if (at == footer) isFooterReached = true;
            if (at->objectName() == QStringLiteral("smsTemplateTileHeader")) {
                EXPECT_FALSE(isFooterReached) << "a tile after the footer";
                headers.push_back(at);
            }
        }
        EXPECT_TRUE(isFooterReached);
        ASSERT_EQ(headers.size(), section.tiles().size());
        for (std::size_t index = 0; index < headers.size(); ++index) EXPECT_EQ(headers[index], section.tiles()[index]->header());
    };
    checkTabWalk();

    // The last tile is one of those made after the first frame. Opening it must put its own index
    // into the controller's set and show the text of its own entry.
    SmsTemplateTileWidget* last = section.tiles().back();
    const int lastIndex = static_cast<int>(section.tiles().size()) - 1;
    last->header()->setFocus();
    QTest::keyClick(last->header(), Qt::Key_Space);
    EXPECT_TRUE(sheet->controller().expandedTiles().count(lastIndex));
    ASSERT_TRUE(last->body());
    EXPECT_EQ(last->previewLabel()->text(),
              templateMemberText(sheet->controller().templates()[static_cast<std::size_t>(lastIndex)], "whatsapp_template"));
    // The buttons inside an opened tile have to follow each other in the focus chain as well, here
    // from edit to link.
    QWidget* afterEdit = last->editButton()->nextInFocusChain();
    EXPECT_EQ(afterEdit, last->linkButton());

    // The entry is added through the controller, so the section learns of it by the change signal
    // alone. The tiles are made again, so `last` must not be used below.
    sheet->controller().appendTemplate(Json{{"id", "kampanya_yeni"}, {"name", "Yeni"}, {"whatsapp_template", "Yeni metin"}});
    settle();
    checkTabWalk();
}

// Cancel leaves at once when nothing was edited, and opening a tile does not count as an edit. The
// blocks destroy each sheet before the next one opens, while leaves_ goes on from 1 to 2 to 3.
TEST_F(SmsSettingsSheetTest, leavingAsksOnlyWithEdits) {
    {
        const auto clean = openSheet();
        clean->footer()->cancelButton()->click();
        QApplication::processEvents();
        EXPECT_EQ(leaves_, 1);
    }
    {
        const auto opened = openSheet();
        tile(*opened, 0)->header()->setFocus();
        QTest::keyClick(tile(*opened, 0)->header(), Qt::Key_Space);
        opened->footer()->cancelButton()->click();
        QApplication::processEvents();
        EXPECT_EQ(leaves_, 2) << "opening a tile is not an edit";
    }
    const auto sheet = openSheet();
    sheet->reminderSection()->reminderSwitch()->setChecked(true);
    sheet->footer()->cancelButton()->click();
    QApplication::processEvents();
    QDialog* question = sheet->guard()->question();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->windowTitle(), "Kaydedilmemiş değişiklikler var");
    // Rejecting the question keeps the page, so the count stays at 2. Escape then takes the same
    // path as the cancel button and asks again, and accepting leaves without a save.
    question->reject();
    settle();
    EXPECT_EQ(leaves_, 2);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_TRUE(sheet->guard()->question());
    sheet->guard()->question()->accept();
    settle();
    EXPECT_EQ(leaves_, 3);
}

TEST_F(SmsSettingsSheetTest, editDialogRules) {
    const auto sheet = openSheet();
    std::optional<Json> saved;
    // An entry with the short id "debt" and its text under "template". Saved from the dialog, it
    // carries the id "debt_created" and holds that text under "sms_template", while its
    // switched-off state is kept.
    const Json debt{{"id", "debt"}, {"name", "Borç"}, {"whatsapp_enabled", false}, {"template", "S"}};
    sheet->openTemplateDialog(debt, [&saved](Json entry) { saved = std::move(entry); });
    SmsEditTemplateDialog* dialog = sheet->templateDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "WhatsApp Şablonunu Düzenle");
    EXPECT_EQ(dialog->eventBox()->currentText(), "Borç Eklendiğinde");
    // The event of an existing entry is fixed. It can be chosen only for a new one.
    EXPECT_FALSE(dialog->eventBox()->isEnabled());
    dialog->messageField()->setPlainText(QStringLiteral("Sayın , borcunuz {debt}"));
    QTextCursor cursor = dialog->messageField()->textCursor();
    // Position 6 lies between "Sayın " and the comma. The placeholder is inserted there, and its
    // 10 characters move the cursor to 16, right behind it.
    cursor.setPosition(6);
    dialog->messageField()->setTextCursor(cursor);
    dialog->placeholderButton("{customer}")->click();
    EXPECT_EQ(dialog->messageField()->toPlainText(), "Sayın {customer}, borcunuz {debt}");
    EXPECT_EQ(dialog->messageField()->textCursor().position(), 16);
    // Return in the name field confirms the dialog just as the footer button does.
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["id"], "debt_created");
    EXPECT_EQ((*saved)["whatsapp_enabled"], false);
    EXPECT_EQ((*saved)["whatsapp_custom"], true);
    EXPECT_EQ((*saved)["sms_template"], "S");
    settle();

    // Emptied so that a value found later could come only from the second dialog.
    saved.reset();
    // No entry means a new template: the event can be chosen, and the message starts with the
    // built-in text for "sale_created".
    sheet->openTemplateDialog(std::nullopt, [&saved](Json entry) { saved = std::move(entry); });
    dialog = sheet->templateDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Yeni WhatsApp Şablonu");
    EXPECT_TRUE(dialog->eventBox()->isEnabled());
    EXPECT_EQ(dialog->messageField()->toPlainText(), *builtInWhatsAppTemplate("sale_created"));
    // Spaces alone count as no message. The name was never filled in, so both errors appear, the
    // callback is not called and the dialog stays open.
    dialog->messageField()->setPlainText(QStringLiteral("   "));
    dialog->footer()->confirmButton()->click();
    EXPECT_FALSE(saved);
    EXPECT_EQ(dialog->nameError()->text(), "Şablon adı gerekli");
    EXPECT_EQ(dialog->messageError()->text(), "Şablon içeriği gerekli");
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    settle();
}

// Pictures for a person to look at, under <build>/screens/notification_settings.
TEST_F(SmsSettingsSheetTest, picturesAtTheCounterSizes) {
    store([](Settings& s) {
        s.smsTemplate = QStringLiteral(R"([{"id":"promo","name":"Kampanya duyurusu çok uzun bir ad ile yazıldı","whatsapp_template":"Şubat kampanyası: *{customer}* için %20 indirim","whatsapp_custom":true}])");
    });
    const QString folder = buildPath(QStringLiteral("screens/notification_settings"));
    QDir().mkpath(folder);
    takeNotices();
    // Two themes and two sizes make four passes with six pictures each, so 24 files. The tag keeps
    // them apart, as in "open-dark-1024x600.png".
    for (const ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        container_->read(themeModeProvider.notifier)->setThemeMode(theme);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString tag = QStringLiteral("%1-%2x%3")
                                    .arg(theme == ThemeMode::dark ? "dark" : "light")
                                    .arg(size.width())
                                    .arg(size.height());
            SCOPED_TRACE(tag.toStdString());
            // A picture that cannot be written fails the test. The lambda takes the tag by
            // reference, so it is made anew in each pass.
            const auto save = [&](QWidget& widget, const QString& name) {
                EXPECT_TRUE(widget.grab().save(QDir(folder).filePath(name + "-" + tag + ".png")));
            };
            MyApp root(*container_);
            SmsSettingsSheet::Options options;
            options.leave = [] {};
            auto* sheet = new SmsSettingsSheet(*container_, std::move(options));
            root.setContent(sheet);
            root.resize(size);
            root.show();
            settle();
            save(root, "closed");
            // Tiles and switch are set through the controller, and settle() lets the widgets
            // follow before the picture is taken.
            sheet->controller().toggleTile(0);
            sheet->controller().toggleTile(1);
            sheet->controller().setReminderEnabled(true);
            settle();
            save(root, "open");
            // A third of the scroll range brings the part below the first screen into view at both
            // window sizes.
            sheet->scrollArea()->verticalScrollBar()->setValue(sheet->scrollArea()->verticalScrollBar()->maximum() / 3);
            settle();
            save(root, "open-scrolled");
            // With reminders off, the save further down is not held up by the field checks and
            // reaches the failing write.
            sheet->controller().setReminderEnabled(false);
            settle();
            save(root, "reminders-off");
            tile(*sheet, 1)->editButton()->click();
            settle();
            ASSERT_TRUE(sheet->templateDialog());
            save(*sheet->templateDialog(), "dialog");
            sheet->templateDialog()->reject();
            settle();
            failSettingsWrites();
            sheet->startSave();
            settle();
            // The banner is a window of its own: drawn over the page where it stands.
            QPixmap failure = root.grab();
            // grab() renders only the given window, so the banner has to be painted in at its
            // offset from the page. Hidden banners are skipped, and the painter is ended before
            // the picture is saved.
            QPainter painter(&failure);
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!dynamic_cast<AppNotificationBanner*>(window) || !window->isVisible()) continue;
                painter.drawPixmap(window->pos() - root.pos(), window->grab());
                auto* text = window->findChild<QLabel*>();
                EXPECT_TRUE(text && text->text() == "Ayarlar kaydedilirken bir sorun oluştu.");
            }
            painter.end();
            EXPECT_TRUE(failure.save(QDir(folder).filePath("failure-" + tag + ".png")));
            // Removes the trigger that makes settings writes fail, so that the next pass starts
            // with working writes and can set up the failure again.
            db().execute(QStringLiteral("DROP TRIGGER no_settings_update"));
            takeNotices();
        }
    }
    // The last passes ran in dark, so the theme is set back to light at the end.
    container_->read(themeModeProvider.notifier)->setThemeMode(ThemeMode::light);
}

}  // namespace
}  // namespace korvala::testing
