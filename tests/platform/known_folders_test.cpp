#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

#include "platform/known_folders.h"
#include "platform/shared_preferences.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

using KnownFoldersTest = testing::TempDirTest;

TEST_F(KnownFoldersTest, AllFourFollowTheTestRootAndComeBack) {
    KnownFolders::overrideRootForTesting(path());
    EXPECT_EQ(KnownFolders::roamingData(), file("roaming"));
    EXPECT_EQ(KnownFolders::applicationSupport(), file("roaming/Korvala"));
    EXPECT_EQ(KnownFolders::documents(), file("documents"));
    EXPECT_EQ(KnownFolders::temporary(), file("temp"));
    EXPECT_EQ(SharedPreferences::defaultFilePath(), file("roaming/Korvala/shared_preferences.json"));
    EXPECT_FALSE(QDir(file("roaming")).exists()) << "asking creates nothing";

    KnownFolders::overrideRootForTesting({});
    EXPECT_EQ(KnownFolders::roamingData(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    EXPECT_EQ(KnownFolders::applicationSupport(), KnownFolders::roamingData() + "/Korvala");
    EXPECT_EQ(KnownFolders::temporary(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
}

}  // namespace
}  // namespace korvala
