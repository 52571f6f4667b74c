/*
 * Runs the migration and the folder merge on real files in a temporary folder and compares the
 * trees they leave behind. The fixture puts both sides under one root: old data in a company
 * folder's "Korvala OS", new data in "Korvala", where a marker file records a finished run. Tests
 * fill one or both sides, migrate and read the files back, or compare snapshots where nothing may
 * change. Where both sides hold a file of the same name, the contents differ, so a read shows
 * which side won.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <map>
#include <sys/stat.h>

#include "runner/app_data_migration.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

using testing::readFile;
using testing::TempDirTest;
using testing::writeFile;

// Every entry below `root` by relative path: file content, or "<dir>" for a folder.
std::map<QString, QByteArray> snapshot(const QString& root) {
    // Sorted by path, so two snapshots compare equal whatever order the folder walk took.
    std::map<QString, QByteArray> entries;
    // Hidden is needed for the marker, whose name starts with a dot; without it a marker written
    // by mistake would go unnoticed in the comparisons.
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString entry = walk.next();
        const QString relative = QDir(root).relativeFilePath(entry);
        // A link to a file is followed, so it appears with the content of the file it points to.
        entries[relative] = QFileInfo(entry).isDir() ? QByteArray("<dir>") : readFile(entry);
    }
    return entries;
}

class AppDataMigrationTest : public TempDirTest {
protected:
    // Form 0 is the name as built, form 1 the same name with a full stop; helpers called without a
    // form work on form 0.
    QString companyFolder(int form = 0) const { return file(LegacyCompanyFolderNames().at(form)); }
    QString source(int form = 0) const { return QDir(companyFolder(form)).filePath(QStringLiteral("Korvala OS")); }
    QString target() const { return file(QStringLiteral("Korvala")); }
    QString inSource(const QString& relative, int form = 0) const { return QDir(source(form)).filePath(relative); }
    QString inTarget(const QString& relative) const { return QDir(target()).filePath(relative); }
    QString marker() const { return inTarget(QStringLiteral(".appdata_migrated_v1")); }

    // Void because ASSERT_TRUE returns from the function it stands in: a failed write marks the
    // test as failed, but the calling test runs on.
    void put(const QString& filePath, const QByteArray& content) { ASSERT_TRUE(writeFile(filePath, content)); }

    // Covers the shapes a move meets: a folder with a file, a folder nested in it, the preferences
    // file and a loose file at the top.
    void fillOldData(int form = 0) {
        put(inSource("databases/korvala_pos.db", form), "eski pos");
        put(inSource("databases/snapshots/a.db", form), "eski snapshot");
        put(inSource("shared_preferences.json", form), R"({"eski":true})");
        put(inSource("business_logo_1.png", form), "logo");
    }

    // The temporary root plays the roaming folder, the parent of both the old company folder and
    // the new target.
    void migrate() { MigrateLegacyAppData(path(), LegacyCompanyFolderNames()); }
};

TEST_F(AppDataMigrationTest, TheOldNameIsTriedAsBuiltThenWithAFullStop) {
    const QStringList names = LegacyCompanyFolderNames();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0], QStringLiteral(KORVALA_OLD_COMPANY_FOLDER));
    // The order counts: the first form whose folder exists is used, as the tests on the two forms
    // below show.
    EXPECT_EQ(names[1], names[0] + QLatin1Char('.'));
}

TEST_F(AppDataMigrationTest, MovesEverythingIntoAnEmptyTargetAndWritesTheMarker) {
    fillOldData();
    migrate();
    EXPECT_EQ(readFile(inTarget("databases/korvala_pos.db")), "eski pos");
    EXPECT_EQ(readFile(inTarget("databases/snapshots/a.db")), "eski snapshot");
    EXPECT_EQ(readFile(inTarget("shared_preferences.json")), R"({"eski":true})");
    EXPECT_EQ(readFile(inTarget("business_logo_1.png")), "logo");
    EXPECT_EQ(readFile(marker()), "v1");
    // Moved, not copied: the old folders are empty and gone.
    EXPECT_FALSE(QFileInfo::exists(source()));
    // The company folder goes too, since "Korvala OS" was the only thing in it.
    EXPECT_FALSE(QFileInfo::exists(companyFolder()));
}

TEST_F(AppDataMigrationTest, SkipsWhenTheMarkerOrBothDataEntriesExist) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> targetFiles;
    };
    // The marker counts by being there, so an empty one also stops the run. Without a marker, the
    // target must hold both databases and preferences to count as complete; preferences alone do
    // not suffice, as the next test shows.
    const Case cases[] = {
        {"marker present", {{".appdata_migrated_v1", "v1"}}},
        {"marker of another content", {{".appdata_migrated_v1", ""}}},
        {"target complete", {{"databases/korvala_core_v2.db", "yeni"}, {"shared_preferences.json", "{}"}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one root. A marker left by an earlier row would make the later ones skip
        // for the wrong reason.
        QDir(target()).removeRecursively();
        QDir(companyFolder()).removeRecursively();
        fillOldData();
        for (const auto& [relative, content] : row.targetFiles) put(inTarget(relative), content);
        const auto sourceBefore = snapshot(source());
        // Taken after the row's files are written. In the last row it also shows that a skipped
        // run adds no marker to a complete target.
        const auto targetBefore = snapshot(target());
        migrate();
        EXPECT_EQ(snapshot(source()), sourceBefore);
        EXPECT_EQ(snapshot(target()), targetBefore);
    }
}

TEST_F(AppDataMigrationTest, TargetWithOnlyPreferencesGetsTheRestAndKeepsItsOwnFile) {
    fillOldData();
    // Only one of the two data entries, so the target is not complete and the migration still
    // runs.
    put(inTarget("shared_preferences.json"), R"({"yeni":true})");
    migrate();
    EXPECT_EQ(readFile(inTarget("shared_preferences.json")), R"({"yeni":true})");
    EXPECT_EQ(readFile(inTarget("databases/korvala_pos.db")), "eski pos");
    EXPECT_EQ(readFile(inTarget("databases/snapshots/a.db")), "eski snapshot");
    EXPECT_EQ(readFile(inTarget("business_logo_1.png")), "logo");
    EXPECT_EQ(readFile(marker()), "v1");
    // The old preferences file lost to the target's and stays, so the old folder stays too.
    EXPECT_EQ(snapshot(source()), (std::map<QString, QByteArray>{{"shared_preferences.json", R"({"eski":true})"}}));
}

TEST_F(AppDataMigrationTest, OnlyTheFirstFormOfTheOldNameIsUsed) {
    fillOldData(0);
    // This name exists in the second form only, so it would show up in the target if both folders
    // were read.
    put(inSource("only_in_second.txt", 1), "ikinci");
    const auto secondBefore = snapshot(companyFolder(1));
    migrate();
    EXPECT_EQ(readFile(inTarget("databases/korvala_pos.db")), "eski pos");
    EXPECT_FALSE(QFileInfo::exists(inTarget("only_in_second.txt")));
    EXPECT_EQ(snapshot(companyFolder(1)), secondBefore);
}

TEST_F(AppDataMigrationTest, TheFormWithAFullStopServesWhenTheFirstIsMissing) {
    // Only the form with the full stop is on disk, so the search has to pass over the first name.
    fillOldData(1);
    migrate();
    EXPECT_EQ(readFile(inTarget("databases/korvala_pos.db")), "eski pos");
    EXPECT_EQ(readFile(marker()), "v1");
    EXPECT_FALSE(QFileInfo::exists(companyFolder(1)));
}

TEST_F(AppDataMigrationTest, UpdatesAndTheCrashMarkerStayBehind) {
    fillOldData();
    put(inSource("updates/korvala-setup.exe"), "kurulum");
    put(inSource("app_running.lock"), "kilit");
    migrate();
    EXPECT_FALSE(QFileInfo::exists(inTarget("updates")));
    EXPECT_FALSE(QFileInfo::exists(inTarget("app_running.lock")));
    // Exactly these entries remain; the databases, preferences and logo have moved out. What
    // remains also keeps the old folders from being removed.
    EXPECT_EQ(snapshot(source()), (std::map<QString, QByteArray>{{"app_running.lock", "kilit"},
                                                                 {"updates", "<dir>"},
                                                                 {"updates/korvala-setup.exe", "kurulum"}}));
    EXPECT_TRUE(QFileInfo::exists(companyFolder()));
    // Entries left behind do not hold the marker back, so the next run skips.
    EXPECT_EQ(readFile(marker()), "v1");
}

TEST_F(AppDataMigrationTest, FoldersOnBothSidesAreMergedWithoutOverwriting) {
    put(inSource("databases/korvala_pos.db"), "eski pos");
    // The target has a databases folder of its own, so the old one cannot simply take its place.
    // It is merged file by file: b.db is missing there and gets copied with its folders, while
    // korvala_pos.db exists and is kept.
    put(inSource("databases/backups/deep/b.db"), "eski derin");
    put(inSource("notes.txt"), "eski not");
    put(inTarget("databases/korvala_pos.db"), "yeni pos");
    put(inTarget("notes.txt"), "yeni not");
    migrate();
    EXPECT_EQ(readFile(inTarget("databases/korvala_pos.db")), "yeni pos");
    EXPECT_EQ(readFile(inTarget("databases/backups/deep/b.db")), "eski derin");
    EXPECT_EQ(readFile(inTarget("notes.txt")), "yeni not");
    // Merged folders are copied, so the old side keeps everything.
    EXPECT_EQ(readFile(inSource("databases/korvala_pos.db")), "eski pos");
    EXPECT_EQ(readFile(inSource("databases/backups/deep/b.db")), "eski derin");
    EXPECT_EQ(readFile(inSource("notes.txt")), "eski not");
    EXPECT_EQ(readFile(marker()), "v1");
}

TEST_F(AppDataMigrationTest, AnEmptyOldFolderIsRemovedAndMarksOnlyATargetWithData) {
    struct Case {
        const char* name;
        QString targetFile;
        bool isMarked;
    };
    // Either data entry is enough for the marker here, unlike the skip rule above, which asks for
    // both.
    const Case cases[] = {
        {"target without data", QString(), false},
        {"target with databases", QStringLiteral("databases/korvala_core_v2.db"), true},
        {"target with preferences", QStringLiteral("shared_preferences.json"), true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Only the target needs clearing: the previous row's run has removed the old folder, which
        // is made again, empty, on the next line.
        QDir(target()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(source()));
        if (!row.targetFile.isEmpty()) put(inTarget(row.targetFile), "veri");
        migrate();
        EXPECT_FALSE(QFileInfo::exists(source()));
        EXPECT_FALSE(QFileInfo::exists(companyFolder()));
        // With no data in the target the marker is withheld, so old data turning up later could
        // still be moved.
        EXPECT_EQ(QFileInfo::exists(marker()), row.isMarked);
    }
}

TEST_F(AppDataMigrationTest, NoOldFolderAndNoRoamingFolderChangeNothing) {
    put(inTarget("notes.txt"), "yeni");
    // Covers the whole root, so it also shows that no marker is written into the existing target.
    const auto before = snapshot(path());
    migrate();
    // An empty path stands for a roaming folder that was not found; this call must leave the tree
    // alone as well.
    MigrateLegacyAppData(QString(), LegacyCompanyFolderNames());
    EXPECT_EQ(snapshot(path()), before);
}

// A folder on another file system cannot be renamed into place: it is copied instead and
// the old copies stay.
TEST_F(AppDataMigrationTest, OldDataOnAnotherVolumeIsCopied) {
    const QString otherVolume = QStringLiteral("/dev/shm");
    struct stat here {};
    struct stat there {};
    // Equal device numbers mean one file system, where a rename would work and the copy path would
    // not be reached.
    if (stat(QFile::encodeName(path()).constData(), &here) != 0 ||
        stat(QFile::encodeName(otherVolume).constData(), &there) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    QTemporaryDir elsewhere(otherVolume + QStringLiteral("/korvala-migration-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    const QString oldData = QDir(elsewhere.path()).filePath(QStringLiteral("Korvala OS"));
    put(QDir(oldData).filePath("databases/korvala_pos.db"), "eski pos");
    put(QDir(oldData).filePath("shared_preferences.json"), "{}");
    // The company folder is a link to the other volume: its path lies under the test root while
    // its files are on another device.
    ASSERT_TRUE(QFile::link(elsewhere.path(), companyFolder()));
    migrate();
    EXPECT_EQ(readFile(inTarget("databases/korvala_pos.db")), "eski pos");
    EXPECT_EQ(readFile(inTarget("shared_preferences.json")), "{}");
    EXPECT_EQ(readFile(QDir(oldData).filePath("databases/korvala_pos.db")), "eski pos");
    EXPECT_EQ(readFile(QDir(oldData).filePath("shared_preferences.json")), "{}");
    EXPECT_EQ(readFile(marker()), "v1");
}

TEST_F(AppDataMigrationTest, MergeCopiesMissingFilesOnlyAndLeavesTheSource) {
    const QString from = file("from");
    const QString to = file("to");
    put(QDir(from).filePath("a.txt"), "kaynak a");
    put(QDir(from).filePath("sub/b.txt"), "kaynak b");
    put(QDir(from).filePath("sub/deeper/c.txt"), "kaynak c");
    // An empty folder has no file to bring it along, so the merge has to create it for its own
    // sake.
    ASSERT_TRUE(QDir().mkpath(QDir(from).filePath("empty")));
    put(QDir(to).filePath("sub/b.txt"), "hedef b");
    // A symbolic link in the source is left out of the merge: the expected tree below has no
    // link.txt.
    ASSERT_TRUE(QFile::link(QDir(from).filePath("a.txt"), QDir(from).filePath("link.txt")));
    const auto sourceBefore = snapshot(from);

    MergeDirectoryTree(from, to);

    EXPECT_EQ(snapshot(to), (std::map<QString, QByteArray>{{"a.txt", "kaynak a"},
                                                          {"empty", "<dir>"},
                                                          {"sub", "<dir>"},
                                                          {"sub/b.txt", "hedef b"},
                                                          {"sub/deeper", "<dir>"},
                                                          {"sub/deeper/c.txt", "kaynak c"}}));
    EXPECT_EQ(snapshot(from), sourceBefore);
}

TEST_F(AppDataMigrationTest, MergeIntoAMissingDestinationCreatesIt) {
    put(file("from/x.txt"), "x");
    // Neither "new" nor "new/deep" exists, so the parents have to be created as well.
    MergeDirectoryTree(file("from"), file("new/deep/to"));
    EXPECT_EQ(readFile(file("new/deep/to/x.txt")), "x");
    // A missing source is no error, and the destination folder is created even so.
    MergeDirectoryTree(file("does-not-exist"), file("to2"));
    EXPECT_TRUE(QFileInfo(file("to2")).isDir());
}

}  // namespace
}  // namespace korvala
