#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include "config/environment_config.h"
#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "platform/uuid.h"
#include "support/standin_process.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

const QByteArray kSeedLogin = R"({"email":"deneme@korvala.test","password":"Deneme.2026"})";

// Device, entity and operation are fixed, so two bodies differ only by mutation id and payload.
// That lets a test reuse an id with the same or with a changed payload and know that nothing else
// played a part.
Json pushBody(const QString& mutationId, const Json& payload) {
    return Json{{"device_id", "kasa-1"},
                {"mutations", Json::array({Json{{"mutation_id", toStd(mutationId)},
                                                {"entity_type", "sale"},
                                                {"entity_id", "sale-1"},
                                                {"operation", "UPSERT"},
                                                {"payload", payload}}})}};
}

// The base fixture's temporary directory holds the data files, so stores are not shared between
// tests.
class CloudStandinTest : public TempDirTest {
protected:
    // The data file name is fixed: a second start within one test opens the store the first one
    // left behind.
    std::unique_ptr<StandinProcess> startCloud(QStringList arguments = {}) {
        arguments << QStringLiteral("--data") << file("cloud.sqlite");
        auto cloud = std::make_unique<StandinProcess>(QStringLiteral("korvala-cloud-standin"), arguments);
        // A failed start is recorded with the program's error output, but the object is still
        // returned, since ASSERT can't be used in a function with a return value.
        EXPECT_TRUE(cloud->start()) << cloud->errors().toStdString();
        return cloud;
    }

    HttpAnswer call(const StandinProcess& cloud, const QByteArray& method, const QString& path,
                    const QByteArray& body = {}, const QString& token = {}) {
        // The sync protocol lives beside /api/v1, under /api/v4.
        QString base = cloud.address();
        if (path.startsWith(QLatin1String("/api/"))) base.chop(QStringLiteral("/api/v1").size());
        return httpCall(network_, method, base + path, body, token);
    }

    QString signIn(const StandinProcess& cloud, const QByteArray& login = kSeedLogin) {
        const HttpAnswer answer = call(cloud, "POST", QStringLiteral("/auth/login"), login);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        // An answer that isn't JSON is read as an empty object, so a failed sign-in shows up as a
        // failed check and not as a crash on a missing value.
        return jsonString(answer.json().value_or(Json::object()), "access_token");
    }

    Json pulled(const StandinProcess& cloud, const QString& token) {
        // Starts at cursor 0 to get the history from its beginning. The limit of 100 must stay
        // above the number of pushes a test makes, or a count would come out short.
        const HttpAnswer answer = call(cloud, "GET", QStringLiteral("/api/v4/sync/pull?cursor=0&limit=100"), {}, token);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.json().value_or(Json::object()).value("changes", Json::array());
    }

    QNetworkAccessManager network_;
};

TEST_F(CloudStandinTest, RefusesWhatTheTestsRefuseAndKeepsAnswering) {
    auto cloud = startCloud({QStringLiteral("--seed-shop")});
    const QString token = signIn(*cloud);
    ASSERT_FALSE(token.isEmpty());
    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        QByteArray body;
        QString token;
        int status;
        const char* error;
    };
    // Unauthorized cases carry well-formed bodies or none, and the malformed push carries a valid
    // token. Each request thus has one thing wrong with it, and the expected status can't come
    // from another check.
    const Case cases[] = {
        {"no token", "GET", "/company", {}, {}, 401, "unauthorized"},
        {"a token it never issued", "GET", "/company", {}, "access-company-1-999", 401, "unauthorized"},
        {"no token for a ticket", "POST", "/realtime/ticket", "{}", {}, 401, "unauthorized"},
        {"no token for a push",
         "POST",
         "/api/v4/sync/push",
         dumpJsonBytes(pushBody("m-1", Json::object())),
         {},
         401,
         "unauthorized"},
        {"a sign-in that is not JSON", "POST", "/auth/login", "email=deneme", {}, 400, "invalid_json"},
        {"a push that is not JSON", "POST", "/api/v4/sync/push", "{\"mutations\": [", token, 400, "invalid_json"},
        {"a registration that is not JSON", "POST", "/auth/register", "\xff\xfe", {}, 400, "invalid_json"},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = call(*cloud, c.method, c.path, c.body, c.token);
        EXPECT_EQ(answer.status, c.status) << c.name;
        const std::optional<Json> body = answer.json();
        // Even a refusal must have a JSON body. ASSERT is needed because the next line
        // dereferences the optional.
        ASSERT_TRUE(body.has_value()) << c.name << ": " << answer.body.toStdString();
        EXPECT_EQ(jsonString(*body, "error"), QString::fromLatin1(c.error)) << c.name;
    }
    // A crash on one of the malformed bodies would show here; the request below then proves that
    // the token and the shop still work.
    EXPECT_TRUE(cloud->isRunning());
    const HttpAnswer company = call(*cloud, "GET", QStringLiteral("/company"), {}, token);
    EXPECT_EQ(company.status, 200);
    EXPECT_EQ(jsonString(company.json().value_or(Json::object()), "name"), QStringLiteral("Deneme Bakkal"));
}

TEST_F(CloudStandinTest, AMutationIdComesBackOnlyWithItsOwnBody) {
    auto cloud = startCloud({QStringLiteral("--seed-shop")});
    const QString token = signIn(*cloud);
    const Json sale{{"total", 15000}, {"lines", Json::array({Json{{"name", "Çay"}, {"quantity", 2}}})}};

    const HttpAnswer first =
        call(*cloud, "POST", QStringLiteral("/api/v4/sync/push"), dumpJsonBytes(pushBody("m-1", sale)), token);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    // Kept whole to compare with the resend, so a new revision or any other changed member in the
    // second answer would be noticed.
    const Json firstResults = first.json()->at("results");
    ASSERT_EQ(firstResults.size(), 1u);

    // The resend of a lost answer: acknowledged again, stored once.
    const HttpAnswer again =
        call(*cloud, "POST", QStringLiteral("/api/v4/sync/push"), dumpJsonBytes(pushBody("m-1", sale)), token);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.json()->at("results"), firstResults);

    // Only the total changes, from 15000 to 1, while the mutation id stays m-1. The id alone must
    // therefore not be enough to count as a resend.
    Json changed = sale;
    changed["total"] = 1;
    const HttpAnswer reused =
        call(*cloud, "POST", QStringLiteral("/api/v4/sync/push"), dumpJsonBytes(pushBody("m-1", changed)), token);
    // The refusal is reported per mutation inside a 200 answer, so a client has to read the
    // rejected list and can't go by the HTTP status.
    ASSERT_EQ(reused.status, 200);
    EXPECT_TRUE(reused.json()->at("results").empty());
    ASSERT_EQ(reused.json()->at("rejected").size(), 1u);
    EXPECT_EQ(jsonString(reused.json()->at("rejected")[0], "error"), QStringLiteral("mutation_id_reused"));

    const Json changes = pulled(*cloud, token);
    // Three pushes under one id leave a single change, and it holds the first payload: neither the
    // resend nor the refused body touched it.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["payload"], sale);
}

TEST_F(CloudStandinTest, TheApplicationsSyncClientPushesAndPullsAgainstIt) {
    auto cloud = startCloud({QStringLiteral("--seed-shop")});
    const QString token = signIn(*cloud);
    QString base = cloud->address();
    base.replace(QStringLiteral("/api/v1"), QStringLiteral("/api/v4/sync"));
    core_next::SyncV4HttpClient client(base, QStringLiteral("kasa-1"), nullptr,
                                       [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
    SyncMutation sale;
    // The event id plays the part of the mutation id: the results below name the mutation by it.
    sale.eventId = uuidV4();
    sale.entityType = QStringLiteral("sale");
    sale.entityId = uuidV4();
    sale.operation = QStringLiteral("UPSERT");
    sale.payload = Json{{"total_kurus", 4550}, {"lines", Json::array({Json{{"name", "Fındık"}, {"quantity", 1}}})}};
    sale.clientTimestamp = 1766800000000;

    // A named vector that outlives the task, so the coroutine can't be left with a reference to a
    // temporary.
    const std::vector<SyncMutation> once{sale};
    const core_next::SyncPushResponseDto pushed = runTask(client.push(once));
    ASSERT_EQ(pushed.results.size(), 1u);
    EXPECT_EQ(pushed.results[0].mutationId, sale.eventId);
    // A resend after a lost answer is the same revision, stored once.
    EXPECT_EQ(runTask(client.push(once)).results, pushed.results);
    // The copy keeps the event id and changes only the payload, which makes it a reused id and not
    // a new mutation.
    SyncMutation altered = sale;
    altered.payload["total_kurus"] = 1;
    const std::vector<SyncMutation> reused{altered};
    const core_next::SyncPushResponseDto refused = runTask(client.push(reused));
    EXPECT_TRUE(refused.results.empty());
    ASSERT_EQ(refused.rejected.size(), 1u);
    EXPECT_EQ(refused.rejected[0].error, QStringLiteral("mutation_id_reused"));

    const core_next::SyncPullResponseDto pulled = runTask(client.pull(0));
    ASSERT_EQ(pulled.changes.size(), 1u);
    EXPECT_EQ(pulled.changes[0].revision, pushed.results[0].revision);
    EXPECT_EQ(pulled.changes[0].deviceId, QStringLiteral("kasa-1"));
    EXPECT_EQ(pulled.changes[0].payload, sale.payload);
    // The next cursor is the revision of the last change delivered, so a later pull can go on from
    // there without receiving this sale again.
    EXPECT_EQ(pulled.nextCursor, pushed.results[0].revision);
}

TEST_F(CloudStandinTest, ADroppedPushAnswerStillKeepsThePush) {
    auto cloud =
        startCloud({QStringLiteral("--seed-shop"), QStringLiteral("--drop-push-answers"), QStringLiteral("1")});
    const QString token = signIn(*cloud);
    const QUrl address(cloud->address());
    const QByteArray body = dumpJsonBytes(pushBody("m-1", Json{{"total", 4000}}));
    // A bare connection: Qt's own client would send the request again on its own.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(address.port()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    // The request is written by hand, so Content-Length must be exact. QByteArray::size() counts
    // bytes, which is what HTTP needs even when a payload holds letters that take several bytes in
    // UTF-8.
    socket.write(
        "POST /api/v4/sync/push HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Authorization: Bearer " +
        token.toUtf8() + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 60'000));
    EXPECT_TRUE(socket.readAll().isEmpty());
    // Pulled before the resend, so the one stored change can only come from the push whose answer
    // was dropped.
    EXPECT_EQ(pulled(*cloud, token).size(), 1u);
    // Only the first: the resend is answered, with the stored revision.
    const HttpAnswer resent = call(*cloud, "POST", QStringLiteral("/api/v4/sync/push"), body, token);
    ASSERT_EQ(resent.status, 200);
    // Revision 1 is the number given to the dropped push. A resend stored a second time would have
    // come back with a later one.
    EXPECT_EQ(resent.json()->at("results")[0]["revision"], 1);
}

// Sends one push on a bare connection (Qt's own client would resend a dropped one by itself);
// whether an answer came before the connection closed.
bool pushAnswered(const StandinProcess& cloud, const QString& token, const QByteArray& body) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(QUrl(cloud.address()).port()));
    EXPECT_TRUE(socket.waitForConnected(5000));
    socket.write(
        "POST /api/v4/sync/push HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Authorization: Bearer " +
        token.toUtf8() + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray received;
    // Two ways to finish: the connection closes, as for a dropped answer, or the blank line after
    // the HTTP headers arrives. Waiting for the close alone could hang on a connection kept open
    // after its answer.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Read before the state is tested, so bytes that came in just ahead of a close are not
            // missed. They are collected because the headers may arrive in several pieces.
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || received.contains("\r\n\r\n");
        }, 60'000));
    // An empty buffer gives false, and so does any status other than 200; a refused push would
    // thus be counted as dropped.
    return received.startsWith("HTTP/1.1 200");
}

TEST_F(CloudStandinTest, ARateOfDroppedAnswersKeepsEveryPushAndRepeatsWithItsSeed) {
    // Enough pushes for a rate of 25 to show clearly, yet well below the 100 changes that pulled()
    // asks for.
    constexpr int kPushes = 40;
    // Which of the pushes lost their answers, as a run of a fresh stand-in draws them.
    auto droppedOnes = [&](const QString& rate, const QString& seed, const QString& dataFile) {
        // Not startCloud(), because each run needs a data file of its own. On a shared file the
        // ids m-0 to m-39 would already be known from the run before.
        auto cloud = std::make_unique<StandinProcess>(
            QStringLiteral("korvala-cloud-standin"),
            QStringList{QStringLiteral("--data"), file(dataFile), QStringLiteral("--seed-shop"),
                        QStringLiteral("--drop-push-answer-rate"), rate, QStringLiteral("--seed"), seed});
        EXPECT_TRUE(cloud->start()) << cloud->errors().toStdString();
        const QString token = signIn(*cloud);
        QList<int> dropped;
        for (int i = 0; i < kPushes; ++i) {
            const QByteArray body = dumpJsonBytes(pushBody(QStringLiteral("m-%1").arg(i), Json{{"total", i}}));
            // Records the index of the push and not just a count, so two runs are equal only if
            // the same pushes lost their answers.
            if (!pushAnswered(*cloud, token, body)) dropped << i;
        }
        // Answered or not, each push is stored once.
        EXPECT_EQ(pulled(*cloud, token).size(), std::size_t(kPushes)) << rate.toStdString();
        return dropped;
    };
    const QList<int> first = droppedOnes(QStringLiteral("25"), QStringLiteral("7"), QStringLiteral("a.sqlite"));
    // A rate of 25 on 40 pushes averages 10 dropped answers. The wide bounds, 1 to 19, leave room
    // for the spread of a random draw.
    EXPECT_GT(first.size(), 0);
    EXPECT_LT(first.size(), kPushes / 2);
    // Same rate and seed on another data file: an equal list shows that the draw depends on
    // neither the file nor the time of the run.
    EXPECT_EQ(droppedOnes(QStringLiteral("25"), QStringLiteral("7"), QStringLiteral("b.sqlite")), first);
    EXPECT_NE(droppedOnes(QStringLiteral("25"), QStringLiteral("8"), QStringLiteral("c.sqlite")), first);
    // The ends of the range must be exact: 0 drops none and 100 drops all 40, whatever the seed.
    EXPECT_TRUE(droppedOnes(QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("d.sqlite")).isEmpty());
    EXPECT_EQ(droppedOnes(QStringLiteral("100"), QStringLiteral("7"), QStringLiteral("e.sqlite")).size(), kPushes);
}

TEST_F(CloudStandinTest, RefusesARateOrSeedThatIsNotANumberInRange) {
    // Just above the range, just below it, a word instead of a number, and a bad seed beside a
    // valid rate, so that the last refusal can only be due to the seed.
    const QStringList refused[] = {
        {QStringLiteral("--drop-push-answer-rate"), QStringLiteral("101")},
        {QStringLiteral("--drop-push-answer-rate"), QStringLiteral("-1")},
        {QStringLiteral("--drop-push-answer-rate"), QStringLiteral("yirmi")},
        {QStringLiteral("--drop-push-answer-rate"), QStringLiteral("20"), QStringLiteral("--seed"), QStringLiteral("x")},
    };
    for (const QStringList& arguments : refused) {
        QProcess program;
        // Run as a plain process, because here the program is expected to end by itself and not to
        // come up and serve.
        program.start(QDir(buildDir()).filePath(QStringLiteral("korvala-cloud-standin")),
                      QStringList(arguments) << QStringLiteral("--data") << file("cloud.sqlite"));
        // A value wrongly accepted would leave the server running; the wait then times out after
        // 10 seconds and the test fails here.
        ASSERT_TRUE(program.waitForFinished(10000)) << arguments.join(u' ').toStdString();
        EXPECT_EQ(program.exitCode(), 2) << arguments.join(u' ').toStdString();
        // Standard output must stay empty, so a reader of it never sees an address from a refused
        // start. The reason goes to standard error.
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(program.readAllStandardError().contains("needs a number")) << arguments.join(u' ').toStdString();
    }
}

TEST_F(CloudStandinTest, ASecondStartFindsTheShopEvenAfterAKill) {
    const Json registration{{"company_name", "Şirin Kuruyemiş"}, {"name", "Ömer Çelik"}, {"email", "omer@sirin.test"},
                            {"password", "Fındık.123"},          {"city", "Giresun"},    {"district", "Merkez"}};
    const QByteArray login = R"({"email":"omer@sirin.test","password":"Fındık.123"})";
    // Declared outside the block because it has to outlive the first process and be used against
    // the second.
    QString refreshToken;
    {
        // Started without the seeded shop, so what the second start finds can only come from the
        // registration made here.
        auto cloud = startCloud();
        const HttpAnswer registered =
            call(*cloud, "POST", QStringLiteral("/auth/register"), dumpJsonBytes(registration));
        ASSERT_EQ(registered.status, 201) << registered.body.toStdString();
        const HttpAnswer signedIn = call(*cloud, "POST", QStringLiteral("/auth/login"), login);
        ASSERT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
        refreshToken = jsonString(*signedIn.json(), "refresh_token");
        const QString token = jsonString(*signedIn.json(), "access_token");
        // The 200 must be in hand before the kill. From that answer on the client counts the push
        // as stored, so it has to survive.
        ASSERT_EQ(call(*cloud, "POST", QStringLiteral("/api/v4/sync/push"),
                       dumpJsonBytes(pushBody("m-1", Json{{"total", 4000}})), token)
                      .status,
                  200);
        // Killed right after its answer: nothing of its own runs.
        cloud->kill();
    }
    // Opens the same data file as the killed process, again without seeding.
    auto cloud = startCloud();
    const QString token = signIn(*cloud, login);
    ASSERT_FALSE(token.isEmpty());
    const HttpAnswer company = call(*cloud, "GET", QStringLiteral("/company"), {}, token);
    EXPECT_EQ(jsonString(*company.json(), "name"), QStringLiteral("Şirin Kuruyemiş"));
    const Json changes = pulled(*cloud, token);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["payload"], (Json{{"total", 4000}}));
    // The same mutation again is still the one it had.
    const HttpAnswer resent = call(*cloud, "POST", QStringLiteral("/api/v4/sync/push"),
                                   dumpJsonBytes(pushBody("m-1", Json{{"total", 4000}})), token);
    // The mutation id is still known after the restart: the resend gets the stored revision, and
    // the count below stays at one.
    EXPECT_EQ(resent.json()->at("results")[0]["revision"], changes[0]["revision"]);
    EXPECT_EQ(pulled(*cloud, token).size(), 1u);
    // So is the session a client kept, and the registration's answer for its key.
    const HttpAnswer refreshed = call(*cloud, "POST", QStringLiteral("/auth/refresh"),
                                      dumpJsonBytes(Json{{"refresh_token", toStd(refreshToken)}}));
    EXPECT_EQ(refreshed.status, 200) << refreshed.body.toStdString();
    // The file is the user's alone: it holds hashes of passwords and live tokens.
    EXPECT_EQ(fileMode(file("cloud.sqlite")), 0600);
    EXPECT_FALSE(readFile(file("cloud.sqlite")).contains("Fındık.123"));
}

TEST_F(CloudStandinTest, ATakenPortLeadsToAnotherThatItNames) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    auto cloud = startCloud({QStringLiteral("--port"), QString::number(holder.serverPort())});
    // Exactly one line before the address: the notice about the port. Another line printed at
    // start-up would break this count.
    ASSERT_EQ(cloud->linesBefore().size(), 1);
    const QString announced = cloud->linesBefore().first();
    EXPECT_TRUE(announced.startsWith(QStringLiteral("port %1 is taken; using ").arg(holder.serverPort())))
        << announced.toStdString();
    // Section -1 is the part after the last space: "port 5000 is taken; using 5001" gives "5001".
    // The notice must therefore end with the bare port number.
    const QString port = announced.section(QLatin1Char(' '), -1);
    EXPECT_EQ(cloud->address(), QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
    EXPECT_EQ(call(*cloud, "GET", QStringLiteral("/company")).status, 401);
}

TEST_F(CloudStandinTest, TheLiveSocketAnswersOnTheCloudsOwnPort) {
    auto cloud = startCloud({QStringLiteral("--seed-shop")});
    const QString token = signIn(*cloud);
    const HttpAnswer ticket = call(*cloud, "POST", QStringLiteral("/realtime/ticket"), "{}", token);
    ASSERT_EQ(ticket.status, 200) << ticket.body.toStdString();
    // Where the application itself looks for the socket, given the stand-in's base.
    EnvironmentConfig config;
    // The application's own configuration derives the socket address from the base, so the test
    // also covers that rule and not just an address spelled out here.
    config.apiBaseUrl = cloud->address();
    const QString live = config.wsBaseUrl() + QStringLiteral("?ticket=") + jsonString(*ticket.json(), "ticket");

    QWebSocket socket;
    QStringList received;
    // Connected before the socket is opened, so that no early message can be missed.
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) { received.append(text); });
    socket.open(QUrl(live));
    // The socket opens asynchronously, and a message may be sent only once it is connected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 60'000));
    socket.sendTextMessage(QStringLiteral(R"({"action":"ping"})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 60'000));
    EXPECT_EQ(jsonString(*tryParseJson(received.first().toUtf8()), "action"), QStringLiteral("pong"));

    // A ticket is good once.
    QWebSocket second;
    // A flag set by the signal, because a new socket starts out unconnected: waiting for that
    // state would end before anything had happened.
    bool isClosed = false;
    QObject::connect(&second, &QWebSocket::disconnected, [&] { isClosed = true; });
    // Opens the same address with the ticket the first socket has already used.
    second.open(QUrl(live));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isClosed; }, 60'000));
    // The refusal comes as a WebSocket close code and not as an HTTP status. 4001 lies in the
    // range from 4000 to 4999 that the protocol leaves to applications.
    EXPECT_EQ(int(second.closeCode()), 4001);
    // Plain requests still go on beside the sockets.
    EXPECT_EQ(call(*cloud, "GET", QStringLiteral("/company"), {}, token).status, 200);
}

}  // namespace
}  // namespace korvala::testing
