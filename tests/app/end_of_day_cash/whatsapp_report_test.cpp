/*
 * Checks the end-of-day report sent over WhatsApp, from the wording of the message to what the
 * cashier sees after a send. The text tests call EndOfDayWhatsAppText directly and compare with
 * golden files. The dialog tests run the page against a local fake cloud: the dialog hands its
 * text to the outbox, the outbox posts it through the API client, and the answer ends in a notice,
 * a shared file or a dialog left open. Notices collect in shown_, shared files in sharedFiles_,
 * and accepted events in the cloud, so a test that sends more than once clears shown_ before it
 * waits again.
 */
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include "app/infrastructure/network/cloud_test_support.h"
#include "day_report_builder.h"
#include "domain/repositories/i_settings_repository.h"
#include "infrastructure/network/serial_action_chain.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "page_fixture.h"
#include "presentation/controllers/end_of_day_whatsapp_text.h"
#include "presentation/pages/end_of_day_whatsapp_dialog.h"
#include "providers/network_providers.h"
#include "providers/settings_providers.h"
#include "providers/settings_repository_providers.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The golden file's text; KORVALA_UPDATE_GOLDEN=1 writes it instead.
QString golden(const QString& name, const QString& actual) {
    const QString path = testsPath(QStringLiteral("app/end_of_day_cash/golden/") + name + QStringLiteral(".txt"));
    // The variable merely has to be set; its value is not looked at.
    if (qEnvironmentVariableIsSet("KORVALA_UPDATE_GOLDEN")) {
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(actual.toUtf8());
    }
    // An update run reads back what it has just written, so it compares the text with itself and
    // passes. The writer is closed at the end of its block, which puts the bytes on disk before
    // this read.
    QFile in(path);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(in.readAll());
}

// Ten minutes into 11 March while the report is for 10 March: the text has to take its day from
// the report and not from the clock.
const QDateTime afterMidnight = QDateTime(QDate(2025, 3, 11), QTime(0, 10));

TEST(EndOfDayWhatsAppTextGolden, MessagesCharacterForCharacter) {
    Settings settings;
    settings.businessName = QStringLiteral("Çağlar Kuruyemiş");
    settings.currency = QStringLiteral("₺");
    const EndOfDayWhatsAppText::Header shop = EndOfDayWhatsAppText::headerOf(settings);

    EndOfDayReport counted = busyDay();
    // busyDay expects 290500 in the drawer, so this saved count is 500 cents short.
    counted.cashFlow.actualCash = MoneyCents(290000);
    EndOfDayReport pendingOnly;
    pendingOnly.orderBreakdown.pendingCount = 2;
    pendingOnly.cashFlow.openingCash = MoneyCents(15050);
    // Nothing but the opening cash is in this drawer, so an equal count gives a difference of
    // zero.
    pendingOnly.cashFlow.actualCash = MoneyCents(15050);
    EndOfDayReport typedButNotSaved = busyDay();
    // A line break inside a name would split a movement over two lines of the message; the golden
    // file pins how the builder renders it. No count is saved in this report.
    typedButNotSaved.movements.front().partyName = QStringLiteral("Ayşe\nYılmaz");

    const struct {
        const char* name;
        EndOfDayReport report;
        EndOfDayWhatsAppText::Header header;
    } cases[] = {
        {"saved_count_orders_movements", counted, shop},
        {"no_count_orders_movements", typedButNotSaved, shop},
        {"pending_orders_only_equal_count", pendingOnly, shop},
        {"quiet_day_settings_not_loaded", EndOfDayReport{}, EndOfDayWhatsAppText::headerOf(std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = EndOfDayWhatsAppText::build(c.report, c.header, QDate(2025, 3, 10), afterMidnight);
        // Compared as std::string so that a failure prints readable UTF-8 text.
        EXPECT_EQ(text.toStdString(), golden(QString::fromUtf8(c.name), text).toStdString());
    }
}

TEST(EndOfDayWhatsAppTextGolden, MoneyWithAPointAndNoGrouping) {
    // The amounts are in cents: 125050 becomes 1250.50 and 5 becomes 0.05. The currency text goes
    // in front exactly as given, with its own trailing space if it has one, and a minus sign
    // stands between it and the digits.
    EXPECT_EQ(EndOfDayWhatsAppText::moneyText(MoneyCents(125050), QStringLiteral("₺")), QStringLiteral("₺1250.50"));
    EXPECT_EQ(EndOfDayWhatsAppText::moneyText(MoneyCents(5), QStringLiteral("TL ")), QStringLiteral("TL 0.05"));
    EXPECT_EQ(EndOfDayWhatsAppText::moneyText(MoneyCents(-123456789), QStringLiteral("₺")), QStringLiteral("₺-1234567.89"));
    Settings blank;
    // A name of nothing but spaces counts as missing and gets the default, as does an empty
    // currency; the phone passes through unchanged.
    blank.businessName = QStringLiteral("  ");
    blank.currency.clear();
    blank.businessPhone = QStringLiteral("0532 000 00 00");
    const EndOfDayWhatsAppText::Header header = EndOfDayWhatsAppText::headerOf(blank);
    EXPECT_EQ(header.businessName, QStringLiteral("İşletme"));
    EXPECT_EQ(header.currency, QStringLiteral("₺"));
    EXPECT_EQ(header.businessPhone, QStringLiteral("0532 000 00 00"));
}

// The dialog of the page against the fake cloud, the outbox as the wiring hands it in.
class WhatsAppReportTest : public EndOfDayPageTest {
protected:
    // The order matters: the cloud must listen before its base URL goes into the client, and the
    // outbox needs the client before the override can hand it out. The settings are written after
    // rebuild, through the container the page is then opened on.
    void SetUp() override {
        EndOfDayPageTest::SetUp();
        ASSERT_TRUE(cloud_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::seconds(3));
        client_->setJwtToken(cloud_.issueToken());
        preferences_->setString(QStringLiteral("last_authenticated_company_id"), FakeCloud::kCompanyId);
        outbox_ = std::make_shared<WhatsappNotificationOutbox>(client_, preferences_);
        rebuild({whatsappNotificationOutboxProvider.overrideWith([this](Ref&) { return outbox_; })});
        // Reads the stored settings and changes two fields, so the others keep the values the
        // fixture gave them.
        Settings settings = container().read(settingsRepositoryProvider)->getSettings();
        settings.businessName = QStringLiteral("Çağlar Kuruyemiş");
        settings.businessPhone = QStringLiteral("0532 111 22 33");
        container().read(settingsRepositoryProvider)->updateSettings(settings);
        seedDay();
    }
    void TearDown() override {
        // A send still on the process-wide chain ends against this test's cloud.
        (void)QTest::qWaitFor([this] { return !dialog_ || !dialog_->isSending(); }, 60'000);
        // Runs what the outbox still holds while the cloud and the container are alive. The test's
        // own hold on the outbox is dropped last, after the base has taken the page and the
        // container down.
        runTask(outbox_->flush());
        EndOfDayPageTest::TearDown();
        outbox_.reset();
    }
    // Goes through the page's button as a cashier would. The returned reference is good only while
    // the dialog lives; after a send or a close, tests ask dialog_, which turns null when the
    // dialog is deleted.
    EndOfDayWhatsAppDialog& openDialog() {
        EndOfDayPage& page = openPage();
        page.whatsappButton()->click();
        dialog_ = page.findChild<EndOfDayWhatsAppDialog*>();
        EXPECT_TRUE(dialog_);
        settle();
        return *dialog_;
    }
    // The handler keeps the body pointer and not a copy, so the text must outlive the route; the
    // callers pass string literals. Calling it again for the same path has to replace the earlier
    // answer, which the loop over kAnswers depends on.
    void cloudAnswers(int status, const char* body) {
        cloud_.route("POST", WhatsappNotificationOutbox::kPath,
                     [status, body](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
                         return ScriptedResponse::json(status, body);
                     });
    }
    // True at once if shown_ already holds a notice, so clear it before waiting for the next one.
    bool waitNotice() {
        return QTest::qWaitFor([this] { return !shown_.isEmpty(); }, 60'000);
    }
    // Raw requests as they reached the cloud, repeats included; cloud_.whatsappEvents() counts a
    // repeated event once.
    QList<HttpRequestRecord> eventRequests() const { return cloud_.requestsTo("POST", WhatsappNotificationOutbox::kPath); }

    FakeCloud cloud_;
    std::shared_ptr<ApiClient> client_;
    std::shared_ptr<WhatsappNotificationOutbox> outbox_;
    QPointer<EndOfDayWhatsAppDialog> dialog_;
};

TEST_P(WhatsAppReportTest, TheStoredPhoneGetsTheReportAtOnce) {
    EndOfDayWhatsAppDialog& dialog = openDialog();
    EXPECT_EQ(dialog.recipientField()->text(), QStringLiteral("0532 111 22 33"));
    const QString preview = dialog.preview()->toPlainText();
    EXPECT_TRUE(preview.contains(QStringLiteral("🏢 İşletme: Çağlar Kuruyemiş\n")));
    EXPECT_TRUE(preview.contains(QStringLiteral("📅 Tarih: 10.03.2025 - 00:10\n")));
    // Return in the number field sends, just as the button does.
    QTest::keyClick(dialog.recipientField(), Qt::Key_Return);
    // Checked before the event loop runs again: the dialog has to lock in the key press itself, or
    // a quick second press could start another send.
    EXPECT_TRUE(dialog.isSending());
    EXPECT_FALSE(dialog.sendButton()->isEnabled());
    ASSERT_TRUE(waitNotice());
    EXPECT_EQ(shown_, QStringList{QStringLiteral("green Gün sonu kasa raporu WhatsApp üzerinden başarıyla iletildi.")});
    // After a success the dialog closes and is deleted, which clears the QPointer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog_; }, 60'000));
    ASSERT_EQ(cloud_.whatsappEvents().size(), 1);
    const Json& event = cloud_.whatsappEvents().front();
    EXPECT_EQ(jsonString(event, "event_key"), QStringLiteral("end_of_day_summary"));
    EXPECT_EQ(jsonString(event, "recipient"), QStringLiteral("0532 111 22 33"));
    // The owner receives exactly what the preview showed, as free text without template
    // parameters.
    EXPECT_EQ(jsonString(event, "fallback_body"), preview);
    EXPECT_FALSE(event.contains("parameters"));
    // The event carries a client-made id that parses as a UUID; fromString gives a null one for
    // anything else.
    EXPECT_FALSE(QUuid::fromString(jsonString(event, "client_event_id")).isNull());
    EXPECT_TRUE(sharedFiles_.isEmpty());
}

// One scripted cloud answer and the outcome expected from it. The notice starts with its tone, and
// the test below branches on that first letter.
struct AnswerCase {
    const char* name;
    int status;
    const char* body;
    const char* notice;
    bool isShared;  // the text went to a file and the dialog closed
};

// The status alone does not decide. A 200 with "duplicate" is a success, while a 200 with
// "queued":false is a refusal, like the 422 with a reason. The 408 and 429 go the way of the 500:
// the bot counts as offline and the text is shared as a file.
const AnswerCase kAnswers[] = {
    {"Duplicate", 200, R"({"duplicate":true})", "green Gün sonu kasa raporu WhatsApp üzerinden başarıyla iletildi.", false},
    {"RefusedWithReason", 422, R"({"reason":"recipient_not_on_whatsapp"})",
     "red Gönderim hatası: recipient_not_on_whatsapp", false},
    {"RefusedInTheAnswer", 200, R"({"queued":false,"reason":"channel_disabled"})", "red Gönderim hatası: channel_disabled",
     false},
    {"ServerError", 500, R"({"error":"boom"})", "green WhatsApp botu çevrimdışı olduğundan paylaşım ekranı açıldı.", true},
    {"TimedOut", 408, R"({"error":"timeout"})", "green WhatsApp botu çevrimdışı olduğundan paylaşım ekranı açıldı.", true},
    {"RateLimited", 429, R"({"error":"slow_down"})", "green WhatsApp botu çevrimdışı olduğundan paylaşım ekranı açıldı.",
     true},
};

class WhatsAppAnswerTest : public WhatsAppReportTest {
protected:
    const AnswerCase& answer() const { return kAnswers[answerIndex_]; }
    std::size_t answerIndex_ = 0;
};

// Each answer of the cloud and what the cashier is left with.
TEST_P(WhatsAppAnswerTest, EachAnswerEndsAsTheShopExpects) {
    for (std::size_t i = 0; i < std::size(kAnswers); ++i) {
        const AnswerCase& c = kAnswers[i];
        SCOPED_TRACE(c.name);
        // The lists pile up within one test, so a notice left from the round before would end
        // waitNotice at once.
        shown_.clear();
        sharedFiles_.clear();
        sharedSubjects_.clear();
        cloudAnswers(c.status, c.body);
        EndOfDayWhatsAppDialog& dialog = openDialog();
        // Taken before the send, because the dialog may be gone by the time the saved file is
        // compared.
        const QString text = dialog.preview()->toPlainText();
        dialog.sendButton()->click();
        ASSERT_TRUE(waitNotice());
        // Lets a second notice arrive, if there is one, so that the exact comparison below would
        // catch it.
        settle();
        EXPECT_EQ(shown_, QStringList{QString::fromUtf8(c.notice)});
        // The duplicate answer enters neither branch; its notice is the whole check.
        if (c.isShared) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog_; }, 60'000));
            ASSERT_EQ(sharedFiles_.size(), 1);
            // The file name carries the report's day, 10 March, and not the day after on which it
            // is sent.
            EXPECT_TRUE(sharedFiles_[0].endsWith(QStringLiteral("/gun_sonu_raporu_20250310.txt"))) << sharedFiles_[0].toStdString();
            EXPECT_EQ(sharedSubjects_, QStringList{QStringLiteral("Gün Sonu Kasa Raporu — Çağlar Kuruyemiş")});
            QFile saved(sharedFiles_[0]);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(saved.readAll()), text);
        } else if (c.notice[0] == 'r') {
            // Refused: the dialog stays for another try.
            ASSERT_TRUE(dialog_);
            EXPECT_TRUE(dialog_->isVisible());
            EXPECT_FALSE(dialog_->isSending());
            EXPECT_TRUE(dialog_->sendButton()->isEnabled());
            EXPECT_TRUE(sharedFiles_.isEmpty());
            // Nothing else closes a refused dialog, and the next round needs a fresh one.
            dialog_->reject();
        }
        settle();
    }
}

TEST_P(WhatsAppReportTest, ABlankRecipientIsRefused) {
    EndOfDayWhatsAppDialog& dialog = openDialog();
    // Spaces alone count as no number: the red notice comes and the cloud hears nothing.
    dialog.recipientField()->setText(QStringLiteral("   "));
    dialog.sendButton()->click();
    settle();
    EXPECT_EQ(shown_, QStringList{QStringLiteral("red Lütfen geçerli bir telefon numarası giriniz.")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isSending());
    EXPECT_TRUE(eventRequests().isEmpty());
    // Esc closes it without a send.
    QTest::keyClick(dialog.recipientField(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog_; }, 60'000));
    EXPECT_TRUE(eventRequests().isEmpty());
}

// The report names every customer of the day: it goes to the shop's own number freely, to any
// other only past an admin.
TEST_P(WhatsAppReportTest, AnotherNumberNeedsAnAdmin) {
    struct Case {
        UserRole role;
        const char* typed;
        bool isSent;
    };
    const Case cases[] = {
        {UserRole::cashier, " 05321112233 ", true},  // the stored number, spaced otherwise
        {UserRole::cashier, "0555 999 88 77", false},
        {UserRole::admin, "0555 999 88 77", true},
    };
    // The cloud keeps its events across the rounds, so the expected total runs on: 1 after the
    // first case, still 1 after the refused one, 2 after the admin's.
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The role is set before the dialog opens, so the whole round runs as that user.
        signIn(userWith(c.role));
        shown_.clear();
        EndOfDayWhatsAppDialog& dialog = openDialog();
        dialog.recipientField()->setText(QString::fromUtf8(c.typed));
        dialog.sendButton()->click();
        settle();
        if (c.isSent) {
            ASSERT_TRUE(waitNotice());
            ++sent;
            // The number leaves as typed apart from the outer spaces: " 05321112233 " goes out as
            // "05321112233" and not in the stored spelling "0532 111 22 33", although both count
            // as the same number.
            EXPECT_EQ(jsonString(cloud_.whatsappEvents().back(), "recipient"), QString::fromUtf8(c.typed).trimmed());
        } else {
            // The refusal is a window of its own and not a notice, so it is looked up by name
            // among the top-level widgets.
            QWidget* denied = nullptr;
            EXPECT_TRUE(QTest::qWaitFor([&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top->objectName() == QLatin1String("accessDeniedDialog") && top->isVisible()) denied = top;
                }
                return denied != nullptr;
            }, 60'000));
            // Closing the refusal ends the attempt; the report dialog must be idle again
            // afterwards, with nothing sent.
            if (denied) denied->close();
            EXPECT_FALSE(dialog_->isSending());
            dialog_->reject();
        }
        settle();
        EXPECT_EQ(cloud_.whatsappEvents().size(), sent);
    }
}

// An answer that never came within the dialog's wait leaves the dialog open; the second press
// is the same event, so the owner gets one report.
TEST_P(WhatsAppReportTest, ARetryAfterALostAnswerIsTheSameEvent) {
    // The page is built by hand here because the short send limit has to be in its options from
    // the start.
    page_.reset();
    bool isFirst = true;
    cloud_.setAnswered([&isFirst](const HttpRequestRecord& request, ScriptedResponse& answer) {
        // The path is tested first, so a request to another path does not use up isFirst. The
        // first report request clears it and is delayed; the retry finds it false and is answered
        // at once.
        if (request.path != WhatsappNotificationOutbox::kPath || !std::exchange(isFirst, false)) return;
        // Longer than the dialog's 300 ms and shorter than the client's 3 seconds: the dialog
        // gives up while the request itself still completes.
        answer.delay = std::chrono::milliseconds(1500);
    });
    EndOfDayPageOptions shortWait = options();
    shortWait.sendLimit = std::chrono::milliseconds(300);
    page_ = std::make_unique<EndOfDayPage>(container(), day(), shortWait);
    page_->resize(1280, 720);
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    dialog_ = page_->openWhatsAppDialog();
    ASSERT_TRUE(dialog_);
    dialog_->sendButton()->click();
    ASSERT_TRUE(waitNotice());
    EXPECT_EQ(shown_, QStringList{QStringLiteral("red Gönderim hatası: Sunucu zamanında yanıt vermedi.")});
    ASSERT_TRUE(dialog_ && dialog_->isVisible());
    // The cloud has the event although the cashier was told of an error, which is why a retry
    // under a new key would give the owner two reports.
    EXPECT_EQ(cloud_.whatsappEvents().size(), 1);
    // The late answer lands and frees the outbox's chain; the retry gets a limit no busy
    // machine reaches.
    ASSERT_TRUE(QTest::qWaitFor([] { return !WhatsappNotificationOutbox::chain().isBusy(); }, 60'000));
    dialog_->setSendLimit(std::chrono::minutes(10));
    shown_.clear();
    dialog_->sendButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shown_.isEmpty(); }, 60'000));
    EXPECT_EQ(shown_, QStringList{QStringLiteral("green Gün sonu kasa raporu WhatsApp üzerinden başarıyla iletildi.")});
    const QList<HttpRequestRecord> requests = eventRequests();
    ASSERT_EQ(requests.size(), 2);
    // Two requests with one key are what lets the cloud fold them into the single event checked
    // next.
    EXPECT_EQ(requests[0].header("idempotency-key"), requests[1].header("idempotency-key"));
    EXPECT_EQ(cloud_.whatsappEvents().size(), 1);
}

TEST_P(WhatsAppReportTest, TheShareButtonSavesTheTextAndClosesTheDialog) {
    EndOfDayWhatsAppDialog& dialog = openDialog();
    const QString text = dialog.preview()->toPlainText();
    // Sharing skips the cloud altogether: the preview's text goes into a file and no request is
    // made.
    dialog.shareButton()->click();
    settle();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog_; }, 60'000));
    ASSERT_EQ(sharedFiles_.size(), 1);
    QFile saved(sharedFiles_[0]);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), text);
    EXPECT_EQ(sharedSubjects_, QStringList{QStringLiteral("Gün Sonu Kasa Raporu — Çağlar Kuruyemiş")});
    EXPECT_TRUE(eventRequests().isEmpty());
}

// Tests of a TEST_P suite run only once the suite is instantiated, and a derived fixture is a
// suite of its own, so both need a line here.
INSTANTIATE_TEST_SUITE_P(Files, WhatsAppReportTest, ::testing::Values(ListBackend::legacy), listBackendName);
INSTANTIATE_TEST_SUITE_P(Files, WhatsAppAnswerTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
