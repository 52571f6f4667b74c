/*
 * Checks where exported files go, what they are named and when a folder is refused. The fixture
 * points the known folders at the test's own temporary directory, so the default folder and its
 * fallback can be tried without touching the real home. The tests then write through the folder
 * object and look at the disk afterwards: modes, names, contents and what else lies there. The
 * refusal tests prepare something unsuitable at the path first, expect a StateError, and then make
 * sure that nothing was written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/documents/export_folder.h"
#include "platform/errors.h"
#include "platform/known_folders.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

class ExportFolderTest : public TempDirTest {
protected:
    void SetUp() override {
        // path() comes from the base class, so the base is set up before its path is handed on.
        TempDirTest::SetUp();
        KnownFolders::overrideRootForTesting(path());
    }
    void TearDown() override { KnownFolders::overrideRootForTesting(QString()); }
};

// Exports are the user's own files: kept in the documents folder, else beside the
// application's data, never in the temporary folder every home shares and a reboot empties.
TEST_F(ExportFolderTest, LivesInTheUsersDocumentsElseTheApplicationsDataFolder) {
    // The order matters: in the fresh root the documents folder does not exist yet, so the
    // fallback is seen first. Once mkpath has made it, a newly built ExportFolder picks the other
    // place.
    EXPECT_EQ(ExportFolder().path(), QDir(KnownFolders::applicationSupport()).filePath(QStringLiteral("exports")));
    ASSERT_TRUE(QDir().mkpath(KnownFolders::documents()));
    EXPECT_EQ(ExportFolder().path(), QDir(KnownFolders::documents()).filePath(QStringLiteral("Korvala")));
}

TEST_F(ExportFolderTest, WritesOwnerOnlyFilesInAnOwnerOnlyFolder) {
    const ExportFolder folder(QDir(KnownFolders::temporary()).filePath(QStringLiteral("ihracat")));
    const QString written = folder.writeFile(QStringLiteral("Satış Raporu.pdf"), "%PDF-1.4 ilk");
    EXPECT_EQ(written, QDir(folder.path()).filePath(QStringLiteral("Satış_Raporu.pdf")));
    EXPECT_EQ(fileMode(folder.path()), 0700);
    EXPECT_EQ(fileMode(written), 0600);
    EXPECT_EQ(fileMode(KnownFolders::temporary()), 0700);  // made for it, so made private
    // Replaced whole, and narrowed again when someone widened it meanwhile.
    ASSERT_TRUE(QFile::setPermissions(written, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    // Writing the same name again gives back the same path: the file is replaced, and no second
    // copy appears under another name.
    EXPECT_EQ(folder.writeFile(QStringLiteral("Satış Raporu.pdf"), "ikinci"), written);
    EXPECT_EQ(readFile(written), "ikinci");
    EXPECT_EQ(fileMode(written), 0600);
}

TEST_F(ExportFolderTest, NamesAreReducedToLettersDigitsAndThreeMarks) {
    const struct {
        const char* name;
        const char* reduced;  // empty: refused
    } cases[] = {
        {"Ürün Kataloğu.xlsx", "Ürün_Kataloğu.xlsx"},
        {"ığüşöç İĞÜŞÖÇ.csv", "ığüşöç_İĞÜŞÖÇ.csv"},
        {"a/b.pdf", "a_b.pdf"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..", ""},
        {".hidden.pdf", "hidden.pdf"},
        {"   ", ""},
        {"", ""},
        {"__.", ""},
        {"  rapor (1).pdf  ", "rapor__1_.pdf"},
        {"a\\b:c*?.pdf", "a_b_c__.pdf"},
        {"CON.pdf", "_CON.pdf"},
        {"lpt1", "_lpt1"},
        {"u\xcc\x88ru\xcc\x88n.pdf", "ürün.pdf"},  // base letters with combining marks
    };
    const ExportFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        // Traced for ../../etc/passwd: the slashes become underscores, giving .._.._etc_passwd,
        // and the leading dots are then dropped, leaving _.._etc_passwd. A name with nothing left
        // but marks, such as __. comes out empty.
        EXPECT_EQ(ExportFolder::reduceFileName(name), QString::fromUtf8(c.reduced));
        if (*c.reduced == '\0') {
            EXPECT_THROW(folder.writeFile(name, "x"), StateError);
        } else {
            // Writing must apply the same reduction by itself, since it is given the raw name here
            // and not the reduced one.
            const QString written = folder.writeFile(name, "x");
            EXPECT_EQ(QFileInfo(written).absolutePath(), folder.path());
            EXPECT_EQ(QFileInfo(written).fileName(), QString::fromUtf8(c.reduced));
        }
    }
    // Nothing escaped the folder.
    EXPECT_EQ(QDir(QFileInfo(folder.path()).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QFileInfo(folder.path()).fileName()});
}

TEST_F(ExportFolderTest, AnythingButTheUsersOwnPrivateFolderInItsPlaceIsRefusedWithNothingWritten) {
    const QString elsewhere = file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The link's target is made private on purpose. Otherwise that case could be refused for the
    // target's mode, and the check for links would go untested.
    ASSERT_TRUE(QFile::setPermissions(elsewhere, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const struct {
        const char* name;
        // Puts the obstacle at the given path and tells whether that worked, so a failed
        // preparation is not taken for a refusal.
        std::function<bool(const QString&)> place;
        const char* message;
    } cases[] = {
        {"a link to a private folder",
         [&](const QString& at) { return QFile::link(elsewhere, at); },
         "Dışa aktarma klasörü bir bağlantı, kullanılmadı: %1"},
        {"a dangling link", [&](const QString& at) { return QFile::link(file(QStringLiteral("nowhere")), at); },
         "Dışa aktarma klasörü bir bağlantı, kullanılmadı: %1"},
        {"a file", [](const QString& at) { return writeFile(at, "not a folder"); },
         "Dışa aktarma klasörünün yerinde bir dosya var: %1"},
        {"a folder others may read",
         [](const QString& at) {
             return QDir().mkpath(at) && QFile::setPermissions(at, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                                       QFileDevice::ExeGroup);
         },
         "Dışa aktarma klasörü başkalarına açık, kullanılmadı: %1"},
        {"a folder others may write",
         [](const QString& at) {
             // Mode 0703 gives others write and search but no read, so a check that looks at the
             // read bits alone would let this folder through.
             return QDir().mkpath(at) && ::chmod(QFile::encodeName(at).constData(), 0703) == 0;
         },
         "Dışa aktarma klasörü başkalarına açık, kullanılmadı: %1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A path of its own for each case, such as exports-a-file, keeps one obstacle out of the
        // way of the next.
        const QString at = file(QStringLiteral("exports-%1").arg(QString::fromUtf8(c.name).replace(u' ', u'-')));
        ASSERT_TRUE(c.place(at));
        const ExportFolder folder(at);
        try {
            folder.writeFile(QStringLiteral("rapor.pdf"), "x");
            // Reached when nothing was thrown. The try block stands in for EXPECT_THROW because
            // the message is compared too.
            ADD_FAILURE() << "written";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message).arg(folder.path()));
        }
        // This lookup follows links, so in the first case it looks inside the link's target.
        EXPECT_FALSE(QFileInfo::exists(QDir(at).filePath(QStringLiteral("rapor.pdf"))));
    }
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(ExportFolderTest, AFolderOfAnotherAccountIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another account";
    const QString at = file(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(at));
    // The mode is made right before the owner is changed, which leaves the owner as the one reason
    // to refuse.
    ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(at).constData(), 65534, 65534), 0);
    try {
        // Root may write into this folder whatever its owner, so the system would not stop the
        // file; the refusal has to come from ExportFolder.
        ExportFolder(at).writeFile(QStringLiteral("rapor.pdf"), "x");
        ADD_FAILURE() << "written";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Dışa aktarma klasörü başka bir kullanıcının: %1").arg(at));
    }
    EXPECT_TRUE(QDir(at).isEmpty());
}

TEST_F(ExportFolderTest, AFailedWriteLeavesNoFile) {
    const ExportFolder folder;
    // Makes the folder without writing a file, so that the obstacle can be put inside it.
    folder.ensure();
    // A folder where the file should go: the save cannot be committed.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("rapor.pdf")));
    EXPECT_THROW(folder.writeFile(QStringLiteral("rapor.pdf"), QByteArray(100000, 'x')), StateError);
    // Hidden entries are listed as well, so a half-written file left under another name would show
    // up here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("rapor.pdf")});
    EXPECT_TRUE(QFileInfo(QDir(folder.path()).filePath(QStringLiteral("rapor.pdf"))).isDir());
}

}  // namespace
}  // namespace korvala::testing
