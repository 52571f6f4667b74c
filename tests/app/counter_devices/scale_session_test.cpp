/*
 * Checks the weighing session as a state machine: readings go in, and a state or an accepted
 * weight comes out. A small script of steps is run against a session on a manual clock, and each
 * step leaves one log entry, so a table row reads as a story of one weighing. The table covers the
 * stability window, the zero band, the minimum weight, stale readings and the rules after an
 * accept. Separate tests cover a session that was not started and a refused start.
 */
#include <gtest/gtest.h>

#include "domain/hardware/hardware_status.h"
#include "domain/hardware/scale_session.h"
#include "platform/errors.h"
#include "platform/timestamp.h"

namespace korvala {
namespace {

// One step of a weighing: a reading (grams, flags, age), start, or accept.
struct Step {
    enum class Kind { reading, start, accept } kind = Kind::reading;
    std::int64_t grams = 0;
    bool stable = true;
    bool overload = false;
    // Positive for a reading taken before the session's clock time, negative for one ahead of it.
    std::int64_t ageMicros = 0;
    // Empty means the next number from the counter in run; a value lets a row send an earlier
    // number again.
    std::optional<std::int64_t> sequence{};
};

Step weigh(std::int64_t grams, bool stable = true) { return {Step::Kind::reading, grams, stable}; }
Step overload(std::int64_t grams) { return {Step::Kind::reading, grams, true, true}; }
Step aged(std::int64_t grams, std::int64_t ageMicros) { return {Step::Kind::reading, grams, true, false, ageMicros}; }
Step again(std::int64_t grams, std::int64_t sequence) { return {Step::Kind::reading, grams, true, false, 0, sequence}; }
Step start() { return {Step::Kind::start}; }
Step accept() { return {Step::Kind::accept}; }

// Cuts the enum's type name off, so the logs hold "measuring" rather than
// "ScaleSessionState.measuring".
QString stateName(ScaleSessionState state) { return toString(state).mid(QStringLiteral("ScaleSessionState.").size()); }

// Runs the steps on a fresh started session; one entry per step: the state, or what accept gave.
QStringList run(std::int64_t minimumGrams, const std::vector<Step>& steps) {
    // Nothing moves this clock, so a reading's age depends only on the step's ageMicros.
    ManualClock clock;
    ScaleSession session(minimumGrams, clock);
    // The session is started before the first step, which is why rows need a start step only after
    // an accept.
    session.start(QStringLiteral("urun-1"));
    QStringList log;
    std::int64_t sequence = 0;
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Kind::start:
                session.start(QStringLiteral("urun-1"));
                log.append(stateName(session.state()));
                break;
            case Step::Kind::accept:
                try {
                    const ScaleReading accepted = session.accept();
                    log.append(QStringLiteral("accepted #%1 %2 g").arg(accepted.sequence).arg(accepted.grams));
                } catch (const HardwareFailure& failure) {
                    // The state is logged with the code to show that a refused accept leaves it as
                    // it was, for example "SCALE_NOT_STABLE measuring".
                    log.append(failure.code() + QStringLiteral(" ") + stateName(session.state()));
                }
                break;
            case Step::Kind::reading: {
                ScaleReading reading;
                // The argument of value_or is evaluated either way, so the counter moves on even
                // for a step with its own number. Numbers therefore count every reading: in the
                // first table row the empty pan is 1 and the accepted 122 g is 4.
                reading.sequence = step.sequence.value_or(++sequence);
                reading.grams = step.grams;
                reading.stable = step.stable;
                reading.overload = step.overload;
                // An age of 2'000'000 puts the reading two seconds before now, and a negative age
                // puts it after now.
                reading.receivedAt = Timestamp::fromMicroseconds(clock.now().microseconds() - step.ageMicros);
                session.addReading(reading);
                log.append(stateName(session.state()));
                break;
            }
        }
    }
    return log;
}

TEST(ScaleSessionTest, WeighingsAsEventLogs) {
    struct Case {
        const char* name;
        std::int64_t minimum;
        std::vector<Step> steps;
        QStringList log;
    };
    // Stable needs the last three readings to be flagged stable and to lie within 3 g. 120, 124,
    // 121 spread 4 g and keep measuring; with 122 the window is 124, 121, 122, spread 3 g, and is
    // stable. One unstable flag holds the session back until three newer readings have pushed it
    // out. From -5 to 5 g the pan counts as empty, 6 g is merely below the minimum of 50, and -6 g
    // is an error. A reading below the minimum empties the window, so 49 g means three fresh
    // readings are needed.
    const std::vector<Case> cases{
        {"empty pan then three agreeing readings", 50,
         {weigh(0), weigh(120), weigh(121), weigh(122), accept()},
         {"waitingForWeight", "measuring", "measuring", "stable", "accepted #4 122 g"}},
        {"first weight after opening counts without an empty pan", 50,
         {weigh(300), weigh(300), weigh(300)}, {"measuring", "measuring", "stable"}},
        {"spread of 4 g waits, a window of spread 3 g is stable", 50,
         {weigh(120), weigh(124), weigh(121), weigh(122)}, {"measuring", "measuring", "measuring", "stable"}},
        {"an unstable flag inside the window", 50,
         {weigh(200), weigh(200, false), weigh(200), weigh(200), weigh(200)},
         {"measuring", "measuring", "measuring", "measuring", "stable"}},
        {"stable goes through measuring on every reading", 50,
         {weigh(200), weigh(200), weigh(200), weigh(201), weigh(210)},
         {"measuring", "measuring", "stable", "stable", "measuring"}},
        {"edges of the zero band", 50,
         {weigh(300), weigh(5), weigh(300), weigh(-5), weigh(300), weigh(6), weigh(-6)},
         {"measuring", "waitingForWeight", "measuring", "waitingForWeight", "measuring", "waitingForWeight", "error"}},
        {"below the minimum empties the window", 50,
         {weigh(100), weigh(100), weigh(49), weigh(50), weigh(50), weigh(50)},
         {"measuring", "measuring", "waitingForWeight", "measuring", "measuring", "stable"}},
        {"overload and below -5 g go to error and back", 50,
         {weigh(300), overload(300), weigh(300), overload(0), weigh(-6), weigh(-5), weigh(300)},
         {"measuring", "error", "measuring", "error", "error", "waitingForWeight", "measuring"}},
        {"from error a light weight waits for weight", 50,
         {overload(10), weigh(20)}, {"error", "waitingForWeight"}},
        {"after accept an empty pan comes first", 50,
         {weigh(300), weigh(300), weigh(300), accept(), weigh(300), start(), weigh(300), weigh(2), weigh(300)},
         {"measuring", "measuring", "stable", "accepted #3 300 g", "accepted", "waitingForZero", "waitingForZero",
          "waitingForWeight", "measuring"}},
        {"after accept an error recovers to waiting for zero", 50,
         {weigh(300), weigh(300), weigh(300), accept(), start(), overload(300), weigh(300)},
         {"measuring", "measuring", "stable", "accepted #3 300 g", "waitingForZero", "error", "waitingForZero"}},
        {"readings exactly 2 s old or ahead count, just over 2 s do not", 50,
         {aged(300, 2'000'000), aged(300, -2'000'000), aged(300, 2'000'001), aged(300, -2'000'001), aged(300, 0)},
         {"measuring", "measuring", "measuring", "measuring", "stable"}},
        {"stale readings are ignored in error too", 50,
         {overload(300), aged(0, 2'500'000), aged(0, -2'500'000)}, {"error", "error", "error"}},
        {"accept twice", 50,
         {weigh(300), weigh(300), weigh(300), accept(), accept()},
         {"measuring", "measuring", "stable", "accepted #3 300 g", "SCALE_NOT_STABLE accepted"}},
        {"accept while measuring", 50, {weigh(300), accept()}, {"measuring", "SCALE_NOT_STABLE measuring"}},
        {"the reading accepted last cannot be accepted again", 50,
         {again(300, 1), again(300, 2), again(300, 3), accept(), start(), again(0, 4), again(300, 1), again(300, 2),
          again(300, 3), accept()},
         {"measuring", "measuring", "stable", "accepted #3 300 g", "waitingForZero", "waitingForWeight", "measuring",
          "measuring", "stable", "SCALE_DUPLICATE_READING stable"}},
        {"minimum 0 takes a weight just above the zero band", 0,
         {weigh(6), weigh(6), weigh(6)}, {"measuring", "measuring", "stable"}},
    };
    // Each row runs on a new session, so no accepted reading or window carries over. After an
    // accept, start leads to waitingForZero, and the pan must be seen empty before a weight counts
    // again. Reading 3 sent again after that can make the session stable, but accept refuses it as
    // a duplicate.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(run(item.minimum, item.steps), item.log);
    }
}

TEST(ScaleSessionTest, ReadingsBeforeStartAreIgnored) {
    ManualClock clock;
    ScaleSession session(50, clock);
    ScaleReading reading;
    reading.grams = 300;
    // Stamped with the current time, so the reading is ignored for the missing start and not for
    // its age.
    reading.receivedAt = clock.now();
    session.addReading(reading);
    EXPECT_EQ(session.state(), ScaleSessionState::idle);
    EXPECT_EQ(toString(session.state()), QStringLiteral("ScaleSessionState.idle"));
}

TEST(ScaleSessionTest, ABlankProductIdIsRefusedAndChangesNothing) {
    ManualClock clock;
    ScaleSession session(50, clock);
    session.start(QStringLiteral("urun-1"));
    ScaleReading reading;
    reading.grams = 300;
    reading.receivedAt = clock.now();
    // Puts the session into measuring with one reading in its window, so a start that reset
    // anything would show in the checks below.
    session.addReading(reading);
    // Null, spaces only, and tab with newline: whitespace alone counts as blank.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")}) {
        SCOPED_TRACE(blank.toStdString());
        try {
            session.start(blank);
            ADD_FAILURE() << "no error";
        } catch (const ArgumentError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("productId")));
        }
        // The refusal has to come before any change: both the state and the collected reading are
        // still there.
        EXPECT_EQ(session.state(), ScaleSessionState::measuring);
        EXPECT_EQ(session.window().size(), 1u);
    }
}

}  // namespace
}  // namespace korvala
