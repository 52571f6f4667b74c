/*
 * Builds a version 21 database in a temporary folder, puts a preferences file beside it, and opens
 * the database through a manager whose support folder is that same place. The upgrade must carry
 * the printer address from the preferences into the settings row and take the key out of the file.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "infrastructure/database/database_manager.h"
#include "legacy_fixture_files.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

class LadderPreferencesFolderTest : public TempDirTest {};

// An old file opened under a named folder (a test, a restore check) reads the preferences
// beside it, never the user's own.
TEST_F(LadderPreferencesFolderTest, TheUpgradeReadsThePreferencesOfTheManagersFolder) {
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("databases"))));
    {
        SqliteConnection old(file(QStringLiteral("databases/korvala_pos.db")));
        // In the fixture, settings gains label_printer_ip only at version 22, so the address read
        // below can't come from the old file itself.
        buildLegacyFixture(old, 21);
    }
    {
        SharedPreferences beside(file(QStringLiteral("shared_preferences.json")));
        ASSERT_TRUE(beside.setString("label_printer_ip", "10.0.0.77"));
    }
    DatabaseManagerOptions options;
    const QString root = path();
    options.applicationSupportFolder = [root] { return root; };
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    const auto row = manager.getDatabase().queryOne(QStringLiteral("SELECT label_printer_ip FROM settings LIMIT 1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textOr(QStringLiteral("label_printer_ip")), QStringLiteral("10.0.0.77"));
    EXPECT_FALSE(SharedPreferences(file(QStringLiteral("shared_preferences.json"))).contains("label_printer_ip"));
    manager.close();
}

}  // namespace
}  // namespace korvala::testing
