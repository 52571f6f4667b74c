/*
 * Checks that one guard at a time holds a given name in a given folder, and that a later start can
 * ask the holder to come to the front. The lock belongs to the guard object: destroying it frees
 * the name for the next one. The request travels over a socket and is answered from the holder's
 * event loop, so the asking side has to run on another thread here.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <chrono>
#include <future>

#include "platform/single_instance_guard.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

using testing::TempDirTest;
using Outcome = SingleInstanceGuard::Outcome;

class SingleInstanceGuardTest : public TempDirTest {};

TEST_F(SingleInstanceGuardTest, OnlyOneHolderAtATimeAndTheLockEndsWithIt) {
    auto first = std::make_unique<SingleInstanceGuard>(QStringLiteral("KorvalaOS_App_Mutex"), path());
    EXPECT_EQ(first->acquire(), Outcome::firstInstance);
    EXPECT_EQ(first->acquire(), Outcome::firstInstance);  // asking again keeps it

    SingleInstanceGuard second(QStringLiteral("KorvalaOS_App_Mutex"), path());
    EXPECT_EQ(second.acquire(), Outcome::alreadyRunning);
    SingleInstanceGuard otherName(QStringLiteral("Other_Mutex"), path());
    EXPECT_EQ(otherName.acquire(), Outcome::firstInstance);

    first.reset();
    SingleInstanceGuard third(QStringLiteral("KorvalaOS_App_Mutex"), path());
    EXPECT_EQ(third.acquire(), Outcome::firstInstance);
}

TEST_F(SingleInstanceGuardTest, NoLockPossibleMeansRunWithoutProtection) {
    // A plain file stands where a folder is needed, so nothing can be created below it.
    ASSERT_TRUE(testing::writeFile(file("not-a-folder"), "x"));
    SingleInstanceGuard guard(QStringLiteral("KorvalaOS_App_Mutex"), file("not-a-folder/below"));
    EXPECT_EQ(guard.acquire(), Outcome::unavailable);
}

TEST_F(SingleInstanceGuardTest, ASecondStartAsksTheFirstToComeToTheFront) {
    SingleInstanceGuard first(QStringLiteral("KorvalaOS_App_Mutex"), path());
    ASSERT_EQ(first.acquire(), Outcome::firstInstance);
    QSignalSpy activations(&first, &SingleInstanceGuard::activationRequested);
    // Never calls acquire: asking needs only the same name and folder as the holder.
    const SingleInstanceGuard second(QStringLiteral("KorvalaOS_App_Mutex"), path());

    // The second start blocks on its socket like a separate process would; the first answers
    // from this thread's event loop.
    auto asked = std::async(std::launch::async, [&second] { return second.askRunningInstanceToActivate(5000); });
    QElapsedTimer waited;
    waited.start();
    // The 10 s bound lies above the 5 s the request may take, so a request that gives up is
    // reported as its own false answer and not as a timeout of this loop.
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(asked.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(activations.count(), 1);
}

TEST_F(SingleInstanceGuardTest, AskingWithNobodyListeningGivesUp) {
    const SingleInstanceGuard lonely(QStringLiteral("KorvalaOS_App_Mutex"), path());
    EXPECT_FALSE(lonely.askRunningInstanceToActivate(200));
}

}  // namespace
}  // namespace korvala
