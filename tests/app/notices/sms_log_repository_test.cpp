/*
 * Tests the SMS log table through its repository, and the model that reads its rows. Rows are
 * written by the repository or by plain SQL and read back by SQL, so a fault in the repository's
 * writing can't be hidden by its own reading. The tests cover replacing and partial updates, the
 * reset at the start, the search for a number's last reminder, lenient reading of odd values, and
 * the refusal of writes under the maintenance lock.
 */
#include <gtest/gtest.h>

#include "app/infrastructure/database/gate_support.h"
#include "app/infrastructure/database/legacy_db_fixture.h"
#include "infrastructure/repositories/sms_log_repository.h"
#include "notice_log_lines.h"

namespace korvala::testing {
namespace {

class SmsLogRepositoryTest : public LegacyDbTest {
protected:
    void SetUp() override {
        LegacyDbTest::SetUp();
        repository_ = std::make_unique<SmsLogRepository>(*manager_);
    }
    // The repository is built on the database manager, so it goes before the base fixture takes
    // the database down.
    void TearDown() override {
        repository_.reset();
        LegacyDbTest::TearDown();
    }
    // Leaves status, sent time and error at the model's defaults; the status is then pending,
    // which the maintenance test relies on.
    SmsLogEntry entry(const QString& id, const QString& message = QStringLiteral("Merhaba")) const {
        SmsLogEntry row;
        row.id = id;
        row.phone = QStringLiteral("05321112233");
        row.eventType = QStringLiteral("sale_created");
        row.message = message;
        // Has a fraction of a second, so the round trip is tried on more than whole seconds.
        row.createdAt = Timestamp::fromLocal(2025, 3, 5, 23, 30, 1, 250000);
        return row;
    }
    // The stored row as its map, read back through the model.
    std::optional<SmsLogEntry> stored(const QString& id) {
        const std::vector<SqliteRow> rows = db().query(QStringLiteral("SELECT * FROM sms_logs WHERE id = ?"), {id});
        if (rows.empty()) return std::nullopt;
        return SmsLogEntry::fromMap(rowMap(rows.front()));
    }
    // Turns a row into the JSON object the model reads, keyed by column name. Text, integers and
    // reals keep their type; anything else, SQL null included, becomes a JSON null.
    static Json rowMap(const SqliteRow& row) {
        Json map = Json::object();
        for (int column = 0; column < row.size(); ++column) {
            const SqliteValue& value = row.at(column);
            const std::string name = toStd(row.name(column));
            if (const auto* text = std::get_if<QString>(&value))
                map[name] = toStd(*text);
            else if (const auto* whole = std::get_if<std::int64_t>(&value))
                map[name] = *whole;
            else if (const auto* real = std::get_if<double>(&value))
                map[name] = *real;
            else
                map[name] = nullptr;
        }
        return map;
    }
    // Gives -1 if the count yields no value, so that can't pass for an empty table.
    std::int64_t rows() { return db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sms_logs")).value_or(-1); }

    std::unique_ptr<SmsLogRepository> repository_;
};

TEST_F(SmsLogRepositoryTest, AnInsertReplacesByIdAndAnUpdateKeepsWhatItIsNotGiven) {
    repository_->insertLog(entry(QStringLiteral("a"), QStringLiteral("ilk")));
    // Same id, other message: the count must stay 1 and the later message win.
    repository_->insertLog(entry(QStringLiteral("a"), QStringLiteral("ikinci")));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(stored(QStringLiteral("a")), entry(QStringLiteral("a"), QStringLiteral("ikinci")));

    repository_->updateStatus(QStringLiteral("a"), SmsLogStatus::failed, QStringLiteral("Send failed"));
    // No error text is passed this time, which means "leave it" and not "clear it".
    repository_->updateStatus(QStringLiteral("a"), SmsLogStatus::failed);
    EXPECT_EQ(stored(QStringLiteral("a"))->errorMessage, QStringLiteral("Send failed"));
    const Timestamp sentAt = Timestamp::fromLocal(2025, 3, 6, 0, 30);
    // The nullopt stands in the error's place so that the sent time can follow. Even a row that
    // turns sent keeps its earlier error text.
    repository_->updateStatus(QStringLiteral("a"), SmsLogStatus::sent, std::nullopt, sentAt);
    const SmsLogEntry sent = *stored(QStringLiteral("a"));
    EXPECT_EQ(sent.status, SmsLogStatus::sent);
    EXPECT_EQ(sent.sentAt, sentAt);
    EXPECT_EQ(sent.errorMessage, QStringLiteral("Send failed"));
    EXPECT_EQ(sent.message, QStringLiteral("ikinci"));

    // An update to an id that isn't there must neither fail nor create a row.
    repository_->updateStatus(QStringLiteral("missing"), SmsLogStatus::sent);
    EXPECT_EQ(rows(), 1);
}

TEST_F(SmsLogRepositoryTest, OnlySendingRowsTurnInterruptedAtTheStart) {
    // Two rows are in sending, the first and the last, so a reset that stopped at one match would
    // be noticed.
    for (const char* status : {"sending", "pending", "sent", "failed", "queued", "sending"}) {
        // The row count before each insert serves as id, giving 0 to 5 in the order of the list.
        db().execute(QStringLiteral("INSERT INTO sms_logs (id, phone, event_type, message, status, created_at) "
                                    "VALUES (?, '1', 'sale_created', 'm', ?, '2025-01-01T00:00:00.000')"),
                     {QString::number(rows()), QString::fromLatin1(status)});
    }
    repository_->resetStuckJobs();
    // The id column is text, so it is cast to sort as a number and match the order of insertion.
    const std::vector<SqliteRow> statuses =
        db().query(QStringLiteral("SELECT status FROM sms_logs ORDER BY CAST(id AS INTEGER)"));
    QStringList after;
    for (const SqliteRow& row : statuses) after.append(row.textOr(QStringLiteral("status")));
    EXPECT_EQ(after.join(u','), QStringLiteral("interrupted,pending,sent,failed,queued,interrupted"));
}

// The last reminder of a number: only reminders sent or queued count, and a stored number
// matches by its last ten digits, whatever punctuation or country prefix either side has.
TEST_F(SmsLogRepositoryTest, TheLastReminderOfANumberMatchesItsLastTenDigitsOnly) {
    struct Row {
        const char* id;
        const char* phone;
        const char* eventType;
        const char* status;
        const char* createdAt;
        const char* sentAt;  // nullptr: none
    };
    // Rows a to d share one number: "+90 (532) 111-22-33" and "0532 111 22 33" both end in
    // 5321112233. Of these, b failed and c is no reminder, so a and d are left. Row d was created
    // in February but sent on 2 March, after a was created on 1 March. Rows e and f, and g and h,
    // have equal endings but are different numbers.
    const std::vector<Row> rows{
        {"a", "+90 (532) 111-22-33", "balance_reminder", "queued", "2025-03-01T10:00:00.000", nullptr},
        {"b", "0532 111 22 33", "balance_reminder", "failed", "2025-03-05T10:00:00.000", nullptr},
        {"c", "0532 111 22 33", "sale_created", "sent", "2025-03-06T10:00:00.000", nullptr},
        {"d", "05321112233", "bulk_debt_reminder", "sent", "2025-02-01T10:00:00.000", "2025-03-02T09:00:00.000"},
        {"e", "1234", "balance_reminder", "sent", "2025-03-03T10:00:00.000", nullptr},
        {"f", "0544 777 12 34", "balance_reminder", "sent", "2025-03-04T10:00:00.000", nullptr},
        {"g", "0216 999 88 77", "balance_reminder", "sent", "2025-03-04T11:00:00.000", nullptr},
        {"h", "0312 999 88 77", "balance_reminder", "queued", "2025-03-04T12:00:00.000", nullptr},
    };
    for (const Row& row : rows) {
        // A missing sent time is bound as SQL null, and then the created time counts, as for row
        // h.
        db().execute(
            QStringLiteral("INSERT INTO sms_logs (id, phone, event_type, message, status, created_at, sent_at) "
                           "VALUES (?, ?, ?, 'm', ?, ?, ?)"),
            {QString::fromLatin1(row.id), QString::fromUtf8(row.phone), QString::fromLatin1(row.eventType),
             QString::fromLatin1(row.status), QString::fromLatin1(row.createdAt),
             row.sentAt ? SqliteValue(QString::fromLatin1(row.sentAt)) : SqliteValue()});
    }
    // A number with fewer than ten digits has to match as a whole: "1234" finds e of 3 March
    // although f is a day later. Text without a single digit matches nothing.
    const std::vector<std::pair<QString, std::optional<Timestamp>>> cases{
        {QStringLiteral("0 (532) 111 22 33"), Timestamp::fromLocal(2025, 3, 2, 9, 0)},  // d's sent time beats a
        {QStringLiteral("+905321112233"), Timestamp::fromLocal(2025, 3, 2, 9, 0)},
        {QStringLiteral("1234"), Timestamp::fromLocal(2025, 3, 3, 10, 0)},  // not f, which only ends in it
        {QStringLiteral("0544 777 12 34"), Timestamp::fromLocal(2025, 3, 4, 10, 0)},
        {QStringLiteral("999 88 77"), std::nullopt},  // a shared tail is not the number
        {QStringLiteral("0312 999 88 77"), Timestamp::fromLocal(2025, 3, 4, 12, 0)},
        {QStringLiteral("(--) ."), std::nullopt},
        {QStringLiteral("0555 000 00 00"), std::nullopt},
    };
    // The whole map is read once and must agree with the single lookup for each case. Its keys are
    // reduced digits, so a phone has to go through reminderDigits before the search.
    const std::map<QString, Timestamp> all = repository_->getLastReminderDates();
    for (const auto& [phone, expected] : cases) {
        EXPECT_EQ(repository_->getLastReminderDate(phone), expected) << phone.toStdString();
        const auto found = all.find(SmsLogRepository::reminderDigits(phone));
        EXPECT_EQ(found == all.end() ? std::nullopt : std::optional<Timestamp>(found->second), expected)
            << "read at once: " << phone.toStdString();
    }
    // With the table renamed away the query itself fails, which is a different path from finding
    // no row.
    db().execute(QStringLiteral("ALTER TABLE sms_logs RENAME TO sms_logs_away"));
    EXPECT_EQ(repository_->getLastReminderDate(QStringLiteral("1234")), std::nullopt)
        << "a database error answers none";
    db().execute(QStringLiteral("ALTER TABLE sms_logs_away RENAME TO sms_logs"));
}

// Values of the wrong type or form must give a default and not throw, so one odd row can't stop
// the log from being read.
TEST(SmsLogEntryMap, ReadsStoredRowsLeniently) {
    // A fixed clock, because a created time that is absent or unreadable is replaced by the
    // current time, which could not be compared otherwise.
    const ManualClock clock(Timestamp::fromLocal(2025, 3, 5, 12, 0));
    struct Case {
        const char* name;
        Json row;
        int retryCount;
        SmsLogStatus status;
    };
    // A fraction is cut and not rounded, so 2.9 gives 2. Status names are matched with their case,
    // so "SENT" is not recognised and falls back to pending.
    const std::vector<Case> cases{
        {"count as text", {{"retry_count", "3"}, {"status", "sent"}}, 3, SmsLogStatus::sent},
        {"count as fraction", {{"retry_count", 2.9}, {"status", "interrupted"}}, 2, SmsLogStatus::interrupted},
        {"count unreadable, status upper case",
         {{"retry_count", "drei"}, {"status", "SENT"}},
         0,
         SmsLogStatus::pending},
        {"count of another type, status null",
         {{"retry_count", Json::array()}, {"status", nullptr}},
         0,
         SmsLogStatus::pending},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const SmsLogEntry read = SmsLogEntry::fromMap(row.row, clock);
        EXPECT_EQ(read.retryCount, row.retryCount);
        EXPECT_EQ(read.status, row.status);
        // None of the cases gives an event type or a time. The created time falls back to the
        // clock, but the sent time stays empty, since a default there would claim a sending.
        EXPECT_EQ(read.eventType, QStringLiteral("unknown"));
        EXPECT_EQ(read.createdAt, clock.now());
        EXPECT_EQ(read.sentAt, std::nullopt);
    }
    // A numeric id becomes text, and "dün" is no readable date, so the clock's time is used while
    // the valid sent time is kept.
    const SmsLogEntry dated = SmsLogEntry::fromMap(
        Json{{"id", 7}, {"created_at", "dün"}, {"sent_at", "2025-03-05T10:00:00.000"}, {"error_message", nullptr}},
        clock);
    EXPECT_EQ(dated.id, QStringLiteral("7"));
    EXPECT_EQ(dated.createdAt, clock.now());
    EXPECT_EQ(dated.sentAt, Timestamp::fromLocal(2025, 3, 5, 10, 0));
    EXPECT_EQ(dated.errorMessage, std::nullopt);
    EXPECT_EQ(dated.toString(), QStringLiteral("SmsLogEntry(7, unknown, SmsLogStatus.pending)"));
    // Each listed status must survive being written and read. This includes unknown, which has a
    // value of its own and is not the pending used for unreadable text.
    for (const SmsLogStatus status :
         {SmsLogStatus::pending, SmsLogStatus::queued, SmsLogStatus::sending, SmsLogStatus::sent, SmsLogStatus::failed,
          SmsLogStatus::cancelled, SmsLogStatus::interrupted, SmsLogStatus::unknown}) {
        EXPECT_EQ(smsLogStatusFromValue(wireValue(status)), status);
    }
}

// While the database is held for maintenance no row is written, nothing throws, and the
// refusal is one warning line; once the lock is gone the next notice is logged again.
TEST_F(SmsLogRepositoryTest, WritesAreRefusedWhileTheMaintenanceLockIsHeld) {
    repository_->insertLog(entry(QStringLiteral("before")));
    // The lock is global to DatabaseManager, not to this repository, so it has to be released
    // again below or later writes would be refused too.
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    {
        // Lives only in this block, so it collects the lines of the three refused calls and hands
        // logging back afterwards.
        NoticeLogLines lines;
        EXPECT_NO_THROW(repository_->insertLog(entry(QStringLiteral("during"))));
        EXPECT_NO_THROW(repository_->updateStatus(QStringLiteral("before"), SmsLogStatus::failed, QStringLiteral("x")));
        EXPECT_NO_THROW(repository_->resetStuckJobs());
        EXPECT_EQ(lines.containing(QStringLiteral("⚠️ SmsLogRepository.insertLog error: ")).size(), 1);
        EXPECT_EQ(lines.containing(QStringLiteral("⚠️ SmsLogRepository.updateStatus error: ")).size(), 1);
        EXPECT_EQ(lines.containing(QStringLiteral("⚠️ SmsLogRepository.resetStuckJobs error: ")).size(), 1);
    }
    // Read while the lock is still held, since it stops writes and not reads. The single row is
    // the one from before, unchanged by the refused update.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(stored(QStringLiteral("before"))->status, SmsLogStatus::pending);
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    repository_->insertLog(entry(QStringLiteral("after")));
    EXPECT_EQ(rows(), 2);
}

}  // namespace
}  // namespace korvala::testing
