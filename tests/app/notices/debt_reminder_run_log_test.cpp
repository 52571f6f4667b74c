/*
 * Records debt reminder runs in a preferences file inside a temporary directory and reads them
 * back as JSON text. The log keeps two things apart: the last check, which a new check replaces,
 * and a history listed newest first. The tests move a manual clock by hand, because the age of an
 * earlier entry decides whether a quiet repeat is kept. Damaged text is also written straight into
 * the store, to fix what a reader gets back.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "infrastructure/services/debt_reminder_run_log.h"
#include "platform/shared_preferences.h"

namespace korvala::testing {
namespace {

using Status = DebtReminderRunStatus;

class DebtReminderRunLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here also keeps the test body from running, so no test works on a log
        // that was never built.
        ASSERT_TRUE(dir_.isValid());
        preferences_ = std::make_shared<SharedPreferences>(dir_.filePath(QStringLiteral("shared_preferences.json")));
        runLog_ = std::make_unique<DebtReminderRunLog>(preferences_, clock_);
    }
    // The statuses of the history, newest first.
    QStringList historyStatuses() const {
        QStringList names;
        for (const DebtReminderRunRecord& entry : runLog_->readHistory())
            names.append(debtReminderRunStatusName(entry.status));
        return names;
    }
    void recordAfterHours(double hours, Status status, int sent = 0, std::optional<QString> detail = std::nullopt) {
        // The clock moves before now() builds the record, so the entry is stamped after the gap:
        // 0.1 hours moves it 360,000 ms, 0.01 hours 36 seconds.
        clock_.advanceMilliseconds(static_cast<std::int64_t>(hours * 3'600'000));
        runLog_->record(runLog_->now(status, 0, sent, 0, std::move(detail)));
    }

    QTemporaryDir dir_;
    std::shared_ptr<SharedPreferences> preferences_;
    ManualClock clock_{Timestamp::fromLocal(2025, 3, 7, 10, 15)};
    std::unique_ptr<DebtReminderRunLog> runLog_;
};

TEST_F(DebtReminderRunLogTest, ARecordRoundTripsThroughItsJson) {
    // The counts are given as eligible, sent, failed. They differ from one another, so swapped
    // fields would show in the text.
    const DebtReminderRunRecord record{Timestamp::fromLocal(2025, 3, 7, 10, 15),     Status::partial, 4, 5, 1,
                                       QStringLiteral("2 müşteri sonraya bırakıldı")};
    const Json json = record.toJson();
    EXPECT_EQ(dumpJson(json), QStringLiteral(R"({"at":"2025-03-07T10:15:00.000","status":"partial","eligible":4,)"
                                             R"("sent":5,"failed":1,"detail":"2 müşteri sonraya bırakıldı"})"));
    EXPECT_EQ(DebtReminderRunRecord::fromJson(json), record);
    const DebtReminderRunRecord bare{Timestamp::fromLocal(2025, 3, 7), Status::noSession, 0, 0, 0, std::nullopt};
    EXPECT_FALSE(bare.toJson().contains("detail"));
    EXPECT_EQ(DebtReminderRunRecord::fromJson(bare.toJson()), bare);

    struct Case {
        const char* name;
        Json value;
        std::optional<Status> status;  // none: no record
    };
    // An unknown or missing status still yields a record, read as error, and the match is
    // case-sensitive. Without a time that parses from text there is no record at all.
    const std::vector<Case> cases{
        {"status of no member", {{"at", "2025-03-07T10:15:00.000"}, {"status", "Sent"}}, Status::error},
        {"no status", {{"at", "2025-03-07T10:15:00.000"}}, Status::error},
        {"at missing", {{"status", "sent"}}, std::nullopt},
        {"at unparseable", {{"at", "dün"}, {"status", "sent"}}, std::nullopt},
        {"at a number", {{"at", 1741331700000}, {"status", "sent"}}, std::nullopt},
        {"not an object", Json::array({1, 2}), std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<DebtReminderRunRecord> read = DebtReminderRunRecord::fromJson(row.value);
        ASSERT_EQ(read.has_value(), row.status.has_value());
        if (read) {
            EXPECT_EQ(read->status, *row.status);
        }
    }
    // Loose values are tolerated field by field: 3.9 is cut to 3, the text "2" is not read as a
    // number and leaves 0, and the number 7 becomes the text 7.
    const auto counted = DebtReminderRunRecord::fromJson(
        Json{{"at", "2025-03-07T10:15:00"}, {"status", "sent"}, {"eligible", 3.9}, {"sent", "2"}, {"detail", 7}});
    EXPECT_EQ(counted->eligible, 3);
    EXPECT_EQ(counted->sent, 0);
    EXPECT_EQ(counted->detail, QStringLiteral("7"));
}

TEST_F(DebtReminderRunLogTest, QuietChecksReplaceTheLastCheckOnlyAndQuietRepeatsAreSuppressedForSixHours) {
    runLog_->record(runLog_->now(Status::noneEligible));
    for (const Status quiet : {Status::disabled, Status::outsideWindow, Status::alreadyDone}) {
        recordAfterHours(0.1, quiet, 0, QStringLiteral("10:00-20:00"));
        EXPECT_EQ(runLog_->readLastCheck()->status, quiet);
    }
    EXPECT_EQ(historyStatuses(), QStringList{QStringLiteral("noneEligible")});

    recordAfterHours(5.5, Status::noneEligible);  // 5.8 h after the first: within the window
    EXPECT_EQ(historyStatuses().size(), 1);
    // The entry suppressed at 5.8 h did not restart the window; had it done so, this one would
    // come only 0.3 h later and be dropped too.
    recordAfterHours(0.3, Status::noneEligible);  // 6.1 h after the first: outside
    EXPECT_EQ(historyStatuses().size(), 2);
    // An error is a repeat only when its detail matches: a and b are both kept, the second b is
    // dropped. Sent runs are kept even when alike.
    recordAfterHours(0.01, Status::error, 0, QStringLiteral("a"));
    recordAfterHours(0.01, Status::error, 0, QStringLiteral("b"));
    recordAfterHours(0.01, Status::error, 0, QStringLiteral("b"));
    recordAfterHours(0.01, Status::sent, 2);
    recordAfterHours(0.01, Status::sent, 2);
    EXPECT_EQ(historyStatuses(),
              (QStringList{QStringLiteral("sent"), QStringLiteral("sent"), QStringLiteral("error"),
                           QStringLiteral("error"), QStringLiteral("noneEligible"), QStringLiteral("noneEligible")}));
    EXPECT_EQ(runLog_->readLastCheck()->status, Status::sent);
}

TEST_F(DebtReminderRunLogTest, TheHistoryKeepsFortyAndSkipsDamagedEntries) {
    for (int run = 0; run < 41; ++run) recordAfterHours(1, Status::sent, run);
    const std::vector<DebtReminderRunRecord> history = runLog_->readHistory();
    ASSERT_EQ(history.size(), 40u);
    // The runs carry sent counts 0 to 40, so with forty kept the front is 40 and the back is 1.
    EXPECT_EQ(history.front().sent, 40);
    EXPECT_EQ(history.back().sent, 1) << "the oldest went";

    QStringList stored = preferences_->getStringList(DebtReminderRunLog::kHistoryKey).value();
    stored.insert(1, QStringLiteral("{not json"));
    stored.insert(2, QStringLiteral(R"({"status":"sent"})"));
    stored.insert(3, QStringLiteral(R"({"at":"2025-03-07T10:15:00.000","status":"bogus"})"));
    ASSERT_TRUE(preferences_->setStringList(DebtReminderRunLog::kHistoryKey, stored));
    const std::vector<DebtReminderRunRecord> read = runLog_->readHistory();
    // Reading skips the first two inserts and does not trim: 40 good entries plus the one with an
    // unknown status make 41, and that one moves up from index 3 to 1.
    ASSERT_EQ(read.size(), 41u);
    EXPECT_EQ(read.at(1).status, Status::error);
    recordAfterHours(1, Status::partial);
    EXPECT_EQ(runLog_->readHistory().size(), 40u) << "damaged entries go at the next write";
    ASSERT_TRUE(preferences_->setString(DebtReminderRunLog::kLastCheckKey, QStringLiteral("[]")));
    EXPECT_FALSE(runLog_->readLastCheck());
}

}  // namespace
}  // namespace korvala::testing
