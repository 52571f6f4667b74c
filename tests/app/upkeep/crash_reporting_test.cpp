/*
 * Logs errors through a real TelemetryService connected to a CrashReporter and checks what arrives
 * at a local HTTP server. The path is the same throughout: installCrashReporting links the two, a
 * log call queues an event, and the event loop has to turn before it is sent. The tests therefore
 * pump events and watch pendingCount next to the server's request list. They cover which errors
 * are forwarded, what an event contains, unusable addresses, slow answers and what is logged when
 * the server refuses.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "domain/exceptions/auth_exception.h"
#include "infrastructure/network/api_exception.h"
#include "infrastructure/services/telemetry_bridge.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/crash_reporter.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

class CrashReportingTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The server must listen before dsn() is used, because the address contains its port.
        ASSERT_TRUE(server_.listen());
        server_.script("POST", QStringLiteral("/api/7/events"), ScriptedResponse::json(200, "{}"));
        telemetry_ = std::make_unique<TelemetryService>(file(QStringLiteral("telemetry.jsonl")));
    }
    // The user part carries the key and the path carries the number 7, which has to come back in
    // the scripted path /api/7/events.
    QString dsn() const { return QStringLiteral("http://public-key-1@127.0.0.1:%1/7").arg(server_.port()); }

    FakeHttpServer server_;
    std::unique_ptr<TelemetryService> telemetry_;
};

TEST_F(CrashReportingTest, noiseIsFilteredOutAndEverythingElseIsSent) {
    struct Case {
        const char* name;
        // Takes the service as an argument, so a row can use either logError or logStructured.
        std::function<void(TelemetryService&)> log;
        bool isSent;
    };
    // For an ApiException the status decides: 500 and 404 are sent, while 401, 403, a time-out and
    // a missing status are held back. The level counts too: the StateError sent in the first row
    // is dropped when it is logged as a warning in the last.
    const std::vector<Case> cases = {
        {"state error", [](TelemetryService& t) { t.logError(StateError(QStringLiteral("bozuk")), {}, QStringLiteral("a")); },
         true},
        {"api 500", [](TelemetryService& t) { t.logError(ApiException(QStringLiteral("x"), 500), {}, QStringLiteral("a")); },
         true},
        {"api 404", [](TelemetryService& t) { t.logError(ApiException(QStringLiteral("x"), 404), {}, QStringLiteral("a")); },
         true},
        {"api 401", [](TelemetryService& t) { t.logError(ApiException(QStringLiteral("x"), 401), {}, QStringLiteral("a")); },
         false},
        {"api 403", [](TelemetryService& t) { t.logError(ApiException(QStringLiteral("x"), 403), {}, QStringLiteral("a")); },
         false},
        {"api time-out", [](TelemetryService& t) { t.logError(ApiException::timeout(), {}, QStringLiteral("a")); }, false},
        {"api without status",
         [](TelemetryService& t) { t.logError(ApiException(QStringLiteral("Network error")), {}, QStringLiteral("a")); },
         false},
        {"auth", [](TelemetryService& t) { t.logError(AuthException(QStringLiteral("Hatalı şifre")), {}, QStringLiteral("a")); },
         false},
        {"network code",
         [](TelemetryService& t) {
             t.logError(AppError(AppErrorCode::network, QStringLiteral("offline")), {}, QStringLiteral("a"));
         },
         false},
        {"record without an error",
         [](TelemetryService& t) {
             // No exception object is involved here; the error level of the record is enough to
             // have it sent.
             t.logStructured(QStringLiteral("sync_core_next_stalled"), TelemetryLevel::error, Json{{"error", "x"}});
         },
         true},
        {"critical record", [](TelemetryService& t) { t.logStructured(QStringLiteral("db"), TelemetryLevel::critical); },
         true},
        {"warning is not a crash",
         [](TelemetryService& t) {
             t.logError(StateError(QStringLiteral("x")), {}, QStringLiteral("a"), TelemetryLevel::warning);
         },
         false},
    };
    CrashReporter reporter(dsn());
    installCrashReporting(*telemetry_, reporter, QStringLiteral("1.5.3+411"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps its requests across the cases, so each case is measured against the
        // count at its start.
        const qsizetype before = server_.requests().size();
        c.log(*telemetry_);
        if (c.isSent) {
            ASSERT_TRUE(server_.waitForRequests(static_cast<int>(before) + 1));
        } else {
            // Nothing signals that an event was not sent. The loop is turned a few times to give a
            // wrong send its chance, and the empty queue then shows that none is waiting.
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
            EXPECT_EQ(reporter.pendingCount(), 0);
        }
        EXPECT_EQ(server_.requests().size(), before + (c.isSent ? 1 : 0));
        // The next case starts once this one's send is over.
        while (reporter.pendingCount() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// The mask replaces the value and keeps the field name: "api_key" is still present, with "***" in
// place of its content, while "sale_id" passes unchanged.
TEST_F(CrashReportingTest, anEventCarriesMaskedFieldsAndTheKeyOnlyInItsHeader) {
    CrashReporter reporter(dsn());
    installCrashReporting(*telemetry_, reporter, QStringLiteral("1.5.3+411"));
    telemetry_->logStructured(QStringLiteral("payment_failed"), TelemetryLevel::error,
                              Json{{"sale_id", "s-1"}, {"api_key", "sk-live"}, {"refresh_token", "r-1"}});
    ASSERT_TRUE(server_.waitForRequests(1));
    const HttpRequestRecord& sent = server_.requests().front();
    EXPECT_EQ(sent.header("x-crash-report-key"), "public-key-1");
    const Json event = parseJson(sent.body);
    EXPECT_EQ(event["event"], "payment_failed");
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["release"], "1.5.3+411");
    EXPECT_EQ(event["fields"]["sale_id"], "s-1");
    EXPECT_EQ(event["fields"]["api_key"], "***");
    EXPECT_EQ(event["fields"]["refresh_token"], "***");
    // Searches the raw body, so a copy outside the "fields" object would be noticed as well.
    EXPECT_FALSE(sent.body.contains("sk-live"));
    EXPECT_FALSE(sent.body.contains("public-key-1"));
    // The key is taken out of the address too, not just added to the header.
    EXPECT_EQ(reporter.endpoint().userName(), QString());
}

// The addresses are unusable in different ways: empty, blank, not a URL, without a key and with a
// scheme other than HTTP. Installing the reporter and logging must still work with each of them.
TEST_F(CrashReportingTest, withoutAUsableDsnNothingIsSentAndNothingFails) {
    for (const QString& dsn : {QString(), QStringLiteral("   "), QStringLiteral("not a url"),
                               QStringLiteral("http://127.0.0.1:1/7"), QStringLiteral("ftp://k@127.0.0.1/7")}) {
        SCOPED_TRACE(dsn.toStdString());
        CrashReporter reporter(dsn);
        EXPECT_FALSE(reporter.isEnabled());
        installCrashReporting(*telemetry_, reporter, QStringLiteral("1.0.0"));
        telemetry_->logError(StateError(QStringLiteral("x")), {}, QStringLiteral("a"));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(reporter.pendingCount(), 0);
    }
    EXPECT_TRUE(server_.requests().isEmpty());
}

// The scripted delay of 2000 ms is far above the reporter's limit of 100 ms, so a send that waited
// for such an answer would be cut off.
TEST_F(CrashReportingTest, anUnreachableOrSilentServiceNeverHoldsTheCaller) {
    server_.script("POST", QStringLiteral("/api/7/events"),
                   ScriptedResponse{200, {}, "{}", std::chrono::milliseconds(2000), false});
    CrashReporter reporter(dsn(), std::chrono::milliseconds(100));
    installCrashReporting(*telemetry_, reporter, QStringLiteral("1.0.0"));
    telemetry_->logError(StateError(QStringLiteral("one")), {}, QStringLiteral("a"));
    telemetry_->logError(StateError(QStringLiteral("two")), {}, QStringLiteral("a"));
    // No event loop has run since the two log calls, so both events are still queued. This is what
    // shows that logging returns without waiting for the network.
    EXPECT_EQ(reporter.pendingCount(), 2);
    // Both give up after their limit, one after the other.
    QElapsedTimer elapsed;
    elapsed.start();
    // The 5000 ms bound turns a stuck queue into a failed check instead of a hanging test; the 50
    // ms wait makes sure the condition is tested again even when no event arrives.
    while (reporter.pendingCount() > 0 && elapsed.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(reporter.pendingCount(), 0);
    // Both requests reached the server, so the end of the first did not discard the second.
    EXPECT_EQ(server_.requests().size(), 2);
}

// Qt takes a plain function as message handler, which cannot capture, so the lines are collected
// in a global list that the test clears first.
QStringList loggedLines;
void captureLine(QtMsgType, const QMessageLogContext&, const QString& line) { loggedLines << line; }

TEST_F(CrashReportingTest, aRefusedEventIsLoggedWithoutTheKey) {
    // The first answer (scripted at set-up) accepts; the second refuses.
    server_.script("POST", QStringLiteral("/api/7/events"), ScriptedResponse::json(403, "{\"error\": \"bad key\"}"));
    loggedLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLine);
    {
        // The inner block ends the reporter's life while the capturing handler is still installed,
        // so lines written during its destruction are searched too.
        CrashReporter reporter(dsn());
        installCrashReporting(*telemetry_, reporter, QStringLiteral("1.0.0"));
        telemetry_->logError(StateError(QStringLiteral("x")), {}, QStringLiteral("a"));
        telemetry_->logError(StateError(QStringLiteral("y")), {}, QStringLiteral("a"));
        QElapsedTimer elapsed;
        elapsed.start();
        while (reporter.pendingCount() > 0 && elapsed.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        // Detaches the reporter before it goes out of scope, since telemetry_ outlives it.
        telemetry_->setCrashForwarder({});
    }
    // Restored before the assertions: a failing ASSERT leaves the test at once, and the capturing
    // handler would stay in place for later tests.
    qInstallMessageHandler(previous);
    // Without this check, the search for the key would also pass if the reporter had logged
    // nothing at all.
    ASSERT_FALSE(loggedLines.filter(QStringLiteral("[CrashReporter]")).isEmpty());
    EXPECT_TRUE(loggedLines.filter(QStringLiteral("public-key-1")).isEmpty()) << loggedLines.join('\n').toStdString();
}

}  // namespace
}  // namespace korvala::testing
