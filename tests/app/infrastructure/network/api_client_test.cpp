/*
 * Checks how ApiClient resolves paths, labels its requests, limits and decodes answers, and
 * behaves when a token is refused. The path and size tests build their own client, while the
 * fixture tests talk to a FakeCloud that records what it receives, so a test can count arrivals
 * and compare a first try with its retry. Client calls are tasks: runTask runs one to its end, and
 * failureOf turns a thrown ApiException into a value to inspect. To set off a refresh, a test
 * gives the client an issued token and expires it at the cloud before sending. Expected texts are
 * compared word for word, so a change to the client's Turkish messages has to be made here too.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTcpServer>

#include "cloud_test_support.h"
#include "support/fake_http_server.h"

namespace korvala::testing {
namespace {

// Expected when a 401 meets a client that has no refresh function at all.
const QString kUnauthorizedReason = QStringLiteral("Yetkilendirme hatası (HTTP 401). Lütfen tekrar giriş yapın.");
// Expected when the refresh function answers false, throws a 400, 401 or 403, or throws something
// that is not an ApiException.
const QString kRefreshFailedReason =
    QStringLiteral("Oturum yenilenemedi: Sunucudaki oturum süresi doldu veya oturum kapatıldı.");
// Expected when the refresh succeeded but the retry with the new token met a 401 as well.
const QString kRetryRefusedReason = QStringLiteral("Yenilenen oturum anahtarı sunucu tarafından reddedildi (HTTP 401).");

// Besides the shape, the pattern pins the version digit to 4 and the first digit of the fourth
// group to 8, 9, a or b. Upper-case digits and an empty key do not match.
bool isUuidV4(const QByteArray& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return pattern.match(QString::fromLatin1(text)).hasMatch();
}

// A port that refuses: listened on once, then closed.
quint16 closedPort() {
    // Port 0 lets the system pick a free port. The number has to be read before close(), because
    // serverPort() returns 0 once the server no longer listens.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A path that names its own API version replaces the version at the end of the base: /api/v1 with
// /api/v4/sync/push gives /api/v4/sync/push, and a prefix such as /edge stays in front. Other
// paths are appended. The last rows mark the limits of the rule: /api/v12 counts as a version, but
// /api/v has no digits, so the path is added whole after it.
TEST(ApiClientPaths, resolveAgainstTheBase) {
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"https://h.example/api/v1", "/company", "https://h.example/api/v1/company"},
        {"https://h.example/api/v1", "/api/v1/company", "https://h.example/api/v1/company"},
        {"https://h.example/api/v1", "/auth/refresh", "https://h.example/api/v1/auth/refresh"},
        {"https://h.example/api/v1", "/api/v4/sync/push", "https://h.example/api/v4/sync/push"},
        {"https://h.example:8443/edge/api/v1", "/api/v4/sync/pull", "https://h.example:8443/edge/api/v4/sync/pull"},
        {"https://h.example/api/v12", "/api/v4/sync/pull", "https://h.example/api/v4/sync/pull"},
        {"https://h.example/root", "/api/v1/company", "https://h.example/root/api/v1/company"},
        {"https://h.example/api/v", "/api/v4/x", "https://h.example/api/v/api/v4/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.path);
        ApiClient client(QString::fromLatin1(c.base));
        EXPECT_EQ(client.resolveUri(QString::fromLatin1(c.path)).toString(), QString::fromLatin1(c.expected));
    }
}

// Answers of every size from a scripted server: within the cap read whole, past it refused
// before more is kept, whether the length was declared or not.
TEST(ApiClientAnswerCap, anAnswerPastItsCapIsRefusedInTurkish) {
    FakeHttpServer server;
    ASSERT_TRUE(server.listen());
    // The two quotes count towards the size, so size - 2 letters give a valid JSON string of
    // exactly `size` bytes. The size must be at least 2.
    const auto jsonText = [](qint64 size) { return "\"" + QByteArray(size - 2, 'a') + "\""; };
    const qint64 oneMegabyte = 1024 * 1024;
    const struct {
        const char* what;
        QString path;  // below the base
        qint64 size;
        bool isLengthDeclared;
        bool isAccepted;
    } cases[] = {
        {"exactly 1 MB", QStringLiteral("/a"), oneMegabyte, true, true},
        {"a byte more, declared", QStringLiteral("/b"), oneMegabyte + 1, true, false},
        {"a byte more, undeclared", QStringLiteral("/c"), oneMegabyte + 1, false, false},
        {"20 MB, undeclared", QStringLiteral("/d"), 20 * oneMegabyte, false, false},
        {"a sync page of 8 MB", QStringLiteral("/api/v4/sync/pull"), 8 * oneMegabyte, true, true},
        {"a sync page past its cap", QStringLiteral("/api/v4/sync/shared-hardware/list"), ApiClient::kSyncAnswerBytes + 1, true,
         false},
        {"a bootstrap past a page's cap", QStringLiteral("/api/v4/sync/bootstrap"), ApiClient::kSyncAnswerBytes + 1, true, true},
    };
    // The limit of 20 seconds leaves room for the large bodies, so that a slow transfer is not
    // mistaken for a refusal over size.
    ApiClient client(server.url(QStringLiteral("/api/v1")).toString(), std::chrono::seconds(20));
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        ScriptedResponse answer = ScriptedResponse::json(200, jsonText(item.size));
        if (!item.isLengthDeclared) {
            // Without a declared length the client cannot refuse from the headers and has to
            // notice the excess while it reads.
            ScriptedResponse::Streaming unmeasured;
            unmeasured.omitLength = true;
            answer.streaming = unmeasured;
        }
        // The server is scripted with the path after resolving: /a is served at /api/v1/a, while a
        // path that already begins with /api/ is served as written.
        const QString served = item.path.startsWith(QLatin1String("/api/")) ? item.path : QStringLiteral("/api/v1") + item.path;
        server.script("GET", served, answer);
        const std::optional<ApiException> failure = failureOf(client.get(item.path));
        // Compares both ways: an accepted size must not fail, and a size over the cap must not
        // succeed.
        EXPECT_EQ(!failure.has_value(), item.isAccepted);
        if (failure) {
            // Works out which cap the message should name. The bootstrap path also contains
            // /sync/, but its row expects success, so it does not get here when the client behaves
            // as the table says.
            const qint64 cap = item.path.contains(QLatin1String("/sync/")) ? ApiClient::kSyncAnswerBytes : oneMegabyte;
            EXPECT_EQ(failure->message(), QStringLiteral("Sunucu yanıtı çok büyük (en çok %1 MB); yanıt alınmadı.")
                                              .arg(cap / oneMegabyte));
        }
    }
}

// Adds nothing to CloudTest except a suite name of its own. Each test gets a new fixture, so
// tokens, routes and recorded requests do not pass from one test to the next.
class ApiClientTest : public CloudTest {};

// Our headers, in the order they reached the server.
QList<QByteArray> ourHeaders(const HttpRequestRecord& request) {
    // The names are compared as they stand in the record, so this list is in lower case. Headers
    // that the network library adds are left out, and a header sent twice would appear twice and
    // break the comparison.
    static const QList<QByteArray> ours{"content-type", "accept", "x-sync-protocol-version", "x-app-version",
                                        "authorization", "idempotency-key"};
    QList<QByteArray> names;
    for (const auto& header : request.headers) {
        if (ours.contains(header.first)) names.append(header.first);
    }
    return names;
}

// Checks the order of the headers as well as their values. POST, PUT and DELETE get a fresh key
// when the caller gives none, PATCH carries a key only if the caller gave one, and the GET row has
// none. The optional headers keep their places: version, then authorization, then key.
TEST_F(ApiClientTest, headersArriveInOrderWithTheKeyRule) {
    struct Case {
        const char* method;
        std::optional<QString> key;
        bool withToken;
        QString version;
        QList<QByteArray> expected;
        // "fresh": a new UUID v4; "given": the caller's; "none".
        const char* keyRule;
    };
    const QList<QByteArray> base{"content-type", "accept", "x-sync-protocol-version"};
    const Case cases[] = {
        {"GET", std::nullopt, true, "1.5.3+411", base + QList<QByteArray>{"x-app-version", "authorization"}, "none"},
        {"PATCH", std::nullopt, true, "", base + QList<QByteArray>{"authorization"}, "none"},
        {"PATCH", QStringLiteral("key-patch"), false, "", base + QList<QByteArray>{"idempotency-key"}, "given"},
        {"POST", std::nullopt, true, "2.0", base + QList<QByteArray>{"x-app-version", "authorization", "idempotency-key"},
         "fresh"},
        {"POST", QStringLiteral("sale-42"), true, "", base + QList<QByteArray>{"authorization", "idempotency-key"},
         "given"},
        {"PUT", std::nullopt, false, "", base + QList<QByteArray>{"idempotency-key"}, "fresh"},
        {"DELETE", std::nullopt, false, "", base + QList<QByteArray>{"idempotency-key"}, "fresh"},
        {"DELETE", QStringLiteral("del-7"), false, "", base + QList<QByteArray>{"idempotency-key"}, "given"},
    };
    // Some rows send no token, and the cloud must still take their requests.
    cloud_.setRequireAuth(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.keyRule);
        // A new client for each row keeps the token and the version source of the row before out
        // of this one.
        auto client = makeClient();
        if (c.withToken) client->setJwtToken(QStringLiteral("tok"));
        const QString version = c.version;
        // An empty version is a case of its own: the expected list then has no x-app-version
        // header.
        client->setVersionSource([version] { return version; });
        const qsizetype before = cloud_.requests().size();
        // The outcome is dropped on purpose, since the checks below concern the request that
        // arrived.
        failureOf(client->send(c.method, QStringLiteral("/echo"), Json{{"a", 1}}, c.key));
        // Exactly one new arrival is needed before last() is read. Otherwise the checks could look
        // at the request of an earlier row.
        ASSERT_EQ(cloud_.requests().size(), before + 1);
        const HttpRequestRecord& request = cloud_.requests().last();
        EXPECT_EQ(request.path, QStringLiteral("/api/v1/echo"));
        EXPECT_EQ(ourHeaders(request), c.expected);
        EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(request.header("accept"), "application/json");
        EXPECT_EQ(request.header("x-sync-protocol-version"), "6");
        if (!c.version.isEmpty()) {
            EXPECT_EQ(request.header("x-app-version"), c.version.toUtf8());
        }
        if (c.withToken) {
            EXPECT_EQ(request.header("authorization"), "Bearer tok");
        }
        const QByteArray key = request.header("idempotency-key");
        if (QByteArray(c.keyRule) == "fresh") {
            EXPECT_TRUE(isUuidV4(key)) << key.constData();
        }
        if (QByteArray(c.keyRule) == "given") {
            EXPECT_EQ(key, c.key->toUtf8());
        }
        // The same JSON is handed to every method, but a GET must leave it out and send an empty
        // body.
        EXPECT_EQ(request.body, QByteArray(c.method) == "GET" ? QByteArray() : QByteArray(R"({"a":1})"));
    }
}

// The two calls differ only in their body. If they shared a key, a server that uses it to spot
// repeats could take the second event for the first.
TEST_F(ApiClientTest, twoPostsGetTwoFreshKeys) {
    cloud_.setRequireAuth(false);
    failureOf(client_->post(QStringLiteral("/whatsapp/events"), Json{{"n", 1}}));
    failureOf(client_->post(QStringLiteral("/whatsapp/events"), Json{{"n", 2}}));
    const auto sent = cloud_.requestsTo("POST", QStringLiteral("/api/v1/whatsapp/events"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_NE(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
}

TEST_F(ApiClientTest, retryAfterRefreshKeepsTheKeyAndTakesTheNewToken) {
    signIn();
    // A copy is needed, because the refresh replaces the client's token before the headers are
    // compared.
    const QString oldToken = *client_->jwtToken();
    cloud_.expireToken(oldToken);
    const ApiResponse answer =
        runTask(client_->post(QStringLiteral("/api/v1/whatsapp/events"), Json{{"client_event_id", "e1"}}));
    EXPECT_EQ(answer.statusCode, 200);
    const auto sent = cloud_.requestsTo("POST", QStringLiteral("/api/v1/whatsapp/events"));
    // The refused try and its retry. They must agree in key and body and differ in token, so the
    // server can recognise them as one call.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(isUuidV4(sent[0].header("idempotency-key")));
    EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
    EXPECT_EQ(sent[0].header("authorization"), "Bearer " + oldToken.toUtf8());
    EXPECT_EQ(sent[1].header("authorization"), "Bearer " + client_->jwtToken()->toUtf8());
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(cloud_.refreshCount(), 1);
    // Two requests arrived, but the event is stored once.
    EXPECT_EQ(cloud_.whatsappEvents().size(), 1);
}

TEST_F(ApiClientTest, requestsMeetingA401TogetherShareOneRefresh) {
    signIn();
    cloud_.expireToken(*client_->jwtToken());
    // Holds the refresh open for 100 ms, so the other 401s arrive while it is still running.
    // Without the pause the first refresh might end before they do, and sharing would not be
    // tested.
    refreshPause_ = std::chrono::milliseconds(100);
    // A QCoro task starts running when it is created, so all three requests are under way before
    // the first runTask waits.
    auto first = client_->get(QStringLiteral("/users/me"));
    auto second = client_->get(QStringLiteral("/users/me"));
    auto third = client_->send("PATCH", QStringLiteral("/company"), Json{{"phone", "1"}, {"force", true}});
    EXPECT_EQ(runTask(std::move(first)).statusCode, 200);
    EXPECT_EQ(runTask(std::move(second)).statusCode, 200);
    EXPECT_EQ(runTask(std::move(third)).statusCode, 200);
    // The first count is of calls to the refresh function, the second of refreshes at the cloud's
    // endpoint. Both must be 1 for the three refused requests.
    EXPECT_EQ(refreshCalls_, 1);
    EXPECT_EQ(cloud_.refreshCount(), 1);
    // Two GETs refused and two retried make 4; the PATCH, refused and retried, makes 2.
    EXPECT_EQ(cloud_.requestsTo("GET", QStringLiteral("/api/v1/users/me")).size(), 4);
    EXPECT_EQ(cloud_.requestsTo("PATCH", QStringLiteral("/api/v1/company")).size(), 2);
}

TEST_F(ApiClientTest, a401ArrivingAfterAnotherRefreshRetriesWithoutRefreshing) {
    signIn();
    const QString oldToken = *client_->jwtToken();
    cloud_.expireToken(oldToken);
    // The slow answer's 401 reaches the client after the fast request has refreshed.
    cloud_.route("GET", "/api/v1/slow", [oldToken](const HttpRequestRecord& request) -> std::optional<ScriptedResponse> {
        // The token decides the answer: the first try carries the old one and gets a 401 after 400
        // ms, and the retry carries the new one and gets a 200 at once.
        if (request.header("authorization") == "Bearer " + oldToken.toUtf8()) {
            ScriptedResponse refused = ScriptedResponse::json(401, R"({"error":"unauthorized"})");
            refused.delay = std::chrono::milliseconds(400);
            return refused;
        }
        return ScriptedResponse::json(200, R"({"slow":true})");
    });
    auto slow = client_->get(QStringLiteral("/slow"));
    auto fast = client_->get(QStringLiteral("/users/me"));
    // Waiting for the fast request first makes sure the token has been replaced; the slow 401 then
    // refers to a token the client no longer holds.
    EXPECT_EQ(runTask(std::move(fast)).statusCode, 200);
    EXPECT_EQ(runTask(std::move(slow)).body, QStringLiteral(R"({"slow":true})"));
    // The one refresh belongs to the fast request. The slow one must retry with the token already
    // in place, since a second refresh would be needless.
    EXPECT_EQ(refreshCalls_, 1);
    const auto slowRequests = cloud_.requestsTo("GET", QStringLiteral("/api/v1/slow"));
    ASSERT_EQ(slowRequests.size(), 2);
    EXPECT_EQ(slowRequests[1].header("authorization"), "Bearer " + client_->jwtToken()->toUtf8());
}

// How the refresh after a 401 ends, and what the request and the session make of it.
TEST_F(ApiClientTest, sessionRulesAfterA401) {
    // The ways a refresh can end. The first six and the last end the session; an unreachable
    // server and a 503 do not, because they say nothing about whether the session is still valid.
    enum class Refresh { none, answersFalse, throws400, throws401, throws403, throwsOther, unreachable, throws503,
                         newTokenStillRefused };
    struct Case {
        const char* name;
        Refresh refresh;
        QString message;
        std::optional<int> status;
        bool isInvalidated;
        QString reason;
    };
    const QString expired = QStringLiteral("Session expired");
    const Case cases[] = {
        {"no refresh function", Refresh::none, expired, 401, true, kUnauthorizedReason},
        {"refresh says no", Refresh::answersFalse, expired, 401, true, kRefreshFailedReason},
        {"refresh refused 400", Refresh::throws400, expired, 401, true, kRefreshFailedReason},
        {"refresh refused 401", Refresh::throws401, expired, 401, true, kRefreshFailedReason},
        {"refresh refused 403", Refresh::throws403, expired, 401, true, kRefreshFailedReason},
        {"refresh fails otherwise", Refresh::throwsOther, expired, 401, true, kRefreshFailedReason},
        {"refresh server unreachable", Refresh::unreachable, QStringLiteral("Network error during request: "),
         std::nullopt, false, {}},
        {"refresh answered 503", Refresh::throws503, QStringLiteral("HTTP Request failed with status code 503"), 503,
         false, {}},
        {"new token refused again", Refresh::newTokenStillRefused, expired, 401, true, kRetryRefusedReason},
    };
    const quint16 deadPort = closedPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An ended session stays with its client, so each case starts with a new one.
        auto client = makeClient();
        const QString token = cloud_.issueToken();
        client->setJwtToken(token);
        // Expired before its first use, so the request below is sure to meet a 401.
        cloud_.expireToken(token);
        QStringList reasons;
        client->setOnSessionExpired([&reasons](const QString& reason) { reasons.append(reason); });
        // The refresh function is stored in the client, so it refers to it by plain pointer. The
        // client lives until the end of this pass and outlasts the calls.
        ApiClient* raw = client.get();
        const Refresh refresh = c.refresh;
        if (refresh != Refresh::none) {
            client->setOnTokenRefresh([raw, refresh, deadPort, this]() -> QCoro::Task<bool> {
                switch (refresh) {
                case Refresh::none:
                case Refresh::answersFalse: co_return false;
                case Refresh::throws400: throw ApiException(QStringLiteral("refused"), 400);
                case Refresh::throws401: throw ApiException(QStringLiteral("refused"), 401);
                case Refresh::throws403: throw ApiException(QStringLiteral("refused"), 403);
                case Refresh::throwsOther: throw StateError(QStringLiteral("refresh_broken"));
                case Refresh::throws503: throw ApiException(QStringLiteral("HTTP Request failed with status code 503"), 503);
                case Refresh::unreachable: {
                    // The post fails with a network error that leaves through co_await, so the
                    // line after it is not reached and the error becomes the outcome of the
                    // refresh.
                    ApiClient dead(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(deadPort));
                    co_await dead.post(QStringLiteral("/auth/refresh"), Json::object());
                    co_return true;
                }
                case Refresh::newTokenStillRefused: {
                    // The new token is already expired when the client receives it. The refresh
                    // therefore reports success, yet the retry is refused.
                    const QString next = cloud_.issueToken();
                    cloud_.expireToken(next);
                    raw->setJwtToken(next);
                    co_return true;
                }
                }
                co_return false;
            });
        }
        const qsizetype before = cloud_.requests().size();
        const auto failure = failureOf(client->get(QStringLiteral("/api/v1/company")));
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->message().startsWith(c.message)) << failure->message().toStdString();
        EXPECT_EQ(failure->statusCode(), c.status);
        // The token must not leak into text that may end up in a log.
        EXPECT_FALSE(failure->toString().contains(token));
        EXPECT_EQ(client->isSessionInvalidated(), c.isInvalidated);
        EXPECT_EQ(reasons, c.isInvalidated ? QStringList{c.reason} : QStringList{});
        // With the session still alive there is nothing more to check: the steps below are about
        // an ended one.
        if (!c.isInvalidated) continue;
        EXPECT_FALSE(client->jwtToken().has_value());
        const qsizetype afterFailure = cloud_.requests().size();
        // Only a refresh that returned true leads to a retry, which makes two requests; the other
        // ended sessions stop after the first.
        EXPECT_EQ(afterFailure - before, refresh == Refresh::newTokenStillRefused ? 2 : 1);

        // Invalidated: a refused path sends nothing, an allowed one still goes out.
        const auto refused = failureOf(client->get(QStringLiteral("/api/v1/company")));
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message(), expired);
        EXPECT_EQ(cloud_.requests().size(), afterFailure);
        failureOf(client->get(QStringLiteral("/api/v1/releases/history")));
        EXPECT_EQ(cloud_.requests().size(), afterFailure + 1);
        // Neither the refused call nor the allowed one may report the end of the session a second
        // time.
        EXPECT_EQ(reasons.size(), 1);

        // An empty token leaves the session ended; a real one revives it.
        client->setJwtToken(QString());
        EXPECT_TRUE(client->isSessionInvalidated());
        client->setJwtToken(cloud_.issueToken());
        EXPECT_FALSE(client->isSessionInvalidated());
        EXPECT_FALSE(failureOf(client->get(QStringLiteral("/api/v1/company"))).has_value());
    }
}

// A 401 here means wrong credentials, not an expired token. The test signs in first so that a
// refresh function is present; otherwise a count of zero refreshes would prove nothing.
TEST_F(ApiClientTest, a401OnAnAuthPathIsAPlainFailure) {
    signIn();
    cloud_.route("POST", "/api/v1/auth/login", [](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
        return ScriptedResponse::json(401, R"({"error":"bad_credentials"})");
    });
    const auto failure =
        failureOf(client_->post(QStringLiteral("/auth/login"), Json{{"email", "a@b.c"}, {"password", "gizli-parola"}}));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message(), QStringLiteral("HTTP Request failed with status code 401"));
    EXPECT_EQ(failure->statusCode(), 401);
    EXPECT_EQ(failure->body(), QStringLiteral(R"({"error":"bad_credentials"})"));
    EXPECT_FALSE(failure->toString().contains(QStringLiteral("gizli-parola")));
    EXPECT_FALSE(client_->isSessionInvalidated());
    EXPECT_EQ(refreshCalls_, 0);
}

TEST_F(ApiClientTest, failuresOtherThan401) {
    cloud_.setRequireAuth(false);
    // 426 has a message of its own, while the 500 below gets the general one with its number. In
    // both cases the status stays readable on the exception.
    cloud_.sync().forceStatus(426);
    auto upgrade = failureOf(client_->post(QStringLiteral("/api/v4/sync/push"), Json::object()));
    ASSERT_TRUE(upgrade.has_value());
    EXPECT_EQ(upgrade->message(),
              QStringLiteral("Uygulama güncellemesi gerekli: sunucu daha yeni bir senkronizasyon protokolü istiyor."));
    EXPECT_EQ(upgrade->statusCode(), 426);
    EXPECT_EQ(upgrade->body(), QStringLiteral(R"({"error":"forced"})"));

    cloud_.sync().forceStatus(500);
    auto server = failureOf(client_->get(QStringLiteral("/api/v4/sync/pull")));
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(server->toString(), QStringLiteral("ApiException: HTTP Request failed with status code 500 (Status: 500)"));

    ApiClient dead(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closedPort()));
    auto refused = failureOf(dead.get(QStringLiteral("/company")));
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->message().startsWith(QStringLiteral("Network error during request: ")));
    // No answer came, so there is no status, and toString() writes null in its place.
    EXPECT_FALSE(refused->statusCode().has_value());
    EXPECT_TRUE(refused->toString().endsWith(QStringLiteral("(Status: null)")));
}

TEST_F(ApiClientTest, aLateHeadTimesOutWithTheShortLimit) {
    cloud_.setRequireAuth(false);
    // The answer comes after 1500 ms, far beyond the client's 200 ms, so the 408 is set by the
    // client and not sent by the server.
    cloud_.sync().delayAnswers(std::chrono::milliseconds(1500));
    auto client = makeClient(std::chrono::milliseconds(200));
    const auto failure = failureOf(client->get(QStringLiteral("/api/v4/sync/pull")));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->statusCode(), 408);
    EXPECT_EQ(failure->message(),
              QStringLiteral("Ağ bağlantısı zaman aşımına uğradı (20s). Lütfen bağlantınızı kontrol edin."));
}

TEST_F(ApiClientTest, bodiesDecodeByTheirCharset) {
    struct Case {
        const char* name;
        QByteArray contentType;
        QByteArray bytes;
        QString expected;
    };
    // Letters after a byte escape are written as escapes too, because C++ would read an a that
    // follows \xE7 as a further hex digit. The same word appears in Latin-1 and in UTF-8, so a
    // wrong charset shows up as a wrong text.
    const Case cases[] = {
        {"json without charset is UTF-8", "application/json", "{\"ad\":\"\xC5\x9E\x75\x62\x65\"}",
         QStringLiteral("{\"ad\":\"Şube\"}")},
        {"text without charset is Latin-1", "text/plain", "\xE7\x61\x79", QStringLiteral("çay")},
        {"named charset wins", "text/plain; charset=UTF-8", "\xC3\xA7\x61\x79", QStringLiteral("çay")},
        {"quoted Latin-1 charset on JSON", "application/json; charset=\"iso-8859-1\"", "\"\xFC\"",
         QStringLiteral("\"ü\"")},
    };
    cloud_.setRequireAuth(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler stays with the cloud after this pass, so it holds its own copies. Each pass
        // routes the same path again, and the newest route has to answer.
        const QByteArray contentType = c.contentType;
        const QByteArray bytes = c.bytes;
        cloud_.route("GET", "/api/v1/text", [contentType, bytes](const HttpRequestRecord&) -> std::optional<ScriptedResponse> {
            ScriptedResponse response;
            response.headers = {{"Content-Type", contentType}};
            response.body = bytes;
            return response;
        });
        EXPECT_EQ(runTask(client_->get(QStringLiteral("/text"))).body, c.expected);
    }
}

}  // namespace
}  // namespace korvala::testing
