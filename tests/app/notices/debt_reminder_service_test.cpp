/*
 * Checks the automatic debt reminder from its send window to its final log row. A check reads
 * debtors from the database, hands a reminder to the WhatsApp outbox, writes an sms_logs row and
 * records the outcome in the run log. That row feeds the next check, since a customer reminded
 * recently is no longer due. Service and run log work from one manual clock, and the settings
 * callback shows whether the day was closed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "infrastructure/services/debt_reminder_run_log.h"
#include "infrastructure/services/debt_reminder_service.h"
#include "notice_flow_fixture.h"
#include "providers/customer_repository_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Both bounds are minutes from midnight, so 600 is 10:00.
Settings windowOf(int start, int end) {
    Settings settings;
    settings.autoDebtReminderStartMinute = start;
    settings.autoDebtReminderEndMinute = end;
    return settings;
}

TEST(DebtReminderSendWindow, BoundsAcrossTheDay) {
    struct Case {
        int start;
        int end;
        int hour;
        int minute;
        bool isInside;
    };
    // The start is inside and the end outside. A start after the end runs over midnight: 1320 to
    // 360 is 22:00 to 06:00, so 02:00 is in and 12:00 out. Equal bounds leave the whole day open.
    // Values beyond the day are clamped, so -5 to 2000 acts as 0 to 1439 and the minute 23:59
    // falls out.
    const std::vector<Case> cases{
        {600, 1200, 9, 59, false}, {600, 1200, 10, 0, true}, {600, 1200, 19, 59, true}, {600, 1200, 20, 0, false},
        {1320, 360, 23, 30, true}, {1320, 360, 2, 0, true},  {1320, 360, 12, 0, false}, {1320, 360, 6, 0, false},
        {700, 700, 3, 15, true},   {-5, 2000, 0, 0, true},   {-5, 2000, 23, 59, false}, {0, 1439, 23, 58, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(::testing::Message() << row.start << "-" << row.end << " at " << row.hour << ":" << row.minute);
        EXPECT_EQ(DebtReminderService::isWithinSendWindow(windowOf(row.start, row.end),
                                                          Timestamp::fromLocal(2025, 3, 7, row.hour, row.minute)),
                  row.isInside);
    }
    EXPECT_EQ(DebtReminderService::hhmm(545), QStringLiteral("09:05"));
}

// The time of day plays no part: 23:30 counts only as 7 March, so a second run on that day repeats
// the id.
TEST(DebtReminderEventId, IsTheNameBasedIdOfTheCustomerAndTheLocalDay) {
    // uuid5(NAMESPACE_URL, "balance-reminder/C1/2025-03-07"), computed apart from this code.
    EXPECT_EQ(DebtReminderService::automaticEventId(QStringLiteral("C1"), Timestamp::fromLocal(2025, 3, 7, 23, 30)),
              QStringLiteral("6d10481f-e689-5863-a474-af89744f19da"));
    EXPECT_EQ(DebtReminderService::describeWhatsappError(QStringLiteral("Bad state: recipient_invalid")),
              QStringLiteral("Telefon numarası geçersiz"));
}

// Runs the service on the fixture's database, outbox and cloud, with a clock the tests move.
// Settings are passed in per check and come back only through stamped_, so a test decides whether
// the next check sees the day as done.
class DebtReminderCheckTest : public NoticeFlowTest {
protected:
    void SetUp() override {
        NoticeFlowTest::SetUp();
        addCustomer(QStringLiteral("C1"), QStringLiteral("Ayşe Borçlu"), kPhone);
        addCustomer(QStringLiteral("C2"), QStringLiteral("Veli Borçlu"), QStringLiteral("0544 000 11 22"));
        addCustomer(QStringLiteral("C3"), QStringLiteral("Sessiz"), QStringLiteral("(--)"));
        // A negative balance is money owed. C1 is the one due by default: C2 stays under the
        // default minimum, and C3 owes enough but has a phone with no digits.
        db().execute(QStringLiteral("UPDATE customers SET balance = -150 WHERE id IN ('C1', 'C3')"));
        db().execute(QStringLiteral("UPDATE customers SET balance = -99.99 WHERE id = 'C2'"));
        runLog_ = std::make_shared<DebtReminderRunLog>(preferences_, clock_);
    }
    // The default company never changes, so a run is not cut short. The service is given a pointer
    // to clock_, so it must not outlive the fixture.
    std::unique_ptr<DebtReminderService> service(std::function<QString()> company = [] { return QString(); }) {
        DebtReminderService::Collaborators parts;
        parts.customers = container().read(customerRepositoryProvider);
        parts.smsLogs = container().read(smsLogRepositoryProvider);
        parts.sms = container().read(smsServiceProvider);
        parts.outbox = container().read(whatsappNotificationOutboxProvider);
        parts.runLog = runLog_;
        parts.clock = &clock_;
        parts.currentCompany = std::move(company);
        return std::make_unique<DebtReminderService>(std::move(parts));
    }
    // Tests name a local service reminders, which hides this function; hence the class-qualified
    // calls.
    static Settings reminders() {
        Settings settings;
        settings.smsAutoDebtReminderEnabled = true;
        settings.smsAutoDebtReminderDays = 0;
        // Texts on the heap, as read from a store: a copy that lost a reference then shows.
        settings.autoDebtReminderChannel = QString::fromUtf8("whatsapp");
        settings.businessName = QString::fromUtf8("Korvala OS");
        settings.currency = QString::fromUtf8("₺");
        return settings;
    }
    // Runs one check; the settings it stamped, when it did.
    std::optional<DebtReminderResult> check(DebtReminderService& reminders, const Settings& settings) {
        // Cleared first, so a stamp left by an earlier check cannot pass for this one's.
        stamped_.reset();
        // No result means the check stopped at a condition such as disabled, outside the window or
        // already done; an all-zero result means it ran and found nobody.
        return runTask(reminders.runAutoDebtReminderCheck(
            [this](Settings updated) -> QCoro::Task<> {
                stamped_ = updated;
                co_return;
            },
            settings));
    }
    QString lastCheck() const {
        const auto last = runLog_->readLastCheck();
        if (!last) return QStringLiteral("<none>");
        return debtReminderRunStatusName(last->status) +
               (last->detail ? QStringLiteral(" ") + *last->detail : QString());
    }

    ManualClock clock_{Timestamp::fromLocal(2025, 3, 7, 11, 0)};
    std::shared_ptr<DebtReminderRunLog> runLog_;
    std::optional<Settings> stamped_;
};

TEST_F(DebtReminderCheckTest, EachOutcomeIsRecordedAndOnlyADoneDayIsStamped) {
    const auto reminders = service();
    Settings off = DebtReminderCheckTest::reminders();
    off.smsAutoDebtReminderEnabled = false;
    EXPECT_EQ(check(*reminders, off), std::nullopt);
    EXPECT_EQ(lastCheck(), QStringLiteral("disabled"));

    Settings late = DebtReminderCheckTest::reminders();
    late.autoDebtReminderStartMinute = 1320;
    late.autoDebtReminderEndMinute = 1500;
    EXPECT_EQ(check(*reminders, late), std::nullopt);
    EXPECT_EQ(lastCheck(), QStringLiteral("outsideWindow 22:00–25:00")) << "the stored values, not the clamped ones";

    Settings none = DebtReminderCheckTest::reminders();
    // C1 owes 150, below this minimum. Finding nobody still closes the day, so the stamp is
    // written with the clock's time.
    none.smsAutoDebtReminderMinAmount = 1000;
    EXPECT_EQ(check(*reminders, none), DebtReminderResult{});
    EXPECT_EQ(lastCheck(), QStringLiteral("noneEligible"));
    ASSERT_TRUE(stamped_);
    EXPECT_EQ(stamped_->autoDebtReminderLastRun, clock_.now());
    EXPECT_EQ(check(*reminders, *stamped_), std::nullopt);
    EXPECT_EQ(lastCheck(), QStringLiteral("alreadyDone"));

    // One debtor over the minimum with a phone: reminded at the cloud under the day's id.
    const std::optional<DebtReminderResult> sent = check(*reminders, DebtReminderCheckTest::reminders());
    // The first count is the debtors found, the third those handed to WhatsApp, and the last those
    // left for later.
    EXPECT_EQ(sent, (DebtReminderResult{1, 0, 1, 0, 0}));
    EXPECT_EQ(lastCheck(), QStringLiteral("sent"));
    EXPECT_TRUE(stamped_);
    ASSERT_EQ(cloud_.whatsappEvents().size(), 1);
    const Json& event = cloud_.whatsappEvents().front();
    const QString id = DebtReminderService::automaticEventId(QStringLiteral("C1"), clock_.now());
    EXPECT_EQ(jsonString(event, "client_event_id"), id);
    EXPECT_EQ(jsonString(event, "event_key"), QStringLiteral("balance_reminder"));
    EXPECT_EQ(event["parameters"], (Json{"Ayşe Borçlu", "150,00 ₺", "Korvala OS"}));
    const auto row = db().queryOne(QStringLiteral("SELECT status, error_message FROM sms_logs WHERE id = ?"),
                                   {QStringLiteral("wa_") + id});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textOr(QStringLiteral("status")), QStringLiteral("queued"));
    EXPECT_EQ(row->textOr(QStringLiteral("error_message")), QStringLiteral("Sunucu kuyruğuna alındı"));

    // The same day, run again with the stamp cleared: the repeat test keeps her out now.
    clock_.advanceMilliseconds(3'600'000);
    EXPECT_EQ(check(*reminders, DebtReminderCheckTest::reminders()), DebtReminderResult{});
    EXPECT_EQ(lastCheck(), QStringLiteral("noneEligible"));
    // These are noneEligible, sent, noneEligible. The last comes only an hour after the first but
    // is kept, because the sent run stands between them; disabled, outsideWindow and alreadyDone
    // leave no history.
    EXPECT_EQ(runLog_->readHistory().size(), 3u);
}

// One customer per row, judged on the fixture's day (7 March 2025, 11:00); the other debtors
// stay out of it by their ids.
TEST_F(DebtReminderCheckTest, EligibilityAtEachEdge) {
    struct Case {
        const char* name;
        QString phone;
        double balance;
        std::optional<QString> debtSince;      // the one unpaid debt's time, local ISO text
        std::optional<Timestamp> lastReminder;  // a sent reminder to this number
        int minAmount;
        int debtDays;
        int repeatDays;
        bool isDue;
    };
    const Timestamp now = clock_.now();
    // Counts back in days of 1440 minutes: (2) is 2880 minutes ago, (2, 1) is 2879. The product is
    // taken in 64 bits, as the microseconds of even one day overflow a 32-bit int.
    const auto daysBefore = [now](int days, int extraMinutes = 0) {
        return Timestamp::fromMicroseconds(now.microseconds() - (std::int64_t(days) * 1440 - extraMinutes) * 60'000'000);
    };
    // Amount and age limits are inclusive: 100 owed meets a minimum of 100, and a debt from 4
    // March 11:00 is exactly three days old while 11:01 is a minute short. With no minimum, a debt
    // must still exceed one kuruş. Zero for the debt days or the repeat days switches that test
    // off; with days asked, a customer without a dated debt is not due.
    const std::vector<Case> cases{
        {"a phone of punctuation only", QStringLiteral("( ) - +"), -150, {}, {}, 0, 0, 0, false},
        {"a debt of one kuruş", QStringLiteral("0555 000 00 01"), -0.01, {}, {}, 0, 0, 0, false},
        {"a debt of two kuruş", QStringLiteral("0555 000 00 02"), -0.02, {}, {}, 0, 0, 0, true},
        {"a credit", QStringLiteral("0555 000 00 03"), 40, {}, {}, 0, 0, 0, false},
        {"just under the minimum", QStringLiteral("0555 000 00 04"), -99.99, {}, {}, 100, 0, 0, false},
        {"at the minimum", QStringLiteral("0555 000 00 05"), -100, {}, {}, 100, 0, 0, true},
        {"owing exactly the days asked", QStringLiteral("0555 000 00 06"), -50, QStringLiteral("2025-03-04T11:00:00.000"), {}, 0, 3, 0, true},
        {"a minute short of the days", QStringLiteral("0555 000 00 07"), -50, QStringLiteral("2025-03-04T11:01:00.000"), {}, 0, 3, 0, false},
        {"no dated debt while days are asked", QStringLiteral("0555 000 00 08"), -50, {}, {}, 0, 3, 0, false},
        {"no dated debt, days switched off", QStringLiteral("0555 000 00 09"), -50, {}, {}, 0, 0, 0, true},
        {"reminded exactly the repeat days ago", QStringLiteral("0555 000 00 10"), -50, {}, daysBefore(2), 0, 0, 2, true},
        {"reminded a minute too recently", QStringLiteral("0555 000 00 11"), -50, {}, daysBefore(2, 1), 0, 0, 2, false},
        {"reminded today, repeat switched off", QStringLiteral("0555 000 00 12"), -50, {}, now, 0, 0, 0, true},
        {"reminded under the country prefix", QStringLiteral("+90 555 000 00 13"), -50, {}, now, 0, 0, 1, false},
    };
    // Customers from earlier rows stay in the database and are judged under the current row's
    // settings too, so only this row's id is looked for.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("E%1").arg(i);
        addCustomer(id, QString::fromUtf8(c.name), c.phone);
        db().execute(QStringLiteral("UPDATE customers SET balance = ? WHERE id = ?"), {c.balance, id});
        if (c.debtSince) {
            // A sale with nothing paid, so the whole amount is debt; the sign flips because the
            // balance holds it as negative.
            db().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, "
                                        "debt_amount, created_at) VALUES (?, 'sale', ?, ?, 0, ?, ?)"),
                         {id + QStringLiteral("-debt"), id, -c.balance, -c.balance, *c.debtSince});
        }
        if (c.lastReminder) {
            SmsLogEntry row;
            row.id = id + QStringLiteral("-sms");
            // The log holds the number as 0 and its digits while the customer keeps it as typed,
            // so the repeat test has to match across spacing and the +90 prefix.
            row.phone = QStringLiteral("0") + SmsLogRepository::reminderDigits(c.phone);
            row.eventType = QStringLiteral("balance_reminder");
            row.message = QStringLiteral("hatırlatma");
            row.status = SmsLogStatus::sent;
            row.createdAt = *c.lastReminder;
            row.sentAt = *c.lastReminder;
            container().read(smsLogRepositoryProvider)->insertLog(row);
        }
        Settings settings = DebtReminderCheckTest::reminders();
        settings.smsAutoDebtReminderMinAmount = c.minAmount;
        settings.smsAutoDebtReminderDays = c.debtDays;
        settings.autoDebtReminderRepeatDays = c.repeatDays;
        const std::vector<CustomerEntity> due = service()->getEligibleDebtors(settings);
        const bool isDue = std::any_of(due.begin(), due.end(), [&id](const CustomerEntity& customer) { return customer.id == id; });
        EXPECT_EQ(isDue, c.isDue);
    }
}

// A failure inside the check is in the history with its text, and the caller hears it too.
TEST_F(DebtReminderCheckTest, AFailingCheckIsRecordedAndThrown) {
    const auto reminders = service();
    db().execute(QStringLiteral("DROP VIEW IF EXISTS v_customer_ledger_effect"));
    // With the table gone the lookup of debtors throws. The error text comes from below the
    // service, so only its start is compared.
    db().execute(QStringLiteral("ALTER TABLE customers RENAME TO customers_gone"));
    EXPECT_ANY_THROW(check(*reminders, DebtReminderCheckTest::reminders()));
    EXPECT_TRUE(lastCheck().startsWith(QStringLiteral("error "))) << lastCheck().toStdString();
    EXPECT_FALSE(stamped_);
}

// A run stops before the next customer once the signed-in company is no longer the one it
// started for; the rest wait, and the day stays open.
TEST_F(DebtReminderCheckTest, ARunStopsWhenTheCompanyChanges) {
    // 300 puts C2 over the minimum, so there are two debtors to work through.
    db().execute(QStringLiteral("UPDATE customers SET balance = -300 WHERE id = 'C2'"));
    int asked = 0;
    // The first answer is taken at the start and the second before the first customer; the third,
    // before the second customer, differs and stops the run.
    const auto reminders =
        service([&asked] { return ++asked <= 2 ? QStringLiteral("company-1") : QStringLiteral("company-2"); });
    const std::optional<DebtReminderResult> result = check(*reminders, DebtReminderCheckTest::reminders());
    EXPECT_EQ(result, (DebtReminderResult{2, 0, 1, 0, 1}));
    EXPECT_EQ(lastCheck(), QStringLiteral("partial Saat aralığı bittiği için 1 müşteri sonraya kaldı"));
    EXPECT_FALSE(stamped_);
    EXPECT_EQ(cloud_.whatsappEvents().size(), 1);
}

}  // namespace
}  // namespace korvala::testing

namespace korvala::testing {
namespace {

// A reminder the cloud could not take at once waits on the device; when the cloud then refuses
// it for good, its row turns failed with the reason and the customer is due again.
TEST_F(DebtReminderCheckTest, AQueuedReminderTheOutboxDropsTurnsFailedAndIsDueAgain) {
    // The first request gets 503, which keeps the reminder on the device; later ones get 422,
    // which the outbox takes as final and drops.
    int answers = 0;
    cloud_.route("POST", WhatsappNotificationOutbox::kPath, [&answers](const HttpRequestRecord&) {
        return ScriptedResponse::json(++answers == 1 ? 503 : 422, R"({"reason":"recipient_invalid"})");
    });
    container().read(debtReminderServiceProvider);  // installs the outbox's drop hook
    const auto reminders = service();
    EXPECT_EQ(check(*reminders, DebtReminderCheckTest::reminders()), (DebtReminderResult{1, 0, 1, 0, 0}));
    // The id is fixed by customer and day, so the same row can be read before and after the flush.
    const QString rowId =
        QStringLiteral("wa_") + DebtReminderService::automaticEventId(QStringLiteral("C1"), clock_.now());
    const auto queued =
        db().queryOne(QStringLiteral("SELECT status, error_message FROM sms_logs WHERE id = ?"), {rowId});
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->textOr(QStringLiteral("error_message")), QStringLiteral("Cihaz kuyruğunda"));
    EXPECT_TRUE(reminders->getEligibleDebtors(DebtReminderCheckTest::reminders()).empty())
        << "queued counts as reminded";

    // Sends the waiting reminder again; the 422 drops it and the hook rewrites its log row.
    runTask(container().read(whatsappNotificationOutboxProvider)->flush());
    const auto dropped =
        db().queryOne(QStringLiteral("SELECT status, error_message FROM sms_logs WHERE id = ?"), {rowId});
    EXPECT_EQ(dropped->textOr(QStringLiteral("status")), QStringLiteral("failed"));
    EXPECT_TRUE(
        dropped->textOr(QStringLiteral("error_message")).contains(QStringLiteral("kalıcı olarak işlenemez (422)")))
        << dropped->textOr(QStringLiteral("error_message")).toStdString();
    // A failed row does not count as a reminder, so C1 comes back into the list at once.
    EXPECT_EQ(reminders->getEligibleDebtors(DebtReminderCheckTest::reminders()).size(), 1u);
}

}  // namespace
}  // namespace korvala::testing
