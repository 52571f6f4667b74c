#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTest>

#include "runner_on_display.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// The built runner on a display of its own, with a fresh home, against the cloud stand-in.
class RealRunnerTest : public TempDirTest {
protected:
    // The screen the runner shows now, kept under the build folder for a person to look at.
    ::testing::AssertionResult keepScreen(RunnerOnDisplay& runner, const QString& name) {
        const QDir screens(korvala::testing::buildPath(QStringLiteral("screens/runner")));
        if (!screens.mkpath(QStringLiteral("."))) return ::testing::AssertionFailure() << "no folder for the screens";
        // settledScreen wants a picture that differs from the last one kept and then holds still
        // for three frames, so two calls with no change on screen between them fail the second.
        const std::optional<QImage> screen = runner.settledScreen();
        if (!screen) return ::testing::AssertionFailure() << "the window showed nothing new for " << name.toStdString();
        if (!screen->save(screens.filePath(name + QStringLiteral(".png")))) {
            return ::testing::AssertionFailure() << "cannot write " << name.toStdString();
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(RealRunnerTest, OnAFreshHomeSignsInToTheSeededShopAndReachesTheCounter) {
    const QString missing = RunnerOnDisplay::missingTools();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    StandinProcess cloud(QStringLiteral("korvala-cloud-standin"),
                         {QStringLiteral("--data"), file(QStringLiteral("cloud.sqlite")), QStringLiteral("--seed-shop")});
    ASSERT_TRUE(cloud.start()) << cloud.errors().toStdString();
    // Declared after cloud and so destroyed before it: the program is stopped while its server
    // still exists, even when an ASSERT leaves early.
    RunnerOnDisplay runner(file(QStringLiteral("runner")), cloud.address());
    // start() runs the program under a 120 second limit, which all the steps below share.
    ASSERT_TRUE(runner.start()) << runner.transcript().toStdString();

    ASSERT_TRUE(runner.waitForLine("route /login", 30000)) << runner.transcript().toStdString();
    // Must come before any key: it sets the focus by hand and finds the rectangle the pictures are
    // cut to.
    ASSERT_TRUE(runner.focusWindow()) << runner.transcript().toStdString();
    EXPECT_TRUE(keepScreen(runner, QStringLiteral("1-login")));

    // The page's first focus is "Giriş Yap".
    ASSERT_TRUE(runner.key(QStringLiteral("space")));
    ASSERT_TRUE(runner.waitForLine("route /login/form", 60'000)) << runner.transcript().toStdString();
    ASSERT_TRUE(runner.type(QStringLiteral("deneme@korvala.test")));
    ASSERT_TRUE(runner.key(QStringLiteral("Return")));
    ASSERT_TRUE(runner.type(QStringLiteral("Deneme.2026")));
    // Taken before Return, which sends the form and leaves the page.
    EXPECT_TRUE(keepScreen(runner, QStringLiteral("2-login-form")));
    ASSERT_TRUE(runner.key(QStringLiteral("Return")));
    // Whole lines are compared, so "route /" does not match "route /login".
    ASSERT_TRUE(runner.waitForLine("route /", 30000)) << runner.transcript().toStdString();
    EXPECT_TRUE(keepScreen(runner, QStringLiteral("3-home")));

    // The first pass after the sign-in pulls, and the signed-in program asks nothing the
    // stand-in cannot answer.
    QStringList requests;
    const auto hasPulled = [&] {
        for (const QString& line : QString::fromUtf8(cloud.errors()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            requests << line;
        }
        const qsizetype signedIn = requests.indexOf(QStringLiteral("POST /api/v1/auth/login 200"));
        // The search starts at the sign-in, so an earlier pull does not count.
        return signedIn >= 0 && requests.indexOf(QStringLiteral("GET /api/v4/sync/pull 200"), signedIn) > signedIn;
    };
    EXPECT_TRUE(QTest::qWaitFor(hasPulled, 30000)) << requests.join(QLatin1Char('\n')).toStdString();
    const qsizetype signedIn = requests.indexOf(QStringLiteral("POST /api/v1/auth/login 200"));
    QStringList refused;
    // signedIn is -1 if the wait above failed, as EXPECT lets the test go on; qMax then starts at
    // the first line.
    for (qsizetype index = qMax<qsizetype>(signedIn, 0); index < requests.size(); ++index) {
        // The status is the last word: "GET /api/v4/sync/pull 200" gives 200. A line ending in no
        // number gives 0 and is passed over.
        const int status = requests[index].section(QLatin1Char(' '), -1).toInt();
        if (status >= 400) refused << requests[index];
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();

    // Tab reaches the shell's tabs, the arrow moves to "Satış".
    ASSERT_TRUE(runner.key(QStringLiteral("Tab")));
    ASSERT_TRUE(runner.key(QStringLiteral("Right")));
    ASSERT_TRUE(runner.waitForLine("route /sales", 60'000)) << runner.transcript().toStdString();
    EXPECT_TRUE(keepScreen(runner, QStringLiteral("4-counter")));

    EXPECT_TRUE(cloud.isRunning());
    // A running program must end within 15 seconds of SIGTERM, and its display's lock file must go
    // too.
    EXPECT_TRUE(runner.stop()) << runner.transcript().toStdString();
}

}  // namespace
}  // namespace korvala::testing
