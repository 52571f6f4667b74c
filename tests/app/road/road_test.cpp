#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QUrl>

#include <QComboBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QTimeEdit>
#include <QPlainTextEdit>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

#include "domain/printing/printing_repository.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/services/debt_reminder_run_log.h"
#include "presentation/controllers/customers_controller.h"
#include "presentation/controllers/debt_reminder_tick.h"
#include "presentation/pages/app_shell.h"
#include "presentation/widgets/pos_header.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "presentation/pages/settings/widgets/sms_edit_template_dialog.h"
#include "presentation/pages/settings/widgets/sms_templates_section.h"
#include "presentation/pages/settings/widgets/sms_sub_widgets.h"
#include "presentation/pages/settings/widgets/sms_form_widgets.h"
#include "presentation/pages/settings/widgets/sms_settings_sheet.h"
#include "presentation/pages/settings/widgets/sms_channel_cards.h"
#include "presentation/widgets/whatsapp/evolution_qr_dialog.h"
#include "presentation/controllers/evolution_qr_flow.h"
#include "presentation/pages/customer_details_page.h"
#include "presentation/pages/customer_debt_reminder_dialog.h"
#include "config/router.h"
#include "presentation/widgets/hazelnut/customer_escrow_history.h"
#include "presentation/widgets/hazelnut/customer_escrow_tab_view.h"
#include "presentation/widgets/hazelnut/escrow_card_list.h"
#include "presentation/widgets/hazelnut/escrow_return_dialog.h"
#include "presentation/widgets/hazelnut/warehouses_tab_view.h"
#include "presentation/pages/warehouse_details_page.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "providers/customer_providers.h"
#include "providers/hazelnut_controller_providers.h"
#include "providers/settings_providers.h"
#include "providers/shared_preferences_providers.h"
#include "support/run_task.h"
#include "providers/core_next_providers.h"
#include "providers/printing_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "platform/state/provider_container.h"
#include "road_fixture.h"
#include "support/escpos_text.h"
#include "support/standin_process.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// The whole road in this process.
class RoadTest : public FreshShopRoadTest {
protected:
    // The same shop is registered in each case. That works because the fixture gives every case
    // its own home folder and cloud data file, so no earlier registration of this owner is met.
    static inline const RoadShop kShop{QStringLiteral("Şirin Kuruyemiş"), QStringLiteral("Ömer Çelik"),
                                       QStringLiteral("0532 111 22 33"), QStringLiteral("omer@sirin.test"),
                                       QStringLiteral("Fındık-Şifre-9")};
};

TEST_P(RoadTest, ASaleRungUpOnAFreshHomeReachesThePrinterAndTheCloudOnce) {
    // The printer and the scale are declared before the driver. Locals are destroyed in reverse
    // order, so both outlive the application that talks to them.
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    const std::unique_ptr<FakeScale> scale = listeningScale();
    // The port is known once the scale listens, so this follows listeningScale(). It is set before
    // the driver is made, as the fixture does with the home folder.
    RoadDriver::useScaleAt(scale->port());

    RoadDriver app;
    ASSERT_TRUE(app.start());
    // Asks whether the sale repository in use is the very one the core engine provides. Without
    // this check a parameter that had no effect would go unnoticed: both runs would pass on the
    // same engine.
    const bool isCore = app.container().read(saleRepositoryProvider) ==
                        app.container().read(coreNextSaleRepositoryProvider);
    EXPECT_EQ(isCore, GetParam() == Engine::core);
    ASSERT_TRUE(app.registerShop(kShop));
    // Kept for the end of the case, where the changes in the cloud's file are looked up by this
    // id.
    const QString company = app.companyId();
    ASSERT_FALSE(company.isEmpty());
    ASSERT_NE(app.openCounter(), nullptr);
    // Must come before the sale, whose receipt is expected at this port.
    app.routeReceiptsTo(printer.port());

    const std::optional<SaleEntity> sale = ringUpRoadSale(app, *scale);
    ASSERT_TRUE(sale.has_value());
    // One tea at 87.40 and 0.750 kg of hazelnut at 240.00 a kilo, which is 180.00, make 267.40.
    EXPECT_DOUBLE_EQ(sale->totalAmount, 267.40);
    app.shot(QStringLiteral("08_after_sale"));

    // The receipt in code page 857, read back: the shop, both lines, the total and what was paid.
    // It prints the amount applied to the sale, not the cash handed over nor the change.
    ASSERT_TRUE(printer.waitForClosed(0, 60'000));
    const QString receipt = escPosText(printer.received(0));
    // These are regular expressions, hence the escaped dots and brackets. The " +" between columns
    // accepts whatever padding the receipt uses, while the numbers and their order are fixed.
    for (const char* line : {R"(Şirin Kuruyemiş)", R"(Çaykur Rize Çayı 1 kg +1 +87\.40 +87\.40)",
                             R"(Giresun Fındık İçi +0\.75 +240\.00 +180\.00)", R"(GENEL TOPLAM +267\.40 TL)",
                             R"(Odenen \(Nakit\): +267\.40 TL)"}) {
        // The multiline option lets ^ and $ match at line breaks. Without it the pattern would
        // have to cover the whole receipt; with it an entry must fill one printed line, apart from
        // the spaces around it.
        const QRegularExpression pattern(QStringLiteral("^ *") + QString::fromUtf8(line) + QStringLiteral(" *$"),
                                         QRegularExpression::MultilineOption);
        EXPECT_TRUE(pattern.match(receipt).hasMatch()) << line << "\n" << receipt.toStdString();
    }

    // The scheduler pushes the sale by itself; the cloud holds it once, with its two lines.
    const auto pushedSales = [&] {
        // The cloud's file is read anew on each call, so the lambda can serve as the condition of
        // a wait and be called once more afterwards. Changes of other entity types are left out.
        std::vector<StoredChange> sales;
        for (StoredChange& change : standinChanges(cloudFile(), company)) {
            if (change.entityType == QLatin1String("sale")) sales.push_back(std::move(change));
        }
        return sales;
    };
    // The first wait ends as soon as one sale is there. Waiting for the outbox next and reading
    // the file again gives a second push of the same sale the chance to show up in the count
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pushedSales().empty(); }, 30000));
    EXPECT_TRUE(app.waitForSyncedOutbox());
    const std::vector<StoredChange> pushed = pushedSales();
    // An assertion rather than an expectation, because the first element is used from here on.
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].entityId, sale->id);
    EXPECT_DOUBLE_EQ(pushed[0].payload.value("total_amount", 0.0), 267.40);
    QStringList lines;
    // A payload without items falls back to an empty array, so the case fails at the comparison
    // below with an empty list of lines.
    for (const Json& item : pushed[0].payload.value("items", Json::array())) {
        // QString::number drops trailing zeros: 1.0 becomes "1" and 0.75 stays "0.75". The cart
        // counted the hazelnut as 750 grams, while the cloud gets it in kilos.
        lines << jsonString(item, "product_id") + QStringLiteral(" x ") + QString::number(item.value("quantity", 0.0));
    }
    EXPECT_EQ(lines.join(QStringLiteral(", ")),
              kTeaBarcode + QStringLiteral(" x 1, ") + kHazelnutBarcode + QStringLiteral(" x 0.75"));
    // Counted last, after the wait for the cloud, so that a receipt sent a second time in the
    // meantime would be seen as a second connection.
    EXPECT_EQ(printer.connectionCount(), 1);
}

// scripts/run-app.sh --printer on a fresh home: no printer was ever set up, and the first
// sale's receipt still reaches the printer stand-in, once, with nothing left failed.
TEST_P(RoadTest, FreshHomeWithTheDevelopmentPrinterPrintsTheFirstReceipt) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());

    RoadDriver app;
    // Given to the driver before start(), unlike routeReceiptsTo, which the other printing cases
    // call on a shop that is already running and registered.
    app.useDevelopmentPrinter(printer.port());
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.registerShop(kShop));
    ASSERT_NE(app.openCounter(), nullptr);
    app.addProduct(roadTea());
    app.scan(kTeaBarcode);
    // Asserted, since a payment on a wrong cart would only lead to a less clear failure at the
    // total.
    ASSERT_EQ(app.cartLines().join(u' '), kTeaBarcode + QStringLiteral("=1"));
    const std::optional<SaleEntity> sale = app.payCash(QStringLiteral("100"));
    ASSERT_TRUE(sale.has_value());
    EXPECT_DOUBLE_EQ(sale->totalAmount, 87.40);

    ASSERT_TRUE(printer.waitForClosed(0, 60'000)) << "the first receipt never reached the printer";
    const QString receipt = escPosText(printer.received(0));
    const QRegularExpression total(QStringLiteral("^ *GENEL TOPLAM +87\\.40 TL *$"), QRegularExpression::MultilineOption);
    EXPECT_TRUE(total.match(receipt).hasMatch()) << receipt.toStdString();
    const std::shared_ptr<PrintingRepository> printing = app.container().read(printingRepositoryProvider);
    // The printer shows what arrived, not what the shop believes. A receipt can be on paper while
    // its job is still held as failed or waiting for the user's check, so both lists have to be
    // empty too.
    EXPECT_TRUE(printing->getFailedJobs().empty());
    EXPECT_TRUE(printing->getJobsAwaitingUserCheck().empty());
    EXPECT_EQ(printer.connectionCount(), 1);
}

// A customer with a phone who owes 150,00 from a debt written today.
bool seedDebtor(RoadDriver& app) {
    CustomerEntity debtor;
    debtor.id = QStringLiteral("road-debtor");
    debtor.name = QStringLiteral("Ayşe Borçlu");
    debtor.phone = QStringLiteral("0544 333 22 11");
    app.container().read(customerRepositoryProvider)->create(debtor);
    const std::shared_ptr<CustomersController> customers = app.container().read(customersControllerProvider.notifier);
    // The amount is in cents: 15000 is 150.00. The task has to be finished before the balance is
    // read on the next line, which is why it goes through runTask.
    runTask(customers->recordManualDebt(debtor.id, QStringLiteral("Veresiye"), MoneyCents{15000}));
    // A debt is a negative balance. The expected -150.00 lies below -149.99, and the cent between
    // them leaves room for rounding in the floating-point value.
    return app.container().read(customerRepositoryProvider)->getBalance(debtor.id) < -149.99;
}

// The header's settings, the hub's "WhatsApp Bildirimleri" row, the page once its tiles are in.
SmsSettingsSheet* openNotificationsSheet(RoadDriver& app) {
    PosHeader* header = nullptr;
    // More than one header can exist in the window at a time, so the visible one is picked; a
    // click on a hidden one would not open the settings.
    for (PosHeader* candidate : app.window()->findChildren<PosHeader*>()) {
        if (candidate->isVisible()) header = candidate;
    }
    EXPECT_NE(header, nullptr);
    if (!header) return nullptr;
    QTest::mouseClick(header->settingsButton(), Qt::LeftButton);
    if (!app.waitForLocation(QStringLiteral("/settings"))) return nullptr;
    SettingsCategoryRow* row = nullptr;
    // The search is repeated on each poll because the rows may be built after the location has
    // changed. A row is recognised by the text of its title label, which must equal the sheet's
    // own title.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (SettingsCategoryRow* candidate : app.window()->findChildren<SettingsCategoryRow*>()) {
            auto* title = candidate->findChild<QLabel*>(QStringLiteral("settingsRowTitle"));
            if (candidate->isVisible() && title && title->text() == SmsSettingsSheet::title) row = candidate;
        }
        return row != nullptr;
    }, 60'000));
    if (!row) return nullptr;
    // The row is opened by keyboard, so it needs the focus before it gets Return.
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    if (!app.waitForLocation(QStringLiteral("/settings/notifications"))) return nullptr;
    SmsSettingsSheet* sheet = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The sheet being visible is not enough: its templates section must be complete, because
        // callers go straight on to look for a tile in it.
        sheet = app.window()->findChild<SmsSettingsSheet*>();
        return sheet && sheet->isVisible() && sheet->templatesSection()->isComplete();
    }, 60'000));
    return sheet;
}

// The balance reminders the cloud stand-in holds.
int balanceRemindersAtTheCloud(const QString& cloudFile) {
    int count = 0;
    for (const Json& event : cloudWhatsAppEvents(cloudFile)) {
        if (jsonString(event, "event_key") == QLatin1String("balance_reminder")) ++count;
    }
    return count;
}

// "WhatsApp Bildirimleri" shows the link card, whose "QR Kod ile Bağlan" brings a code from the
// cloud stand-in; the debtor's page then sends her one reminder through its dialog.
TEST_P(RoadTest, TheLinkCardBringsACodeAndTheCustomersPageSendsOneReminder) {
    RoadDriver app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.registerShop(kShop));
    ASSERT_TRUE(seedDebtor(app));
    SmsSettingsSheet* sheet = openNotificationsSheet(app);
    ASSERT_NE(sheet, nullptr);
    SmsChannelCards* cards = sheet->channelCards();
    ASSERT_NE(cards, nullptr);
    // isVisibleTo asks whether the button is hidden somewhere between itself and the sheet. The
    // state of the windows above the sheet plays no part in the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards->linkButton()->isVisibleTo(sheet); }, 60'000)) << "no link button";
    EXPECT_TRUE(cards->connectionCard()->isVisibleTo(sheet));
    app.shot(QStringLiteral("42_link_card"));
    QTest::mouseClick(cards->linkButton(), Qt::LeftButton);
    EvolutionQRDialog* dialog = nullptr;
    // The assignment inside the condition is intended: the pointer is fetched again on each poll
    // and keeps the value of the successful one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = sheet->linkDialog()) && dialog->isVisible(); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return dialog->flow().state() == EvolutionQrState::waitingForScan && !dialog->flow().qrImage().isNull();
    }, 60'000)) << "no code from the stand-in";
    // The flow holds the code and the label shows it. Checking both catches a code that arrived
    // but was not drawn.
    EXPECT_FALSE(dialog->qrLabel()->pixmap().isNull());
    // The dialog may be deleted when it closes. A QPointer turns null at that moment, whereas the
    // raw pointer would dangle while the wait below still polls it.
    const QPointer<EvolutionQRDialog> open(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 60'000));

    // The debtor's page and its reminder action; the dialog's send.
    const int before = balanceRemindersAtTheCloud(cloudFile());
    // Goes to the page by its route instead of through the customers list; the last part is the id
    // given in seedDebtor.
    app.container().read(routerProvider)->go(QStringLiteral("/customers/detail/road-debtor"));
    CustomerDetailsPage* page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The page counts as found once its reminder action is visible too, since that is what
        // gets clicked next.
        for (CustomerDetailsPage* candidate : app.window()->findChildren<CustomerDetailsPage*>()) {
            if (candidate->isVisible() && candidate->reminderAction() && candidate->reminderAction()->isVisible()) page = candidate;
        }
        return page != nullptr;
    }, 60'000));
    // Offered as a debt reminder once her balance is read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->reminderAction()->toolTip() == QStringLiteral("Borç Hatırlatması Gönder"); }, 60'000));
    QTest::mouseClick(page->reminderAction(), Qt::LeftButton);
    CustomerDebtReminderDialog* reminder = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        reminder = app.window()->findChild<CustomerDebtReminderDialog*>();
        // Waiting for the send button to be enabled matters, as a click on a disabled button does
        // nothing and the dialog would stay open.
        return reminder && reminder->isVisible() && reminder->sendButton()->isEnabled();
    }, 60'000));
    app.shot(QStringLiteral("43_reminder_dialog"));
    const QPointer<CustomerDebtReminderDialog> shown(reminder);
    QTest::mouseClick(reminder->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, 60'000)) << "the reminder dialog stayed open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return balanceRemindersAtTheCloud(cloudFile()) == before + 1; }, 60'000));
    // The absence of a second reminder can't be waited for with a condition. This fixed pause
    // gives a double send half a second to reach the cloud before the count is taken again.
    QTest::qWait(500);
    EXPECT_EQ(balanceRemindersAtTheCloud(cloudFile()), before + 1) << "one press, one reminder";
}

// The reminder tick the running shop holds: with reminders on, a window around now and a debtor
// over the minimum, one tick reminds her at the cloud and stamps the day; the next one finds the
// day done. Both land in the run history.
TEST_P(RoadTest, TheReminderTickRemindsADebtorOnceADay) {
    RoadDriver app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.registerShop(kShop));
    DebtReminderTick* tick = app.root().debtReminderTick();
    ASSERT_NE(tick, nullptr);
    // The shop can already be running a check of its own after the start. It has to end before the
    // debtor and the new settings exist, or it could send the reminder that the tick below is
    // meant to send.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tick->isRunning(); }, 60'000));

    ASSERT_TRUE(seedDebtor(app));

    // A full copy of the current settings is changed and handed back, so fields not named here
    // keep their values.
    Settings settings = app.container().read(settingsRepositoryProvider)->getSettings();
    const QTime now = QTime::currentTime();
    settings.smsAutoDebtReminderEnabled = true;
    settings.autoDebtReminderChannel = QStringLiteral("whatsapp");
    // The debt of 150 is above this minimum. With 0 days a debt written today already counts; the
    // next case sets 1 day and finds nobody to remind.
    settings.smsAutoDebtReminderMinAmount = 100;
    settings.smsAutoDebtReminderDays = 0;
    // The window is kept in minutes of the day and held within 0 to 1439. At 00:30 the start would
    // be 30 - 60 = -30 and becomes 0; at 23:30 the end would be 1410 + 60 = 1470 and becomes 1439.
    settings.autoDebtReminderStartMinute = std::max(0, now.hour() * 60 + now.minute() - 60);
    settings.autoDebtReminderEndMinute = std::min(1439, now.hour() * 60 + now.minute() + 60);
    ASSERT_TRUE(runTask(app.container().read(settingsNotifierProvider.notifier)->updateSettings(settings)));
    // The cloud keeps the events it took in its data file.
    const auto reminded = [&] {
        int count = 0;
        for (const Json& event : cloudWhatsAppEvents(cloudFile())) {
            if (jsonString(event, "event_key") == QLatin1String("balance_reminder")) ++count;
        }
        return count;
    };

    // Called directly, so the case doesn't depend on when the shop would run its next check.
    runTask(tick->tick());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reminded() > 0; }, 60'000)) << "no reminder reached the cloud";
    // Read after the reminder has reached the cloud. The stamp is compared by local date, since
    // the rule is about the day and not the hour.
    const std::optional<Timestamp> lastRun = app.container().read(settingsRepositoryProvider)->getSettings().autoDebtReminderLastRun;
    ASSERT_TRUE(lastRun);
    EXPECT_EQ(lastRun->toLocalDate(), SystemClock::instance().now().toLocalDate());

    runTask(tick->tick());
    // The second tick is expected to send nothing, so there is no event to wait for. The pause
    // leaves time for an unwanted one to arrive before the count.
    QTest::qWait(200);
    EXPECT_EQ(reminded(), 1);
    const DebtReminderRunLog log(app.container().read(sharedPreferencesProvider));
    ASSERT_TRUE(log.readLastCheck());
    // The last check and the history answer different questions. The last check is now that of the
    // second tick, which found the day done, while the front of the history is still the run that
    // sent one reminder.
    EXPECT_EQ(log.readLastCheck()->status, DebtReminderRunStatus::alreadyDone);
    const std::vector<DebtReminderRunRecord> history = log.readHistory();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().status, DebtReminderRunStatus::sent);
    EXPECT_EQ(history.front().sent, 1);
}

// "WhatsApp Bildirimleri" in the running shop, by keyboard: the reminder's text edited in its
// dialog, the rule switched on and saved; the reminder tick then reads what was saved.
TEST_P(RoadTest, TheReminderRuleSavedOnTheNotificationsPageIsWhatTheTickReads) {
    RoadDriver app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.registerShop(kShop));
    DebtReminderTick* tick = app.root().debtReminderTick();
    ASSERT_NE(tick, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tick->isRunning(); }, 60'000));
    const DebtReminderRunLog log(app.container().read(sharedPreferencesProvider));
    ASSERT_TRUE(log.readLastCheck());
    // This case has not called tick() yet, so the record comes from the check the shop made on its
    // own after the start. It is the base for the different status expected at the end.
    EXPECT_EQ(log.readLastCheck()->status, DebtReminderRunStatus::disabled) << "a fresh shop reminds nobody";

    ASSERT_TRUE(seedDebtor(app));

    SmsSettingsSheet* sheet = openNotificationsSheet(app);
    ASSERT_NE(sheet, nullptr);

    // The reminder's text, in its edit dialog.
    SmsTemplateTileWidget* reminderTile = nullptr;
    // Tiles are told apart by the name shown on them, so a change of that label breaks the search
    // here and the assertion below reports it.
    for (SmsTemplateTileWidget* candidate : sheet->templatesSection()->tiles()) {
        if (candidate->nameLabel()->text() == QStringLiteral("Bakiye Hatırlatması")) reminderTile = candidate;
    }
    ASSERT_NE(reminderTile, nullptr);
    // A widget gets the keyboard focus only in the active window, so the window is activated
    // before setFocus.
    sheet->activateWindow();
    reminderTile->editButton()->setFocus();
    QTest::keyClick(reminderTile->editButton(), Qt::Key_Space);
    SmsEditTemplateDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = sheet->templateDialog()) && dialog->isVisible(); }, 60'000));
    // The words in braces are placeholders and are stored as typed. The end of the case compares
    // the saved template with this very string.
    const QString reminderText = QStringLiteral("Sayın {customer}, {business} hesabınızda {balance} bakiye görünüyor.");
    dialog->messageField()->setFocus();
    // Selecting the whole text first makes the new one replace it instead of being added to it.
    QTest::keyClick(dialog->messageField(), Qt::Key_A, Qt::ControlModifier);
    typeText(dialog->messageField(), reminderText);
    app.shot(QStringLiteral("40_reminder_text"));
    dialog->footer()->confirmButton()->setFocus();
    QTest::keyClick(dialog->footer()->confirmButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->templateDialog() || !sheet->templateDialog()->isVisible(); }, 60'000));

    // The rule: on, from 100 lira, a day old, in a window around now.
    SmsReminderSection& reminders = *sheet->reminderSection();
    sheet->activateWindow();
    reminders.reminderSwitch()->setFocus();
    QTest::keyClick(reminders.reminderSwitch(), Qt::Key_Space);
    // The fields of the rule are shown after the switch is on, so the typing below has to wait for
    // them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reminders.fields()->isVisibleTo(sheet); }, 60'000));
    // Replaces the content of a field: without selectAll the digits would be added to the number
    // already there.
    const auto retype = [](QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    };
    retype(reminders.minAmountField(), QStringLiteral("100"));
    retype(reminders.ageDaysField(), QStringLiteral("1"));
    // Moves one section of a time field towards the target with the arrow keys, as a user would:
    // from 9 to 14 hours takes five presses of Up. Sixty steps are enough for an hour or a minute,
    // and the limit ends the loop if the field does not follow the keys.
    const auto stepTo = [](QTimeEdit* field, QDateTimeEdit::Section section, int target) {
        field->setFocus();
        field->setCurrentSection(section);
        const auto value = [&] { return section == QDateTimeEdit::HourSection ? field->time().hour() : field->time().minute(); };
        for (int step = 0; step < 60 && value() != target; ++step) QTest::keyClick(field, value() < target ? Qt::Key_Up : Qt::Key_Down);
    };
    const QTime now = QTime::currentTime();
    // The window runs from the full hour before now to the full hour after: at 14:20 it is 13:00
    // to 15:00. In the first hour of the day it starts at 00:00, and from 23:00 on it ends at
    // 23:59, as hour 24 does not exist.
    stepTo(reminders.startField(), QDateTimeEdit::HourSection, std::max(0, now.hour() - 1));
    stepTo(reminders.startField(), QDateTimeEdit::MinuteSection, 0);
    stepTo(reminders.endField(), QDateTimeEdit::HourSection, now.hour() == 23 ? 23 : now.hour() + 1);
    stepTo(reminders.endField(), QDateTimeEdit::MinuteSection, now.hour() == 23 ? 59 : 0);
    // Read back from the fields rather than computed, so the assertion below also notices a field
    // that did not reach its target, and the saved minutes are compared with what the page showed.
    const QTime start = reminders.startField()->time();
    const QTime end = reminders.endField()->time();
    ASSERT_TRUE(start <= now && now < end) << start.toString().toStdString() << "–" << end.toString().toStdString();
    app.shot(QStringLiteral("41_reminder_rule"));
    reminders.ageDaysField()->setFocus();
    // Ctrl+S is sent to a field of the form, so saving must work while the user is still in it.
    QTest::keyClick(reminders.ageDaysField(), Qt::Key_S, Qt::ControlModifier);
    // Polls the stored settings, not the page, because the stored rule is what the tick will read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.container().read(settingsRepositoryProvider)->getSettings().smsAutoDebtReminderEnabled; }, 60'000))
        << "the rule was not saved";
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/settings")));
    const Settings saved = app.container().read(settingsRepositoryProvider)->getSettings();
    // The case does not choose a channel, so this checks the one that comes with the rule when it
    // is saved.
    EXPECT_EQ(saved.autoDebtReminderChannel, QStringLiteral("whatsapp"));
    EXPECT_DOUBLE_EQ(saved.smsAutoDebtReminderMinAmount, 100.0);
    EXPECT_EQ(saved.smsAutoDebtReminderDays, 1);
    // A time is stored as minutes of the day: 13:00 becomes 780.
    EXPECT_EQ(saved.autoDebtReminderStartMinute, start.hour() * 60 + start.minute());
    EXPECT_EQ(saved.autoDebtReminderEndMinute, end.hour() * 60 + end.minute());
    // Back to the shell's tab before the window closes.
    QTest::keyClick(app.window()->findChild<SettingsCategoryRow*>(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.location().startsWith(QStringLiteral("/settings")); }, 60'000)) << app.location().toStdString();

    // The tick reads the saved rule: on, and her debt of today is not yet a day old.
    runTask(tick->tick());
    ASSERT_TRUE(log.readLastCheck());
    // Her 150 are above the minimum of 100, so the age of the debt alone rules her out. The status
    // disabled at this point would mean that the tick had not seen the saved switch.
    EXPECT_EQ(log.readLastCheck()->status, DebtReminderRunStatus::noneEligible);
    // The templates are saved as one JSON list in a text setting. The entry is found by its id,
    // and isEdited stays false if no entry has that id.
    const Json list = parseJson(saved.smsTemplate.value_or(QString()).toUtf8());
    bool isEdited = false;
    for (const Json& entry : list) {
        if (jsonString(entry, "id") == QLatin1String("balance_reminder")) isEdited = jsonString(entry, "whatsapp_template") == reminderText;
    }
    EXPECT_TRUE(isEdited) << saved.smsTemplate.value_or(QString()).toStdString();
}

// A producer with one batch of 400 kg net in the shop's only warehouse, taken in through the
// hazelnut controller as the wizard stores it; the warehouse's id.
QString seedProducerBatch(RoadDriver& app, const CustomerEntity& producer) {
    app.container().read(customerRepositoryProvider)->create(producer);
    const std::shared_ptr<HazelnutController> hazelnuts = app.container().read(hazelnutControllerProvider);
    const std::vector<WarehouseEntity> warehouses = hazelnuts->getWarehouses();
    EXPECT_EQ(warehouses.size(), 1u) << "a fresh shop has its warehouse";
    if (warehouses.empty()) return QString();
    CustomerHazelnutEscrowEntity intake;
    // The warehouse case refers to this id when the shop buys a part of the batch.
    intake.id = QStringLiteral("road-escrow");
    intake.customerId = producer.id;
    intake.warehouseId = warehouses.front().id;
    // The weights have to agree: 410 gross less 10 tare gives 400 net, and nothing has been taken
    // out yet, so the remaining weight equals the net weight.
    intake.grossKg = 410;
    intake.sackCount = 8;
    intake.tareKg = 10;
    intake.netKg = 400;
    intake.remainingKg = 400;
    intake.rendiment = 52;
    intake.createdAt = SystemClock::instance().now();
    intake.updatedAt = intake.createdAt;
    hazelnuts->addEscrowWithAdvanceSettlement(false, std::nullopt, intake, false);
    return intake.warehouseId;
}

// A producer's page in the running shop: from the customers tab by keyboard to the producer's
// hazelnuts, the wizard opening from its button, and a part of the batch given back through the
// card's menu: stored once, printed, and shown in the tab's history.
TEST_P(RoadTest, AProducersHazelnutsAreReachedByKeyboardAndAReturnIsStoredAndPrinted) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    RoadDriver app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.registerShop(kShop));
    app.routeReceiptsTo(printer.port());

    CustomerEntity grower;
    grower.id = QStringLiteral("road-grower");
    grower.name = QStringLiteral("Gülsüm Karaağaçlı");
    grower.phone = QStringLiteral("0533 222 11 00");
    // Seeded before the customers page is opened; on a fresh home the grower is then the single
    // row the list is expected to show.
    ASSERT_FALSE(seedProducerBatch(app, grower).isEmpty());
    const std::shared_ptr<HazelnutController> hazelnuts = app.container().read(hazelnutControllerProvider);

    auto* shell = app.window()->findChild<AppShell*>();
    ASSERT_NE(shell, nullptr);
    QTabBar* tabs = shell->tabBar();
    // The tab is addressed by its position, so this depends on the order of the tabs. The wait for
    // the location right after it fails if that order changes.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(3).center());
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/customers")));
    auto* list = app.window()->findChild<QListView*>(QStringLiteral("customersList"));
    ASSERT_TRUE(list && QTest::qWaitFor([&] { return list->model() && list->model()->rowCount() == 1; }, 10000));
    list->setFocus();
    // Return acts on the current row, so the row is made current before the key is sent.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/customers/detail/road-grower")));

    QPushButton* segment = nullptr;
    // Looked up by object name until the page has built it. The pointer is used again at the end
    // of the case, where Esc is sent to this button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (segment = app.window()->findChild<QPushButton*>(QStringLiteral("escrowTabButton"))); }, 60'000));
    segment->setFocus();
    QTest::keyClick(segment, Qt::Key_Space);
    CustomerEscrowTabView* tab = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        tab = app.window()->findChild<CustomerEscrowTabView*>();
        // One open card is the sign that the seeded batch has been loaded, not merely that the tab
        // is showing.
        return tab && tab->isVisible() && tab->openCards()->cardModel()->rowCount() == 1;
    }, 60'000));
    app.shot(QStringLiteral("20_producer_hazelnuts"));

    // The wizard opens from the tab's button over the window, and Esc leaves it.
    auto* intakeButton = tab->findChild<QPushButton*>(QStringLiteral("escrowIntakeButton"));
    ASSERT_NE(intakeButton, nullptr);
    intakeButton->setFocus();
    QTest::keyClick(intakeButton, Qt::Key_Space);
    // Looks through all top-level widgets, so the wizard is found whichever window it lies in. A
    // null result means that no wizard is visible.
    const auto wizardTopBar = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (QWidget* bar = top->findChild<QWidget*>(QStringLiteral("hazelnutWizardTopBar")); bar && bar->isVisible()) return bar;
        }
        // The cast gives both return statements the same type. A plain nullptr would make the
        // deduced return types differ, and the lambda would not compile.
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizardTopBar() != nullptr; }, 60'000)) << "the wizard did not open";
    app.shot(QStringLiteral("21_wizard_from_tab"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizardTopBar() == nullptr; }, 60'000)) << "Esc did not leave the untouched wizard";

    // The card's menu by keyboard, its return, 150 kg typed and confirmed with Enter.
    const int historyBefore = tab->history()->model() ? tab->history()->model()->rowCount() : 0;
    EscrowCardList* cards = tab->openCards();
    cards->setFocus();
    cards->setCurrentIndex(cards->model()->index(0, 0));
    QTest::keyClick(cards, Qt::Key_Return);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = cards->shownMenu()); }, 60'000));
    QAction* giveBack = nullptr;
    for (QAction* action : menu->actions()) {
        // The entry is found by its text and not by its position, so other entries may come and go
        // in the menu.
        if (action->text() == QStringLiteral("Emaneti İade Et / Çıkış")) giveBack = action;
    }
    ASSERT_NE(giveBack, nullptr);
    menu->setActiveAction(giveBack);
    QTest::keyClick(menu, Qt::Key_Return);
    EscrowReturnDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The dialog is searched for by type among the top-level widgets, and it must be visible
        // to count.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<EscrowReturnDialog*>(top); found && found->isVisible()) dialog = found;
        }
        return dialog != nullptr;
    }, 60'000));
    // The dialog proposes the whole remaining batch. The text is then selected so that 150
    // replaces 400 instead of being typed next to it.
    EXPECT_EQ(dialog->kgField()->text(), QStringLiteral("400"));
    dialog->kgField()->setFocus();
    dialog->kgField()->selectAll();
    QTest::keyClicks(dialog->kgField(), QStringLiteral("150"));
    app.shot(QStringLiteral("22_escrow_return"));
    QPointer<EscrowReturnDialog> watched(dialog);
    QTest::keyClick(dialog->kgField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, 60'000)) << "the return did not end";

    // Read back through the controller: a part return leaves the same single batch with 400 - 150
    // = 250 kg, and does not split it in two.
    const std::vector<CustomerHazelnutEscrowEntity> after = hazelnuts->getCustomerEscrows(grower.id);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_DOUBLE_EQ(after.front().remainingKg, 250.0);
    ASSERT_TRUE(printer.waitForClosed(0, 60'000)) << "the return slip never reached the printer";
    const QString slip = escPosText(printer.received(0));
    EXPECT_TRUE(slip.contains(QStringLiteral("150"))) << slip.toStdString();
    EXPECT_EQ(printer.connectionCount(), 1);
    // The history is filled on a later turn, hence the wait. It asks for more rows than before
    // rather than for an exact number.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab && tab->history()->model() && tab->history()->model()->rowCount() > historyBefore; }, 60'000))
        << "the return's line did not reach the history";
    app.shot(QStringLiteral("23_after_return"));
    // Esc leaves the producer's page for the list it was opened from.
    QTest::keyClick(segment, Qt::Key_Escape);
    EXPECT_TRUE(app.waitForLocation(QStringLiteral("/customers")));
}

// The shop's warehouses in the running app, by keyboard: "Depolar" on the products page lists
// them, a new one is added, a card opens its page, a transfer, a dispatch and a rename are stored
// there, the list follows when the page is left, and only an empty warehouse can be archived.
TEST_P(RoadTest, WarehousesAreAddedMovedBetweenRenamedAndArchivedByKeyboard) {
    RoadDriver app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.registerShop(kShop));
    CustomerEntity grower;
    grower.id = QStringLiteral("road-grower");
    grower.name = QStringLiteral("Hüseyin Çakır");
    const QString mainId = seedProducerBatch(app, grower);
    ASSERT_FALSE(mainId.isEmpty());
    const std::shared_ptr<HazelnutController> hazelnuts = app.container().read(hazelnutControllerProvider);
    // The shop buys 150 kg of the producer's 400: only those may leave the warehouse but by his return.
    EscrowPriceCutRequest bought;
    // The id is the one that seedProducerBatch gives its batch.
    bought.escrowId = QStringLiteral("road-escrow");
    bought.customerName = grower.name;
    bought.settlementType = QStringLiteral("ACCOUNT_CREDIT");
    bought.basePrice50 = 100;
    bought.cutKg = 150;
    hazelnuts->cutEscrowPrice(grower.id, bought, false);
    // Asks the controller again on each call, so it gives the stock as stored and not as a page
    // shows it. An unknown id gives -1, which can't be mistaken for an empty warehouse with 0 kg.
    const auto stockOf = [&](const QString& id) {
        for (const WarehouseEntity& warehouse : hazelnuts->getWarehouses()) {
            if (warehouse.id == id) return warehouse.currentStockKg;
        }
        return -1.0;
    };
    // Dialogs are told apart by object name, and hidden ones are passed over. A null result
    // therefore also serves as the sign that a dialog has closed.
    const auto shownDialog = [](const QString& name) -> QDialog* {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog->objectName() == name) return dialog;
        }
        return nullptr;
    };
    // A dialog opened from the keyboard takes the keys once its window is active.
    const auto waitForDialog = [&](const QString& name) {
        QDialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = shownDialog(name)) != nullptr; }, 60'000)) << name.toStdString();
        if (dialog) {
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog)) << name.toStdString();
        }
        return dialog;
    };
    // Leaves the focus in the field it has filled. The steps below rely on that when they send
    // Return to the focused widget to confirm the dialog.
    const auto typeInto = [](QDialog* dialog, const char* name, const QString& text) {
        auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(name));
        EXPECT_NE(edit, nullptr) << name;
        if (!edit) return;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    const auto press = [](QWidget* widget, Qt::Key key) {
        widget->setFocus();
        QTest::keyClick(widget, key);
    };

    auto* shell = app.window()->findChild<AppShell*>();
    ASSERT_NE(shell, nullptr);
    QTabBar* tabs = shell->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(4).center());
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/products")));
    QPushButton* depolar = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (depolar = app.window()->findChild<QPushButton*>(QStringLiteral("productsTabWarehouses"))); }, 60'000));
    press(depolar, Qt::Key_Space);
    WarehousesTabView* tab = nullptr;
    // A fresh shop has one warehouse, so one card shows that the list has loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tab = app.window()->findChild<WarehousesTabView*>()) && tab->isVisible() && tab->cards().size() == 1; }, 60'000));

    press(tab->addButton(), Qt::Key_Space);
    QDialog* add = waitForDialog(QStringLiteral("warehouseAddDialog"));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == add->findChild<QLineEdit*>(QStringLiteral("warehouseName")); }, 60'000))
        << "the name field is not where the keys go";
    // The keys go to whatever widget has the focus, not to fields looked up by name. This way the
    // order in which Tab walks through the form is tested as well, and Return from the last field
    // must confirm it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Silo 2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Terme"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5000"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownDialog(QStringLiteral("warehouseAddDialog")) && tab->cards().size() == 2; }, 60'000));
    // The application gives the new warehouse its id, so it is found through its name. The names
    // are gathered for the failure message.
    QString siloId;
    QStringList names;
    for (const WarehouseEntity& warehouse : hazelnuts->getWarehouses()) {
        names << warehouse.name;
        if (warehouse.name == QStringLiteral("Silo 2")) siloId = warehouse.id;
    }
    ASSERT_FALSE(siloId.isEmpty()) << names.join(u',').toStdString();
    app.shot(QStringLiteral("30_warehouses"));

    WarehouseCard* mainCard = nullptr;
    for (WarehouseCard* card : tab->cards()) {
        // Matched by id, so the order of the cards does not matter.
        if (card->warehouse().id == mainId) mainCard = card;
    }
    ASSERT_NE(mainCard, nullptr);
    app.window()->activateWindow();
    press(mainCard->detailButton(), Qt::Key_Space);
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/products/warehouses/") + mainId));
    WarehouseDetailsPage* page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (page = app.window()->findChild<WarehouseDetailsPage*>()) && page->isVisible(); }, 60'000));

    press(page->cardButton(QStringLiteral("transfer")), Qt::Key_Space);
    QDialog* transfer = waitForDialog(QStringLiteral("warehouseTransferDialog"));
    ASSERT_NE(transfer, nullptr);
    auto* target = transfer->findChild<QComboBox*>(QStringLiteral("warehouseTransferTarget"));
    ASSERT_NE(target, nullptr);
    target->setFocus();
    // Steps down the list until the silo is chosen, at most four times, so a missing entry can't
    // keep the loop running. The assertion after it tells whether the silo was reached.
    for (int step = 0; step < 4 && target->currentData().toString() != siloId && target->currentText() != QStringLiteral("Silo 2"); ++step) {
        QTest::keyClick(target, Qt::Key_Down);
    }
    ASSERT_TRUE(target->currentText().contains(QStringLiteral("Silo 2"))) << target->currentText().toStdString();
    typeInto(transfer, "warehouseQuantity", QStringLiteral("100"));
    app.shot(QStringLiteral("31_transfer"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownDialog(QStringLiteral("warehouseTransferDialog")); }, 60'000));
    // The 100 kg leave one warehouse and arrive in the other: 400 becomes 300 and 0 becomes 100.
    // The total stays the same.
    EXPECT_DOUBLE_EQ(stockOf(mainId), 300.0);
    EXPECT_DOUBLE_EQ(stockOf(siloId), 100.0);
    // The stored stock is checked at once, but the page refreshes on a later turn and is waited
    // for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->statistic(QStringLiteral("stock")).first == QStringLiteral("300 kg"); }, 60'000))
        << page->statistic(QStringLiteral("stock")).first.toStdString();

    app.window()->activateWindow();
    press(page->cardButton(QStringLiteral("dispatch")), Qt::Key_Space);
    QDialog* dispatch = waitForDialog(QStringLiteral("warehouseDispatchDialog"));
    ASSERT_NE(dispatch, nullptr);
    typeInto(dispatch, "warehouseQuantity", QStringLiteral("50"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownDialog(QStringLiteral("warehouseDispatchDialog")); }, 60'000));
    // A dispatch has no receiving warehouse: 300 - 50 leaves 250 here.
    EXPECT_DOUBLE_EQ(stockOf(mainId), 250.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->statistic(QStringLiteral("stock")).first == QStringLiteral("250 kg"); }, 60'000));
    app.shot(QStringLiteral("32_warehouse_page"));

    // The page's menu, by keyboard: the warehouse renamed through its edit form.
    const auto chooseFromMenu = [&](QToolButton* button, const QString& label) {
        // A failed assertion in a lambda leaves the lambda and not the test, so the caller goes on
        // to its next wait, which fails in turn.
        ASSERT_NE(button, nullptr);
        // The menu runs its own loop once open: it is walked from inside it.
        QTimer::singleShot(0, button, [label] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (int step = 0; step < 8 && (!menu->activeAction() || menu->activeAction()->text() != label); ++step) {
                QTest::keyClick(menu, Qt::Key_Down);
            }
            // If the label was not reached within eight steps, Escape closes the menu. Otherwise
            // its loop would go on and the press below would not return.
            QTest::keyClick(menu, menu->activeAction() && menu->activeAction()->text() == label ? Qt::Key_Return : Qt::Key_Escape);
        });
        app.window()->activateWindow();
        press(button, Qt::Key_Space);
    };
    chooseFromMenu(page->findChild<QToolButton*>(QStringLiteral("warehouseMenu")), QStringLiteral("Depo Bilgilerini Düzenle"));
    QDialog* edit = waitForDialog(QStringLiteral("warehouseEditDialog"));
    ASSERT_NE(edit, nullptr);
    typeInto(edit, "warehouseName", QStringLiteral("Ana Depo (Kuzey)"));
    app.shot(QStringLiteral("33_warehouse_edit"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownDialog(QStringLiteral("warehouseEditDialog")); }, 60'000));
    // Gives an empty name for an id that is not in the controller's list. The end of the case uses
    // this to see that the archived warehouse is gone.
    const auto nameOf = [&](const QString& id) {
        for (const WarehouseEntity& warehouse : hazelnuts->getWarehouses()) {
            if (warehouse.id == id) return warehouse.name;
        }
        return QString();
    };
    EXPECT_EQ(nameOf(mainId), QStringLiteral("Ana Depo (Kuzey)"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->title()->text() == QStringLiteral("Ana Depo (Kuzey)"); }, 60'000))
        << page->title()->text().toStdString();
    // The edit form saves the warehouse's details, and the rename must not touch its stock.
    EXPECT_DOUBLE_EQ(stockOf(mainId), 250.0);

    // Esc leaves the page; the list shows both warehouses' stock as stored.
    app.window()->activateWindow();
    // Escape goes to a button on the page, which puts the focus inside the page; the key does not
    // press the button.
    press(page->cardButton(QStringLiteral("dispatch")), Qt::Key_Escape);
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/products")));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        double main = -1;
        double silo = -1;
        // The tab is the one found before the warehouse page was opened, so this relies on the
        // products page staying alive in the meantime. The starting values of -1 make a missing
        // card fail the comparison.
        for (WarehouseCard* card : tab->cards()) {
            if (card->warehouse().id == mainId) main = card->warehouse().currentStockKg;
            if (card->warehouse().id == siloId) silo = card->warehouse().currentStockKg;
        }
        return main == 250.0 && silo == 100.0;
    }, 60'000)) << "the list did not follow";

    // A warehouse holding a producer's escrow stays (the silo holds part of it since the
    // transfer); an empty one is archived from its card's menu once the question is answered.
    const auto cardOf = [&](const QString& id) -> WarehouseCard* {
        for (WarehouseCard* card : tab->cards()) {
            if (card->warehouse().id == id) return card;
        }
        return nullptr;
    };
    chooseFromMenu(cardOf(siloId)->findChild<QToolButton*>(QStringLiteral("warehouseCardMenu")), QStringLiteral("✕ Depoyu Sil"));
    // The refusal shows as an information dialog in place of the delete question, so the object
    // name already tells the two outcomes apart.
    QDialog* kept = waitForDialog(QStringLiteral("warehouseInfoDialog"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->windowTitle(), QStringLiteral("Depo Silinemez"));
    app.shot(QStringLiteral("34_warehouse_kept"));
    QTest::keyClick(kept, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownDialog(QStringLiteral("warehouseInfoDialog")); }, 60'000));

    app.window()->activateWindow();
    press(tab->addButton(), Qt::Key_Space);
    add = waitForDialog(QStringLiteral("warehouseAddDialog"));
    ASSERT_NE(add, nullptr);
    // This time the name alone is filled in, so the form has to accept its other fields as they
    // are when it opens.
    typeInto(add, "warehouseName", QStringLiteral("Yedek Depo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownDialog(QStringLiteral("warehouseAddDialog")) && tab->cards().size() == 3; }, 60'000));
    QString spareId;
    for (const WarehouseEntity& warehouse : hazelnuts->getWarehouses()) {
        if (warehouse.name == QStringLiteral("Yedek Depo")) spareId = warehouse.id;
    }
    ASSERT_FALSE(spareId.isEmpty());
    chooseFromMenu(cardOf(spareId)->findChild<QToolButton*>(QStringLiteral("warehouseCardMenu")), QStringLiteral("✕ Depoyu Sil"));
    QDialog* question = waitForDialog(QStringLiteral("warehouseDeleteDialog"));
    ASSERT_NE(question, nullptr);
    app.shot(QStringLiteral("35_warehouse_delete"));
    // The confirm button is reached through the dialog's footer, so the answer does not depend on
    // which button has the focus at first.
    auto* footer = question->findChild<PosDialogFooter*>();
    ASSERT_NE(footer, nullptr);
    press(footer->confirmButton(), Qt::Key_Space);
    // Waits for both effects: the question has closed and the list is back from three cards to
    // two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownDialog(QStringLiteral("warehouseDeleteDialog")) && tab->cards().size() == 2; }, 60'000));
    EXPECT_EQ(cardOf(spareId), nullptr);
    EXPECT_EQ(nameOf(spareId), QString()) << "the archived warehouse is still listed";
    // The number of cards alone does not show which one went. The spare must be missing and the
    // silo still there.
    EXPECT_NE(cardOf(siloId), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing
