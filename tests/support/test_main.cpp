#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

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

}  // namespace

// Every suite gets one offscreen QApplication, so widget, network and timer tests share it.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "Europe/Istanbul");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ShardSettingsForThisProcessOnly);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
