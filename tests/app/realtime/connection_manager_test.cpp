/*
 * Drives a ConnectionManager against a fake cloud that hands out tickets, accepts WebSocket
 * connections and records what it receives. A connection first asks for a ticket over HTTP, then
 * opens the socket with it, then sends its topic subscriptions, and the tests interrupt that path
 * at different points. They read the outcome from the manager's status, from the fixture's log
 * records and from the server's counters. Most waits poll with a long limit, so a slow machine
 * delays a test instead of failing it.
 */
#include <gtest/gtest.h>

#include "app/realtime/realtime_fixture.h"
#include "support/posted_calls.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

class ConnectionManagerTest : public RealtimeTest {};

// Builds a complete event with id, type, tenant and payload. The tenant defaults to the shop's own
// company, and an empty string stands for an event without one.
Json event(const QString& type, const QString& tenant = FakeCloud::kCompanyId) {
    return Json{{"id", "e-1"}, {"type", toStd(type)}, {"tenantId", toStd(tenant)}, {"payload", Json::object()}};
}

TEST_F(ConnectionManagerTest, connectsWithATicketAndResubscribesEveryTopicInOrder) {
    ConnectionManager& connection = make();
    // Topics asked for before a connection exists are remembered and nothing is sent yet. The
    // repeated orders topic must not be sent twice, so two subscriptions are expected, in the
    // order first asked.
    connection.subscribe(QStringLiteral("tenant/company-1/orders"));
    connection.subscribe(QStringLiteral("tenant/company-1/inventory"));
    connection.subscribe(QStringLiteral("tenant/company-1/orders"));
    EXPECT_TRUE(realtime_.subscriptions().isEmpty());

    runTask(connection.connect());
    ASSERT_TRUE(waitForStatus(RealtimeStatus::connected));
    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime_.subscriptions().size() == 2; }, 60'000));

    const WebSocketHandshake& handshake = realtime_.server().handshakes().front();
    EXPECT_EQ(handshake.path, QStringLiteral("/api/v1/realtime/live"));
    EXPECT_EQ(handshake.query.queryItemValue(QStringLiteral("ticket")), QStringLiteral("ticket-1"));
    EXPECT_EQ(handshake.query.queryItemValue(QStringLiteral("reconnectCount")), QStringLiteral("0"));
    // The ticket in the query is what admits the socket, so no Authorization header may go along
    // with it.
    EXPECT_TRUE(handshake.header("Authorization").isEmpty());
    QStringList topics;
    for (const Json& message : realtime_.subscriptions()) {
        topics << jsonString(message, "topic");
        EXPECT_TRUE(jsonString(message, "correlationId").startsWith(QStringLiteral("re-sub-")));
    }
    EXPECT_EQ(topics, QStringList({QStringLiteral("tenant/company-1/orders"), QStringLiteral("tenant/company-1/inventory")}));
    EXPECT_EQ(statuses_, (std::vector<std::string>{"connecting", "connected"}));

    // A topic added while connected is sent at once. Its correlation id is a plain number, which
    // sets it apart from the "re-sub-" ids of the topics sent on connecting.
    connection.subscribe(QStringLiteral("tenant/company-1/general"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime_.subscriptions().size() == 3; }, 60'000));
    bool isNumber = false;
    jsonString(realtime_.subscriptions().back(), "correlationId").toLongLong(&isNumber);
    EXPECT_TRUE(isNumber);
}

TEST_F(ConnectionManagerTest, aMissingPongDropsAndReconnectsWhileAnInTimePongKeepsTheSocket) {
    // Limits no busy machine reaches while the pongs come; the pings are sent by hand.
    pingInterval_ = std::chrono::minutes(10);
    pongLimit_ = std::chrono::minutes(10);
    ConnectionManager& connection = make();
    runTask(connection.connect());
    ASSERT_TRUE(waitForStatus(RealtimeStatus::connected));
    HeartbeatManager& heartbeat = connection.heartbeatManager();
    for (int ping = 1; ping <= 3; ++ping) {
        heartbeat.sendPingNow();
        // The waiting flag has to be up as soon as the ping is sent. Otherwise the wait below
        // could pass before any pong had arrived.
        ASSERT_TRUE(heartbeat.isWaitingForPong());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !heartbeat.isWaitingForPong(); }, 60'000)) << "no pong for ping " << ping;
    }
    EXPECT_EQ(realtime_.pings(), 3);
    EXPECT_EQ(realtime_.server().connectionCount(), 1);
    EXPECT_FALSE(hasRecord("ws_disconnected"));

    // A pong that never comes ends the wait of a short limit.
    realtime_.setAnswersPings(false);
    // The short limit is set before the ping that is to time out, and put back once the drop is
    // recorded so that the next socket is not judged by 25 ms. Pongs are also switched on again
    // before the second connection is awaited.
    heartbeat.setPongLimit(std::chrono::milliseconds(25));
    heartbeat.sendPingNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRecord("ws_disconnected"); }, 60'000));
    heartbeat.setPongLimit(std::chrono::minutes(10));
    EXPECT_TRUE(hasRecord("ws_reconnect_scheduled"));
    realtime_.setAnswersPings(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime_.admittedConnections() == 2; }, 60'000));
    // The second handshake reports one reconnect, while the attempt counter is back at 0 once the
    // connection stands, so a later drop starts again from the first delay.
    EXPECT_EQ(realtime_.server().handshakes().at(1).query.queryItemValue(QStringLiteral("reconnectCount")), QStringLiteral("1"));
    ASSERT_TRUE(waitForStatus(RealtimeStatus::connected));
    EXPECT_EQ(reconnect_->attempt(), 0);
}

TEST_F(ConnectionManagerTest, resumeSendsOnePingOnlyWhenNoneWaits) {
    pongLimit_ = std::chrono::minutes(10);
    ConnectionManager& connection = make();
    realtime_.setAnswersPings(false);
    runTask(connection.connect());
    ASSERT_TRUE(waitForStatus(RealtimeStatus::connected));
    connection.handleAppResumed();
    connection.handleAppResumed();
    // Both resumes asked in one turn: a second ping would have gone out with the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime_.pings() >= 1; }, 60'000));
    // Runs whatever is still queued, so a second ping posted by the other resume would be counted
    // before the check. The server answers no pings here, which keeps the first one waiting.
    ASSERT_TRUE(drainPostedCalls());
    EXPECT_EQ(realtime_.pings(), 1);
    EXPECT_TRUE(connection.heartbeatManager().isWaitingForPong());
}

TEST_F(ConnectionManagerTest, aTicketAnswerWithoutATicketIsAFailedAttemptRetriedAfterTheFirstDelay) {
    // Each body comes with status 200 but yields no usable ticket: the field is absent, the ticket
    // is empty, or the text is not JSON. All three have to count as a failed attempt.
    for (const QByteArray& body : {QByteArray(R"({"ok":true})"), QByteArray(R"({"ticket":""})"), QByteArray("not json")}) {
        SCOPED_TRACE(body.toStdString());
        records_.clear();
        realtime_.answerTicketsWith(std::make_pair(200, body));
        ConnectionManager& connection = make();
        runTask(connection.connect());
        EXPECT_TRUE(hasRecord("ws_connect_exception"));
        ASSERT_TRUE(connection.hasPendingReconnect());
        EXPECT_EQ(connection.status(), RealtimeStatus::reconnecting);
        // The scheduled retry must be the last thing recorded. Its delay has to lie between 20 and
        // 24 ms, the range accepted here for a first attempt.
        const Json& scheduled = fields_.back();
        EXPECT_EQ(scheduled["event"], "ws_reconnect_scheduled");
        EXPECT_GE(scheduled["delay_ms"].get<int>(), 20);
        EXPECT_LE(scheduled["delay_ms"].get<int>(), 24);
        // Disposed before the next body is tried, so that the pending retry of this manager does
        // not run into the following round.
        connection.dispose();
    }
    EXPECT_EQ(realtime_.server().connectionCount(), 0);
}

TEST_F(ConnectionManagerTest, withoutAUserOrATokenNothingIsRetried) {
    struct Case {
        const char* name;
        bool hasUser;
        bool hasToken;
        const char* record;
    };
    // Both cases must stop before a ticket is requested and leave no retry behind, since trying
    // again would not bring a user or a token. The record name tells which of the two conditions
    // ended the attempt.
    for (const Case& c : {Case{"no user", false, true, "ws_connect_skipped_no_user"},
                          Case{"no token after a refresh", true, false, "ws_token_unavailable_deferring"}}) {
        SCOPED_TRACE(c.name);
        records_.clear();
        if (!c.hasUser) user_.reset();
        token_ = c.hasToken;
        ConnectionManager& connection = make();
        runTask(connection.connect());
        EXPECT_TRUE(hasRecord(c.record));
        EXPECT_EQ(connection.status(), RealtimeStatus::disconnected);
        EXPECT_FALSE(connection.hasPendingReconnect());
        EXPECT_EQ(realtime_.ticketRequests(), 0);
        connection.dispose();
        // The first case removed the user, so a signed-in one is put back for the next round. The
        // token needs no such step because every round sets it.
        user_ = AuthUser();
        user_->companyId = FakeCloud::kCompanyId;
    }
}

TEST_F(ConnectionManagerTest, aRefusedRefreshInsideTheReconnectEndsTheSessionOnce) {
    // The server error makes the first attempt fail in a way that is retried. The token is taken
    // away and the refresh set to 401 while that retry is pending, so the refusal happens inside
    // the reconnect and not in the first connect.
    realtime_.answerTicketsWith(std::make_pair(500, QByteArray(R"({"message":"down"})")));
    ConnectionManager& connection = make();
    runTask(connection.connect());
    ASSERT_TRUE(connection.hasPendingReconnect());
    token_ = false;
    refreshFailure_ = 401;

    ASSERT_TRUE(QTest::qWaitFor([&] { return !expired_.empty(); }, 60'000));
    // Lets queued calls finish before counting, so a second expiry notice would show up in the
    // exact comparison below.
    ASSERT_TRUE(drainPostedCalls());

    EXPECT_EQ(expired_, (std::vector<QString>{ConnectionManager::kPermanentRefusalReason + QStringLiteral(" / ws_auth_unauthorized")}));
    EXPECT_TRUE(hasRecord("ws_refresh_exception"));
    EXPECT_EQ(countOf("ws_refresh_rejected_permanent"), 1);
    EXPECT_FALSE(connection.hasPendingReconnect());
    EXPECT_EQ(connection.status(), RealtimeStatus::disconnected);
}

TEST_F(ConnectionManagerTest, aCloseAfterDisconnectSchedulesNothing) {
    ConnectionManager& connection = make();
    runTask(connection.connect());
    ASSERT_TRUE(waitForStatus(RealtimeStatus::connected));
    connection.disconnect();
    realtime_.closeLatest(4000, QStringLiteral("bye"));
    // The wait is longer than the first retry delay of 20 to 24 ms seen above, so a retry
    // scheduled by the late close would have started by now. ensureConnected must not undo the
    // deliberate disconnect either, which the single ticket request confirms.
    QTest::qWait(80);
    connection.ensureConnected();
    QTest::qWait(40);

    EXPECT_FALSE(connection.hasPendingReconnect());
    EXPECT_FALSE(hasRecord("ws_reconnect_scheduled"));
    EXPECT_EQ(connection.status(), RealtimeStatus::disconnected);
    EXPECT_EQ(realtime_.ticketRequests(), 1);
}

TEST_F(ConnectionManagerTest, aServerCloseIsRecordedWithItsCodeAndReasonAndRetried) {
    ConnectionManager& connection = make();
    runTask(connection.connect());
    ASSERT_TRUE(waitForStatus(RealtimeStatus::connected));
    realtime_.closeLatest(4003, QStringLiteral("maintenance"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRecord("ws_connection_closed"); }, 60'000));
    const auto closed = std::find_if(fields_.begin(), fields_.end(),
                                     [](const Json& f) { return f["event"] == "ws_connection_closed"; });
    EXPECT_EQ((*closed)["close_code"], 4003);
    EXPECT_EQ((*closed)["close_reason"], "maintenance");
    // One close counts as one disconnect, although the closing itself has its own record with code
    // and reason.
    EXPECT_EQ(countOf("ws_disconnected"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime_.admittedConnections() == 2; }, 60'000));
}

TEST_F(ConnectionManagerTest, anUnknownTicketIsRefusedByTheServerAndCountsAsAFailedHandshake) {
    ConnectionManager& connection = make();
    // Opens the socket directly and skips the ticket request, with a ticket the server never
    // issued. The manager still has to notice the failure and plan a retry. Either record is
    // accepted, as the refusal may show as a close or as a failed handshake.
    socket_->connect(QUrl(realtime_.webSocketUrl() + QStringLiteral("?ticket=forged&reconnectCount=0")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasRecord("ws_connection_closed") || hasRecord("ws_handshake_failed"); }, 60'000));
    EXPECT_EQ(realtime_.admittedConnections(), 0);
    EXPECT_TRUE(connection.hasPendingReconnect());
}

// Another company's notice starts nothing; the shop's own and those without a tenant are delivered.
TEST_F(ConnectionManagerTest, eventsOfAnotherCompanyAreDropped) {
    ConnectionManager& connection = make();
    std::vector<std::string> delivered;
    ListenerSubscription hardware = dispatcher_->onTopic(QStringLiteral("hardware"), [&](const RealtimeEvent& e) {
        delivered.push_back(e.tenantId.toStdString());
    });
    runTask(connection.connect());
    ASSERT_TRUE(waitForStatus(RealtimeStatus::connected));
    realtime_.push(event(QStringLiteral("print_job_queued"), QStringLiteral("company-2")));
    realtime_.push(event(QStringLiteral("print_job_queued")));
    realtime_.push(event(QStringLiteral("print_job_queued"), QString()));
    // This event has neither id nor payload, and the next one is marked as a pong although it
    // looks like a notice. Neither may reach the listener, so six pushes give three deliveries.
    realtime_.push(Json{{"type", "print_job_queued"}, {"tenantId", "company-1"}});
    realtime_.push(Json{{"action", "pong"}, {"type", "print_job_queued"}, {"tenantId", "company-1"}, {"payload", Json::object()}});
    // The last event, one of the shop's, comes after all the others.
    realtime_.push(event(QStringLiteral("print_job_queued"), QStringLiteral("company-1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() >= 3; }, 60'000));
    EXPECT_EQ(delivered, (std::vector<std::string>{"company-1", "", "company-1"}));
}

TEST_F(ConnectionManagerTest, errorTextsAreRecordedWithoutTheirSecrets) {
    realtime_.answerTicketsWith(std::make_pair(401, QByteArray(R"({"message":"Bearer abc.def rejected"})")));
    ConnectionManager& connection = make();
    runTask(connection.connect());
    // Counts the records that carry an error text, so the loop cannot pass merely because there
    // were none to look at.
    int withErrors = 0;
    for (const Json& fields : fields_) {
        if (!fields.contains("error_message")) continue;
        ++withErrors;
        EXPECT_FALSE(QString::fromStdString(fields["error_message"].get<std::string>()).contains(QStringLiteral("abc.def")));
        EXPECT_EQ(fields["error_type"], "ApiException");
    }
    EXPECT_GT(withErrors, 0);
    EXPECT_EQ(fields_.front()["connection_session_id"], toStd(connection.connectionSessionId()));
}

}  // namespace
}  // namespace korvala::testing
