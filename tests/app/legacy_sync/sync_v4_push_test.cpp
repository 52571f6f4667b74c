/*
 * Drives whole sync passes of one or two test devices against a scripted cloud and checks what the
 * push phase sends and leaves behind. Tests queue rows in the device's sync_outbox_v4 table,
 * script the cloud's answer, call sync(), and then compare the recorded requests, the outbox rows
 * and the device's step log. Scripting has to come before sync(), because the answers are consumed
 * while the pass runs. An acknowledged row leaves the outbox, while a conflicting, rejected or
 * unanswered one stays with a state and an attempt count that decide its future.
 */
#include <gtest/gtest.h>

#include "app/infrastructure/database/gate_support.h"
#include "app/legacy_sync/legacy_sync_fixture.h"

namespace korvala::testing {
namespace {

// The name holds non-ASCII letters on purpose, so queued text also has to survive as UTF-8 inside
// the JSON body.
Json customerPayload(const QString& id) { return Json{{"id", toStd(id)}, {"name", toStd(QStringLiteral("Müşteri ") + id)}}; }

// Reads the batch sizes back from the recorded request bodies, one number per push request, so a
// test can check how the outbox was split and not just how much was sent in total.
std::vector<int> pushSizes(const FakeCloud& cloud) {
    std::vector<int> sizes;
    for (const HttpRequestRecord& request : cloud.requestsTo("POST", QStringLiteral("/api/v4/sync/push")))
        sizes.push_back(static_cast<int>(parseJson(request.body)["mutations"].size()));
    return sizes;
}

class SyncV4PushTest : public LegacySyncTest {};

TEST_F(SyncV4PushTest, pushesInRoundsOfAHundredByIdAndTakesRowsQueuedMeanwhile) {
    Device& a = device();
    // The index is zero-padded to three digits so that text order equals numeric order: c-002
    // sorts before c-010, whereas c-2 would sort after c-10.
    for (int index = 0; index < 230; ++index) a.enqueue(QStringLiteral("c-%1").arg(index, 3, 10, QLatin1Char('0')),
                                                        QStringLiteral("customer"), customerPayload(QString::number(index)));
    // A sale recorded while the first round waits for its answer.
    bool isQueued = false;
    // The hook runs inside the push request, after the round's batch was already chosen. The flag
    // limits it to the first call; without it each round would queue another row and the expected
    // sizes would no longer hold. Returning nullopt leaves the answer to the fake cloud's own push
    // handling, so the rounds are still acknowledged.
    cloud_.route("POST", QStringLiteral("/api/v4/sync/push"), [&](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        if (!isQueued) {
            isQueued = true;
            a.enqueue(QStringLiteral("late"), QStringLiteral("customer"), customerPayload(QStringLiteral("late")));
        }
        return std::nullopt;
    });

    const SyncV4Result result = a.sync();

    // 230 rows plus the late one make 231, cut into 100, 100 and 31. A pass that fixed its work
    // list at the start would end with 30 and leave the late row queued.
    EXPECT_EQ(pushSizes(cloud_), (std::vector<int>{100, 100, 31}));
    const auto pushes = cloud_.requestsTo("POST", QStringLiteral("/api/v4/sync/push"));
    EXPECT_EQ(parseJson(pushes.front().body)["mutations"][0]["entity_id"], "c-000");
    // Index 30 is the last slot of the 31-row round: c-200 to c-229 fill slots 0 to 29, and "late"
    // sorts after them.
    EXPECT_EQ(parseJson(pushes.back().body)["mutations"][30]["entity_id"], "late");
    EXPECT_EQ(result.synced, 231);
    EXPECT_TRUE(result.success());
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4")), 0);
    // The log fixes the order of the pass: the gate, profile and repair steps precede the first
    // push, and the pull phase starts only once the outbox is drained. The bootstrap then brings
    // back the same 231 changes that were just stored.
    EXPECT_EQ(a.log(), "gate | profile | repair | push 100 | push 100 | push 31 | bootstrap 231 | page before commit | "
                       "page committed | pull 0 | done");
}

TEST_F(SyncV4PushTest, settlesAcknowledgementsConflictsAndRejectionsOfOneRound) {
    Device& a = device();
    // The customers start with is_synced = 0, so a later 1 can only come from the acknowledgement
    // of that row's mutation.
    a.sql().rawInsert(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at, is_synced) VALUES "
                                     "('c-ok', 'A', 'x', 'x', 0), ('c-conflict', 'B', 'x', 'x', 0), ('c-reject', 'C', 'x', 'x', 0), "
                                     "('c-dead', 'D', 'x', 'x', 0)"));
    for (const char* id : {"c-ok", "c-conflict", "c-reject", "c-dead"})
        a.enqueue(QString::fromLatin1(id), QStringLiteral("customer"), customerPayload(QString::fromLatin1(id)));
    // The starting counts sit on both sides of the limit: one more rejection takes c-dead from 4
    // to 5, which ends it, and c-reject from 2 to 3, which leaves it recoverable.
    a.sql().rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET attempts = 4 WHERE entity_id = 'c-dead'"));
    a.sql().rawUpdate(QStringLiteral("UPDATE sync_outbox_v4 SET attempts = 2 WHERE entity_id = 'c-reject'"));
    cloud_.sync().conflictOn(QStringLiteral("c-conflict"), 77);
    cloud_.sync().rejectOn(QStringLiteral("c-reject"), QStringLiteral("invalid_payload"));
    cloud_.sync().rejectOn(QStringLiteral("c-dead"), QStringLiteral("too_old"));
    // Taken before the pass, because the rejection message is expected to begin with this id.
    const QString rejectedMutation = a.text(QStringLiteral("SELECT mutation_id FROM sync_outbox_v4 WHERE entity_id = 'c-reject'"));

    const SyncV4Result result = a.sync();

    EXPECT_EQ(result.synced, 1);
    EXPECT_EQ(result.failed, 3);
    // An ASSERT, since the lines below index into the list and must not run on a shorter one. The
    // conflict summary comes first, followed by the rejections in outbox order.
    ASSERT_EQ(result.errors.size(), 3);
    EXPECT_EQ(result.errors[0], QStringLiteral("1 kayıt başka bir aygıttaki daha yeni değişiklikle çakıştı."));
    EXPECT_EQ(result.errors[1], rejectedMutation + QStringLiteral(": invalid_payload"));
    EXPECT_FALSE(result.success());
    struct Expected {
        const char* id;
        const char* state;
        int attempts;
        int isSynced;
    };
    // A conflict costs no attempt, so its count stays 0, while a rejection adds one. The reason
    // text plays no part in the state: "too_old" and "invalid_payload" differ here only through
    // the count they started from.
    for (const Expected& expected : {Expected{"c-conflict", "CONFLICT", 0, 0}, Expected{"c-reject", "REJECTED", 3, 0},
                                     Expected{"c-dead", "DEAD_LETTER", 5, 0}}) {
        SCOPED_TRACE(expected.id);
        const auto rows = a.sql().rawQuery(QStringLiteral("SELECT state, attempts FROM sync_outbox_v4 WHERE entity_id = ?"),
                                           {QString::fromLatin1(expected.id)});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().textOr(QStringLiteral("state")), QString::fromLatin1(expected.state));
        EXPECT_EQ(rows.front().int64Or(QStringLiteral("attempts"), -1), expected.attempts);
        EXPECT_EQ(a.count(QStringLiteral("SELECT is_synced AS n FROM customers WHERE id = ?"), {QString::fromLatin1(expected.id)}),
                  expected.isSynced);
    }
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4 WHERE entity_id = 'c-ok'")), 0);
    EXPECT_EQ(a.count(QStringLiteral("SELECT is_synced AS n FROM customers WHERE id = 'c-ok'")), 1);
    // The revision reported by the server, 77, has to be kept with the conflict, because the
    // recovery step later uses it as the new base revision of the mutation.
    EXPECT_EQ(a.count(QStringLiteral("SELECT server_revision AS n FROM sync_conflicts_v4 WHERE entity_id = 'c-conflict'")), 77);
}

// A transport failure costs no attempt, a server failure one; either way the pull runs and
// the pass then fails with the push's error.
TEST_F(SyncV4PushTest, failedPushCountsAttemptsByKindPullsAndThenFails) {
    struct Case {
        const char* name;
        bool dropConnection;
        int attempts;
    };
    for (const Case& failure : {Case{"dropped", true, 0}, Case{"status 500", false, 1}}) {
        SCOPED_TRACE(failure.name);
        // Each case gets its own device, so the outbox and log of one cannot leak into the other.
        // The space is replaced to give a name such as "status-500".
        Device& a = device(QString::fromLatin1(failure.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), customerPayload(QStringLiteral("1")));
        // The lambda holds the loop's case by reference, which is sound because sync() runs and
        // ends within the same iteration.
        cloud_.route("POST", QStringLiteral("/api/v4/sync/push"), [&](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
            if (failure.dropConnection) {
                ScriptedResponse dropped;
                dropped.dropConnection = true;
                return dropped;
            }
            return ScriptedResponse::json(500, "{\"error\":\"boom\"}");
        });
        // The cloud and its request record are shared by both cases, so the second one already
        // finds pulls from the first. Only growth from this point proves that this pass pulled.
        const int pullsBefore = requestCount("GET", QStringLiteral("/api/v4/sync/"));

        EXPECT_THROW(a.sync(), ApiException);

        EXPECT_GT(requestCount("GET", QStringLiteral("/api/v4/sync/")), pullsBefore);
        const auto rows = a.sql().rawQuery(QStringLiteral("SELECT state, attempts FROM sync_outbox_v4"));
        ASSERT_EQ(rows.size(), 1u);
        // Both kinds of failure leave the row PENDING, so it goes out again in a later pass; only
        // the attempt count tells them apart.
        EXPECT_EQ(rows.front().textOr(QStringLiteral("state")), QStringLiteral("PENDING"));
        EXPECT_EQ(rows.front().int64Or(QStringLiteral("attempts"), -1), failure.attempts);
        // There is no "done" at the end: the error is held back until the pull has finished and is
        // thrown then.
        EXPECT_EQ(a.log(), "gate | profile | repair | push 1 | push failed | bootstrap 0 | pull 0");
    }
}

// The server stored the push but its answer never came: the next pass sends the same
// mutation ids, the server keeps one change per id, and another device sees the sale once.
TEST_F(SyncV4PushTest, aPushStoredButUnansweredIsSentAgainAndAppliedOnce) {
    Device& a = device();
    Device& b = device(QStringLiteral("dev-b"));
    const Json product{{"id", "p-1"}, {"name", "Çay"}, {"price", 10.0}, {"quantity", 10}, {"category", "İçecek"}};
    remote(QStringLiteral("product"), QStringLiteral("p-1"), product);
    // Both devices pull the product before the sale exists, so each starts from a local stock of
    // 10.
    a.sync();
    b.sync();
    a.enqueue(QStringLiteral("s-1"), QStringLiteral("sale"),
              Json{{"id", "s-1"}, {"total_amount", 20.0}, {"customer_id", ""}, {"created_at", "2026-06-01T10:00:00.000Z"},
                   {"items", Json::array({Json{{"product_id", "p-1"}, {"quantity", 2}, {"unit_price", 10.0}}})}});
    const QString mutation = a.text(QStringLiteral("SELECT mutation_id FROM sync_outbox_v4"));
    // These pushes are stored but get no answer. The second pass below must succeed, so the first
    // one has to use up all three.
    cloud_.sync().dropNextPushesUnanswered(3);

    EXPECT_THROW(a.sync(), ApiException);
    EXPECT_EQ(a.text(QStringLiteral("SELECT state FROM sync_outbox_v4")), QStringLiteral("PENDING"));
    a.sync();

    std::vector<QString> sentIds;
    // Reads the mutation id of every push request. A retry under a fresh id would look like a
    // second sale to the server, so all of them must equal the id read from the outbox.
    for (const HttpRequestRecord& request : cloud_.requestsTo("POST", QStringLiteral("/api/v4/sync/push")))
        sentIds.push_back(fromStd(parseJson(request.body)["mutations"][0]["mutation_id"].get<std::string>()));
    EXPECT_GE(sentIds.size(), 2u);
    for (const QString& sent : sentIds) EXPECT_EQ(sent, mutation);
    int stored = 0;
    for (const auto& change : cloud_.sync().changes(FakeCloud::kCompanyId)) stored += change.mutationId == mutation ? 1 : 0;
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4")), 0);

    b.sync();
    EXPECT_EQ(b.count(QStringLiteral("SELECT COUNT(*) AS n FROM sales WHERE id = 's-1'")), 1);
    // 10 in stock minus the 2 sold gives 8. The repeated pull below must leave it there; applying
    // the sale twice would give 6.
    EXPECT_EQ(b.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-1'")), 8.0);
    b.sync();
    EXPECT_EQ(b.real(QStringLiteral("SELECT quantity FROM products WHERE id = 'p-1'")), 8.0);
}

// While the cut-over holds the database the pass ends at its gate, before any request.
TEST_F(SyncV4PushTest, aHeldMaintenanceLockEndsThePassAtTheGate) {
    Device& a = device();
    a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), customerPayload(QStringLiteral("1")));
    const int before = static_cast<int>(cloud_.requests().size());
    DatabaseManager::setGlobalCutoffMaintenanceLock(makeLock(CutoffMaintenancePhase::locked));
    EXPECT_ANY_THROW(a.sync());
    // The lock is global to the process, so it is cleared before the checks; left in place it
    // would also stop the passes of later tests.
    DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
    EXPECT_EQ(cloud_.requests().size(), before);
    // Even the "gate" entry is absent, as that step is logged only once it has been passed.
    EXPECT_EQ(a.log(), "");
    EXPECT_EQ(a.text(QStringLiteral("SELECT state FROM sync_outbox_v4")), QStringLiteral("PENDING"));
}

}  // namespace
}  // namespace korvala::testing
