/*
 * These tests drive the manual debt reminder from the refusal rules, through the prepared preview
 * and its statement link, to the event that reaches a scripted cloud and the row kept in the local
 * log. The fixture seeds one debtor in the database, and a test scripts the cloud's link answer
 * before preparing a model, because the preview is built from that answer. Model tests call
 * prepare and then send, running each task to its end; the dialog tests go through real widgets
 * and key presses. Event loop waits separate a press from the checks on its outcome.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <QDir>

#include "app/notices/notice_flow_fixture.h"
#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "support/dialog_picture.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/utils/portal_link_generator.h"
#include "presentation/controllers/manual_debt_reminder_model.h"
#include "presentation/pages/customer_debt_reminder_dialog.h"
#include "providers/customer_details_providers.h"
#include "providers/customer_providers.h"
#include "infrastructure/network/serial_action_chain.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "support/posted_calls.h"
#include "support/run_task.h"
#include "support/shown_notices.h"
#include "providers/customer_repository_providers.h"

namespace korvala::testing {
namespace {

// Balances are negative when the customer owes. A debt of 0.01 is still refused and 0.02 is the
// first one let through, so the limit itself counts as nothing owed. A phone holding only
// punctuation is treated like an empty one. Only the phone refusal is an error; the balance
// refusal is plain information.
TEST(ManualReminderRefusal, NoPhoneDigitsOrNothingOwedBeyondAKurus) {
    const QString noPhone = QStringLiteral("Müşterinin kayıtlı telefon numarası bulunmuyor. Hatırlatma gönderilemez.");
    const QString nothingOwed = QStringLiteral("Bu müşterinin güncel açık borcu bulunmamaktadır.");
    struct Case {
        QString phone;
        double balance;
        QString notice;
        bool isError;
    };
    const std::vector<Case> cases{
        {"", -50.0, noPhone, true},           {"(--) .", -50.0, noPhone, true},
        {"0532 111 22 33", -0.005, nothingOwed, false}, {"0532 111 22 33", -0.01, nothingOwed, false},
        {"0532 111 22 33", 0.0, nothingOwed, false},    {"0532 111 22 33", 25.0, nothingOwed, false},
        {"0532 111 22 33", -0.02, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.phone.toStdString() << " " << c.balance);
        const std::optional<ManualReminderNotice> refusal = manualReminderRefusal(c.phone, c.balance);
        EXPECT_EQ(refusal ? refusal->text : QString(), c.notice);
        if (refusal) {
            EXPECT_EQ(refusal->isError, c.isError);
        }
    }
    // The amount loses its sign and becomes whole cents, with the half rounded up: 1234.565 is
    // 123456.5 cents, which is expected as 123457.
    EXPECT_EQ(manualReminderAmount(-1234.565).value(), 123457);
}

// A debtor on the counter's files, the outbox and statement links on the fake cloud.
class ManualReminderTest : public NoticeFlowTest {
protected:
    // The balance is written straight to the table after the customer is added, so the stored debt
    // matches the -150.5 handed to the model. Taking the notices last empties the list, so a test
    // that counts notices starts from none.
    void SetUp() override {
        NoticeFlowTest::SetUp();
        addCustomer(QStringLiteral("C1"), QStringLiteral("Ayşe Borçlu"), kPhone);
        db().execute(QStringLiteral("UPDATE customers SET balance = -150.5 WHERE id = 'C1'"));
        takeShownNotices();
    }
    // Reads the customer afresh on each call and dereferences the result unchecked, so the C1 row
    // from SetUp must still exist.
    CustomerEntity debtor() { return *container().read(customerRepositoryProvider)->findById(QStringLiteral("C1")); }
    // Replaces the cloud's answer for C1's statement link. Call it before prepared(), since a
    // model that is already prepared has built its preview from the earlier answer.
    void linkAnswer(const Json& body) {
        cloud_.statementLinks()[QStringLiteral("C1")] = ScriptedResponse::json(200, dumpJsonBytes(body));
    }
    // Hands back a model whose prepare() has finished, so preview and link can be read at once.
    // The check is an EXPECT because the fatal ASSERT macros only compile in functions that return
    // void.
    std::unique_ptr<ManualDebtReminderModel> prepared(ManualDebtReminderModel::Services services) {
        auto model = std::make_unique<ManualDebtReminderModel>(debtor(), -150.5, std::move(services));
        EXPECT_TRUE(runTask(model->prepare()));
        return model;
    }
    std::unique_ptr<ManualDebtReminderModel> prepared() { return prepared(manualDebtReminderServices(container())); }
    // Exactly 24 characters, the shortest token the link test accepts; shortening it would leave
    // the other tests without a link.
    static inline const QString kToken24 = QStringLiteral("abcdefghijklmnopqrstuvwx");
};

TEST_F(ManualReminderTest, OnlyAnHttpsAddressOnThePortalOrALongTokenBecomesTheLink) {
    const QString base = PortalLinkGenerator::getPortalBaseUrl();
    // The cases below build their expected links from this base, and the last one swaps its scheme
    // for http, so they only mean something if the base is https.
    ASSERT_TRUE(base.startsWith(QLatin1String("https://")));
    const QString host = QUrl(base).host();
    struct Case {
        const char* what;
        Json answer;
        std::optional<QString> link;
    };
    const std::vector<Case> cases{
        {"https on the portal", Json{{"url", toStd(base + "/hesap/a1")}}, base + "/hesap/a1"},
        {"another host", Json{{"url", "https://kotu.example/hesap/a1"}}, std::nullopt},
        {"a /hesap/ path", Json{{"url", "/hesap/p-9"}}, base + "/hesap/p-9"},
        {"a token of 23", Json{{"token", "abcdefghijklmnopqrstuvw"}}, std::nullopt},
        {"a token of 24", Json{{"token", toStd(kToken24)}}, base + "/hesap/" + kToken24},
        {"http on the portal host in this build", Json{{"url", toStd("http://" + host + "/hesap/a1")}}, std::nullopt},
    };
    // Each round scripts a new answer and prepares a new model, so no link carries over from the
    // case before. A rejected link costs only the statement part: the preview must still exist and
    // name the customer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        linkAnswer(c.answer);
        const std::unique_ptr<ManualDebtReminderModel> model = prepared();
        EXPECT_EQ(model->statementLink(), c.link);
        ASSERT_FALSE(model->preview().isEmpty());
        EXPECT_TRUE(model->preview().contains(QStringLiteral("Ayşe Borçlu")));
        if (c.link) {
            // One occurrence, at the very end, shows that the link was appended by the standard
            // closing text and not also placed elsewhere.
            EXPECT_EQ(model->preview().count(*c.link), 1);
            EXPECT_TRUE(model->preview().endsWith(QStringLiteral("\n\n📄 Cari hesap ekstrenizi görüntülemek için:\n") + *c.link));
        } else {
            EXPECT_FALSE(model->preview().contains(QStringLiteral("📄")));
        }
    }
}

TEST_F(ManualReminderTest, ALinkTheTemplatePlacesIsNotAppendedAgain) {
    linkAnswer(Json{{"token", toStd(kToken24)}});
    Settings settings;
    settings.businessName = kBusiness;
    settings.smsTemplate = QStringLiteral(
        R"([{"id":"balance_reminder","name":"B","whatsapp_custom":true,"whatsapp_enabled":true,)"
        R"("whatsapp_template":"Sayın {customer}, borcunuz {balance}. Ekstre: {payment_link}"}])");
    const QString link = PortalLinkGenerator::getPortalBaseUrl() + "/hesap/" + kToken24;
    // Comparing the whole text proves that nothing follows the placed link. 15050 cents come out
    // as 150,50 ₺ in the template's balance field.
    EXPECT_EQ(manualReminderPreview(settings, QStringLiteral("Ayşe"), MoneyCents(15050), link, SystemClock::instance()),
              QStringLiteral("Sayın Ayşe, borcunuz 150,50 ₺. Ekstre: ") + link);
    // The second spelling of the placeholder must count as placing the link too. Here the link is
    // only counted: two would mean it was both filled in and appended.
    settings.smsTemplate->replace(QStringLiteral("{payment_link}"), QStringLiteral("{link}"));
    EXPECT_EQ(manualReminderPreview(settings, QStringLiteral("Ayşe"), MoneyCents(15050), link, SystemClock::instance())
                  .count(link),
              1);
    // Without a link the template's place stays as the resolver leaves it, with nothing appended.
    EXPECT_FALSE(manualReminderPreview(settings, QStringLiteral("Ayşe"), MoneyCents(15050), std::nullopt,
                                       SystemClock::instance())
                     .contains(QStringLiteral("📄")));
}

TEST_F(ManualReminderTest, TheTextSentIsThePreviewUnderTheDialogsOneEventId) {
    linkAnswer(Json{{"token", toStd(kToken24)}});
    const std::unique_ptr<ManualDebtReminderModel> model = prepared();
    EXPECT_EQ(runTask(model->send()), ManualDebtReminderModel::SendResult::sent);
    // Fatal on purpose, because front() on an empty list is undefined.
    ASSERT_EQ(cloud_.whatsappEvents().size(), 1);
    const Json& event = cloud_.whatsappEvents().front();
    EXPECT_EQ(jsonString(event, "event_key"), QStringLiteral("balance_reminder"));
    EXPECT_EQ(jsonString(event, "client_event_id"), model->eventId());
    EXPECT_EQ(jsonString(event, "fallback_body"), model->preview());
    EXPECT_EQ(event["parameters"].size(), 3u);
    EXPECT_EQ(jsonString(event, "recipient"), kPhone);
    // The log row's id is the event id with a wa_ prefix, so the local record can be found from
    // the model alone. Its message must equal the preview, as the cloud's fallback body does.
    const auto row = db().queryOne(QStringLiteral("SELECT message FROM sms_logs WHERE id = ?"),
                                   {QStringLiteral("wa_") + model->eventId()});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textOr(QStringLiteral("message")), model->preview());
}

// The answer is late past the dialog's limit: the press fails, the dialog stays with its id,
// and the second press is the same reminder to the cloud.
TEST_F(ManualReminderTest, ARetryAfterAnUncertainFailureRemindsOnce) {
    // The cloud answers events after 400 ms while the model waits only 100 ms, so the first send
    // gives up although its request has already gone out. That makes the failure uncertain and not
    // a plain refusal.
    cloud_.setAnswered([](const HttpRequestRecord& request, ScriptedResponse& response) {
        if (request.path == QLatin1String("/api/v1/whatsapp/events")) response.delay = std::chrono::milliseconds(400);
    });
    ManualDebtReminderModel::Services services = manualDebtReminderServices(container());
    services.sendLimit = std::chrono::milliseconds(100);
    const std::unique_ptr<ManualDebtReminderModel> model = prepared(std::move(services));
    const QString id = model->eventId();
    EXPECT_EQ(runTask(model->send()), ManualDebtReminderModel::SendResult::error);
    EXPECT_FALSE(model->isSending());
    EXPECT_EQ(model->eventId(), id);
    // Removes the delay before the retry, which would otherwise be answered late as well.
    cloud_.setAnswered({});
    // The late answer lands and frees the outbox; the retry gets a limit no busy machine reaches.
    ASSERT_TRUE(QTest::qWaitFor([] { return !WhatsappNotificationOutbox::chain().isBusy(); }, 60'000));
    model->setSendLimit(std::chrono::minutes(10));
    runTask(model->send());
    // The notice and the posted calls are awaited before counting, so that work still queued
    // cannot change the totals afterwards.
    ASSERT_TRUE(waitForNotices(1));
    ASSERT_TRUE(drainPostedCalls());
    // At least two requests went out, yet the cloud holds one event. They share an idempotency key
    // that contains the event id, so a new id on retry would remind the customer twice.
    ASSERT_EQ(cloud_.whatsappEvents().size(), 1);
    EXPECT_EQ(jsonString(cloud_.whatsappEvents().front(), "client_event_id"), id);
    const QList<HttpRequestRecord> sent = cloud_.requestsTo("POST", "/api/v1/whatsapp/events");
    ASSERT_GE(sent.size(), 2);
    for (const HttpRequestRecord& request : sent) {
        EXPECT_EQ(request.header("idempotency-key"), sent.front().header("idempotency-key"));
        EXPECT_TRUE(request.header("idempotency-key").contains(id.toUtf8()));
    }
}

TEST_F(ManualReminderTest, AnEmptyTemplateStillCallsTheServiceWhichRecordsWhy) {
    db().execute(QStringLiteral("UPDATE settings SET sms_template = ?"),
                 {QStringLiteral(R"([{"id":"balance_reminder","whatsapp_custom":true,"whatsapp_template":" ",)"
                                 R"("whatsapp_enabled":false}])")});
    // The template was changed by SQL behind the provider's back, so the settings must be
    // invalidated for the model to read the new row.
    container().invalidate(settingsProvider);
    const std::unique_ptr<ManualDebtReminderModel> model = prepared();
    EXPECT_TRUE(model->preview().isEmpty());
    // The result is failed, not the error that a passed time limit gives. No event reaches the
    // cloud, and the reason is found in the newest log row.
    EXPECT_EQ(runTask(model->send()), ManualDebtReminderModel::SendResult::failed);
    EXPECT_TRUE(cloud_.whatsappEvents().isEmpty());
    const auto row = db().queryOne(QStringLiteral("SELECT error_message FROM sms_logs ORDER BY rowid DESC LIMIT 1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textOr(QStringLiteral("error_message")), QStringLiteral("WhatsApp bakiye hatırlatma şablonu kapalı veya boş"));
}

TEST_F(ManualReminderTest, TheDialogFromTheDetailsSlotSendsOnEnter) {
    linkAnswer(Json{{"token", toStd(kToken24)}});
    QWidget page;
    page.resize(1280, 720);
    page.show();
    const std::shared_ptr<ManualDebtReminderAction> action = container().read(manualDebtReminderActionProvider);
    ASSERT_TRUE(action && action->showManualDebtReminderDialog);

    // Two refusals in a row: a phone without digits, then a debt of half a cent. Neither may open
    // a dialog, and events are processed before looking so that a deferred opening would show.
    CustomerEntity noPhone = debtor();
    noPhone.phone = QStringLiteral(" - ");
    action->showManualDebtReminderDialog(&page, noPhone, {}, -150.5);
    action->showManualDebtReminderDialog(&page, debtor(), {}, -0.005);
    QApplication::processEvents();
    EXPECT_FALSE(page.findChild<CustomerDebtReminderDialog*>());
    const auto refused = takeShownNotices();
    ASSERT_EQ(refused.size(), 2);
    // The phone refusal came first and is the one marked as an error, hence red.
    EXPECT_EQ(refused[0].second, QColor(0xDC, 0x26, 0x26));

    // Counts calls of the statement callback passed to the dialog; it must still be zero at the
    // end, since sending a reminder does not ask for a statement.
    int statements = 0;
    action->showManualDebtReminderDialog(&page, debtor(), [&statements] { ++statements; }, -150.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.findChild<CustomerDebtReminderDialog*>() != nullptr; }, 60'000));
    auto* dialog = page.findChild<CustomerDebtReminderDialog*>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->amountLabel()->text(), QStringLiteral("₺150,50"));
    EXPECT_EQ(dialog->previewLabel()->text(), dialog->model().preview());
    EXPECT_TRUE(dialog->previewLabel()->text().contains(kToken24));

    // Holds the answer back for 200 ms so the sending state lasts long enough to be checked:
    // cancel disabled, the button text changed, and Escape unable to close the dialog.
    cloud_.setAnswered([](const HttpRequestRecord& request, ScriptedResponse& response) {
        if (request.path == QLatin1String("/api/v1/whatsapp/events")) response.delay = std::chrono::milliseconds(200);
    });
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->model().isSending());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_EQ(dialog->sendButton()->text(), QStringLiteral("Gönderiliyor..."));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog may be deleted once it closes, which would leave the raw pointer dangling. The
    // QPointer turns null in that case, and the wait accepts either a deleted or a hidden dialog.
    const QPointer<CustomerDebtReminderDialog> watched(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, 60'000));
    const auto sent = takeShownNotices();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, QStringLiteral("Borç hatırlatması WhatsApp kuyruğuna alındı."));
    EXPECT_EQ(cloud_.whatsappEvents().size(), 1);
    EXPECT_EQ(statements, 0);
}

// Pictures for a person to look at, under <build>/screens/whatsapp: the reminder dialog over
// the application's root, light and dark, at the counter sizes.
TEST_F(ManualReminderTest, TheDialogAtTheCounterSizes) {
    linkAnswer(Json{{"token", toStd(kToken24)}});
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    // Two themes by two sizes give four pictures. The theme is set before the root is built, and
    // each round gets its own root and page.
    for (const ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        container().read(themeModeProvider.notifier)->setThemeMode(theme);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            MyApp root(container(), nullptr, &notices);
            auto* page = new QWidget;
            root.setContent(page);
            root.resize(size);
            root.show();
            showManualDebtReminderDialog(page, container(), debtor(), {}, -150.5);
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<CustomerDebtReminderDialog*>() != nullptr; }, 60'000));
            auto* dialog = page->findChild<CustomerDebtReminderDialog*>();
            // Gives layout and painting a moment before labels are measured and the picture is
            // taken.
            QTest::qWait(30);
            EXPECT_TRUE(clippedLabels(*dialog).isEmpty());
            // The dialog must fit the window's height, which is tightest at 600.
            EXPECT_LE(dialog->height(), size.height());
            EXPECT_TRUE(saveOverWindow(root, *dialog,
                                       QStringLiteral("whatsapp/reminder-%1-%2x%3")
                                           .arg(theme == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                           .arg(size.width())
                                           .arg(size.height())));
            // Closes the dialog and lets its pending events run while the root still exists; the
            // root is destroyed at the end of this round.
            dialog->reject();
            QApplication::processEvents();
        }
    }
}

}  // namespace
}  // namespace korvala::testing
