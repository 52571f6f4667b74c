#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <memory>

#include "support/fake_http_server.h"
#include "support/fake_tcp_printer.h"
#include "support/fake_web_socket_server.h"

namespace korvala::testing {
namespace {

class FakeHttpServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    std::unique_ptr<QNetworkReply> finish(QNetworkReply* raw) {
        std::unique_ptr<QNetworkReply> reply(raw);
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 60'000));
        return reply;
    }
    std::unique_ptr<QNetworkReply> get(const QString& pathAndQuery, int timeoutMs = 0) {
        QNetworkRequest request(server.url(pathAndQuery));
        if (timeoutMs > 0) request.setTransferTimeout(timeoutMs);
        return finish(network.get(request));
    }
    static int status(const QNetworkReply& reply) {
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    FakeHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(FakeHttpServerTest, AnswersScriptsInOrderAndRecordsRequests) {
    ScriptedResponse created = ScriptedResponse::json(201, R"({"ok":true})");
    created.headers.append(qMakePair(QByteArray("X-Request-Id"), QByteArray("r-1")));
    server.script("POST", "/api/v1/sales", created);
    server.script("POST", "/api/v1/sales", ScriptedResponse::json(503, R"({"error":"busy"})"));

    QNetworkRequest request(server.url("/api/v1/sales?tenant=t%201&page=2"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", "Bearer abc");
    const QByteArray body = QStringLiteral(R"({"name":"Fındık"})").toUtf8();

    auto first = finish(network.post(request, body));
    EXPECT_EQ(status(*first), 201);
    EXPECT_EQ(first->rawHeader("X-Request-Id"), "r-1");
    EXPECT_EQ(first->readAll(), R"({"ok":true})");
    for (int repeat = 0; repeat < 2; ++repeat) {
        auto later = finish(network.post(request, body));
        EXPECT_EQ(status(*later), 503) << "the last script repeats";
    }
    auto other = get("/api/v1/sales");
    EXPECT_EQ(status(*other), 404) << "a script is per method";

    ASSERT_EQ(server.requests().size(), 4);
    const HttpRequestRecord& recorded = server.requests().first();
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.path, "/api/v1/sales");
    EXPECT_EQ(recorded.query.queryItemValue("tenant"), "t 1");
    EXPECT_EQ(recorded.query.queryItemValue("page"), "2");
    EXPECT_EQ(recorded.header("authorization"), "Bearer abc");
    EXPECT_EQ(recorded.header("Content-Type"), "application/json");
    EXPECT_EQ(recorded.body, body);
    EXPECT_EQ(server.requestsTo("post", "/api/v1/sales").size(), 3);
    EXPECT_LT(server.connectionCount(), 4) << "keep-alive connections are reused";
}

TEST_F(FakeHttpServerTest, DelayedAnswerMeetsTheClientTimeoutAndDropsFailTheRequest) {
    ScriptedResponse slow = ScriptedResponse::json(200, "{}");
    slow.delay = std::chrono::milliseconds(3000);
    server.script("GET", "/slow", slow);
    ScriptedResponse dropped;
    dropped.dropConnection = true;
    server.script("GET", "/drop", dropped);
    server.setFallback([](const HttpRequestRecord& request) {
        ScriptedResponse echo;
        echo.body = request.method + ' ' + request.path.toUtf8();
        return echo;
    });

    auto timedOut = get("/slow", 200);
    EXPECT_EQ(timedOut->error(), QNetworkReply::OperationCanceledError);
    auto failed = get("/drop");
    EXPECT_NE(failed->error(), QNetworkReply::NoError);
    EXPECT_EQ(status(*failed), 0);
    auto echoed = get("/anything");
    EXPECT_EQ(echoed->readAll(), "GET /anything");
}

TEST(FakeWebSocketServerTest, GreetsRecordsRepliesSendsAndCloses) {
    FakeWebSocketServer server;
    ASSERT_TRUE(server.listen());
    server.setGreeting({R"({"type":"hello"})"});
    server.setReplier([](const WebSocketMessage& message) {
        return message.text == "ping" ? QStringList{"pong"} : QStringList{};
    });

    QWebSocket client;
    QStringList heard;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) { heard.append(text); });
    QNetworkRequest request(server.url("/realtime?tenant=t1"));
    request.setRawHeader("Authorization", "Bearer tok");
    client.open(request);
    ASSERT_TRUE(server.waitForConnections(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 60'000));
    EXPECT_EQ(server.handshakes().first().path, "/realtime");
    EXPECT_EQ(server.handshakes().first().query.queryItemValue("tenant"), "t1");
    EXPECT_EQ(server.handshakes().first().header("authorization"), "Bearer tok");

    client.sendTextMessage("ping");
    client.sendBinaryMessage(QByteArray("\x00\x01", 2));
    ASSERT_TRUE(server.waitForMessages(2));
    EXPECT_EQ(server.messages()[0].text, "ping");
    EXPECT_TRUE(server.messages()[1].isBinary);
    EXPECT_EQ(server.messages()[1].binary, QByteArray("\x00\x01", 2));

    server.sendText(0, "pushed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() >= 3; }, 60'000));
    EXPECT_EQ(heard, (QStringList{R"({"type":"hello"})", "pong", "pushed"}));

    server.close(0, QWebSocketProtocol::CloseCodePolicyViolated, "revoked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 60'000));
    EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(client.closeReason(), "revoked");
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnectionCount() == 0; }, 60'000));
}

TEST(FakeWebSocketServerTest, AbortDropsWithoutACloseFrame) {
    FakeWebSocketServer server;
    ASSERT_TRUE(server.listen());
    QWebSocket client;
    client.open(server.url());
    ASSERT_TRUE(server.waitForConnections(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 60'000));
    server.abort(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 60'000));
    EXPECT_EQ(client.error(), QAbstractSocket::RemoteHostClosedError);
    EXPECT_TRUE(client.closeReason().isEmpty());
}

TEST(FakeTcpPrinterTest, KeepsBytesPerConnection) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    const QByteArray firstJob("\x1b@Fi\xc5\x9f\n\x1d\x56\x00", 10);
    const QByteArray secondJob("SIZE 40 mm,30 mm\r\nPRINT 1\r\n");

    int connection = 0;
    for (const QByteArray& job : {firstJob, secondJob}) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, printer.port());
        ASSERT_TRUE(client.waitForConnected(5000));
        // Two writes, so the printer has to join what arrives in pieces.
        client.write(job.left(3));
        ASSERT_TRUE(client.waitForBytesWritten(5000));
        client.write(job.mid(3));
        client.disconnectFromHost();
        ASSERT_TRUE(printer.waitForClosed(connection++));
    }
    EXPECT_EQ(printer.receivedPerConnection(), (QList<QByteArray>{firstJob, secondJob}));
    EXPECT_EQ(printer.allReceived(), firstJob + secondJob);
    EXPECT_TRUE(printer.isClosed(1));
}

}  // namespace
}  // namespace korvala::testing
