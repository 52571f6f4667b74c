/*
 * Drives the outbox processor against a fake cloud and checks which rows are sent, in what
 * batches, and the state each row is left in. A test queues rows with addRow(), scripts the
 * server's answer, runs cycle() and then reads the rows, the stored versions or the cloud's list
 * of received batches. A cycle first heals rows left over from earlier ones and then pushes, so a
 * row can change state before anything is sent. The cloud's batch list grows throughout a test,
 * which is why later expectations repeat the earlier batches or pick one by index.
 */
#include <gtest/gtest.h>

#include "app/core_sync/core_sync_test_support.h"
#include "core_next/infrastructure/sync/sync_v4_outbox_processor.h"
#include "platform/uuid.h"

namespace korvala::testing {
namespace {

using namespace core_next;

class OutboxPushTest : public CoreSyncTest {
protected:
    void SetUp() override {
        CoreSyncTest::SetUp();
        // Short enough that the 900 ms delay of the time-out case runs past it, and long enough
        // for the 100 ms delay of the overlapping cycles to succeed.
        client = makeClient(std::chrono::milliseconds(400));
        processor = std::make_unique<SyncV4OutboxProcessor>(database, *client);
    }
    OutboxProcessResult cycle() { return runTask(processor->processOutbox()); }
    // Fixes the answer for the pushes that follow, whatever they contain. The handler keeps its
    // own copy of the answer, since it runs after this call has returned.
    void answerPushWith(Json answer) {
        cloud.route("POST", QStringLiteral("/api/v4/sync/push"), [answer](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
            return ScriptedResponse::json(200, dumpJsonBytes(answer));
        });
    }
    // Gives nothing where no version is stored, which is different from a stored revision of 0.
    std::optional<std::int64_t> version(const QString& type, const QString& id) {
        return db().queryInt64(QStringLiteral("SELECT revision FROM sync_entity_versions WHERE entity_type = ? AND entity_id = ?"),
                               {type, id});
    }

    std::unique_ptr<SyncV4HttpClient> client;
    // Built on the client above, so it is declared after it: members are destroyed in reverse
    // order, and the processor goes first.
    std::unique_ptr<SyncV4OutboxProcessor> processor;
};

QList<int> sizesOf(const QList<QStringList>& batches) {
    QList<int> sizes;
    for (const QStringList& batch : batches) sizes << static_cast<int>(batch.size());
    return sizes;
}

TEST_F(OutboxPushTest, EmptyOutboxSendsNothing) {
    EXPECT_EQ(cycle(), OutboxProcessResult{});
    EXPECT_TRUE(cloud.requests().isEmpty());
}

// Three rounds on one cloud: single events, a group that just misses the batch limit of 100, and a
// group larger than the limit.
TEST_F(OutboxPushTest, BatchesKeepGroupsWholeAtTheEdgeAndSliceOversizedOnes) {
    // Three-digit ids, a000 to a149, all with the same default timestamp, so the order written
    // decides.
    for (int index = 0; index < 150; ++index) addRow({.eventId = QStringLiteral("a%1").arg(index, 3, 10, QLatin1Char('0'))});
    // One cycle sends one batch here, so the loop goes on until a cycle finds nothing to send.
    while (cycle().sentCount > 0) {
    }
    EXPECT_EQ(sizesOf(pushedBatches()), (QList<int>{100, 50}));
    EXPECT_EQ(pushedBatches().first().first(), QStringLiteral("a000"));

    db().execute(QStringLiteral("DELETE FROM sync_events"));
    // Together with the group of three below this makes 102 events. The group would be cut after
    // its first event, so it waits for the next batch: 99, then 3.
    for (int index = 0; index < 99; ++index) addRow({.eventId = QStringLiteral("b%1").arg(index), .timestamp = 1 + index});
    for (int step = 0; step < 3; ++step) {
        addRow({.eventId = QStringLiteral("g%1").arg(step), .group = QStringLiteral("grp"), .sequence = step, .timestamp = 100 + 100 * step});
    }
    while (cycle().sentCount > 0) {
    }
    EXPECT_EQ(sizesOf(pushedBatches()), (QList<int>{100, 50, 99, 3}));

    db().execute(QStringLiteral("DELETE FROM sync_events"));
    // No batch can hold 120 events of one group, so waiting would block it for good. It is sliced
    // in sequence into 100 and 20.
    for (int step = 0; step < 120; ++step) {
        addRow({.eventId = QStringLiteral("h%1").arg(step), .group = QStringLiteral("big"), .sequence = step, .timestamp = 5000 + step});
    }
    while (cycle().sentCount > 0) {
    }
    EXPECT_EQ(sizesOf(pushedBatches()), (QList<int>{100, 50, 99, 3, 100, 20}));
    EXPECT_EQ(pushedBatches()[4].first(), QStringLiteral("h0"));
}

// A group goes where its earliest event is, whatever that event's state; ties go by the order
// written, and a group's events by their sequence.
TEST_F(OutboxPushTest, TheBatchPlacesEachGroupAtItsEarliestEvent) {
    // This event is already synced and is not sent again, but its timestamp of 20 still places
    // grpA ahead of u1 at 50. By the waiting events alone, at 350 and 340, the group would come
    // last.
    addRow({.eventId = QStringLiteral("a0"), .state = QStringLiteral("SYNCED"), .group = QStringLiteral("grpA"), .timestamp = 20});
    addRow({.eventId = QStringLiteral("a1"), .group = QStringLiteral("grpA"), .sequence = 1, .timestamp = 350});
    // Earlier in time than a1 but later in sequence, and the sequence decides inside a group.
    addRow({.eventId = QStringLiteral("a2"), .group = QStringLiteral("grpA"), .sequence = 2, .timestamp = 340});
    addRow({.eventId = QStringLiteral("u0"), .state = QStringLiteral("SYNCED"), .timestamp = 10});
    addRow({.eventId = QStringLiteral("u1"), .timestamp = 50});
    // grpB stands at 100 because of this event, level with u4. It was written before u4 and so
    // goes first, with b0 still ahead of b1.
    addRow({.eventId = QStringLiteral("b1"), .group = QStringLiteral("grpB"), .sequence = 1, .timestamp = 100});
    addRow({.eventId = QStringLiteral("b0"), .group = QStringLiteral("grpB"), .sequence = 0, .timestamp = 200});
    addRow({.eventId = QStringLiteral("u4"), .timestamp = 100});
    addRow({.eventId = QStringLiteral("u2"), .state = QStringLiteral("TRANSIENT_ERROR"), .timestamp = 300});
    // Refused for good, so it is left out, while u2 with its transient error is tried again.
    addRow({.eventId = QStringLiteral("u3"), .state = QStringLiteral("REJECTED"), .attempts = 1, .timestamp = 30});
    cycle();
    ASSERT_EQ(pushedBatches().size(), 1);
    EXPECT_EQ(pushedBatches().first(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("u1"),
                                                    QStringLiteral("b0"), QStringLiteral("b1"), QStringLiteral("u4"),
                                                    QStringLiteral("u2")}));

    // A group starting inside a long queue of single events lands inside the first batch.
    db().execute(QStringLiteral("DELETE FROM sync_events"));
    // Built in the order the server should see: s001 to s050, the two group events, then s051
    // onwards. The first hundred therefore end at s098.
    QStringList expected;
    for (int index = 1; index <= 150; ++index) {
        addRow({.eventId = QStringLiteral("s%1").arg(index, 3, 10, QLatin1Char('0')), .timestamp = index});
        expected << QStringLiteral("s%1").arg(index, 3, 10, QLatin1Char('0'));
        // Of one moment with s050, the group was written after it.
        if (index == 50) expected << QStringLiteral("g0") << QStringLiteral("g1");
    }
    // Written first but second in sequence, and with a late timestamp. The group's place at 50
    // comes from g0 alone.
    addRow({.eventId = QStringLiteral("g1"), .group = QStringLiteral("grp"), .sequence = 1, .timestamp = 500});
    addRow({.eventId = QStringLiteral("g0"), .group = QStringLiteral("grp"), .sequence = 0, .timestamp = 50});
    cycle();
    ASSERT_EQ(pushedBatches().size(), 2);
    // The one cycle pushed a single batch although 152 events were waiting; the rest are left to
    // later cycles.
    EXPECT_EQ(pushedBatches()[1], expected.mid(0, 100));

    // Rows of one millisecond (an order and the product row of its stock move) keep the order
    // written whatever their ids, or the server numbers the product's figure before the order.
    db().execute(QStringLiteral("DELETE FROM sync_events"));
    addRow({.eventId = QStringLiteral("z-order"), .entityType = QStringLiteral("order"), .timestamp = 700});
    addRow({.eventId = QStringLiteral("a-product"), .entityType = QStringLiteral("product"), .timestamp = 700});
    // The group takes its place from this row, the first of it to be written, and m0 is still sent
    // before it.
    addRow({.eventId = QStringLiteral("m1"), .group = QStringLiteral("grpZ"), .sequence = 1, .timestamp = 700});
    addRow({.eventId = QStringLiteral("m0"), .group = QStringLiteral("grpZ"), .sequence = 0, .timestamp = 700});
    addRow({.eventId = QStringLiteral("b-single"), .timestamp = 700});
    cycle();
    ASSERT_EQ(pushedBatches().size(), 3);
    EXPECT_EQ(pushedBatches()[2], (QStringList{QStringLiteral("z-order"), QStringLiteral("a-product"), QStringLiteral("m0"),
                                               QStringLiteral("m1"), QStringLiteral("b-single")}));
}

// A row is marked IN_FLIGHT before its answer is known, so a cycle that died leaves it in that
// state. The next cycle has to pick it up, or it would never be sent.
TEST_F(OutboxPushTest, RowsLeftInFlightByADeadCycleAreSentAgain) {
    addRow({.eventId = QStringLiteral("e1"), .state = QStringLiteral("IN_FLIGHT")});
    EXPECT_EQ(cycle().syncedCount, 1);
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{QStringLiteral("e1")}}));
    EXPECT_EQ(rowState(QStringLiteral("e1")).state, QStringLiteral("SYNCED"));
}

TEST_F(OutboxPushTest, CyclesOfOneProcessorRunOneAfterAnother) {
    addRow({.eventId = QStringLiteral("e1")});
    // Holds the first cycle open at its push, so the second one is started while the first still
    // waits.
    cloud.sync().delayAnswers(std::chrono::milliseconds(100));
    auto first = processor->processOutbox();
    // Run at once, this cycle would heal the first one's rows back to pending and send them again.
    auto second = processor->processOutbox();
    EXPECT_EQ(runTask(std::move(first)).syncedCount, 1);
    // By the time the second cycle gets its turn the row is SYNCED, so it finds nothing to send.
    EXPECT_EQ(runTask(std::move(second)).sentCount, 0);
    EXPECT_EQ(pushedBatches().size(), 1);
}

// Attempts is the count before the push. The expected row state lists state, attempts, last error
// and base revision; version is the stored entity revision afterwards, which need not equal the
// base.
struct AnswerCase {
    const char* name;
    int attempts;
    Json answer;
    RowState expected;
    std::optional<std::int64_t> version;
};

// Each case sends one row with one scripted answer. The row's base and the stored entity version
// both start at 9 and the pull cursor at 30, so the expected numbers show where a revision came
// from.
TEST_F(OutboxPushTest, EachVerdictOfAnAnswerLandsOnItsRow) {
    const QString finId = QStringLiteral("ev-fin-sale-1");
    // The event id is not a UUID, and the server may name the event by the UUID derived from it
    // instead. The answer uses it in upper case, so the match must not depend on case.
    const QString asUuid = uuidV5(QStringLiteral("6ba7b812-9dad-11d1-80b4-00c04fd430c8"), finId);
    // Sends all three lists and fills just one, so a case differs from the others in a single
    // entry.
    const auto one = [](const char* list, Json entry) {
        Json answer{{"results", Json::array()}, {"conflicts", Json::array()}, {"rejected", Json::array()}};
        answer[list].push_back(std::move(entry));
        return answer;
    };
    const std::string id = toStd(finId);
    // A stored version is never lowered: revision 5 reaches the row, while the version stays at 9.
    // A conflict gives the row the server's 12 as its base for the next push but leaves the
    // version alone. The limit is 25 attempts: 23 becomes 24 and stays transient, 24 becomes 25
    // and is refused for good. A stale row starts over at 0 attempts, based on the cursor's 30. An
    // entry without a mutation id matches no row, so the row counts as unacknowledged.
    const std::vector<AnswerCase> cases{
        {"acknowledged", 2, one("results", {{"mutation_id", id}, {"revision", 17}}), {"SYNCED", 2, "", 17}, 17},
        {"acknowledged as UUID", 0, one("results", {{"mutation_id", toStd(asUuid.toUpper())}, {"revision", 18}}),
         {"SYNCED", 0, "", 18}, 18},
        {"acknowledged below the stored version", 0, one("results", {{"mutation_id", id}, {"revision", 5}}),
         {"SYNCED", 0, "", 5}, 9},
        {"acknowledged without revision", 0, one("results", {{"mutation_id", id}}), {"SYNCED", 0, "", 9}, 9},
        {"conflict", 0, one("conflicts", {{"mutation_id", id}, {"server_revision", 12}}),
         {"CONFLICT", 1, "Sunucu revizyonu ile çakışma (rev: 12); explicit_merge_required", 12}, 9},
        {"validation refusal", 0, one("rejected", {{"mutation_id", id}, {"error", "sale_total_mismatch"}}),
         {"REJECTED", 1, "sale_total_mismatch", 9}, 9},
        {"other refusal", 0, one("rejected", {{"mutation_id", id}, {"error", "busy"}}), {"TRANSIENT_ERROR", 1, "busy", 9}, 9},
        {"refusal at the limit", 24, one("rejected", {{"mutation_id", id}, {"error", "busy"}}),
         {"REJECTED", 25, "max_attempts_exceeded: busy", 9}, 9},
        {"stale before reset", 3, one("rejected", {{"mutation_id", id}, {"error", "stale_before_operational_reset"}}),
         {"PENDING", 0, "rebased_after_stale_reset", 30}, 9},
        {"unacknowledged", 23, one("results", {{"mutation_id", "other"}, {"revision", 1}}),
         {"TRANSIENT_ERROR", 24, "unacknowledged_by_server", 9}, 9},
        {"unacknowledged at the limit", 24, one("rejected", {{"error", "x"}}),
         {"REJECTED", 25, "max_attempts_exceeded: unacknowledged_by_server", 9}, 9},
    };
    for (const AnswerCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Row and version are cleared together, since a version raised to 17 by one case would
        // spoil the 9 the next one expects.
        db().execute(QStringLiteral("DELETE FROM sync_events"));
        db().execute(QStringLiteral("DELETE FROM sync_entity_versions"));
        db().execute(QStringLiteral("INSERT INTO sync_entity_versions VALUES ('financial_transaction', 'sale-1', 9, '{}')"));
        setSetting(QStringLiteral("sync_pull_cursor"), QStringLiteral("30"));
        addRow({.eventId = finId, .entityType = QStringLiteral("financial_transaction"), .entityId = QStringLiteral("sale-1"),
                .payload = {{"amount", 1}}, .state = QStringLiteral("TRANSIENT_ERROR"), .attempts = entry.attempts});
        // The trigger took the stored version as the base; pin it below the cursor.
        db().execute(QStringLiteral("UPDATE sync_events SET base_revision = 9"));
        answerPushWith(entry.answer);
        cycle();
        EXPECT_EQ(rowState(finId), entry.expected);
        EXPECT_EQ(version(QStringLiteral("financial_transaction"), QStringLiteral("sale-1")), entry.version);
    }
}

// Healing touches the rows its rules name and no other, with or without a pull cursor; a row
// without an error never counts as stale.
TEST_F(OutboxPushTest, HealingResetsOnlyTheRowsItsRulesName) {
    struct Case {
        const char* name;
        OutboxRow row;
        // The base revision before healing. The two expected states differ at most in the base,
        // which a pull cursor may raise.
        std::int64_t base;
        RowState beforeAnyPull;
        RowState afterPullAt40;
    };
    // A healed row's base rises to the cursor but never falls: 3 becomes 40, while 50 stays 50.
    // Before any pull there is no cursor and the base is kept. A row left in flight keeps its
    // error and attempts; a conflict gains an attempt, from 1 to 2, so that repeated rebasing
    // comes to an end. The pending row keeps its base of 5 even at a cursor of 40, because nothing
    // names it.
    const std::vector<Case> cases{
        {"stale reset", {.eventId = "a", .state = "REJECTED", .attempts = 4, .lastError = "stale_before_operational_reset"}, 3,
         {"PENDING", 0, "", 3}, {"PENDING", 0, "", 40}},
        {"stale in the text", {.eventId = "b", .state = "TRANSIENT_ERROR", .attempts = 2, .lastError = "row is stale"}, 0,
         {"PENDING", 0, "", 0}, {"PENDING", 0, "", 40}},
        {"movement check", {.eventId = "c", .state = "REJECTED", .attempts = 1, .lastError = "x chk_inventory_movement_type"}, 50,
         {"PENDING", 0, "", 50}, {"PENDING", 0, "", 50}},
        {"other refusal", {.eventId = "d", .state = "REJECTED", .attempts = 1, .lastError = "invalid_sale"}, 0,
         {"REJECTED", 1, "invalid_sale", 0}, {"REJECTED", 1, "invalid_sale", 0}},
        {"synced", {.eventId = "e", .state = "SYNCED"}, 0, {"SYNCED", 0, "", 0}, {"SYNCED", 0, "", 0}},
        {"left in flight", {.eventId = "f", .state = "IN_FLIGHT", .lastError = "timeout"}, 0,
         {"PENDING", 0, "timeout", 0}, {"PENDING", 0, "timeout", 40}},
        {"conflict", {.eventId = "g", .state = "CONFLICT", .attempts = 1}, 7,
         {"PENDING", 2, "auto_rebased_conflict", 7}, {"PENDING", 2, "auto_rebased_conflict", 40}},
        {"pending with a base", {.eventId = "h"}, 5, {"PENDING", 0, "", 5}, {"PENDING", 0, "", 5}},
    };
    // The round without a cursor has to come first, since the setting stays in the database once
    // written.
    for (const bool hasPulled : {false, true}) {
        SCOPED_TRACE(hasPulled ? "after a pull" : "before any pull");
        db().execute(QStringLiteral("DELETE FROM sync_events"));
        for (const Case& entry : cases) {
            addRow(entry.row);
            // Set after the insert, because the trigger fills in a base of its own when the row is
            // written.
            db().execute(QStringLiteral("UPDATE sync_events SET base_revision = ? WHERE event_id = ?"),
                         {entry.base, entry.row.eventId});
        }
        if (hasPulled) setSetting(QStringLiteral("sync_pull_cursor"), QStringLiteral("40"));
        processor->heal();
        for (const Case& entry : cases) {
            SCOPED_TRACE(entry.name);
            EXPECT_EQ(rowState(entry.row.eventId), hasPulled ? entry.afterPullAt40 : entry.beforeAnyPull);
        }
    }
}

// A round costs two attempts once the row is in conflict, one for healing and one for the renewed
// refusal: 0 to 1, then 1 to 2 to 3, then 3 to 4 to 5. At 5 healing leaves it alone, so the fourth
// round sends nothing and the row stays for someone to decide.
TEST_F(OutboxPushTest, AConflictIsRepushedUntilItsLimitThenStays) {
    addRow({.eventId = QStringLiteral("c1"), .entityId = QStringLiteral("cust-1")});
    cloud.sync().conflictOn(QStringLiteral("cust-1"), 4);
    QStringList log;
    for (int round = 0; round < 4; ++round) {
        const OutboxProcessResult result = cycle();
        const RowState row = rowState(QStringLiteral("c1"));
        log << QStringLiteral("sent %1 -> %2/%3").arg(result.sentCount).arg(row.state).arg(row.attempts);
    }
    EXPECT_EQ(log, (QStringList{"sent 1 -> CONFLICT/1", "sent 1 -> CONFLICT/3", "sent 1 -> CONFLICT/5", "sent 0 -> CONFLICT/5"}));
}

// The arrange step changes the shared fake service, so the loop must undo it before the next case.
struct BatchFailureCase {
    const char* name;
    std::function<void(FakeSyncService&)> arrange;
    int attempts;
    RowState expected;
};

TEST_F(OutboxPushTest, WholeBatchFailuresLeaveRowsTransientOrDeadLetterByKind) {
    // What decides is the kind of failure, not the count alone. A 503 or a time-out says nothing
    // about the rows, so 30 attempts become 31 without a refusal. A 426 does count towards the
    // limit, and the step from 24 to 25 refuses the row. A 409 without a known validation code is
    // treated as passing trouble.
    const std::vector<BatchFailureCase> cases{
        {"server error never dead-letters", [](FakeSyncService& sync) { sync.forceStatus(503); }, 30,
         {"TRANSIENT_ERROR", 31, "forced", 0}},
        {"time-out never dead-letters", [](FakeSyncService& sync) { sync.delayAnswers(std::chrono::milliseconds(900)); }, 29,
         {"TRANSIENT_ERROR", 30, "Sunucu bağlantısı zaman aşımına uğradı.", 0}},
        {"upgrade required dead-letters at the limit", [](FakeSyncService& sync) { sync.forceStatus(426); }, 24,
         {"REJECTED", 25, "max_attempts_exceeded: forced", 0}},
        {"non-JSON answer", [](FakeSyncService& sync) { sync.answerNonJson(QByteArray("<html>")); }, 0,
         {"TRANSIENT_ERROR", 1, "Geçersiz JSON yanıtı: <html>", 0}},
        {"conflict without validation code", [](FakeSyncService& sync) { sync.forceStatus(409); }, 0,
         {"TRANSIENT_ERROR", 1, "forced", 0}},
    };
    for (const BatchFailureCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        db().execute(QStringLiteral("DELETE FROM sync_events"));
        addRow({.eventId = QStringLiteral("r1"), .state = QStringLiteral("TRANSIENT_ERROR"), .attempts = entry.attempts});
        addRow({.eventId = QStringLiteral("r2"), .state = QStringLiteral("TRANSIENT_ERROR"), .attempts = entry.attempts});
        entry.arrange(cloud.sync());
        const OutboxProcessResult result = cycle();
        EXPECT_EQ(result.sentCount, 2);
        // Counts rows by the failed batch, so it is 2 even in the 426 case, where both rows end as
        // REJECTED.
        EXPECT_EQ(result.transientCount, 2);
        EXPECT_EQ(result.syncedCount, 0);
        EXPECT_TRUE(result.errorMessage.has_value());
        EXPECT_EQ(rowState(QStringLiteral("r1")), entry.expected);
        EXPECT_EQ(rowState(QStringLiteral("r2")), entry.expected);
        // Undoes all three settings whichever one the case used; a forced status left in place
        // would hide the next case's failure.
        cloud.sync().forceStatus(std::nullopt);
        cloud.sync().delayAnswers(std::chrono::milliseconds(0));
        cloud.sync().answerNonJson(std::nullopt);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sync_events WHERE sync_state = 'SYNCED'")), 0);
}

// A refusal of a whole batch does not tell which event was at fault. The processor sends the
// groups again one by one, so the sound ones get through and the refusal lands on the group that
// causes it. A 400 leads there with any text, a 409 with a validation code.
TEST_F(OutboxPushTest, AValidationRefusalOfTheBatchRefusesOnlyTheOffendingGroup) {
    struct Case {
        int status;
        QString error;
        QString lastError;
    };
    for (const Case& entry : {Case{400, QStringLiteral("bad customer"), QStringLiteral("bad customer")},
                              Case{409, QStringLiteral("invalid_customer"), QStringLiteral("invalid_customer")}}) {
        SCOPED_TRACE(entry.status);
        // A cloud of its own for each case, so the received batches and stored changes start empty
        // and can be expected in full.
        FakeCloud fresh;
        ASSERT_TRUE(fresh.listen());
        fresh.setRequireAuth(false);
        // The last seven characters of the base URL are cut off to make room for the v4 path, so
        // this depends on the length of that ending. No token is supplied, which is why the cloud
        // was told not to ask for one.
        SyncV4HttpClient freshClient(fresh.baseUrl().chopped(7) + QStringLiteral("/api/v4/sync"), kDevice, nullptr,
                                     []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        SyncV4OutboxProcessor freshProcessor(database, freshClient);
        db().execute(QStringLiteral("DELETE FROM sync_events"));
        // Shares op-1 with f1 below, so the two must go together in the second try as well.
        addRow({.eventId = QStringLiteral("s1"), .entityType = QStringLiteral("sale"), .entityId = QStringLiteral("sale-1"), .group = QStringLiteral("op-1"), .timestamp = 10});
        addRow({.eventId = QStringLiteral("f1"), .entityType = QStringLiteral("financial_transaction"),
                .entityId = QStringLiteral("ft-1"), .group = QStringLiteral("op-1"), .sequence = 1, .timestamp = 11});
        addRow({.eventId = QStringLiteral("c1"), .entityId = QStringLiteral("cust-1"), .timestamp = 12});
        fresh.sync().refuseBatchesWith(QStringLiteral("cust-1"), entry.status, entry.error);

        const OutboxProcessResult result = runTask(freshProcessor.processOutbox());
        // Each event counts once, although the three pushes carried 3, 2 and 1 events.
        EXPECT_EQ(result.sentCount, 3);
        EXPECT_EQ(result.syncedCount, 2);
        EXPECT_EQ(result.rejectedCount, 1);
        // The error is reported even though two of the three events were synced.
        EXPECT_EQ(result.errorMessage, entry.error);
        EXPECT_EQ(pushedBatches(fresh), (QList<QStringList>{{"s1", "f1", "c1"}, {"s1", "f1"}, {"c1"}}));
        EXPECT_EQ(rowState(QStringLiteral("c1")).state, QStringLiteral("REJECTED"));
        EXPECT_EQ(rowState(QStringLiteral("c1")).lastError, entry.lastError);
        EXPECT_EQ(rowState(QStringLiteral("s1")).state, QStringLiteral("SYNCED"));
        EXPECT_EQ(fresh.sync().changes(FakeCloud::kCompanyId).size(), 2u);
    }
}

}  // namespace
}  // namespace korvala::testing
