#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/guarded_task_runner.h"
#include "support/own_home.h"

namespace {

// ctest runs a long suite as shards through gtest's environment variables. Once this process
// has chosen its tests they are dropped, so that a test which starts this program again for one
// test of its own (a child to kill) runs that test rather than the child's share of it.
class ShardSettingsForThisProcessOnly : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        unsetenv("GTEST_SHARD_STATUS_FILE");
    }
};

// ctest runs suites side by side: each gets a home of its own, so none reads or writes the
// user's real shop data, nor another suite's files while that one uses them. Children started
// by a test inherit it unless the test gives them their own; a child of this program keeps its
// parent's, since a killed child would leave its own behind.
constexpr const char* kSuiteHomeVariable = "KORVALA_TEST_SUITE_HOME";

bool useOwnHome(const QTemporaryDir& home) {
    if (!home.isValid()) return false;
    qputenv(kSuiteHomeVariable, QFile::encodeName(home.path()));
    return korvala::testing::useHomeBelow(home.path());
}

}  // namespace

// Every suite gets one offscreen QApplication, so widget, network and timer tests share it.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "Europe/Istanbul");
    const bool isChild = !qEnvironmentVariableIsEmpty(kSuiteHomeVariable);
    const std::unique_ptr<QTemporaryDir> home = isChild ? nullptr : std::make_unique<QTemporaryDir>();
    if (home && !useOwnHome(*home)) {
        std::fprintf(stderr, "no home of its own for the suite in %s\n", qPrintable(home->path()));
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ShardSettingsForThisProcessOnly);
    QApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    // A network or timer task a test left running (a sync pass the application began as its
    // window closed) ends by its own time limit; cut off at exit its frame would read as a leak.
    if (!QTest::qWaitFor([] { return korvala::GuardedTaskRunner::bodiesRunning() == 0; }, 60000)) {
        std::fprintf(stderr, "%d guarded tasks still running at exit\n", korvala::GuardedTaskRunner::bodiesRunning());
    }
    return result;
}
