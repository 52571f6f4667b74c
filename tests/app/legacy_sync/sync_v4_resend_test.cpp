#include <gtest/gtest.h>

#include "app/legacy_sync/legacy_sync_fixture.h"

namespace korvala::testing {
namespace {

// The cloud's log of one entity, oldest first.
std::vector<FakeSyncService::Change> logOf(FakeCloud& cloud, const QString& entityId) {
    std::vector<FakeSyncService::Change> found;
    for (const auto& change : cloud.sync().changes(FakeCloud::kCompanyId))
        if (change.entityId == entityId) found.push_back(change);
    return found;
}

class SyncV4ResendTest : public LegacySyncTest {
protected:
    // A pass whose push the cloud stores while every answer to it is lost.
    void syncWithAnswersLost(Device& device) {
        cloud_.sync().dropNextPushesUnanswered(3);
        EXPECT_THROW(device.sync(), ApiException);
        ASSERT_EQ(device.text(QStringLiteral("SELECT state FROM sync_outbox_v4")), QStringLiteral("PENDING"));
    }
    // A pass whose push the cloud refuses whole, storing nothing.
    void syncWithPushRefused(Device& device) {
        bool isRefused = false;
        cloud_.route("POST", QStringLiteral("/api/v4/sync/push"), [&](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
            if (isRefused) return std::nullopt;
            isRefused = true;
            return ScriptedResponse::json(500, "{\"error\":\"boom\"}");
        });
        EXPECT_THROW(device.sync(), ApiException);
        cloud_.route("POST", QStringLiteral("/api/v4/sync/push"),
                     [](const HttpRequestRecord&) -> std::optional<ScriptedResponse> { return std::nullopt; });
        ASSERT_EQ(device.text(QStringLiteral("SELECT state FROM sync_outbox_v4")), QStringLiteral("PENDING"));
    }
};

// The lost answer left the first change pending under a mutation id the cloud holds; the
// later change must reach the cloud as a mutation of its own, after the first.
TEST_F(SyncV4ResendTest, aChangeAfterALostAnswerReachesTheCloudUnderItsOwnMutation) {
    struct Case {
        const char* name;
        const char* type;
        const char* id;
        Json first;
        Json later;
        const char* firstOperation = "UPSERT";
    };
    const std::vector<Case> cases{
        {"customer balance", "customer", "c-1", Json{{"id", "c-1"}, {"name", "Ayşe"}, {"balance", 0.0}},
         Json{{"id", "c-1"}, {"name", "Ayşe"}, {"balance", 50.0}}},
        {"product price", "product", "p-1", Json{{"id", "p-1"}, {"name", "Çay"}, {"price", 10.0}, {"quantity", 5}},
         Json{{"id", "p-1"}, {"name", "Çay"}, {"price", 12.5}, {"quantity", 5}}},
        {"order status", "order", "o-1", Json{{"id", "o-1"}, {"status", "pending"}, {"items", Json::array()}},
         Json{{"id", "o-1"}, {"status", "delivered"}, {"items", Json::array()}}},
        {"instalment", "customer_installment", "i-1",
         Json{{"id", "i-1"}, {"plan_id", "pl-1"}, {"amount", 100.0}, {"paid_amount", 0.0}, {"status", "pending"}},
         Json{{"id", "i-1"}, {"plan_id", "pl-1"}, {"amount", 100.0}, {"paid_amount", 100.0}, {"status", "paid"}}},
        // A record deleted and then brought back: the batch order puts deletions last, so
        // the two must not travel in one round.
        {"deleted then restored", "product", "p-2", Json{{"id", "p-2"}, {"is_deleted", 1}},
         Json{{"id", "p-2"}, {"name", "Simit"}, {"price", 7.5}, {"is_deleted", 0}}, "DELETE"},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        Device& a = device(QString::fromLatin1(change.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString type = QString::fromLatin1(change.type);
        const QString id = QString::fromLatin1(change.id);
        a.enqueue(id, type, change.first, QString::fromLatin1(change.firstOperation));
        const QString firstMutation = a.text(QStringLiteral("SELECT mutation_id FROM sync_outbox_v4"));
        syncWithAnswersLost(a);

        a.enqueue(id, type, change.later);
        const auto rows = a.sql().rawQuery(QStringLiteral("SELECT mutation_id, payload FROM sync_outbox_v4 ORDER BY id"));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].textOr(QStringLiteral("mutation_id")), firstMutation);
        EXPECT_EQ(parseJson(rows[0].textOr(QStringLiteral("payload"))), change.first);
        const QString laterMutation = rows[1].textOr(QStringLiteral("mutation_id"));
        EXPECT_NE(laterMutation, firstMutation);

        const SyncV4Result result = a.sync();

        EXPECT_EQ(result.failed, 0);
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4")), 0);
        const auto log = logOf(cloud_, id);
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].mutationId, firstMutation);
        EXPECT_EQ(log[0].operation, QString::fromLatin1(change.firstOperation));
        EXPECT_EQ(log[1].mutationId, laterMutation);
        EXPECT_EQ(log[1].operation, QStringLiteral("UPSERT"));
        EXPECT_EQ(log[1].payload, change.later);
    }
}

// An earlier change the answer did not name goes out again in the same pass, and the later
// change waits for it there, or the earlier one would land last.
TEST_F(SyncV4ResendTest, aLaterChangeWaitsForAnEarlierOneTheAnswerLeftOut) {
    Device& a = device();
    a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), Json{{"id", "c-1"}, {"name", "Ayşe"}});
    const QString earlier = a.text(QStringLiteral("SELECT mutation_id FROM sync_outbox_v4"));
    syncWithPushRefused(a);
    a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), Json{{"id", "c-1"}, {"name", "Ayşe Kaya"}});
    cloud_.sync().leaveOutOfNextAnswer(earlier);

    EXPECT_TRUE(a.sync().success());

    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4")), 0);
    const auto log = logOf(cloud_, QStringLiteral("c-1"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].mutationId, earlier);
    EXPECT_EQ(log[1].payload["name"], "Ayşe Kaya");
}

// A cloud that never names an entity's change: the pass sends it twice, ends, and leaves its
// rows for the next pass to send, none SENDING; other entities go through meanwhile.
TEST_F(SyncV4ResendTest, aChangeTheAnswersNeverNameEndsThePassPendingWithoutHoldingOthers) {
    Device& a = device();
    a.enqueue(QStringLiteral("p-1"), QStringLiteral("product"), Json{{"id", "p-1"}, {"name", "Çay"}, {"price", 10.0}});
    // Sent once already, so the later change is a row of its own behind it.
    syncWithPushRefused(a);
    a.enqueue(QStringLiteral("p-1"), QStringLiteral("product"), Json{{"id", "p-1"}, {"name", "Çay"}, {"price", 12.5}});
    a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), Json{{"id", "c-1"}, {"name", "Ayşe"}});
    cloud_.sync().leaveOutOfAnswers(QStringLiteral("p-1"));
    const auto pushes = [&] { return cloud_.server().requestsTo("POST", QStringLiteral("/api/v4/sync/push")).size(); };
    const auto pushedBefore = pushes();

    a.sync();

    EXPECT_EQ(pushes() - pushedBefore, 2);
    EXPECT_EQ(logOf(cloud_, QStringLiteral("c-1")).size(), 1u);
    EXPECT_TRUE(logOf(cloud_, QStringLiteral("p-1")).empty());
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4 WHERE entity_id = 'p-1' AND state = 'PENDING'")), 2);
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4 WHERE state <> 'PENDING'")), 0);
}

// A cloud that refuses every repeat of a stored id: the row's payload is the one that went
// out under that id, so the cloud holds this very change.
TEST_F(SyncV4ResendTest, aRefusedRepeatOfTheSamePayloadSettlesTheRowAsSynced) {
    Device& a = device();
    a.sql().rawInsert(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at, is_synced) "
                                     "VALUES ('c-1', 'Ayşe', 'x', 'x', 0)"));
    a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), Json{{"id", "c-1"}, {"name", "Ayşe"}, {"balance", 50.0}});
    cloud_.sync().refuseRepeats(true);
    syncWithAnswersLost(a);
    // The first pass pulled its own change back; only the settling may mark it now.
    a.sql().rawUpdate(QStringLiteral("UPDATE customers SET is_synced = 0"));

    const SyncV4Result result = a.sync();

    EXPECT_EQ(result.synced, 1);
    EXPECT_EQ(result.failed, 0);
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(a.count(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox_v4")), 0);
    EXPECT_EQ(a.count(QStringLiteral("SELECT is_synced AS n FROM customers WHERE id = 'c-1'")), 1);
    EXPECT_EQ(logOf(cloud_, QStringLiteral("c-1")).size(), 1u);
}

// Rows written before the outbox kept what it sent may have been rewritten after they went
// out: a refused repeat cannot prove the cloud holds their payload, so they stay refused.
TEST_F(SyncV4ResendTest, aRefusedRepeatOfARowWithUnknownHistoryIsRejectedAsBefore) {
    struct Case {
        const char* name;
        bool cloudRefusesRepeats;
        Json cloudPayload;
    };
    const Json local{{"id", "c-1"}, {"name", "Ayşe"}, {"balance", 50.0}};
    for (const Case& history : {Case{"rewritten after it went out", false, Json{{"id", "c-1"}, {"name", "Ayşe"}, {"balance", 0.0}}},
                                Case{"same payload", true, local}}) {
        SCOPED_TRACE(history.name);
        const QString deviceId = QString::fromLatin1(history.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        Device& a = device(deviceId);
        cloud_.sync().refuseRepeats(history.cloudRefusesRepeats);
        a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), local);
        const QString mutation = a.text(QStringLiteral("SELECT mutation_id FROM sync_outbox_v4"));
        cloud_.sync().restore(FakeCloud::kCompanyId,
                              {cloud_.sync().latestRevision(FakeCloud::kCompanyId) + 1, mutation, deviceId, QStringLiteral("customer"), QStringLiteral("c-1"), QStringLiteral("UPSERT"),
                               history.cloudPayload, QStringLiteral("2026-06-01T10:00:00.000Z")});
        // A file from before: the outbox without the column.
        a.sql().execute(QStringLiteral("ALTER TABLE sync_outbox_v4 DROP COLUMN sent_payload_hash"));

        const SyncV4Result result = a.sync();

        EXPECT_EQ(result.synced, 0);
        EXPECT_EQ(result.failed, 1);
        EXPECT_EQ(result.errors, QStringList{mutation + QStringLiteral(": mutation_id_reused")});
        const auto rows = a.sql().rawQuery(QStringLiteral("SELECT state, attempts FROM sync_outbox_v4"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().textOr(QStringLiteral("state")), QStringLiteral("REJECTED"));
        EXPECT_EQ(rows.front().int64Or(QStringLiteral("attempts"), -1), 1);
    }
}

// The earlier change's acknowledgement may not mark the entity synced while its later change
// waits: a conflicted later change of a synced entity is dropped as settled.
TEST_F(SyncV4ResendTest, anAcknowledgedEarlierChangeLeavesTheEntityUnsyncedWhileALaterOneWaits) {
    Device& a = device();
    a.sql().rawInsert(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at, is_synced) "
                                     "VALUES ('c-1', 'Ayşe', 'x', 'x', 0)"));
    a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), Json{{"id", "c-1"}, {"name", "Ayşe"}});
    syncWithAnswersLost(a);
    a.sql().rawUpdate(QStringLiteral("UPDATE customers SET name = 'Ayşe Kaya', is_synced = 0"));
    a.enqueue(QStringLiteral("c-1"), QStringLiteral("customer"), Json{{"id", "c-1"}, {"name", "Ayşe Kaya"}});
    cloud_.sync().conflictOn(QStringLiteral("c-1"), 40);

    const SyncV4Result result = a.sync();

    EXPECT_EQ(result.synced, 1);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(a.count(QStringLiteral("SELECT is_synced AS n FROM customers WHERE id = 'c-1'")), 0);
    a.sync();
    const auto rows = a.sql().rawQuery(QStringLiteral("SELECT state, payload FROM sync_outbox_v4"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().textOr(QStringLiteral("state")), QStringLiteral("CONFLICT"));
    EXPECT_EQ(parseJson(rows.front().textOr(QStringLiteral("payload")))["name"], "Ayşe Kaya");
}

}  // namespace
}  // namespace korvala::testing
