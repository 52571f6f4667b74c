/*
 * Runs SmsCloudOutbox::flush against a scripted cloud and checks the count it returns, the
 * requests it made and the queue it left. A test writes the queue as raw texts into the
 * preferences, sets which ids fail, then flushes. The log pairs a request's key with the queue
 * stored when it arrived, so it also shows when the outbox saves.
 */
#include <gtest/gtest.h>

#include <map>

#include "infrastructure/network/sms_cloud_outbox.h"
#include "outbox_test_support.h"

namespace korvala::testing {
namespace {

const QString kSmsKey = SmsCloudOutbox::kStorageKey;
const QString kSmsPath = QStringLiteral("/api/v1/notifications/sync-local");

// With attempts at 0 the internal count is left out, so the text equals the body the cloud should
// receive. The check on the first SMS report relies on that.
QString record(const QString& id, std::int64_t attempts = 0) {
    Json entry{{"client_message_id", toStd(id)}, {"recipient", "+905551112233"}, {"body", "Borcunuz 120,00 TL"}};
    if (attempts > 0) entry["_attempt_count"] = attempts;
    return dumpJson(entry);
}

class SmsOutboxTest : public OutboxTest {
protected:
    void SetUp() override {
        OutboxTest::SetUp();
        outbox_ = std::make_unique<SmsCloudOutbox>(shared_, preferences_);
        watch(kSmsPath, kSmsKey, "client_message_id");
    }

    // Answers `status` for the ids named; the others get the cloud's own answer.
    void failFor(std::map<QString, int> statuses) {
        // The handler runs during a later flush, after this call has returned, so it holds its own
        // copy of the map.
        cloud_.route("POST", kSmsPath, [statuses](const HttpRequestRecord& request) -> std::optional<ScriptedResponse> {
            const auto found = statuses.find(jsonString(parseJson(request.body), "client_message_id"));
            if (found == statuses.end()) return std::nullopt;
            return ScriptedResponse::json(found->second, R"({"error":"x"})");
        });
    }
    void storeRaw(const QStringList& texts) { ASSERT_TRUE(preferences_->setStringList(kSmsKey, texts)); }
    QStringList stored() const { return store(kSmsKey, "client_message_id"); }

    std::unique_ptr<SmsCloudOutbox> outbox_;
};

TEST_F(SmsOutboxTest, anEmptyQueueSendsNothing) {
    // The first flush finds no stored list, the second an empty one; both must return 0.
    EXPECT_EQ(runTask(outbox_->flush()), 0);
    storeRaw({});
    EXPECT_EQ(runTask(outbox_->flush()), 0);
    EXPECT_TRUE(cloud_.requests().isEmpty());
}

TEST_F(SmsOutboxTest, flushRunsByTheAttemptRules) {
    struct Case {
        const char* name;
        QStringList stored;
        std::map<QString, int> failures;
        int sent;
        QStringList log;
        QStringList after;
    };
    // In the first case the second request sees `b,c`, so the queue is saved after a is accepted
    // and before b goes out. `b*1` is one counted attempt. A record stored with 11 attempts
    // reaches 12 on its 503 and is dropped, and the run goes on to b.
    const Case cases[] = {
        {"a transient failure stops the run and counts", {record("a"), record("b"), record("c")}, {{"b", 500}}, 1,
         {"sms-local-a | a,b,c", "sms-local-b | b,c"}, {"b*1", "c"}},
        {"a lasting refusal drops the record and goes on", {record("a"), record("b")}, {{"a", 422}}, 1,
         {"sms-local-a | a,b", "sms-local-b | b"}, {}},
        {"the twelfth failure drops the record", {record("a", 11), record("b")}, {{"a", 503}}, 1,
         {"sms-local-a | a*11,b", "sms-local-b | b"}, {}},
        {"a refused session stops without counting", {record("a", 3), record("b")}, {{"a", 403}}, 0,
         {"sms-local-a | a*3,b"}, {"a*3", "b"}},
        {"unreadable texts vanish at the next save", {"{kırık", R"({"no_id":1})", record("a")}, {}, 1,
         {"sms-local-a | <bad>,,a"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeRaw(c.stored);
        failFor(c.failures);
        log_.clear();
        // The cloud's request list grows across the cases, so the difference belongs to this case.
        const qsizetype before = cloud_.requests().size();
        EXPECT_EQ(runTask(outbox_->flush()), c.sent);
        EXPECT_EQ(log_, c.log);
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(cloud_.requests().size() - before, c.log.size());
    }
    EXPECT_TRUE(bodiesHoldNoInternalKey(kSmsPath));
    EXPECT_EQ(cloud_.smsReports().first(), parseJson(record("a").toUtf8()));
}

TEST_F(SmsOutboxTest, theStoreKeepsTheNewestThousand) {
    QStringList many;
    for (int i = 0; i < 1002; ++i) many.append(record(QStringLiteral("r%1").arg(i)));
    storeRaw(many);
    std::map<QString, int> failures;
    // Everything but r0 fails, so the run ends at the next record it tries, and the `*1` mark
    // shows which one that was.
    for (int i = 1; i < 1002; ++i) failures[QStringLiteral("r%1").arg(i)] = 500;
    failFor(failures);
    EXPECT_EQ(runTask(outbox_->flush()), 1);
    const QStringList after = stored();
    ASSERT_EQ(after.size(), 1000);
    // Sending r0 left 1001: the save kept the newest 1000, so r1 went unsent and r2 came next.
    EXPECT_EQ(after.first(), QStringLiteral("r2*1"));
    EXPECT_EQ(after.last(), QStringLiteral("r1001"));
}

TEST_F(SmsOutboxTest, twoOutboxesFlushingAtOnceSendEachRecordOnce) {
    storeRaw({record("a"), record("b"), record("c")});
    SmsCloudOutbox other(shared_, preferences_);
    // Both flushes start before either is awaited. The test fixes the sum of 3, not which outbox
    // sends what.
    auto first = outbox_->flush();
    auto second = other.flush();
    EXPECT_EQ(runTask(std::move(first)) + runTask(std::move(second)), 3);
    EXPECT_EQ(cloud_.requestsTo("POST", kSmsPath).size(), 3);
    EXPECT_TRUE(stored().isEmpty());
}

}  // namespace
}  // namespace korvala::testing
