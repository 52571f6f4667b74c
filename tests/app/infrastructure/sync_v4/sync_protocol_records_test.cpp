/*
 * Checks how the sync protocol's JSON is read into records and how requests are built from outbox
 * rows. Tables of raw JSON go through the value rules and the pull, bootstrap and push readers,
 * and are compared with the expected records or with the exact format error. The readers share one
 * strict rule for cursors and revisions, while most other fields fall back to a default. The last
 * test sends real requests to a fake cloud to see the query as the server receives it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "infrastructure/network/api_client.h"
#include "infrastructure/sync_v4/sync_pull_response_dto.h"
#include "infrastructure/sync_v4/sync_push_response_dto.h"
#include "infrastructure/sync_v4/sync_requests.h"
#include "infrastructure/sync_v4/sync_value_rules.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

Json parsed(const char* text) { return parseJson(QByteArray(text)); }

// The format error's text, or empty when reading succeeded.
QString formatErrorOf(const std::function<void()>& read) {
    // Catches SyncFormatError alone. An exception of another type leaves this helper and fails the
    // test, so it cannot be mistaken for a format error.
    try {
        read();
    } catch (const SyncFormatError& error) {
        return error.message();
    }
    return {};
}

// Reads one value by two rules. The strict cursor rule takes the fallback for a missing or null
// value and refuses anything else that is no integer; the loose rule answers 0 in both situations.
TEST(SyncValueRules, cursorAndLooseIntegers) {
    struct Case {
        const char* json;  // the value under "v"; "{}" for a missing one
        std::int64_t cursor;  // with fallback 7; -99 for a format error
        std::int64_t loose;
    };
    // Numbers are cut toward zero, so 42.9 gives 42 and -3.7 gives -3, but the text "42.5" is
    // refused. Texts may have outer spaces and a plus sign, not a space between digits. 1e30 is
    // beyond 64 bits and is refused rather than clamped. The last row is the largest 64-bit
    // integer, which a detour through double would round away.
    const Case cases[] = {
        {R"({"v":42})", 42, 42},
        {R"({"v":"  42 "})", 42, 42},
        {R"({"v":42.9})", 42, 42},
        {R"({"v":-3.7})", -3, -3},
        {R"({"v":"+17"})", 17, 17},
        {R"({})", 7, 0},
        {R"({"v":null})", 7, 0},
        {R"({"v":"kırk iki"})", -99, 0},
        {R"({"v":"4 2"})", -99, 0},
        {R"({"v":"42.5"})", -99, 0},
        {R"({"v":true})", -99, 0},
        {R"({"v":[1]})", -99, 0},
        {R"({"v":1e30})", -99, 0},
        {R"({"v":9223372036854775807})", 9223372036854775807, 9223372036854775807},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Json object = parsed(c.json);
        // -99 stands for an expected error and is never a cursor value in this table.
        if (c.cursor == -99) {
            EXPECT_EQ(formatErrorOf([&] { SyncValueRules::cursorOf(object, "v", 7); }),
                      QStringLiteral("Sync cursor must be an integer."));
        } else {
            EXPECT_EQ(SyncValueRules::cursorOf(object, "v", 7), c.cursor);
        }
        EXPECT_EQ(SyncValueRules::syncInt(SyncValueRules::member(object, "v")), c.loose);
    }
}

// Compares toMap with a full expected object, so each row also shows the defaults for the fields
// it leaves out: revision 0, operation UPSERT, an empty payload object and empty texts elsewhere.
TEST(SyncPullChangeDto, readsLooselyAndNormalises) {
    struct Case {
        const char* name;
        const char* change;
        const char* expectedMap;
    };
    // A payload ends up as an object whatever arrives: an object is kept, a text is parsed and
    // kept if it holds an object, and a list, a broken text or a text holding a list becomes {}.
    // Scalars in text fields are turned into text, so entity_id 77 reads as "77" and entity_type
    // true as "true". A null operation counts as missing.
    const Case cases[] = {
        {"full change with an object payload",
         R"({"revision":"12","mutation_id":"m 1","device_id":"cihaz A","entity_type":"product","entity_id":"p-1",
             "operation":"DELETE","payload":{"name":"Fındık içi","price":12.5},"created_at":"2026-03-01T10:00:00Z"})",
         R"({"revision":12,"mutation_id":"m 1","device_id":"cihaz A","entity_type":"product","entity_id":"p-1",
             "operation":"DELETE","payload":{"name":"Fındık içi","price":12.5},"created_at":"2026-03-01T10:00:00Z"})"},
        {"missing fields and a payload text holding an object", R"({"payload":"{\"stock\":3}"})",
         R"({"revision":0,"mutation_id":"","device_id":"","entity_type":"","entity_id":"","operation":"UPSERT",
             "payload":{"stock":3},"created_at":""})"},
        {"payload text holding a list, numbers as texts", R"({"revision":5.0,"entity_id":77,"payload":"[1,2]"})",
         R"({"revision":5,"mutation_id":"","device_id":"","entity_type":"","entity_id":"77","operation":"UPSERT",
             "payload":{},"created_at":""})"},
        {"payload text that is not JSON", R"({"payload":"{kırık","operation":null})",
         R"({"revision":0,"mutation_id":"","device_id":"","entity_type":"","entity_id":"","operation":"UPSERT",
             "payload":{},"created_at":""})"},
        {"payload a list and a number", R"({"payload":[{"a":1}],"entity_type":true})",
         R"({"revision":0,"mutation_id":"","device_id":"","entity_type":"true","entity_id":"","operation":"UPSERT",
             "payload":{},"created_at":""})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncPullChangeDto::fromJson(parsed(c.change)).toMap(), parsed(c.expectedMap));
    }
    // The revision follows the strict cursor rule, so a word in it refuses the whole change
    // instead of becoming 0.
    EXPECT_EQ(formatErrorOf([] { SyncPullChangeDto::fromJson(parsed(R"({"revision":"yok"})")); }),
              QStringLiteral("Sync cursor must be an integer."));
}

// The two readers treat a bad list entry differently: pull drops it and keeps its neighbours,
// bootstrap refuses the whole answer. The other faults in the table are refused by both.
TEST(SyncPullResponses, pullSkipsWhatBootstrapRefuses) {
    const Json mixed = parsed(R"({"changes":[{"revision":1},3,{"revision":2}],"next_cursor":" 9 "})");
    const SyncPullResponseDto pull = SyncPullResponseDto::fromJson(mixed, 4);
    // Three entries arrive and the bare 3 is dropped, so index 1 holds revision 2. The size is
    // asserted first because that index is read next.
    ASSERT_EQ(pull.changes.size(), 2u);
    EXPECT_EQ(pull.changes[1].revision, 2);
    EXPECT_EQ(pull.nextCursor, 9);
    // Without next_cursor the pull answer keeps the cursor passed in, here 4, so an empty answer
    // does not move the position back. Bootstrap has no such argument and starts from 0.
    EXPECT_EQ(SyncPullResponseDto::fromJson(parsed(R"({})"), 4), (SyncPullResponseDto{{}, 4}));
    EXPECT_EQ(SyncBootstrapResponseDto::fromJson(parsed(R"({"changes":[]})")).nextCursor, 0);

    struct Case {
        const char* name;
        const char* answer;
        const char* pullError;
        const char* bootstrapError;
    };
    const Case cases[] = {
        {"a number among the changes", R"({"changes":[{"revision":1},3]})", "",
         "Sync bootstrap change must be an object."},
        {"changes not a list", R"({"changes":{"revision":1}})", "Sync pull changes must be a list.",
         "Sync bootstrap changes must be a list."},
        {"cursor without digits", R"({"changes":[],"next_cursor":"son"})", "Sync cursor must be an integer.",
         "Sync cursor must be an integer."},
        {"answer a list", R"([])", "Sync response must be an object.", "Sync response must be an object."},
        {"answer null", R"(null)", "Sync response must be an object.", "Sync response must be an object."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json answer = parsed(c.answer);
        // An empty expected text means the reading must succeed, as it does for pull in the first
        // row.
        EXPECT_EQ(formatErrorOf([&] { SyncPullResponseDto::fromJson(answer, 0); }), QString::fromUtf8(c.pullError));
        EXPECT_EQ(formatErrorOf([&] { SyncBootstrapResponseDto::fromJson(answer); }),
                  QString::fromUtf8(c.bootstrapError));
    }
}

TEST(SyncPushResponseDto, readsResultsConflictsAndRejections) {
    const SyncPushResponseDto read = SyncPushResponseDto::fromJson(parsed(R"({
        "results":[{"mutation_id":"m1","revision":"31"},"x",{"revision":2.5}],
        "conflicts":[{"mutation_id":"m2","entity_type":"customer","entity_id":"c 1","server_revision":"40"}],
        "rejected":[{"mutation_id":"m3","error":"barkod çakışması"},{"error":null},{}]})"));
    // The "x" entry is dropped. The entry without a mutation id stays with an empty id, and its
    // revision 2.5 is cut to 2.
    EXPECT_EQ(read.results, (std::vector<SyncPushAckResult>{{"m1", 31}, {"", 2}}));
    EXPECT_EQ(read.conflicts, (std::vector<SyncPushConflict>{{"m2", "customer", "c 1", 40}}));
    // A rejection without a mutation id keeps it as nullopt, unlike a result, where it becomes an
    // empty text. A null or missing error becomes "rejected", so a rejection always has a reason
    // to show.
    EXPECT_EQ(read.rejected, (std::vector<SyncPushRejected>{{QStringLiteral("m3"), QStringLiteral("barkod çakışması")},
                                                            {std::nullopt, QStringLiteral("rejected")},
                                                            {std::nullopt, QStringLiteral("rejected")}}));
    // All three lists may be missing; only a list of the wrong type is refused.
    EXPECT_EQ(SyncPushResponseDto::fromJson(parsed("{}")), SyncPushResponseDto{});

    const char* broken[][2] = {
        {R"({"results":[{"revision":"otuz"}]})", "Sync cursor must be an integer."},
        {R"({"results":{}})", "Sync push results must be a list."},
        {R"({"conflicts":"m2"})", "Sync push conflicts must be a list."},
        {R"({"rejected":5})", "Sync push rejected must be a list."},
        {R"("ok")", "Sync push response must be an object."},
    };
    for (const auto& [answer, error] : broken) {
        SCOPED_TRACE(answer);
        // The init-capture gives the lambda a name it may capture, since a structured binding
        // cannot be captured directly before C++20.
        EXPECT_EQ(formatErrorOf([&answer = answer] { SyncPushResponseDto::fromJson(parsed(answer)); }), QString::fromUtf8(error));
    }

    // detected_at comes from the clock passed in, not from the server's answer, so a fixed time
    // gives an exact text with milliseconds.
    const ManualClock clock(Timestamp::fromUtc(2026, 5, 4, 3, 2, 1));
    const DbValues row = read.conflicts.front().toDbRow(clock);
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[3], (std::pair<QString, SqliteValue>{QStringLiteral("server_revision"), std::int64_t{40}}));
    EXPECT_EQ(row[4], (std::pair<QString, SqliteValue>{QStringLiteral("detected_at"),
                                                       QStringLiteral("2026-05-04T03:02:01.000Z")}));
}

// Builds an outbox row as the push reads it, with the payload as JSON text. The entity id follows
// from the mutation id, so "m1" gives "c-m1". Without a base revision the column holds an empty
// value.
SqliteRow recordsOutboxRow(const QString& mutationId, const QString& payload, std::optional<std::int64_t> baseRevision) {
    SqliteRow row;
    row.append(QStringLiteral("mutation_id"), mutationId);
    row.append(QStringLiteral("entity_type"), QStringLiteral("customer"));
    row.append(QStringLiteral("entity_id"), QStringLiteral("c-") + mutationId);
    row.append(QStringLiteral("operation"), QStringLiteral("UPSERT"));
    row.append(QStringLiteral("payload"), payload);
    row.append(QStringLiteral("base_revision"), baseRevision ? SqliteValue(*baseRevision) : SqliteValue());
    return row;
}

// The stored payload text must go out as a JSON object and not as a quoted string. A row without a
// base revision is sent with 0.
TEST(SyncRequests, pushBodyCarriesPayloadsAsObjects) {
    const Json body = SyncRequests::pushBody(QStringLiteral("d1"), {recordsOutboxRow("m1", R"({"name":"Ali"})", 3),
                                                                     recordsOutboxRow("m2", R"({})", std::nullopt)});
    EXPECT_EQ(body, parsed(R"({"device_id":"d1","mutations":[
        {"mutation_id":"m1","entity_type":"customer","entity_id":"c-m1","operation":"UPSERT","base_revision":3,
         "payload":{"name":"Ali"}},
        {"mutation_id":"m2","entity_type":"customer","entity_id":"c-m2","operation":"UPSERT","base_revision":0,
         "payload":{}}]})"));
    // A payload text that parses but holds a list is refused while the body is built, before
    // anything is sent.
    EXPECT_THROW(SyncRequests::pushBody(QStringLiteral("d1"), {recordsOutboxRow("m3", R"([1])", 0)}), ArgumentError);
    // The payload is a valid object here, so this checks the number of rows: 101 in one body are
    // too many.
    EXPECT_THROW(SyncRequests::pushBody(QStringLiteral("d1"), DbRows(101, recordsOutboxRow("m", "{}", 0))), ArgumentError);
}

// A reset revision may come as text, but has to be above zero. The loose rule turns a word or a
// missing field into 0, so one check on the number refuses those along with a real 0.
TEST(SyncRequests, resetRevisionIsALooseIntegerAboveZero) {
    EXPECT_EQ(SyncRequests::resetRevision(parsed(R"({"reset_revision":"17"})"), QStringLiteral("invalid")), 17);
    for (const char* answer : {R"({"reset_revision":"on yedi"})", R"({"reset_revision":0})", R"({})", R"([])"}) {
        SCOPED_TRACE(answer);
        EXPECT_THROW(SyncRequests::resetRevision(parsed(answer), QStringLiteral("invalid_catalog_reset_revision")),
                     StateError);
    }
}

// The device id reaches the server's query intact, whatever it holds.
TEST(SyncRequests, queriesArriveIntactOverTheWire) {
    FakeCloud cloud;
    ASSERT_TRUE(cloud.listen());
    // The client below is given no token, so the cloud must answer without one.
    cloud.setRequireAuth(false);
    ApiClient client(cloud.baseUrl());
    // Space, &, = and + have a meaning of their own in a query, and ş is outside ASCII. Left
    // unescaped, the & would cut the id short and add a fourth item to the three expected below.
    const QString deviceId = QStringLiteral("kasa 1&x=2+ş");
    const auto pull = SyncPullResponseDto::fromJson(runTask(client.get(SyncRequests::pullPath(41, deviceId))).json(), 41);
    EXPECT_EQ(pull.nextCursor, 41);
    runTask(client.get(SyncRequests::bootstrapPath(deviceId)));
    ASSERT_EQ(cloud.requests().size(), 2);
    const HttpRequestRecord& pullRequest = cloud.requests()[0];
    EXPECT_EQ(pullRequest.path, QStringLiteral("/api/v4/sync/pull"));
    // Decoded values are compared, so the test does not depend on which escape form the client
    // picks.
    const auto items = pullRequest.query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], (QPair<QString, QString>{"cursor", "41"}));
    EXPECT_EQ(items[1], (QPair<QString, QString>{"limit", "200"}));
    EXPECT_EQ(items[2], (QPair<QString, QString>{"device_id", deviceId}));
    // The bootstrap request is the second one recorded and carries the same id through a path of
    // its own.
    EXPECT_EQ(cloud.requests()[1].query.queryItemValue("device_id", QUrl::FullyDecoded), deviceId);
}

}  // namespace
}  // namespace korvala::testing
