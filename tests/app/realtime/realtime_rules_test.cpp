/*
 * Checks the realtime rules that need no connection: retry delays, redaction of secrets, the
 * topics of an event type, and the reading and writing of messages. Most tests run a table of
 * inputs through one static function and name the failing row in the output. The retry test
 * samples random delays instead, from a generator with a fixed seed, so its result repeats from
 * run to run.
 */
#include <gtest/gtest.h>

#include <random>

#include "infrastructure/realtime/event_dispatcher.h"
#include "infrastructure/realtime/event_parser.h"
#include "infrastructure/realtime/reconnect_manager.h"
#include "infrastructure/realtime/secret_redaction.h"

namespace korvala::testing {
namespace {

TEST(ReconnectManagerTest, delaysStayWithinTheirBoundsForEveryAttempt) {
    struct Bound {
        int attempt;
        int lowest;
        int highest;
    };
    // The bounds fit a delay that starts at 2000 ms, doubles per attempt and spreads by 20
    // percent. Attempt 2 gives 4000, so 3200 to 4800. Attempt 1 has 2000 as its floor instead of
    // 1600. From attempt 6 on the doubled value, 64000, is cut to 60000 before the spread, so a
    // delay can still reach 72000.
    const std::vector<Bound> bounds{{1, 2000, 2400}, {2, 3200, 4800}, {3, 6400, 9600}, {4, 12800, 19200},
                                    {5, 25600, 38400}, {6, 48000, 72000}, {7, 48000, 72000}, {20, 48000, 72000}};
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (const Bound& bound : bounds) {
        SCOPED_TRACE(bound.attempt);
        int seenLow = INT32_MAX;
        int seenHigh = 0;
        for (int draw = 0; draw < 2000; ++draw) {
            // A new manager per draw starts from zero attempts, while all of them take their
            // numbers from the one shared generator.
            ReconnectManager manager({}, [&] { return uniform(generator); });
            for (int step = 0; step < bound.attempt; ++step) manager.incrementAttempt();
            // The delay may be dereferenced because at least one attempt was counted; without one
            // it is empty, as the end of the test shows.
            const int delay = static_cast<int>(manager.getNextDelay()->count());
            seenLow = std::min(seenLow, delay);
            seenHigh = std::max(seenHigh, delay);
        }
        EXPECT_GE(seenLow, bound.lowest);
        EXPECT_LE(seenHigh, bound.highest);
        // The draws spread over the range, not one corner of it.
        EXPECT_LT(seenLow, bound.lowest + (bound.highest - bound.lowest) / 10);
        EXPECT_GT(seenHigh, bound.highest - (bound.highest - bound.lowest) / 10);
    }
    ReconnectManager fresh;
    EXPECT_FALSE(fresh.getNextDelay().has_value());
    fresh.incrementAttempt();
    fresh.reset();
    EXPECT_FALSE(fresh.getNextDelay().has_value());
}

TEST(SecretRedactionTest, tokensTicketsBearersAndWebTokensAreBlottedOut) {
    struct Case {
        QString text;
        QString redacted;
    };
    // A key matches in any case and keeps its spelling, and its value ends at an ampersand or a
    // blank. The bearer word is rewritten with a capital, and a three-part web token is replaced
    // without any key before it. Longer words such as tokens are left alone.
    const std::vector<Case> cases{
        {"WebSocketException: wss://cloud.example/api/v1/realtime/live?ticket=tk-9f8e&reconnectCount=3 refused",
         "WebSocketException: wss://cloud.example/api/v1/realtime/live?ticket=[REDACTED]&reconnectCount=3 refused"},
        {"GET /x?a=1&Token=s3cr3t done", "GET /x?a=1&Token=[REDACTED] done"},
        {"header Authorization: bearer 12ab-cd was refused", "header Authorization: Bearer [REDACTED] was refused"},
        {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln-_x in body", "jwt [JWT_REDACTED] in body"},
        {"tokens=5 and ticketing are words", "tokens=5 and ticketing are words"},
        {"Bilet alınamadı (Status: 503)", "Bilet alınamadı (Status: 503)"},
    };
    for (const Case& c : cases) EXPECT_EQ(redactSecrets(c.text), c.redacted) << c.text.toStdString();
}

TEST(EventDispatcherTest, eventTypesFindTheirTopicsByKeyword) {
    struct Case {
        const char* type;
        QStringList topics;
    };
    // Matching ignores case and can yield several topics, in a fixed order. A reset goes to
    // general even when the type also names orders or inventory, and so does a type without a
    // known keyword, including the empty one.
    const std::vector<Case> cases{
        {"order_created", {"orders"}},
        {"SALE_PAYMENT_ADDED", {"orders", "payments"}},
        {"inventory_reset", {"general"}},
        {"order.reset.requested", {"general"}},
        {"price_changed", {"inventory"}},
        {"customer_balance_changed", {"customers"}},
        {"product_updated", {"general"}},
        // "log" inside a longer word is no sign-in: a catalogue changed products.
        {"catalog_imported", {"general"}},
        {"dialog_closed", {"general"}},
        {"user_login", {"auth"}},
        {"logout_forced", {"auth"}},
        {"audit.log.written", {"auth"}},
        {"print_job_queued", {"hardware"}},
        {"hardware_device_online", {"hardware"}},
        {"settings_changed", {"settings"}},
        {"daily_report_ready", {"reports"}},
        {"", {"general"}},
    };
    for (const Case& c : cases) EXPECT_EQ(EventDispatcher::topicsOf(QString::fromLatin1(c.type)), c.topics) << c.type;
}

TEST(EventParserTest, onlyWellFormedEventsAndControlMessagesAreRead) {
    struct Case {
        const char* text;
        bool isEvent;
        bool isPong;
    };
    // An event needs type and tenantId as texts and a payload key holding an object or null. The
    // version may be left out, but a text in its place spoils the event. A control message may
    // carry unknown extra keys.
    const std::vector<Case> cases{
        {R"({"type":"order_created","tenantId":"c-1","payload":{"id":"o-1"},"version":2})", true, false},
        {R"({"type":"x","tenantId":"c-1","payload":null})", true, false},
        {"not json", false, false},
        {R"(["type","tenantId","payload"])", false, false},
        {R"({"type":"x","tenantId":"c-1"})", false, false},
        {R"({"type":"x","payload":{}})", false, false},
        {R"({"tenantId":"c","payload":{}})", false, false},
        {R"({"type":"x","tenantId":"c-1","payload":[1]})", false, false},
        {R"({"type":"x","tenantId":"c-1","payload":{},"version":"2"})", false, false},
        {R"({"type":7,"tenantId":"c-1","payload":{}})", false, false},
        {R"({"action":"pong","status":"ok","extra":{"a":1}})", false, true},
        {R"({"action":5})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(EventParser::parseEvent(text).has_value(), c.isEvent);
        const auto control = EventParser::parseRawMessage(text);
        // Text that yields no control message counts as no pong, so event rows pass through the
        // same check.
        EXPECT_EQ(control && control->action == QLatin1String("pong"), c.isPong);
    }
    const auto parsed = EventParser::parseEvent(QStringLiteral(
        R"({"id":"e-1","type":"order_created","tenantId":"c-1","payload":{"id":"o-1"},"version":2,"timestamp":"2026-03-01T10:00:00Z"})"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->version, 2);
    // The time is written back with milliseconds although the input had none, and the absent
    // correlationId prints as an empty text.
    EXPECT_EQ(parsed->timestamp.toUtcIso(), QStringLiteral("2026-03-01T10:00:00.000Z"));
    EXPECT_EQ(parsed->toString(), QStringLiteral("RealtimeEvent(id: e-1, type: order_created, tenantId: c-1, correlationId: )"));
}

TEST(RealtimeMessageTest, controlMessagesLeaveOutWhatIsAbsent) {
    // Comparing whole strings checks the key order too, and shows that a ping carries neither an
    // empty topic nor a null correlationId.
    EXPECT_EQ(RealtimeMessage::ping().toJson(), QStringLiteral(R"({"action":"ping"})"));
    EXPECT_EQ(RealtimeMessage::subscribe(QStringLiteral("tenant/c-1/orders"), QStringLiteral("re-sub-1")).toJson(),
              QStringLiteral(R"({"action":"subscribe","topic":"tenant/c-1/orders","correlationId":"re-sub-1"})"));
}

}  // namespace
}  // namespace korvala::testing
