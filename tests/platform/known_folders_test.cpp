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

// A file dialog never opens in the program's own folder: the kind's folder when it is there,
// else documents, else home.
TEST_F(KnownFoldersTest, FileDialogsStartInTheUsersFolders) {
    KnownFolders::overrideRootForTesting(path());
    EXPECT_EQ(KnownFolders::pictures(), file("pictures"));
    EXPECT_EQ(KnownFolders::fileDialogStart(true), QDir::homePath());
    ASSERT_TRUE(QDir().mkpath(file("documents")));
    EXPECT_EQ(KnownFolders::fileDialogStart(true), file("documents"));
    EXPECT_EQ(KnownFolders::fileDialogStart(false), file("documents"));
    ASSERT_TRUE(QDir().mkpath(file("pictures")));
    EXPECT_EQ(KnownFolders::fileDialogStart(true), file("pictures"));
    EXPECT_EQ(KnownFolders::fileDialogStart(false), file("documents"));
    KnownFolders::overrideRootForTesting({});
}

}  // namespace
}  // namespace korvala
