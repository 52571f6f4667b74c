/*
 * Checks the fake cloud's sync service through the real client and the protocol's own request and
 * response types, so that tests built on the fake can rely on it. Rows are pushed as device dev-1
 * and pulled as dev-2. Each stored mutation gets the next revision in its company's log, and
 * pulls, resets and the bootstrap are checked against those numbers. Every test starts signed in
 * with an empty log, so the first stored change has revision 1.
 */
#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "infrastructure/sync_v4/sync_pull_response_dto.h"
#include "infrastructure/sync_v4/sync_push_response_dto.h"
#include "infrastructure/sync_v4/sync_requests.h"

namespace korvala::testing {
namespace {

// Rows differ only in mutation id and entity id. The payload is JSON text here but comes back from
// a pull as a parsed object.
SqliteRow outboxRow(const char* mutationId, const char* entityId) {
    SqliteRow row;
    row.append(QStringLiteral("mutation_id"), QString::fromLatin1(mutationId));
    row.append(QStringLiteral("entity_type"), QStringLiteral("product"));
    row.append(QStringLiteral("entity_id"), QString::fromLatin1(entityId));
    row.append(QStringLiteral("operation"), QStringLiteral("UPSERT"));
    row.append(QStringLiteral("payload"), QStringLiteral(R"({"name":"Fındık"})"));
    row.append(QStringLiteral("base_revision"), std::int64_t{0});
    return row;
}

// The sync service of the fake cloud, spoken to with the client and the protocol records.
class FakeCloudSyncTest : public CloudTest {
protected:
    // The base has to run first: it starts the cloud and creates the client that signIn() uses.
    void SetUp() override {
        CloudTest::SetUp();
        signIn();
    }
    SyncPushResponseDto push(const DbRows& rows) {
        const ApiResponse answer = runTask(client_->post(SyncRequests::kPushPath, SyncRequests::pushBody("dev-1", rows)));
        return SyncPushResponseDto::fromJson(answer.json());
    }
    // The cursor is the last revision already seen. It goes into the request and also to the
    // parser of the answer.
    SyncPullResponseDto pull(std::int64_t cursor) {
        const ApiResponse answer = runTask(client_->get(SyncRequests::pullPath(cursor, "dev-2")));
        return SyncPullResponseDto::fromJson(answer.json(), cursor);
    }
};

TEST_F(FakeCloudSyncTest, aRepeatedPushIsAcknowledgedAndStoredOnce) {
    // The marks go by entity id: m2 meets a conflict at revision 40 and m3 is rejected, so only m1
    // is stored.
    cloud_.sync().conflictOn("p-conflict", 40);
    cloud_.sync().rejectOn("p-bad", "barcode_taken");
    const SyncPushResponseDto first = push({outboxRow("m1", "p-1"), outboxRow("m2", "p-conflict"), outboxRow("m3", "p-bad")});
    EXPECT_EQ(first.results, (std::vector<SyncPushAckResult>{{"m1", 1}}));
    EXPECT_EQ(first.conflicts, (std::vector<SyncPushConflict>{{"m2", "product", "p-conflict", 40}}));
    EXPECT_EQ(first.rejected, (std::vector<SyncPushRejected>{{QStringLiteral("m3"), QStringLiteral("barcode_taken")}}));
    const SyncPushResponseDto again = push({outboxRow("m1", "p-1"), outboxRow("m4", "p-2")});
    // m1 gets its old revision 1 back and m4 gets 2, so the conflict, the rejection and the repeat
    // used up no revision.
    EXPECT_EQ(again.results, (std::vector<SyncPushAckResult>{{"m1", 1}, {"m4", 2}}));
    EXPECT_EQ(cloud_.sync().changes(FakeCloud::kCompanyId).size(), 2u);
}

TEST_F(FakeCloudSyncTest, aDroppedPushIsStoredAndItsRetryAcknowledged) {
    // The push is stored but its answer never comes. A count of 5 leaves room for the same request
    // arriving more than once.
    cloud_.sync().dropNextPushesUnanswered(5);
    const auto lost = failureOf(client_->post(SyncRequests::kPushPath, SyncRequests::pushBody("dev-1", {outboxRow("m1", "p-1")}),
                                              QStringLiteral("push-key-1")));
    ASSERT_TRUE(lost.has_value());
    EXPECT_FALSE(lost->statusCode().has_value());
    // Ends the dropping, so that the retry below gets an answer.
    cloud_.sync().dropNextPushesUnanswered(0);
    const auto sent = cloud_.requestsTo("POST", SyncRequests::kPushPath);
    ASSERT_GE(sent.size(), 1);
    for (const HttpRequestRecord& request : sent) EXPECT_EQ(request.header("idempotency-key"), "push-key-1");
    // This push goes out without the earlier key, so it is the mutation id m1 that makes the cloud
    // recognise it.
    EXPECT_EQ(push({outboxRow("m1", "p-1")}).results, (std::vector<SyncPushAckResult>{{"m1", 1}}));
    EXPECT_EQ(cloud_.sync().changes(FakeCloud::kCompanyId).size(), 1u);
}

TEST_F(FakeCloudSyncTest, pullPagesByCursorAndBootstrapAndResetsFollowTheLog) {
    DbRows rows;
    // Five mutations of one entity still make five log entries, m0 to m4 with revisions 1 to 5.
    for (int i = 0; i < 5; ++i) rows.push_back(outboxRow(QByteArray("m").append(QByteArray::number(i)).constData(), "p"));
    push(rows);
    // The route only looks at the query; returning nullopt leaves the answer to the fake's own
    // service.
    cloud_.route("GET", "/api/v4/sync/pull", [](const HttpRequestRecord& request) -> std::optional<ScriptedResponse> {
        EXPECT_EQ(request.query.queryItemValue("limit"), "200");
        return std::nullopt;
    });
    // After cursor 2 the page holds revisions 3, 4 and 5. From cursor 5 the page is empty and the
    // cursor stays where it was.
    const SyncPullResponseDto page = pull(2);
    ASSERT_EQ(page.changes.size(), 3u);
    EXPECT_EQ(page.changes.front().revision, 3);
    EXPECT_EQ(page.changes.front().deviceId, QStringLiteral("dev-1"));
    EXPECT_EQ(page.changes.front().payload, (Json{{"name", "Fındık"}}));
    EXPECT_EQ(page.nextCursor, 5);
    EXPECT_EQ(pull(5), (SyncPullResponseDto{{}, 5}));

    // A reset is a log entry too, so the two take revisions 6 and 7.
    const Json operational = runTask(client_->post(SyncRequests::kOperationalResetPath, SyncRequests::resetBody("dev-1"))).json();
    EXPECT_EQ(SyncRequests::resetRevision(operational, "invalid_operational_reset_revision"), 6);
    const Json catalog = runTask(client_->post(SyncRequests::kCatalogResetPath, SyncRequests::resetBody("dev-1"))).json();
    EXPECT_EQ(SyncRequests::resetRevision(catalog, "invalid_catalog_reset_revision"), 7);

    const SyncBootstrapResponseDto all =
        SyncBootstrapResponseDto::fromJson(runTask(client_->get(SyncRequests::bootstrapPath("dev-3"))).json());
    // Five pushes and two resets. Indexes start at 0, so the entry at 5 is revision 6, the
    // operational reset.
    ASSERT_EQ(all.changes.size(), 7u);
    EXPECT_EQ(all.nextCursor, 7);
    EXPECT_EQ(all.changes[5].entityType, QStringLiteral("system_reset"));
    EXPECT_EQ(all.changes[5].payload, (Json{{"scope", "operational"}}));
    EXPECT_EQ(all.changes[6].payload, (Json{{"scope", "catalog"}}));
}

TEST_F(FakeCloudSyncTest, eachCompanyHasItsOwnLog) {
    push({outboxRow("m1", "p-1")});
    client_->setJwtToken(cloud_.issueToken(QStringLiteral("company-2")));
    EXPECT_TRUE(pull(0).changes.empty());
    // The first company's change is still there, so the empty pull comes from separate logs and
    // not from a lost push.
    EXPECT_EQ(cloud_.sync().latestRevision(FakeCloud::kCompanyId), 1);
}

}  // namespace
}  // namespace korvala::testing
