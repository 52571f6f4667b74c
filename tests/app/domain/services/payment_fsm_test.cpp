/*
 * Drives the payment state machine through short lists of steps and checks where it ends up. Each
 * step is a named callable around one method call, so a table row can spell out a whole route as a
 * braced list. A helper replays such a list on a fresh machine, which keeps the rows independent
 * of each other. The first test covers accepted moves by their end state. The second applies one
 * further step that must throw, then compares the message and the state the machine was left in.
 */
#include <gtest/gtest.h>

#include <functional>

#include "domain/services/payment_fsm.h"
#include "platform/errors.h"

namespace korvala {
namespace {

using Step = std::function<void(PaymentFSM&)>;

// The arguments are fixed because these tests look at states and messages only.
const Step initiate = [](PaymentFSM& m) { m.initiate(QStringLiteral("pos-1"), QStringLiteral("key"), 10); };
const Step send = [](PaymentFSM& m) { m.sendToTerminal(); };
const Step authorize = [](PaymentFSM& m) { m.authorize(); };
const Step decline = [](PaymentFSM& m) { m.decline(); };
const Step cancel = [](PaymentFSM& m) { m.cancel(); };
const Step unreconciled = [](PaymentFSM& m) { m.markUnreconciled(); };
const Step timeout = [](PaymentFSM& m) { m.triggerTimeout(); };

// Replays the steps in order on a new machine and returns it by value. An empty list leaves the
// machine idle, which the "cancel when idle" row relies on. The refusal test calls this outside
// its try block, so a throw here means the route itself is broken.
PaymentFSM machineAfter(std::initializer_list<Step> steps) {
    PaymentFSM machine;
    for (const Step& step : steps) step(machine);
    return machine;
}

TEST(PaymentFSMTest, EveryAllowedTransition) {
    struct Case {
        const char* name;
        // An initializer_list only refers to its elements. The braces in the table create them
        // together with this member, so they live as long as the table does; a Case copied out of
        // the function would not take its steps along.
        std::initializer_list<Step> path;
        PaymentState end;
    };
    const Case cases[] = {
        {"initiate", {initiate}, PaymentState::initiated},
        {"send", {initiate, send}, PaymentState::terminalSent},
        {"cancel before the terminal", {initiate, cancel}, PaymentState::cancelled},
        {"approved", {initiate, send, authorize}, PaymentState::authorized},
        {"declined", {initiate, send, decline}, PaymentState::declined},
        {"cancelled on the terminal", {initiate, send, cancel}, PaymentState::cancelled},
        {"unknown answer", {initiate, send, unreconciled}, PaymentState::unreconciled},
        {"no answer", {initiate, send, timeout}, PaymentState::timeout},
        {"resend after timeout", {initiate, send, timeout, send}, PaymentState::terminalSent},
        {"late approval", {initiate, send, timeout, authorize}, PaymentState::authorized},
        {"late decline", {initiate, send, timeout, decline}, PaymentState::declined},
        {"cancel after timeout", {initiate, send, timeout, cancel}, PaymentState::cancelled},
        {"unreconciled after timeout", {initiate, send, timeout, unreconciled}, PaymentState::unreconciled},
        {"approved then unreconciled", {initiate, send, authorize, unreconciled}, PaymentState::unreconciled},
    };
    // A timeout is not an end: a resend, a late answer, a cancel and unreconciled are all accepted
    // from it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(machineAfter(c.path).state(), c.end);
    }
}

TEST(PaymentFSMTest, RefusedStepsNameTheStateAndKeepIt) {
    struct Case {
        const char* name;
        std::initializer_list<Step> path;
        Step refused;
        const char* message;
    };
    const Case cases[] = {
        {"authorize after initiate", {initiate}, authorize,
         "Invalid FSM transition: Attempted state modification from PaymentState.initiated which is not in allowed "
         "sources: [PaymentState.terminalSent, PaymentState.timeout]"},
        {"initiate twice", {initiate}, initiate,
         "Cannot initiate transaction: Payment FSM is in PaymentState.initiated state. Reset or complete the current "
         "transaction first."},
        {"timeout twice", {initiate, send, timeout}, timeout,
         "Invalid FSM transition: Attempted state modification from PaymentState.timeout which is not in allowed "
         "sources: [PaymentState.terminalSent]"},
        {"decline after approval", {initiate, send, authorize}, decline,
         "Invalid FSM transition: Attempted state modification from PaymentState.authorized which is not in allowed "
         "sources: [PaymentState.terminalSent, PaymentState.timeout]"},
        {"cancel when idle", {}, cancel,
         "Invalid FSM transition: Attempted state modification from PaymentState.idle which is not in allowed "
         "sources: [PaymentState.initiated, PaymentState.terminalSent, PaymentState.timeout]"},
        {"declined is final", {initiate, send, decline}, unreconciled,
         "Invalid FSM transition: Attempted state modification from PaymentState.declined which is not in allowed "
         "sources: [PaymentState.authorized, PaymentState.terminalSent, PaymentState.timeout]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentFSM machine = machineAfter(c.path);
        // Read after the path and before the refused step, so it is the state that must survive
        // the throw.
        const PaymentState before = machine.state();
        try {
            c.refused(machine);
            // Reached only when the step did not throw; without it an accepted step would skip the
            // message check unnoticed.
            ADD_FAILURE() << "allowed";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(machine.state(), before);
    }
}

}  // namespace
}  // namespace korvala
