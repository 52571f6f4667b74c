/*
 * Drives the sync HTTP client against a scripted fake cloud and checks what callers get back:
 * which exception type, message and status an answer turns into, and which headers and query reach
 * the server. The client tests script the cloud first, run the client's coroutine to its end with
 * runTask, then inspect either the thrown error or the requests the cloud recorded. A last test
 * needs no cloud and feeds JSON straight into the record parsers. The fake cloud keeps its
 * recorded requests for the length of a test, so tests that loop look at the newest request or at
 * the growth of the count.
 */
#include <gtest/gtest.h>

#include "app/core_sync/core_sync_test_support.h"

namespace korvala::testing {
namespace {

using namespace core_next;

class SyncWireClientTest : public CoreSyncTest {
protected:
    // Fixes one answer for the pull route. The handler holds its own copy of the response, so the
    // caller's object may go out of scope before the request arrives.
    void answerPullWith(ScriptedResponse response) {
        cloud.route("GET", QStringLiteral("/api/v4/sync/pull"),
                    [response](const HttpRequestRecord&) -> std::optional<ScriptedResponse> { return response; });
    }
};

// One server answer and the failure it must become. status is what the cloud sends, statusCode
// what the exception reports; they part ways on a 200 whose body is unusable, where the exception
// carries no status at all.
struct FailureCase {
    int status;
    QByteArray body;
    QString type;
    QString message;
    std::optional<int> statusCode;
    std::optional<QString> errorCode;
};

TEST_F(SyncWireClientTest, AnswersMapOntoTheClosedFamily) {
    // The message comes from the body's error field first, then its message field, then "HTTP"
    // plus the status. The 409 row with both fields therefore expects sale_total_mismatch rather
    // than x, and a numeric error of 7 becomes the text "7". A 204 counts as a server failure
    // although it is a 2xx status, since a pull needs a body. A body that parses but holds an
    // object where changes should be a list ends as a network exception, not a format one.
    const std::vector<FailureCase> cases{
        {400, R"({"error":"invalid_sale"})", "SyncBadRequestException", "invalid_sale", 400, {}},
        {401, R"({"message":"expired"})", "SyncUnauthorizedException", "expired", 401, {}},
        {403, "", "SyncForbiddenException", "HTTP 403", 403, {}},
        {409, R"({"error":"sale_total_mismatch","message":"x"})", "SyncConflictException", "sale_total_mismatch", 409,
         QStringLiteral("sale_total_mismatch")},
        {409, "", "SyncConflictException", "HTTP 409", 409, {}},
        {426, R"({"error":7})", "SyncProtocolUpgradeRequiredException", "7", 426, {}},
        {204, "", "SyncServerException", "HTTP 204", 204, {}},
        {503, "<html>down</html>", "SyncServerException", "HTTP 503", 503, {}},
        {200, "", "SyncFormatException", "Geçersiz JSON yanıtı: ", {}, {}},
        {200, "<html>", "SyncFormatException", "Geçersiz JSON yanıtı: <html>", {}, {}},
        {200, "[1,2]", "SyncFormatException", "Pull yanıtı geçerli bir JSON nesnesi olmalıdır.", {}, {}},
        {200, R"({"changes":{"a":1}})", "SyncNetworkException", "Bilinmeyen istemci hatası: sync_answer_list_expected: changes", {}, {}},
    };
    for (const FailureCase& entry : cases) {
        // Both traces are needed to find a failing row, because several rows share a status and
        // differ in the body alone.
        SCOPED_TRACE(entry.status);
        SCOPED_TRACE(entry.body.toStdString());
        answerPullWith(ScriptedResponse::json(entry.status, entry.body));
        auto client = makeClient();
        try {
            runTask(client->pull(0));
            // Reached when the pull returns normally. It records the failure without throwing, so
            // the remaining rows still run.
            ADD_FAILURE() << "no failure";
        } catch (const SyncException& error) {
            EXPECT_EQ(error.typeName(), entry.type);
            EXPECT_EQ(error.message(), entry.message);
            EXPECT_EQ(error.statusCode(), entry.statusCode);
            // The error code exists on the conflict type alone. For other types the cast gives
            // null and the comparison runs against nullopt, which is why their rows leave that
            // column empty.
            const auto* conflict = dynamic_cast<const SyncConflictException*>(&error);
            EXPECT_EQ(conflict ? conflict->errorCode() : std::nullopt, entry.errorCode);
        }
    }
}

TEST_F(SyncWireClientTest, TextFormNamesTypeMessageAndStatus) {
    // A missing status is printed as the word null, while the conflict type supplies its 409
    // without being given it.
    EXPECT_EQ(SyncTimeoutException(QStringLiteral("Sunucu bağlantısı zaman aşımına uğradı."), std::nullopt).toText(),
              QStringLiteral("SyncTimeoutException: Sunucu bağlantısı zaman aşımına uğradı. (status: null)"));
    EXPECT_EQ(SyncConflictException(QStringLiteral("HTTP 409"), std::nullopt).toText(),
              QStringLiteral("SyncConflictException: HTTP 409 (status: 409)"));
}

TEST_F(SyncWireClientTest, PullSendsHeadersInOrderAndTheBearerOnlyForARealToken) {
    // A real token, a blank one and none at all: the last two must both leave the authorization
    // header out instead of sending an empty bearer.
    for (const std::optional<QString>& token : {std::optional<QString>(QStringLiteral("tok")),
                                                std::optional<QString>(QStringLiteral("  ")), std::optional<QString>()}) {
        // The device id contains a space, an ampersand and a plus, characters that would split or
        // alter the query if they were not escaped.
        SyncV4HttpClient client(syncBase(), QStringLiteral("dev &+ 1"), nullptr,
                                [token]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(token); });
        runTask(client.pull(42));
        const HttpRequestRecord& request = cloud.requests().back();
        // Keeps just the headers the client is responsible for, as the HTTP stack adds its own.
        // The list preserves the recorded order, so the comparison below checks order as well as
        // presence.
        QList<QByteArray> names;
        for (const auto& header : request.headers) {
            if (header.first.startsWith("x-") || header.first == "content-type" || header.first == "accept" ||
                header.first == "authorization") {
                names << header.first;
            }
        }
        QList<QByteArray> expected{"content-type", "accept", "x-sync-protocol-version", "x-device-id"};
        if (token && !token->trimmed().isEmpty()) expected << "authorization";
        EXPECT_EQ(names, expected);
        EXPECT_EQ(request.header("authorization"), token && !token->trimmed().isEmpty() ? QByteArray("Bearer tok") : QByteArray());
        EXPECT_EQ(request.header("x-sync-protocol-version"), "6");
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("42"));
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("200"));
        // Full decoding is requested because the default form may leave reserved characters
        // percent-encoded, and the comparison would then fail on a correct request.
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("device_id"), QUrl::FullyDecoded), QStringLiteral("dev &+ 1"));
    }
}

TEST_F(SyncWireClientTest, PushRefusesOversizedBatchesBeforeSendingAndSkipsEmptyOnes) {
    auto client = makeClient();
    const SyncPushResponseDto empty = runTask(client->push({}));
    EXPECT_TRUE(empty.results.empty() && empty.conflicts.empty() && empty.rejected.empty());
    // 101 is the smallest batch over the limit of 100. Distinct event ids keep the entries from
    // being duplicates of one another, so size is what sets this batch apart.
    std::vector<SyncMutation> tooMany(101);
    for (int index = 0; index < 101; ++index) tooMany[static_cast<std::size_t>(index)].eventId = QString::number(index);
    try {
        runTask(client->push(tooMany));
        ADD_FAILURE() << "accepted 101";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Tek seferde en fazla 100 mutasyon push edilebilir."));
    }
    // Covers both pushes above: the empty one is answered locally and the oversized one is refused
    // before anything is sent.
    EXPECT_TRUE(cloud.requests().isEmpty());
}

TEST_F(SyncWireClientTest, UnauthorizedIsRepeatedOnceWhicheverWayTheTokenWasRenewed) {
    // With authentication required, the stale token draws a 401 on the first request of each case.
    cloud.setRequireAuth(true);
    struct Case {
        const char* name;
        bool isRenewedElsewhere;
        bool refreshAnswer;
        int requests;
        bool succeeds;
    };
    for (const Case& entry : {Case{"renewed elsewhere", true, false, 2, true}, Case{"refreshed", false, true, 2, true},
                              Case{"refresh refused", false, false, 1, false}}) {
        SCOPED_TRACE(entry.name);
        // Requests accumulate over the cases, so each case is judged by the difference: 2 means
        // the original plus one repeat, 1 means the client gave up after the 401.
        const int before = static_cast<int>(cloud.requests().size());
        auto token = std::make_shared<QString>(QStringLiteral("stale"));
        const QString fresh = cloud.issueToken();
        int tokenCalls = 0;
        int refreshes = 0;
        SyncV4HttpClient client(
            syncBase(), kDevice,
            [&, token]() -> QCoro::Task<bool> {
                ++refreshes;
                // The token changes before the refresh reports success, so the repeated request
                // reads the fresh one.
                if (entry.refreshAnswer) *token = fresh;
                co_return entry.refreshAnswer;
            },
            [&, token]() -> QCoro::Task<std::optional<QString>> {
                // The third read comes after the 401: another part of the application renewed it.
                if (entry.isRenewedElsewhere && ++tokenCalls == 3) *token = fresh;
                // A copy: this compiler moves from a dereferenced co_return operand.
                co_return QString(*token);
            });
        bool isSuccess = false;
        try {
            runTask(client.pull(0));
            isSuccess = true;
        } catch (const SyncUnauthorizedException&) {
        }
        EXPECT_EQ(isSuccess, entry.succeeds);
        EXPECT_EQ(static_cast<int>(cloud.requests().size()) - before, entry.requests);
        // When a re-read already yields a different token, the repeat must happen without calling
        // the refresh callback.
        EXPECT_EQ(refreshes, entry.isRenewedElsewhere ? 0 : 1);
    }
}

TEST_F(SyncWireClientTest, DelayedAnswerIsATimeOutAndADroppedConnectionANetworkFailure) {
    // The answer takes 600 ms and the client waits 150 ms, so the timeout fires well before the
    // answer.
    cloud.sync().delayAnswers(std::chrono::milliseconds(600));
    auto slow = makeClient(std::chrono::milliseconds(150));
    EXPECT_THROW(runTask(slow->pull(0)), SyncTimeoutException);
    // Cleared so that the delay does not carry over into the dropped connection below.
    cloud.sync().delayAnswers(std::chrono::milliseconds(0));

    ScriptedResponse dropped;
    dropped.dropConnection = true;
    answerPullWith(dropped);
    auto client = makeClient();
    try {
        runTask(client->pull(0));
        ADD_FAILURE() << "no failure";
    } catch (const SyncNetworkException& error) {
        // The prefix alone is compared, leaving the rest of the message free to vary.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Ağ bağlantı hatası: "))) << error.message().toStdString();
    }
}

TEST(SyncAnswerRecords, ReadLenientlyButRevisionsWhole) {
    // Whole numbers pass as integers, as 12.0, or as text with surrounding blanks.
    for (const char* revision : {"12", "12.0", "\"12\"", "\" 12 \""}) {
        const Json change = parseJson(QByteArray("{\"revision\":") + revision + "}");
        EXPECT_EQ(SyncPullChange::fromJson(change).revision, 12) << revision;
    }
    EXPECT_EQ(SyncPullChange::fromJson(parseJson(QByteArray(R"({"revision":null})"))).revision, 0);
    // A fraction is refused rather than cut down to 12, and so are negatives, booleans and lists.
    // A null revision is different: it reads as 0.
    for (const char* revision : {"12.9", "\"12.9\"", "\"abc\"", "true", "-3", "[]"}) {
        EXPECT_THROW(SyncPullChange::fromJson(parseJson(QByteArray("{\"revision\":") + revision + "}")), SyncAnswerFormatError)
            << revision;
    }
    // installation_id wins over device_id, and a null one falls back to it. A missing operation
    // reads as UPSERT.
    const auto both = SyncPullChange::fromJson(parseJson(QByteArray(R"({"installation_id":"i","device_id":"d"})")));
    EXPECT_EQ(both.deviceId, QStringLiteral("i"));
    EXPECT_EQ(both.operation, QStringLiteral("UPSERT"));
    EXPECT_EQ(SyncPullChange::fromJson(parseJson(QByteArray(R"({"installation_id":null,"device_id":"d"})"))).deviceId,
              QStringLiteral("d"));
    // A payload may arrive as JSON text inside a string. Text holding an object is unpacked; text
    // holding a list yields an empty object instead of an error.
    EXPECT_EQ(SyncPullChange::fromJson(parseJson(QByteArray(R"({"payload":"{\"a\":1}"})"))).payload, Json({{"a", 1}}));
    EXPECT_EQ(SyncPullChange::fromJson(parseJson(QByteArray(R"({"payload":"[1]"})"))).payload, Json::object());

    // Entries are treated unequally: the bare 5 among the results is dropped, while the empty
    // rejected object is kept with no id and the default reason. The numeric id 7 becomes the text
    // "7".
    const auto push = SyncPushResponseDto::fromJson(
        parseJson(QByteArray(R"({"results":[{"mutation_id":7,"revision":"3"},5],"rejected":[{"mutation_id":"a"},{}]})")));
    EXPECT_EQ(push.results, (std::vector<SyncPushAckResult>{{QStringLiteral("7"), 3}}));
    EXPECT_EQ(push.rejected, (std::vector<SyncPushRejected>{{QStringLiteral("a"), QStringLiteral("rejected")},
                                                            {std::nullopt, QStringLiteral("rejected")}}));
    // Leniency ends at the list itself: a field that should be a list but is a string fails the
    // whole answer.
    EXPECT_THROW(SyncPushResponseDto::fromJson(parseJson(QByteArray(R"({"conflicts":"no"})"))), AppError);
}

}  // namespace
}  // namespace korvala::testing
