/*
 * Drives SharedPreferences against a real file in a temporary folder, mostly by comparing the
 * exact bytes on disk with what the object answers from memory. A typical case writes the file by
 * hand, opens it, checks the load status, and then makes one change to see what the rewrite keeps.
 * The constructor already loads the file, so file contents, obstacles and the warning capture have
 * to be in place before the object is made. Obstacles are folders put where a file should go,
 * which makes a replace or a copy aside fail. Together the cases hold one rule: a failed load or
 * write loses neither the stored bytes nor the values in memory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>

#include "platform/known_folders.h"
#include "platform/nesting_limit.h"
#include "platform/shared_preferences.h"
#include "support/temp_dir.h"

namespace korvala {
namespace {

// Collects the warnings of the object's lifetime, from none.
class WarningCapture {
public:
    // The list is static and outlives the object, so it is emptied here; otherwise the warnings of
    // an earlier table row would be counted again.
    WarningCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler(&WarningCapture::handle);
    }
    // Puts the earlier handler back even when an ASSERT leaves the test early, so later tests log
    // as before.
    ~WarningCapture() { qInstallMessageHandler(previous_); }
    // Static because Qt takes a plain function as message handler, which has no object to reach a
    // member list through.
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }

private:
    // Nothing is passed on to the previous handler: while a capture lives, warnings are only
    // collected and other messages are dropped.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg) lines().append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

class SharedPreferencesTest : public testing::TempDirTest {
protected:
    QString prefsPath() const { return file("support/shared_preferences.json"); }
    // The preferences file alone, holding `bytes`: nothing of an earlier case is left beside it.
    bool writeOnlyFile(const QByteArray& bytes) const {
        // Removes the whole folder, since a `.damaged` copy left by the previous row could satisfy
        // the checks of the next one.
        QDir(file("support")).removeRecursively();
        return testing::writeFile(prefsPath(), bytes);
    }
};

TEST_F(SharedPreferencesTest, EveryKindSurvivesAReloadFromDisk) {
    {
        // This object ends with the block, so what the second one answers can only have come from
        // disk.
        SharedPreferences prefs(prefsPath());
        EXPECT_EQ(prefs.status(), SharedPreferences::LoadStatus::missing);
        ASSERT_TRUE(prefs.setBool("flag", true));
        ASSERT_TRUE(prefs.setInt("count", std::numeric_limits<std::int64_t>::min()));
        // A whole number on purpose: written as a bare 50 it would come back as an integer, and
        // getInt would find it.
        ASSERT_TRUE(prefs.setDouble("hazelnut_last_base_price_50", 50.0));
        ASSERT_TRUE(prefs.setString("name", QStringLiteral("Şükrü Işık")));
        ASSERT_TRUE(prefs.setStringList("list", {"a", "", "ğ"}));
        ASSERT_TRUE(prefs.setInt("count", 42));  // keeps its place
    }
    SharedPreferences prefs(prefsPath());
    EXPECT_EQ(prefs.status(), SharedPreferences::LoadStatus::loaded);
    EXPECT_TRUE(prefs.lastError().isEmpty());
    EXPECT_EQ(prefs.keys(), (QStringList{"flag", "count", "hazelnut_last_base_price_50", "name", "list"}));
    EXPECT_EQ(prefs.getBool("flag"), true);
    EXPECT_EQ(prefs.getInt("count"), 42);
    EXPECT_EQ(prefs.getDouble("hazelnut_last_base_price_50"), 50.0);
    EXPECT_FALSE(prefs.getInt("hazelnut_last_base_price_50").has_value()) << "a double stays a double";
    EXPECT_EQ(prefs.getString("name"), QStringLiteral("Şükrü Işık"));
    EXPECT_EQ(prefs.getStringList("list"), (QStringList{"a", "", "ğ"}));
}

TEST_F(SharedPreferencesTest, WrongKindsReadAsNoneAndForeignValuesAreKept) {
    // `mixed`, `nested` and `none` fit no getter; they are here to show that a rewrite carries
    // them along unchanged.
    ASSERT_TRUE(testing::writeFile(prefsPath(), R"({"n":3,"s":"x","mixed":["a",1],"nested":{"k":[1]},"none":null})"));
    SharedPreferences prefs(prefsPath());
    EXPECT_EQ(prefs.getDouble("n"), 3.0) << "an integer reads as a double";
    EXPECT_FALSE(prefs.getBool("n").has_value());
    EXPECT_FALSE(prefs.getInt("s").has_value());
    EXPECT_FALSE(prefs.getStringList("mixed").has_value());
    EXPECT_FALSE(prefs.getString("missing").has_value());
    // A null member counts as present, unlike a key that is not in the file.
    EXPECT_TRUE(prefs.contains("none"));

    ASSERT_TRUE(prefs.remove("s"));
    // Removing an absent key succeeds, so callers need not check for it first.
    ASSERT_TRUE(prefs.remove("never there"));
    EXPECT_EQ(testing::readFile(prefsPath()), R"({"n":3,"mixed":["a",1],"nested":{"k":[1]},"none":null})");

    // JSON has no form for NaN or infinity, so both are refused, and the key does not appear in
    // memory either.
    EXPECT_FALSE(prefs.setDouble("bad", std::nan("")));
    EXPECT_FALSE(prefs.setDouble("bad", std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(prefs.contains("bad"));
    EXPECT_FALSE(prefs.lastError().isEmpty());
}

TEST_F(SharedPreferencesTest, WriteReplacesTheFileAndNeverRewritesItInPlace) {
    SharedPreferences prefs(prefsPath());
    ASSERT_TRUE(prefs.setString("theme", "dark"));
    const QByteArray before = testing::readFile(prefsPath());

    // A reader holding the old file must still see it whole after the write: the new content
    // went to a temporary file that replaced it, so a crash at any point leaves one whole file.
    QFile oldFile(prefsPath());
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(prefs.setString("theme", "light"));
    EXPECT_EQ(oldFile.readAll(), before);
    EXPECT_EQ(testing::readFile(prefsPath()), R"({"theme":"light"})");
    // The temporary file has to be gone after a successful write, or each change would leave one
    // more behind.
    EXPECT_EQ(QDir(file("support")).entryList(QDir::Files), QStringList{"shared_preferences.json"});

    // What a crash mid-write leaves behind, a half temporary file, changes nothing.
    ASSERT_TRUE(testing::writeFile(prefsPath() + ".aBcD12", R"({"theme":"da)"));
    SharedPreferences reopened(prefsPath());
    EXPECT_EQ(reopened.status(), SharedPreferences::LoadStatus::loaded);
    EXPECT_EQ(reopened.getString("theme"), "light");
}

TEST_F(SharedPreferencesTest, FailedWriteLeavesMemoryAsOnDisk) {
    SharedPreferences prefs(prefsPath());
    ASSERT_TRUE(prefs.setString("device_id", "d-1"));
    // A folder where the file should be: the replace cannot succeed, whoever runs the test.
    ASSERT_TRUE(QFile::remove(prefsPath()));
    ASSERT_TRUE(QDir().mkpath(prefsPath() + "/blocker"));

    EXPECT_FALSE(prefs.setString("device_id", "d-2"));
    EXPECT_FALSE(prefs.remove("device_id"));
    EXPECT_FALSE(prefs.lastError().isEmpty());
    // Neither d-2 nor missing: the refused set and the refused remove both leave the last value
    // that reached the disk.
    EXPECT_EQ(prefs.getString("device_id"), "d-1");
}

TEST_F(SharedPreferencesTest, DamagedFileIsReportedKeptAsideAndReplacedOnWrite) {
    // The rows with content carry the marker s3cr3t, so a warning that quoted the file would be
    // caught below. The row that is not UTF-8 gives its length, 9, because it contains a zero byte
    // that would otherwise end the string after two bytes.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated", R"({"sec_token":"s3cr3t","theme":)"},
        {"not an object", R"(["s3cr3t"])"},
        {"empty", ""},
        {"not UTF-8 text", QByteArray("\xff\xfe\x00s3cr3t", 9)},
        // Not an object, and its rewrite would recurse 100 000 frames deep.
        {"a list nested 100 000 deep", "[\"s3cr3t\"," + QByteArray(100000, '[') + QByteArray(100000, ']') + "]"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(writeOnlyFile(item.bytes));

        // Has to come before `prefs`, whose constructor loads the file and gives the warning.
        WarningCapture capture;
        SharedPreferences prefs(prefsPath());
        EXPECT_EQ(prefs.status(), SharedPreferences::LoadStatus::damaged);
        EXPECT_TRUE(prefs.lastError().startsWith("preferences_damaged"));
        EXPECT_TRUE(prefs.keys().isEmpty());
        ASSERT_EQ(WarningCapture::lines().size(), 1);
        EXPECT_TRUE(WarningCapture::lines().first().startsWith("[SharedPreferences]"));
        EXPECT_FALSE(WarningCapture::lines().first().contains("s3cr3t"));

        // A second look at the same bytes fails again and leaves them untouched; only the write
        // below replaces them.
        EXPECT_FALSE(prefs.reload());
        EXPECT_EQ(testing::readFile(prefsPath()), item.bytes) << "reading never repairs";

        ASSERT_TRUE(prefs.setBool("onboarding_done", true));
        // The write starts from no keys, so the file then holds just the new one, and the
        // unreadable bytes live on only in the copy.
        EXPECT_EQ(prefs.status(), SharedPreferences::LoadStatus::loaded);
        EXPECT_EQ(testing::readFile(prefsPath()), R"({"onboarding_done":true})");
        EXPECT_EQ(testing::readFile(prefsPath() + ".damaged"), item.bytes);
    }
}

// Lists nested `depth` deep around one string: a member value of that many levels.
QByteArray preferenceNestedLists(int depth) {
    return QByteArray(depth, '[') + R"("x")" + QByteArray(depth, ']');
}
// Maps nested `depth` deep around the number 1: depth 2 gives {"k":{"k":1}}.
QByteArray preferenceNestedMaps(int depth) {
    QByteArray maps;
    for (int level = 0; level < depth; ++level) maps += R"({"k":)";
    return maps + "1" + QByteArray(depth, '}');
}

TEST_F(SharedPreferencesTest, AValueNestedTooDeepCostsOnlyItselfAndTheFileIsKeptAside) {
    // The outer object is one level: a member of kMaxNestingDepth levels is one too many.
    const QByteArray remembered = R"("remembered_email":"ayse@example.com","hardware_config":{"printer":{"port":9100}},)"
                                  R"("bracket_text":"[[[[{{{{","device_id":"d-1")";
    // `at_limit` has kMaxNestingDepth - 1 levels, which with the outer object is exactly the
    // limit, so it stays; `deep` has one more and goes. `sign_in` is 40 lists around 40 maps, so
    // its 80 levels are only seen if both kinds are counted together. The brackets in
    // `bracket_text` are inside a string and must not count as levels.
    const struct {
        const char* name;
        QByteArray bytes;
        // Keys that must be gone after the load, each named in both the last error and the
        // warnings, so the loss can be traced.
        QStringList deepKeys;
        // Keys that must remain, in the order of the file.
        QStringList kept;
    } cases[] = {
        {"one level past the limit",
         "{" + remembered + R"(,"at_limit":)" + preferenceNestedLists(kMaxNestingDepth - 1) + R"(,"deep":)" +
             preferenceNestedLists(kMaxNestingDepth) + "}",
         {"deep"},
         {"remembered_email", "hardware_config", "bracket_text", "device_id", "at_limit"}},
        {"first of the file, 100 000 deep",
         R"({"deep":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "," + remembered + "}",
         {"deep"},
         {"remembered_email", "hardware_config", "bracket_text", "device_id"}},
        {"maps inside lists, two such values",
         "{" + remembered + R"(,"sign_in":)" + QByteArray(40, '[') + preferenceNestedMaps(40) + QByteArray(40, ']') +
             R"(,"scale":)" + preferenceNestedLists(kMaxNestingDepth + 5) + "}",
         {"sign_in", "scale"},
         {"remembered_email", "hardware_config", "bracket_text", "device_id"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(writeOnlyFile(item.bytes));

        WarningCapture capture;
        SharedPreferences prefs(prefsPath());
        // Partial, not damaged: the other members stay readable, where a damaged file gives no
        // keys at all.
        EXPECT_EQ(prefs.status(), SharedPreferences::LoadStatus::partial);
        EXPECT_EQ(prefs.keys(), item.kept);
        EXPECT_EQ(prefs.getString("remembered_email"), QStringLiteral("ayse@example.com"));
        EXPECT_EQ(prefs.getString("device_id"), QStringLiteral("d-1"));
        EXPECT_EQ(prefs.getString("bracket_text"), QStringLiteral("[[[[{{{{"));
        const QString warnings = WarningCapture::lines().join('\n');
        for (const QString& key : item.deepKeys) {
            EXPECT_FALSE(prefs.contains(key));
            EXPECT_TRUE(prefs.lastError().contains(key)) << prefs.lastError().toStdString();
            EXPECT_TRUE(warnings.contains(key)) << warnings.toStdString();
        }
        // Here the copy exists right after the load, before any write.
        EXPECT_EQ(testing::readFile(prefsPath() + ".damaged"), item.bytes);
        // The copy holds the same personal values as the preferences, so only its owner may read
        // or write it.
        EXPECT_EQ(testing::fileMode(prefsPath() + ".damaged"), 0600);
        EXPECT_EQ(testing::readFile(prefsPath()), item.bytes) << "reading never rewrites";

        ASSERT_TRUE(prefs.setBool("onboarding_done", true));
        EXPECT_EQ(prefs.status(), SharedPreferences::LoadStatus::loaded);
        // Opened afresh to show that the rewrite left the deep values out: the file now loads in
        // full, with the new key last.
        SharedPreferences reread(prefsPath());
        EXPECT_EQ(reread.status(), SharedPreferences::LoadStatus::loaded);
        EXPECT_EQ(reread.keys(), item.kept + QStringList{"onboarding_done"});
        EXPECT_EQ(reread.getString("device_id"), QStringLiteral("d-1"));
        EXPECT_EQ(testing::readFile(prefsPath() + ".damaged"), item.bytes) << "the copy is the file as it was found";
    }
}

TEST_F(SharedPreferencesTest, AValueNestedTooDeepInAFileThatCannotBeCopiedAsideKeepsTheFile) {
    const QByteArray bytes = R"({"device_id":"d-1","deep":)" + preferenceNestedLists(kMaxNestingDepth) + "}";
    ASSERT_TRUE(testing::writeFile(prefsPath(), bytes));
    // A folder that is not empty takes the place of the copy, so the original cannot be put aside.
    ASSERT_TRUE(QDir().mkpath(prefsPath() + ".damaged/occupied"));
    SharedPreferences prefs(prefsPath());
    EXPECT_EQ(prefs.status(), SharedPreferences::LoadStatus::partial);
    EXPECT_EQ(prefs.getString("device_id"), QStringLiteral("d-1"));
    EXPECT_FALSE(prefs.setBool("flag", true)) << "no rewrite while the original has nowhere to go";
    EXPECT_EQ(testing::readFile(prefsPath()), bytes);

    ASSERT_TRUE(QDir(prefsPath() + ".damaged").removeRecursively());
    // The same object succeeds once the folder is gone: the copy is tried again on the next write,
    // with no reload needed.
    ASSERT_TRUE(prefs.setBool("flag", true));
    EXPECT_EQ(testing::readFile(prefsPath() + ".damaged"), bytes);
    EXPECT_EQ(testing::readFile(prefsPath()), R"({"device_id":"d-1","flag":true})");
}

TEST_F(SharedPreferencesTest, DamagedFileThatCannotBeKeptAsideIsNotOverwritten) {
    ASSERT_TRUE(testing::writeFile(prefsPath(), "{broken"));
    ASSERT_TRUE(QDir().mkpath(prefsPath() + ".damaged/occupied"));
    SharedPreferences prefs(prefsPath());
    EXPECT_FALSE(prefs.setBool("flag", true));
    // The refused value is not kept in memory either.
    EXPECT_FALSE(prefs.contains("flag"));
    EXPECT_EQ(testing::readFile(prefsPath()), "{broken");
}

TEST_F(SharedPreferencesTest, UpdateStoresAllOrNothingInOneRewrite) {
    SharedPreferences prefs(prefsPath());
    ASSERT_TRUE(prefs.setString(QStringLiteral("old"), QStringLiteral("x")));
    ASSERT_TRUE(prefs.setInt(QStringLiteral("kept"), 1));

    Json refused = Json::object();
    refused["a"] = "ok";
    // An object is not a kind that update stores. It must stop the valid `a` and the removal of
    // `old` as well.
    refused["b"] = Json::object();
    EXPECT_FALSE(prefs.update(refused, {QStringLiteral("old")}));
    EXPECT_FALSE(prefs.contains(QStringLiteral("a")));
    EXPECT_TRUE(prefs.contains(QStringLiteral("old")));

    Json values = Json::object();
    values["a"] = "ok";
    values["n"] = 7;
    values["list"] = Json::array({"x", "y"});
    EXPECT_TRUE(prefs.update(values, {QStringLiteral("old"), QStringLiteral("never-there")}));
    SharedPreferences reread(prefsPath());
    // `kept` holds its place and the new keys follow in the order they were assigned; sorted,
    // `list` would come before `n`.
    EXPECT_EQ(reread.keys(), (QStringList{"kept", "a", "n", "list"}));
    EXPECT_EQ(reread.getInt(QStringLiteral("n")), 7);
    EXPECT_EQ(reread.getStringList(QStringLiteral("list")), (QStringList{"x", "y"}));
}

TEST_F(SharedPreferencesTest, ReloadSeesAnotherWriter) {
    SharedPreferences prefs(prefsPath());
    ASSERT_TRUE(prefs.setInt("font_scale", 1));
    SharedPreferences other(prefsPath());
    ASSERT_TRUE(other.setInt("font_scale", 2));
    // Reads are answered from memory, so the 2 written by the other object shows only after
    // reload.
    EXPECT_EQ(prefs.getInt("font_scale"), 1);
    EXPECT_TRUE(prefs.reload());
    EXPECT_EQ(prefs.getInt("font_scale"), 2);
    ASSERT_TRUE(prefs.clear());
    EXPECT_TRUE(prefs.keys().isEmpty());
    // Clearing leaves an empty object on disk, not a missing file.
    EXPECT_EQ(testing::readFile(prefsPath()), "{}");
}

}  // namespace
}  // namespace korvala
