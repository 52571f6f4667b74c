/*
 * Exercises WhatsappNotificationOutbox from queueing to sending: enqueue, flush, direct send and
 * the provider that flushes periodically. Entries reach the stored queue through enqueue, which
 * stamps owner, time and attempt count, or as raw texts when a test needs a worn or damaged one. A
 * flush then works from the oldest entry on, and the log pairs a request's key with the queue
 * stored at that moment. Keys with a leading underscore are bookkeeping and stay out of request
 * bodies. Most timing comes from a manual clock shared with the outbox.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <map>

#include "infrastructure/network/serial_action_chain.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include "outbox_test_support.h"
#include "platform/state/provider_container.h"
#include "providers/network_providers.h"

namespace korvala::testing {
namespace {

const QString kKey = WhatsappNotificationOutbox::kStorageKey;
const QString kPath = QStringLiteral("/api/v1/whatsapp/events");

// Carries no underscore keys, so it equals the body the cloud should receive. The default event
// key is not a reminder, and reminders follow stricter owner rules.
Json event(const char* id, const char* eventKey = "sale_created") {
    return Json{{"client_event_id", id}, {"event_key", eventKey}, {"recipient", "+905551112233"},
                {"parameters", {"Ayşe", "125,50 TL"}}};
}

class WhatsappOutboxTest : public OutboxTest {
protected:
    void SetUp() override {
        OutboxTest::SetUp();
        outbox_ = std::make_unique<WhatsappNotificationOutbox>(shared_, preferences_, WhatsappOutboxLimits{}, clock_);
        watch(kPath, kKey, "client_event_id");
    }

    // Answers by client_event_id; ids not named get the cloud's own answer.
    void answerBy(std::map<std::string, ScriptedResponse> answers) {
        cloud_.route("POST", kPath, [answers](const HttpRequestRecord& request) -> std::optional<ScriptedResponse> {
            const auto found = answers.find(toStd(jsonString(parseJson(request.body), "client_event_id")));
            if (found == answers.end()) return std::nullopt;
            return found->second;
        });
    }

    // Awaits one enqueue before starting the next, so the stored order is the order of the
    // arguments.
    void queue(std::initializer_list<Json> events) {
        for (const Json& e : events) runTask(outbox_->enqueue(e));
    }

    // Writes the stored entries as given, bypassing enqueue.
    void storeRaw(const QStringList& texts) { ASSERT_TRUE(preferences_->setStringList(kKey, texts)); }

    QStringList stored() const { return store(kKey, "client_event_id"); }

    // The outbox follows this clock as the tests advance it. It is declared before the outbox and
    // so destroyed after it.
    ManualClock clock_{Timestamp::fromUtc(2026, 6, 1, 12)};
    std::unique_ptr<WhatsappNotificationOutbox> outbox_;
};

TEST_F(WhatsappOutboxTest, enqueueReplacesByIdAndMarksTheOwner) {
    Json first = event("e1");
    first["_attempt_count"] = 5;
    first["_company_id"] = "someone-else";
    queue({first, event("e2")});
    clock_.advanceMilliseconds(1000);
    Json again = event("e1");
    again["recipient"] = "+905559998877";
    // Queueing e1 again removes the old entry and appends the new one, which is why e2 now comes
    // first. Nothing of the first e1 remains: the recipient is the new one, the time is one second
    // later and the count is 0. The event without an id leaves no entry.
    queue({again, Json{{"event_key", "no_id"}}});
    EXPECT_EQ(stored(), (QStringList{"e2", "e1"}));
    const Json last = parseJson(preferences_->getStringList(kKey)->last());
    EXPECT_EQ(last["recipient"], "+905559998877");
    EXPECT_EQ(last["_company_id"], toStd(FakeCloud::kCompanyId));
    EXPECT_EQ(last["_enqueued_at"], "2026-06-01T12:00:01.000Z");
    EXPECT_EQ(last["_attempt_count"], 0);
    EXPECT_TRUE(cloud_.requests().isEmpty());
}

TEST_F(WhatsappOutboxTest, storeKeepsTheNewest200AndDropsUnreadableTexts) {
    // The first three texts are broken JSON, an object without an id and an array. The next
    // enqueue rewrites the list without them, keeping the readable entry in its place.
    storeRaw({"{kırık", R"({"event_key":"x"})", R"([1,2])", dumpJson(event("kept"))});
    queue({event("n0")});
    EXPECT_EQ(stored(), (QStringList{"kept", "n0"}));
    // Two entries are stored already, so 198 more fill the queue to exactly 200 and `kept`
    // survives. The next one, n199, makes 201 and pushes it out. The pointer from constData stays
    // valid because the temporary byte array lives until the whole expression ends, after event
    // has copied the text.
    for (int i = 1; i <= 198; ++i) runTask(outbox_->enqueue(event(QByteArray::number(i).prepend("n").constData())));
    EXPECT_EQ(stored().size(), 200);
    EXPECT_EQ(stored().first(), QStringLiteral("kept"));
    queue({event("n199")});
    EXPECT_EQ(stored().size(), 200);
    EXPECT_EQ(stored().first(), QStringLiteral("n0"));
    EXPECT_EQ(stored().last(), QStringLiteral("n199"));
}

ScriptedResponse answer(int status, const char* body) { return ScriptedResponse::json(status, body); }

// The queue is kept parsed between entries: a write to the file by anyone else (a reset, a
// repair) must still be what the next entry joins.
TEST_F(WhatsappOutboxTest, theNextEntryJoinsTheQueueAsTheFileHoldsItNow) {
    queue({event("e1"), event("e2")});
    ASSERT_TRUE(preferences_->remove(kKey));
    queue({event("e3")});
    EXPECT_EQ(stored(), (QStringList{"e3"}));
    storeRaw({dumpJson(event("restored"))});
    queue({event("e4")});
    EXPECT_EQ(stored(), (QStringList{"restored", "e4"}));
    ASSERT_TRUE(preferences_->clear());
    // Clearing the preferences also wiped the signed-in company, which enqueue uses as the entry's
    // owner, so it is set again before e5.
    ASSERT_TRUE(preferences_->setString(QStringLiteral("last_authenticated_company_id"), FakeCloud::kCompanyId));
    queue({event("e5")});
    EXPECT_EQ(stored(), (QStringList{"e5"}));
}

TEST_F(WhatsappOutboxTest, flushHandlesEachAnswerInOrder) {
    // One entry for each kind of answer. q1 is accepted and d1 is a duplicate, which counts as
    // sent, so the flush returns 2. s1 and f422 leave the queue without counting. noflag gets a
    // 200 that does not confirm queueing; it is treated as a passing failure, stays with one
    // attempt and ends the run, so `behind` is not sent.
    queue({event("q1"), event("d1"), event("s1"), event("f422"), event("noflag"), event("behind")});
    answerBy({{"d1", answer(200, R"({"duplicate":true})")},
              {"s1", answer(200, R"({"skipped":true,"reason":"opt_out"})")},
              {"f422", answer(422, R"({"error":"bad_recipient"})")},
              {"noflag", answer(200, R"({"queued":false,"reason":"template_missing"})")}});
    DebugLines lines;
    EXPECT_EQ(runTask(outbox_->flush()), 2);
    // The queue is written once, when the run ends: every send finds it as the run began.
    const QString queued = QStringLiteral(" | q1,d1,s1,f422,noflag,behind");
    EXPECT_EQ(log_, (QStringList{"wa-event-q1" + queued, "wa-event-d1" + queued, "wa-event-s1" + queued,
                                 "wa-event-f422" + queued, "wa-event-noflag" + queued}));
    EXPECT_EQ(stored(), (QStringList{"noflag*1", "behind"}));
    // The manual clock has not moved since the fixture was built, so the error time is its
    // starting noon.
    EXPECT_EQ(parseJson(preferences_->getStringList(kKey)->first())["_last_error_at"], "2026-06-01T12:00:00.000Z");
    EXPECT_EQ(parseJson(cloud_.requests().first().body), event("q1"));
    EXPECT_TRUE(bodiesHoldNoInternalKey(kPath));
    EXPECT_EQ(lines.matching("WhatsApp bildirimi kalıcı olarak işlenemez (422); kuyruktan kaldırıldı: ApiException: "
                             "HTTP Request failed with status code 422")
                  .size(),
              1);
    // Compares the lines with the full text to a list holding just the first failure line, so
    // exactly one line may carry that text and it must be the first one printed.
    EXPECT_EQ(lines.matching("WhatsApp bildirimi gönderilemedi (deneme 1/12); kuyrukta tutuluyor: ApiException: "
                             "WhatsApp bildirimi kuyruğa alınmadı: template_missing (Status: 200)"),
              QStringList{lines.matching("WhatsApp bildirimi gönderilemedi").value(0)});

    // The waiting entry blocks the one behind it at every run.
    log_.clear();
    EXPECT_EQ(runTask(outbox_->flush()), 0);
    EXPECT_EQ(log_, (QStringList{"wa-event-noflag | noflag*1,behind"}));
    EXPECT_EQ(stored(), (QStringList{"noflag*2", "behind"}));
}

TEST_F(WhatsappOutboxTest, transientFailuresCountAttemptsUntilTheTwelfth) {
    // Stored raw, the entries get no stamp from enqueue, so the owner is set by hand; a sale
    // without one would be dropped while a company is signed in. With 11 attempts behind it,
    // `worn` reaches 12 on the 503 and is dropped, and the run goes on instead of stopping.
    Json worn = event("worn");
    worn["_company_id"] = toStd(FakeCloud::kCompanyId);
    worn["_attempt_count"] = 11;
    Json unreadableTime = event("undated");
    unreadableTime["_company_id"] = toStd(FakeCloud::kCompanyId);
    // A time that cannot be parsed does not count as expired: the entry is still sent.
    unreadableTime["_enqueued_at"] = "dün";
    storeRaw({dumpJson(worn), dumpJson(unreadableTime)});
    answerBy({{"worn", answer(503, R"({"error":"busy"})")}});
    DebugLines lines;
    EXPECT_EQ(runTask(outbox_->flush()), 1);
    EXPECT_EQ(log_, (QStringList{"wa-event-worn | worn*11,undated", "wa-event-undated | worn*11,undated"}));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(lines.matching("WhatsApp bildirimi 12 deneme sonunda düşürüldü (sale_created): ApiException: HTTP Request "
                             "failed with status code 503")
                  .size(),
              1);
}

TEST_F(WhatsappOutboxTest, anEntryOlderThanADayIsDroppedUnsent) {
    queue({event("old")});
    // Moves 25 hours on, past the one-day limit for `old`, while `new` is queued at the later time
    // and has age zero. The expired entry is not counted in the result.
    clock_.advanceMilliseconds(25LL * 3600 * 1000);
    queue({event("new")});
    DebugLines lines;
    EXPECT_EQ(runTask(outbox_->flush()), 1);
    EXPECT_EQ(log_, (QStringList{"wa-event-new | old,new"}));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(lines.matching("WhatsApp bildirimi zaman aşımı (TTL) nedeniyle kuyruktan düşürüldü: sale_created").size(), 1);
}

TEST_F(WhatsappOutboxTest, aRefusedSessionStopsEveryRunWithoutUsingAttempts) {
    queue({event("e1"), event("e2")});
    cloud_.expireToken(*client_->jwtToken());
    DebugLines lines;
    // Three runs leave both entries without an attempt mark, so a long sign-out cannot use up
    // their twelve attempts.
    for (int run = 0; run < 3; ++run) EXPECT_EQ(runTask(outbox_->flush()), 0);
    // The first run met the 401; the client then refused the others without a request.
    EXPECT_EQ(log_, (QStringList{"wa-event-e1 | e1,e2"}));
    EXPECT_EQ(stored(), (QStringList{"e1", "e2"}));
    EXPECT_EQ(lines.matching("WhatsApp bildirimi için oturum doğrulaması bekleniyor (401).").size(), 1);

    // A new token on the same client is enough to resume: both entries are still queued and go out
    // in one run.
    client_->setJwtToken(cloud_.issueToken());
    EXPECT_EQ(runTask(outbox_->flush()), 2);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(WhatsappOutboxTest, entriesGoOnlyToTheCompanyThatQueuedThem) {
    struct Case {
        const char* name;
        const char* eventKey;
        const char* owner;          // _company_id, "" for none
        const char* reminderOwner;  // _reminder_company
        const char* signedIn;
        bool isSent;
    };
    // While a company is signed in, an entry goes out only if its owner matches; the owner may
    // stand under `_company_id` or, for a reminder, `_reminder_company`. When nobody is signed in,
    // a sale still goes but a reminder does not: rows four and eight differ in the event key
    // alone. An entry without an owner is dropped in both kinds once a company is signed in.
    const Case cases[] = {
        {"reminder of this company", "balance_reminder", "company-1", "", "company-1", true},
        {"reminder owned through the reminder key", "bulk_debt_reminder", "", "company-1", "company-1", true},
        {"reminder without owner", "balance_reminder", "", "", "company-1", false},
        {"reminder while signed out", "balance_reminder", "company-1", "", "", false},
        {"sale of this company", "sale_created", "company-1", "", "company-1", true},
        {"sale queued signed out", "sale_created", "", "", "company-1", false},
        {"sale of another company", "sale_created", "company-2", "", "company-1", false},
        {"sale while signed out", "sale_created", "company-1", "", "", true},
    };
    DebugLines lines;
    int dropped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json entry = event("x", c.eventKey);
        // An empty column leaves the key out of the entry altogether, which is how a missing owner
        // is stored.
        if (*c.owner) entry["_company_id"] = c.owner;
        if (*c.reminderOwner) entry["_reminder_company"] = c.reminderOwner;
        storeRaw({dumpJson(entry)});
        preferences_->setString(QStringLiteral("last_authenticated_company_id"), QString::fromLatin1(c.signedIn));
        const qsizetype before = cloud_.requests().size();
        runTask(outbox_->flush());
        EXPECT_EQ(cloud_.requests().size() - before, c.isSent ? 1 : 0);
        // Sent or refused, the entry is gone: a mismatch drops it for good rather than keeping it
        // for its owner's next sign-in. Four of the eight rows end that way, and each must print
        // its line.
        EXPECT_TRUE(stored().isEmpty());
        if (!c.isSent) ++dropped;
    }
    EXPECT_EQ(lines.matching("WhatsApp bildirimi şirket uyuşmazlığı nedeniyle kuyruktan düşürüldü: ").size(), dropped);
}

TEST_F(WhatsappOutboxTest, failureLinesAreThrottledToOneAMinute) {
    queue({event("e1")});
    answerBy({{"e1", answer(503, "{}")}});
    DebugLines lines;
    // The runs fall at 0, 30 and 70 seconds. The first prints, the second is within the minute and
    // stays silent, and the third prints again. Attempts are counted in the silent run too, so the
    // second printed line says 3.
    for (const std::int64_t pause : {0, 30'000, 40'000}) {
        clock_.advanceMilliseconds(pause);
        runTask(outbox_->flush());
    }
    EXPECT_EQ(stored(), QStringList{"e1*3"});
    const QStringList printed = lines.matching("WhatsApp bildirimi gönderilemedi");
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[1].contains(QStringLiteral("deneme 3/12")));
}

// The flush holds the chain while it waits on the cloud: the enqueue must not write in
// between, or the flush's next save would drop the new entry.
TEST_F(WhatsappOutboxTest, aFlushAndAnEnqueueStartedTogetherNeverInterleave) {
    queue({event("e1"), event("e2")});
    ScriptedResponse slow = answer(200, R"({"queued":true})");
    slow.delay = std::chrono::milliseconds(150);
    answerBy({{"e1", slow}});
    // Both tasks start before either is awaited, and the delayed answer keeps the flush busy while
    // the enqueue is waiting. `late` appears in neither log line and is the one entry left, so it
    // was written after the flush had saved.
    auto flushing = outbox_->flush();
    auto enqueueing = outbox_->enqueue(event("late"));
    EXPECT_EQ(runTask(std::move(flushing)), 2);
    runTask(std::move(enqueueing));
    EXPECT_EQ(log_, (QStringList{"wa-event-e1 | e1,e2", "wa-event-e2 | e1,e2"}));
    EXPECT_EQ(stored(), QStringList{"late"});
    // The chain belongs to the class, not to one outbox, so work left on it would carry over to
    // the next test.
    EXPECT_FALSE(WhatsappNotificationOutbox::chain().isBusy());
}

TEST_F(WhatsappOutboxTest, directSendAnswersOrRaises) {
    enum class Expect { yes, no, stateError, apiError };
    struct Case {
        const char* name;
        ScriptedResponse response;
        Expect expected;
        const char* error;
    };
    ScriptedResponse notJson;
    notJson.body = "<html>";
    // True means the cloud has the event, as new or as a duplicate. False stands for trouble that
    // may pass: 429, 500 or an unreadable body. Lasting refusals raise: ApiException for the 400,
    // StateError when a 200 declines the event, carrying the cloud's reason or a fixed code if
    // there is none.
    const Case cases[] = {
        {"queued", answer(200, R"({"queued":true})"), Expect::yes, ""},
        {"duplicate", answer(200, R"({"duplicate":true})"), Expect::yes, ""},
        {"server failure", answer(500, "{}"), Expect::no, ""},
        {"too many requests", answer(429, "{}"), Expect::no, ""},
        {"answer not JSON", notJson, Expect::no, ""},
        {"client refusal", answer(400, R"({"error":"bad"})"), Expect::apiError, "HTTP Request failed with status code 400"},
        {"skipped with a reason", answer(200, R"({"skipped":true,"reason":"opt_out"})"), Expect::stateError, "opt_out"},
        {"no flag, no reason", answer(200, R"({"queued":false})"), Expect::stateError, "whatsapp_event_rejected"},
        {"JSON but no object", answer(200, R"([true])"), Expect::stateError, "invalid_whatsapp_response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerBy({{"direct", c.response}});
        // Stays empty when the call raises, so an unexpected exception cannot pass for either yes
        // or no.
        std::optional<bool> result;
        QString error;
        try {
            result = runTask(outbox_->sendSingleDirectly(event("direct")));
        } catch (const StateError& failure) {
            error = QStringLiteral("state:") + failure.message();
        } catch (const ApiException& failure) {
            error = QStringLiteral("api:") + failure.message();
        }
        switch (c.expected) {
        case Expect::yes: EXPECT_EQ(result, true); break;
        case Expect::no: EXPECT_EQ(result, false); break;
        case Expect::stateError: EXPECT_EQ(error, QStringLiteral("state:") + c.error); break;
        case Expect::apiError: EXPECT_EQ(error, QStringLiteral("api:") + c.error); break;
        }
        // The key has the same form as the one a flush sends, so it depends on the event id and
        // not on the way the event was sent.
        EXPECT_EQ(cloud_.requests().last().header("idempotency-key"), "wa-event-direct");
    }
    // A direct send does not fall back to the queue, not even after answering false; keeping the
    // event is left to the caller.
    EXPECT_FALSE(preferences_->contains(kKey));
}

TEST_F(WhatsappOutboxTest, theProviderFlushesAtCreationAndStopsOnDisposal) {
    clock_.set(SystemClock::instance().now());  // the provider's outbox runs on the real clock
    queue({event("waiting")});
    // Held outside the container's scope so that the timer's state can still be read after
    // disposal.
    std::shared_ptr<WhatsappNotificationOutbox> outbox;
    {
        ProviderContainer container({apiClientProvider.overrideWithValue(shared_),
                                     sharedPreferencesProvider.overrideWithValue(preferences_)});
        outbox = container.read(whatsappNotificationOutboxProvider);
        // Nothing here calls flush: reading the provider must both start the timer and send the
        // waiting entry.
        EXPECT_TRUE(outbox->isPeriodicFlushActive());
        EXPECT_TRUE(cloud_.server().waitForRequests(1));
        // The request reaches the cloud before the run saves the queue, so the empty store has to
        // be waited for separately.
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored().isEmpty(); }, 60'000));
    }
    EXPECT_FALSE(outbox->isPeriodicFlushActive());
    EXPECT_EQ(WhatsappNotificationOutbox::kPeriodicFlushInterval, std::chrono::seconds(15));
}

}  // namespace
}  // namespace korvala::testing
