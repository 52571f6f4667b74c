/*
 * Tests the outgoing messages report in two layers. The rules tests call the path, parsing, label
 * and count functions directly, with no page or server. The page tests script the fake cloud's
 * queue answer, open the page on the fixture's container, wait for the loading widget to go and
 * then read labels by object name. The answer has to be scripted before the page opens, because
 * opening it sends the first request. Reminder history comes from the local database and the run
 * log instead, so a failing cloud list must leave those cards standing.
 */
#include <QLabel>

#include "app/reports_page/reports_page_fixture.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "presentation/controllers/debt_reminder_report_model.h"
#include "presentation/pages/debt_reminder_report_page.h"
#include "providers/debt_reminder_report_provider.h"
#include "providers/sms_provider.h"

namespace korvala::testing {
namespace {

namespace report = debt_reminder_report;

// Builds a JSON answer; a test that needs a broken connection takes one of these and sets
// dropConnection on it.
ScriptedResponse answer(int status, const QByteArray& body) {
    ScriptedResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = body;
    return response;
}

TEST(OutgoingMessagesRules, TheQueryKeepsItsOrderAndEncodesTheCommas) {
    // The limit comes first, then the channel, then the status, and an empty filter adds no
    // parameter at all. A comma inside the status list is sent as %2C, so "pending,queued" stays
    // one value.
    EXPECT_EQ(outgoingMessagesPath({}), QStringLiteral("/notifications/queue?limit=300"));
    EXPECT_EQ(outgoingMessagesPath({QStringLiteral("sms"), {}}), QStringLiteral("/notifications/queue?limit=300&channel=sms"));
    EXPECT_EQ(outgoingMessagesPath({{}, QStringLiteral("failed")}), QStringLiteral("/notifications/queue?limit=300&status=failed"));
    EXPECT_EQ(outgoingMessagesPath({QStringLiteral("whatsapp"), QStringLiteral("pending,queued")}),
              QStringLiteral("/notifications/queue?limit=300&channel=whatsapp&status=pending%2Cqueued"));
}

// Only objects make messages; times that do not read become the epoch or none.
TEST(OutgoingMessagesRules, BadElementsAreSkippedAndBadTimesFallBack) {
    // Six elements go in and two come out: the text, the number, the null and the nested array are
    // dropped without ending the parse.
    const std::vector<OutgoingMessage> messages = parseOutgoingMessages(
        R"([{"id":"m1","channel":"whatsapp","recipient":"+905321112233","body":"Borç","status":"delivered",
             "created_at":"2025-03-11T07:15:00Z","delivered_at":"2025-03-11T07:16:00Z","error_message":null},
            "text", 5, null, [1],
            {"id":7,"status":"mystery","created_at":"dün","delivered_at":"yarın","error_message":"no"}])");
    ASSERT_EQ(messages.size(), 2u);
    // 07:15 UTC reads as 10:15, so this check relies on a local zone three hours ahead of UTC in
    // 2025.
    EXPECT_EQ(report::timeText(messages[0].createdAt), QStringLiteral("11.03.2025 10:15"));
    ASSERT_TRUE(messages[0].deliveredAt);
    EXPECT_FALSE(messages[0].errorMessage);
    // A numeric id is accepted and turned into text, so 7 becomes "7".
    EXPECT_EQ(messages[1].id, QStringLiteral("7"));
    EXPECT_EQ(messages[1].createdAt, Timestamp::fromMicroseconds(0));
    // The epoch reads 02:00 and not 03:00 because the same zone was two hours ahead of UTC in
    // 1970.
    EXPECT_EQ(report::timeText(messages[1].createdAt), QStringLiteral("01.01.1970 02:00"));
    EXPECT_FALSE(messages[1].deliveredAt);
    EXPECT_EQ(messages[1].errorMessage, std::optional<QString>(QStringLiteral("no")));
    // The top level must be an array. An object, even one holding a list, and text that is not
    // JSON both give an empty list and no exception.
    EXPECT_TRUE(parseOutgoingMessages(R"({"items":[]})").empty());
    EXPECT_TRUE(parseOutgoingMessages("not json").empty());
}

TEST(OutgoingMessagesRules, StatusLabelsDescriptionsAndTodaysCounts) {
    EXPECT_EQ(report::messageStatus(QStringLiteral("delivered_to_device")).label, QStringLiteral("Cihaza ulaştı"));
    EXPECT_EQ(report::messageStatus(QStringLiteral("retrying")).label, QStringLiteral("Sırada"));
    EXPECT_EQ(report::messageStatus(QStringLiteral("reconciliation_required")).colour, report::amber);
    // A status without a label of its own is shown as it came, in amber, so a new server status
    // stays readable.
    EXPECT_EQ(report::messageStatus(QStringLiteral("bounced")).label, QStringLiteral("bounced"));
    EXPECT_EQ(report::messageStatus(QStringLiteral("bounced")).colour, report::amber);
    EXPECT_EQ(report::logStatus(SmsLogStatus::interrupted).colour, report::red);
    EXPECT_EQ(report::channelLabel(QStringLiteral("sms")), QStringLiteral("SMS"));

    // A run with nobody eligible is described by its status label alone, without counts.
    DebtReminderRunRecord quiet;
    quiet.status = DebtReminderRunStatus::noneEligible;
    EXPECT_EQ(report::describe(quiet), debtReminderRunStatusLabel(DebtReminderRunStatus::noneEligible));
    // The copy keeps the defaults and then gets counts and a detail, which are appended to the
    // label as further parts split by bullets.
    DebtReminderRunRecord busy = quiet;
    busy.status = DebtReminderRunStatus::partial;
    busy.eligible = 3;
    busy.sent = 2;
    busy.failed = 1;
    busy.detail = QStringLiteral("whatsapp_not_connected");
    EXPECT_EQ(report::describe(busy), debtReminderRunStatusLabel(DebtReminderRunStatus::partial) +
                                          QStringLiteral(" • uygun 3, gönderilen 2, başarısız 1 • whatsapp_not_connected"));

    // Across local midnight: 23:59 of the day before counts on no today.
    const auto entry = [](SmsLogStatus status, Timestamp at) {
        SmsLogEntry e;
        e.status = status;
        e.createdAt = at;
        return e;
    };
    const std::vector<SmsLogEntry> logs{entry(SmsLogStatus::queued, Timestamp::fromLocal(2025, 3, 11, 0, 0)),
                                        entry(SmsLogStatus::sent, Timestamp::fromLocal(2025, 3, 11, 23, 59)),
                                        entry(SmsLogStatus::failed, Timestamp::fromLocal(2025, 3, 11, 9, 0)),
                                        entry(SmsLogStatus::pending, Timestamp::fromLocal(2025, 3, 11, 9, 0)),
                                        entry(SmsLogStatus::sent, Timestamp::fromLocal(2025, 3, 10, 23, 59))};
    // The queued entry at 00:00 and the sent one at 23:59 both count as sent, which gives 2. The
    // pending entry counts on neither side, and the sent one of 10 March falls outside the day.
    const report::TodayCounts counts = report::todayCounts(logs, QDate(2025, 3, 11));
    EXPECT_EQ(counts.sent, 2);
    EXPECT_EQ(counts.failed, 1);
}

TEST(OutgoingMessagesRules, TheStatusCardWithoutSettingsShowsTwoRows) {
    // With no settings there is nothing to say about hours or limits, so just the state and the
    // last check remain.
    const auto rows = report::statusRows(std::nullopt, std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::pair(QStringLiteral("Durum"), QStringLiteral("Kapalı")));
    EXPECT_EQ(rows[1], std::pair(QStringLiteral("Son kontrol"), QStringLiteral("Henüz kontrol kaydı yok")));
    Settings settings;
    settings.smsAutoDebtReminderEnabled = true;
    // The amount is shown in whole lira, so 250.4 becomes 250. Minute 545 is 9 * 60 + 5, shown as
    // 09:05. The end hour and the two day counts in the expected texts are the defaults of
    // Settings.
    settings.smsAutoDebtReminderMinAmount = 250.4;
    settings.autoDebtReminderStartMinute = 545;
    const auto full = report::statusRows(settings, std::nullopt);
    ASSERT_EQ(full.size(), 5u);
    EXPECT_EQ(full[0].second, QStringLiteral("Açık"));
    EXPECT_EQ(full[1].second, QStringLiteral("09:05 – 20:00"));
    EXPECT_EQ(full[2].second, QStringLiteral("250 TL / 15 gün / 7 gün"));
    EXPECT_EQ(full[3].second, QStringLiteral("Henüz yok"));
}

// The page over the fake cloud and the real files, 11 March 2025.
class OutgoingMessagesTest : public ReportsPageTest {
protected:
    // The base set-up has to run first, since client_ and cloud_ belong to it. The token is in
    // place before a page can send its first request.
    void SetUp() override {
        ReportsPageTest::SetUp();
        client_->setJwtToken(cloud_.issueToken());
    }
    // The page is built on the container, so it is destroyed before the base takes its own state
    // down.
    void TearDown() override {
        messagesPage_.reset();
        ReportsPageTest::TearDown();
    }
    // Replaces the page of an earlier call, so a reference returned before is dangling afterwards.
    // The close option counts calls in closed_ in place of a route change. The exposure check is
    // an EXPECT because an ASSERT cannot be used in a function that returns a value.
    DebtReminderReportPage& openMessages() {
        messagesPage_.reset();
        DebtReminderReportPageOptions options;
        options.close = [this] { ++closed_; };
        messagesPage_ = std::make_unique<DebtReminderReportPage>(container(), options);
        messagesPage_->resize(1024, 600);
        messagesPage_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(messagesPage_.get()));
        return *messagesPage_;
    }
    // The list counts as loaded once the loading widget has left the messages area, whether it
    // ended in rows, an empty text or an error. Returns false after 60 seconds.
    bool waitList(DebtReminderReportPage& page) {
        return QTest::qWaitFor(
            [&] { return page.messagesArea()->findChild<QWidget*>(QStringLiteral("messagesLoading")) == nullptr; }, 60'000);
    }
    // Looks for the error label, then the empty one, then the count, and returns the first text
    // found. An empty string means that none of the three is there.
    QString listText(DebtReminderReportPage& page) {
        for (const char* name : {"messagesError", "messagesEmpty", "messagesCount"}) {
            if (auto* label = page.messagesArea()->findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
        }
        return {};
    }
    // Writes one log row straight into the database. Phone, message and retry count are fixed, as
    // the tests tell rows apart by id, type, status and time.
    void reminderRow(const QString& id, const QString& type, const QString& status, const QString& createdAt) {
        db().execute(QStringLiteral("INSERT INTO sms_logs (id, phone, event_type, message, status, created_at, retry_count) "
                                    "VALUES (?, '05321112233', ?, 'Sayın müşterimiz, bakiyeniz 150,00 ₺', ?, ?, 0)"),
                     {id, type, status, createdAt});
    }

    std::unique_ptr<DebtReminderReportPage> messagesPage_;
    // Starts at zero for each test, because GoogleTest builds a new fixture object every time.
    int closed_ = 0;
};

TEST_P(OutgoingMessagesTest, TheFiltersRequestOnceEachAndTheCloudHearsTheQuery) {
    cloud_.notificationsQueue() = answer(200, R"([{"id":"m1","channel":"whatsapp","recipient":"+905321112233",
        "body":"Sayın Ayşe Hanım, bakiyeniz 150,00 ₺","status":"queued","created_at":"2025-03-11T07:15:00Z"},
        {"id":"m2","channel":"sms","recipient":"05320000000","body":"b","status":"bounced","created_at":"2025-03-11T08:00:00Z"}])");
    DebtReminderReportPage& page = openMessages();
    ASSERT_TRUE(waitList(page));
    EXPECT_EQ(listText(page), QStringLiteral("2 mesaj"));
    QStringList statuses;
    for (QLabel* label : page.messagesArea()->findChildren<QLabel*>(QStringLiteral("entryStatus"))) statuses << label->text();
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Sırada"), QStringLiteral("bounced")}));

    // Each click is settled before the next, so the channel change sends its own request and does
    // not merge with the status change.
    page.chip(QStringLiteral("WhatsApp"))->click();
    settle();
    page.chip(QStringLiteral("Sırada"))->click();
    settle();
    ASSERT_TRUE(waitList(page));
    page.chip(QStringLiteral("Sırada"))->click();  // the selected chip: no new request
    settle();
    ASSERT_TRUE(waitList(page));
    EXPECT_TRUE(page.chip(QStringLiteral("Sırada"))->isChecked());
    // The three requests are the opening one, the channel chip and the status chip. The second
    // click on the chosen chip must add none.
    const QList<HttpRequestRecord> requests = cloud_.requestsTo("GET", QStringLiteral("/api/v1/notifications/queue"));
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].target, QByteArray("/api/v1/notifications/queue?limit=300"));
    EXPECT_EQ(requests[1].target, QByteArray("/api/v1/notifications/queue?limit=300&channel=whatsapp"));
    EXPECT_EQ(requests[2].target, QByteArray("/api/v1/notifications/queue?limit=300&channel=whatsapp&status="
                                             "pending%2Cqueued%2Cenqueued%2Cretrying%2Csending%2Creconciliation_required"));
    // One chip covers six server statuses. Decoding the value shows that the encoded commas come
    // back as a plain list.
    EXPECT_EQ(requests[2].query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded),
              QStringLiteral("pending,queued,enqueued,retrying,sending,reconciliation_required"));

    page.refresh();
    // A refresh asks again although the filter is unchanged. Waiting for the fourth request first
    // matters, since waitList() could return at once if loading had not yet begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud_.requestsTo("GET", QStringLiteral("/api/v1/notifications/queue")).size() == 4; }, 60'000));
    settle();
    ASSERT_TRUE(waitList(page));
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(closed_, 1);
}

TEST_P(OutgoingMessagesTest, FailuresOfTheListStayInItsCard) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        QString shown;
    };
    // The status of 200 does not count here: the cut connection must end as a network error.
    ScriptedResponse dropped = answer(200, "[]");
    dropped.dropConnection = true;
    // The expected texts are compared as prefixes, because the network error goes on after its
    // colon. An object with status 200 is no failure: it parses to no messages and shows the empty
    // text.
    const Case cases[] = {
        {"forbidden", answer(403, R"({"error":"forbidden"})"), QStringLiteral("Mesajlar yüklenemedi: Mesaj geçmişini görüntüleme yetkiniz yok.")},
        {"server", answer(502, "{}"), QStringLiteral("Mesajlar yüklenemedi: Mesaj geçmişi alınamadı (HTTP 502).")},
        {"object", answer(200, R"({"messages":[]})"), QStringLiteral("Bu filtreye uygun giden mesaj yok.")},
        {"no connection", dropped, QStringLiteral("Mesajlar yüklenemedi: ApiException: Network error during request: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud_.notificationsQueue() = c.response;
        DebtReminderReportPage& page = openMessages();
        ASSERT_TRUE(waitList(page));
        EXPECT_TRUE(listText(page).startsWith(c.shown)) << listText(page).toStdString();
        EXPECT_NE(page.card(QStringLiteral("Bugün")), nullptr);  // the other cards stay
        // The page goes and its pending work is settled before the next case changes the scripted
        // answer.
        messagesPage_.reset();
        settle();
    }
}

// The run log and the reminder rows of the real files; the settings' card as stored.
TEST_P(OutgoingMessagesTest, HistoryAndReminderRowsFromRealFiles) {
    // r1 and r2 are reminders of 11 March and r3 is one of the evening before. x1 is the newest
    // row but has another event type, so it must appear nowhere.
    reminderRow(QStringLiteral("r1"), QStringLiteral("balance_reminder"), QStringLiteral("queued"),
                QStringLiteral("2025-03-11T09:00:00.000"));
    reminderRow(QStringLiteral("r2"), QStringLiteral("bulk_debt_reminder"), QStringLiteral("failed"),
                QStringLiteral("2025-03-11T09:05:00.000"));
    reminderRow(QStringLiteral("r3"), QStringLiteral("balance_reminder"), QStringLiteral("sent"),
                QStringLiteral("2025-03-10T23:59:00.000"));
    reminderRow(QStringLiteral("x1"), QStringLiteral("sale_created"), QStringLiteral("failed"),
                QStringLiteral("2025-03-11T09:10:00.000"));
    DebtReminderRunLog runLog(preferences_, clock_);
    // The record takes its time from the clock, so 10:00 is set before it is made. Moving on to
    // 10:30 afterwards shows that the page prints the stored time and not the current one.
    clock_.set(Timestamp::fromLocal(2025, 3, 11, 10, 0));
    runLog.record(runLog.now(DebtReminderRunStatus::partial, 2, 1, 1));
    clock_.set(Timestamp::fromLocal(2025, 3, 11, 10, 30));

    const std::vector<SmsLogEntry> rows = container().read(smsLogRepositoryProvider)->getReminderLogs();
    QStringList ids;
    for (const SmsLogEntry& row : rows) ids << row.id;
    // Newest first: r2 at 09:05, r1 at 09:00, then r3 of the day before.
    EXPECT_EQ(ids, (QStringList{"r2", "r1", "r3"}));

    DebtReminderReportPage& page = openMessages();
    ASSERT_TRUE(waitList(page));
    ASSERT_NE(page.card(QStringLiteral("Cihazdaki hatırlatma denemeleri (son 3)")), nullptr);
    QStringList counts;
    for (QLabel* label : page.body()->findChildren<QLabel*>(QStringLiteral("todayCount"))) counts << label->text();
    // r1 is queued and counts as sent, r2 is the one failure. Counting x1 as well would make the
    // failures 2.
    EXPECT_EQ(counts, (QStringList{"1", "1"}));
    const QList<QLabel*> history = page.body()->findChildren<QLabel*>(QStringLiteral("historyLine"));
    ASSERT_EQ(history.size(), 1);
    EXPECT_TRUE(history[0]->text().startsWith(QStringLiteral("11.03.2025 10:00 — "))) << history[0]->text().toStdString();
    QStringList statusValues;
    for (QLabel* label : page.body()->findChildren<QLabel*>(QStringLiteral("statusValue"))) {
        // Joining each value to its row label keeps the checks below free of the order of the
        // rows.
        statusValues << label->property("rowLabel").toString() + QStringLiteral("=") + label->text();
    }
    EXPECT_TRUE(statusValues.contains(QStringLiteral("Durum=Kapalı"))) << statusValues.join(u';').toStdString();
    EXPECT_TRUE(statusValues.filter(QStringLiteral("Son kontrol=11.03.2025 10:00 — ")).size() == 1)
        << statusValues.join(u';').toStdString();

    // An unreadable table is no row, not a failed report.
    db().execute(QStringLiteral("ALTER TABLE sms_logs RENAME TO sms_logs_away"));
    EXPECT_TRUE(container().read(smsLogRepositoryProvider)->getReminderLogs().empty());
    // The table gets its name back, so the file is whole again for the teardown.
    db().execute(QStringLiteral("ALTER TABLE sms_logs_away RENAME TO sms_logs"));
}

INSTANTIATE_TEST_SUITE_P(Files, OutgoingMessagesTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
