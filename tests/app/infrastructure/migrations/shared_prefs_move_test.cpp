/*
 * Checks how an upgrade moves settings and an action log from the shared preferences file into the
 * database. A test fills prefs_, builds a legacy file in db_ and runs the ladder with a
 * MigrationContext that gives the steps access to the preferences. Files at version 21 take the
 * move and files at 22 do not. Database and preferences cannot be committed together, so the tests
 * look at both sides: what the tables received and which keys are still in the file.
 */
#include <gtest/gtest.h>

#include "infrastructure/database/schema/migrations/shared_preferences_source.h"
#include "ladder_test_support.h"
#include "legacy_fixture_files.h"
#include "platform/crypto.h"
#include "platform/shared_preferences.h"
#include "support/temp_dir.h"

namespace korvala::testing {
namespace {

// These names must match the ones in setAllKeys(): a key listed only here would make
// everySettingKeyLeft() fail. The action log key is not listed because it is moved and removed
// separately.
const QStringList kSettingKeys = {"sound_notification_enabled",  "sms_auto_debt_reminder_enabled",
                                  "sms_auto_debt_reminder_days", "sms_auto_debt_reminder_min_amount",
                                  "label_printer_enabled",       "label_printer_ip",
                                  "label_printer_port",          "label_printer_copies",
                                  "admin_pin_code"};

// The tests and the migration share the same prefs_ object, so keys removed by the upgrade are
// gone from prefs_ as well.
class SharedPrefsMoveTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        prefs_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        db_ = std::make_unique<SqliteConnection>(file(QStringLiteral("old.db")));
    }

    // The kind of each value matters as much as its content: the port is text while the copies are
    // an integer. The values differ from the defaults, such as 30 days against 15 and port 9101
    // against 9100, so a default cannot pass for a moved value.
    void setAllKeys() {
        ASSERT_TRUE(prefs_->setBool("sound_notification_enabled", true));
        ASSERT_TRUE(prefs_->setBool("sms_auto_debt_reminder_enabled", true));
        ASSERT_TRUE(prefs_->setInt("sms_auto_debt_reminder_days", 30));
        ASSERT_TRUE(prefs_->setDouble("sms_auto_debt_reminder_min_amount", 250.5));
        ASSERT_TRUE(prefs_->setBool("label_printer_enabled", true));
        ASSERT_TRUE(prefs_->setString("label_printer_ip", "192.168.1.60"));
        ASSERT_TRUE(prefs_->setString("label_printer_port", "9101"));
        ASSERT_TRUE(prefs_->setInt("label_printer_copies", 2));
        ASSERT_TRUE(prefs_->setString("admin_pin_code", "4321"));
    }

    // Runs the upgrade; false when it failed and was rolled back.
    bool upgrade(int version) {
        // The fixture needs an empty database, so this runs once per test, after the preferences
        // are set. Tests that change the legacy file before upgrading it do these steps
        // themselves.
        buildLegacyFixture(*db_, version);
        MigrationContext context;
        context.preferences = std::make_shared<SharedPreferencesSource>(prefs_);
        try {
            upgradeInTransaction(*db_, version, context);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Needs a row in settings, because the result is dereferenced without a check.
    SqliteRow settings() { return *db_->queryOne(QStringLiteral("SELECT * FROM settings LIMIT 1")); }
    // This and everySettingKeyLeft() are not opposites. After a partial removal this one is true
    // and the other false, so a test expecting all keys gone and a test expecting all kept would
    // both fail.
    bool anySettingKeyLeft() const {
        return std::any_of(kSettingKeys.begin(), kSettingKeys.end(), [&](const QString& k) { return prefs_->contains(k); });
    }
    bool everySettingKeyLeft() const {
        return std::all_of(kSettingKeys.begin(), kSettingKeys.end(), [&](const QString& k) { return prefs_->contains(k); });
    }

    std::shared_ptr<SharedPreferences> prefs_;
    std::unique_ptr<SqliteConnection> db_;
};

TEST_F(SharedPrefsMoveTest, KeysMoveIntoSettingsAndLeaveTheFileAfterTheCommit) {
    setAllKeys();
    ASSERT_TRUE(upgrade(21));
    const SqliteRow row = settings();
    // The fallback of -1 is not an expected value anywhere, so a null column fails the check.
    EXPECT_EQ(row.int64Or("sound_notification_enabled", -1), 1);
    EXPECT_EQ(row.int64Or("sms_auto_debt_reminder_enabled", -1), 1);
    EXPECT_EQ(row.int64Or("sms_auto_debt_reminder_days", -1), 30);
    EXPECT_DOUBLE_EQ(row.realOr("sms_auto_debt_reminder_min_amount", -1), 250.5);
    EXPECT_EQ(row.int64Or("label_printer_enabled", -1), 1);
    EXPECT_EQ(row.textOr("label_printer_ip"), QStringLiteral("192.168.1.60"));
    // The preferences hold the port as the text "9101"; the column gets the number.
    EXPECT_EQ(row.int64Or("label_printer_port", -1), 9101);
    EXPECT_EQ(row.int64Or("label_printer_copies", -1), 2);
    EXPECT_FALSE(row.isNull("updated_at"));
    EXPECT_FALSE(anySettingKeyLeft());
    // A second object reads the file from disk, which shows that the removal was saved and not
    // just made in memory.
    SharedPreferences reread(prefs_->filePath());
    EXPECT_FALSE(reread.contains("admin_pin_code"));
}

// The old file held the PIN as typed; the database gets the salted hash the sign-in checks.
TEST_F(SharedPrefsMoveTest, AdminPinIsStoredHashed) {
    setAllKeys();
    ASSERT_TRUE(upgrade(21));
    // The stored text has four fields separated by dollar signs: algorithm, iteration count, salt
    // and derived key, the last two in Base64.
    const QStringList parts = settings().textOr("admin_pin_code").split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1], QStringLiteral("600000"));
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    // The key is derived again from the PIN of setAllKeys() with the stored salt. The iteration
    // count has to equal the one in the second field, or the results differ.
    EXPECT_EQ(crypto::pbkdf2Sha256("4321", salt, 600000, 32), QByteArray::fromBase64(parts[3].toLatin1()));
}

TEST_F(SharedPrefsMoveTest, MissingKeysGiveTheDefaults) {
    ASSERT_TRUE(upgrade(21));
    const SqliteRow row = settings();
    EXPECT_EQ(row.int64Or("sound_notification_enabled", -1), 0);
    EXPECT_EQ(row.int64Or("sms_auto_debt_reminder_enabled", -1), 0);
    EXPECT_EQ(row.int64Or("sms_auto_debt_reminder_days", -1), 15);
    EXPECT_DOUBLE_EQ(row.realOr("sms_auto_debt_reminder_min_amount", -1), 100.0);
    EXPECT_EQ(row.int64Or("label_printer_enabled", -1), 0);
    // The fallback text tells a null column from an empty one: null would come back as "null" and
    // fail.
    EXPECT_EQ(row.textOr("label_printer_ip", "null"), QString());
    EXPECT_EQ(row.int64Or("label_printer_port", -1), 9100);
    EXPECT_EQ(row.int64Or("label_printer_copies", -1), 1);
    // The PIN is the one setting without a default; it stays null.
    EXPECT_TRUE(row.isNull("admin_pin_code"));
}

TEST_F(SharedPrefsMoveTest, PortTextThatIsNoWholeNumberGives9100) {
    // The text is refused as a whole: its leading digits do not become port 91.
    ASSERT_TRUE(prefs_->setString("label_printer_port", "91a"));
    ASSERT_TRUE(upgrade(21));
    EXPECT_EQ(settings().int64Or("label_printer_port", -1), 9100);
}

// The keys are all read before anything is written.
TEST_F(SharedPrefsMoveTest, AKeyOfTheWrongKindLeavesSettingsAndKeysAlone) {
    setAllKeys();
    // The number is the same as before, but it is now stored as an integer where the move expects
    // text.
    ASSERT_TRUE(prefs_->setInt("label_printer_port", 9101));
    ASSERT_TRUE(prefs_->setStringList("korvala_audit_logs", {R"({"id":"a1","action":"sale"})"}));
    // A key of the wrong kind does not fail the upgrade; the move is skipped and the later steps
    // still run.
    ASSERT_TRUE(upgrade(21));
    const SqliteRow row = settings();
    // The key says true, so 0 shows that not even the settings with valid keys were written.
    EXPECT_EQ(row.int64Or("sound_notification_enabled", -1), 0);
    EXPECT_TRUE(row.isNull("updated_at"));
    EXPECT_TRUE(everySettingKeyLeft());
    EXPECT_TRUE(prefs_->contains("korvala_audit_logs"));
    // The one row is the fixture's own; the log entry a1 was not moved.
    EXPECT_EQ(db_->queryInt64(QStringLiteral("SELECT COUNT(*) FROM audit_logs")), 1);
    EXPECT_EQ(db_->userVersion(), 66);
}

TEST_F(SharedPrefsMoveTest, ActionLogEntriesBecomeAuditRowsAndBadOnesAreSkipped) {
    ASSERT_TRUE(prefs_->setStringList(
        "korvala_audit_logs",
        {R"({"id":"log-1","action":"overwrite"})",  // already in the table: left as it was
         R"({"action":"price_change","beforeState":"10","afterState":"12","metadata":{"product":"p1"},)"
         R"("timestamp":"2021-05-01T10:00:00.000"})",
         "not json", R"({"id":7,"action":"bad id"})"}));
    ASSERT_TRUE(upgrade(21));
    // The key goes although some entries were skipped, so skipped entries are not kept for another
    // try.
    EXPECT_FALSE(prefs_->contains("korvala_audit_logs"));
    EXPECT_EQ(db_->queryText(QStringLiteral("SELECT action FROM audit_logs WHERE id = 'log-1'")), QString("login"));
    const auto moved = db_->queryOne(QStringLiteral("SELECT * FROM audit_logs WHERE action = 'price_change'"));
    ASSERT_TRUE(moved);
    // The entry names no user, so the row gets these fixed values.
    EXPECT_EQ(moved->textOr("user_id"), QStringLiteral("system"));
    EXPECT_EQ(moved->textOr("user_name"), QStringLiteral("Migrated (SharedPrefs)"));
    EXPECT_EQ(moved->textOr("details"), QStringLiteral(R"({"before":"10","after":"12","metadata":{"product":"p1"}})"));
    EXPECT_EQ(moved->textOr("created_at"), QStringLiteral("2021-05-01T10:00:00.000"));
    // The entry has no id either, so one is made for it; 36 characters is the length of a UUID
    // written with hyphens.
    EXPECT_EQ(moved->textOr("id").size(), 36);
    // One fixture row plus one moved entry: the duplicate id, the text that is not JSON and the
    // numeric id add nothing.
    EXPECT_EQ(db_->queryInt64(QStringLiteral("SELECT COUNT(*) FROM audit_logs")), 2);
}

// With no row to receive the values, removing the keys would lose them.
TEST_F(SharedPrefsMoveTest, WithoutASettingsRowTheKeysStay) {
    setAllKeys();
    buildLegacyFixture(*db_, 21);
    db_->exec(QStringLiteral("DELETE FROM settings"));
    MigrationContext context;
    context.preferences = std::make_shared<SharedPreferencesSource>(prefs_);
    upgradeInTransaction(*db_, 21, context);
    EXPECT_TRUE(everySettingKeyLeft());
}

// The settings are written before the log is read: they stay, and so does the bad log key.
TEST_F(SharedPrefsMoveTest, AnActionLogOfTheWrongKindStopsOnlyTheLogMove) {
    setAllKeys();
    // This is a string that looks like a list, not a stored string list, so its kind is wrong.
    ASSERT_TRUE(prefs_->setString("korvala_audit_logs", "[]"));
    ASSERT_TRUE(upgrade(21));
    EXPECT_EQ(settings().int64Or("sms_auto_debt_reminder_days", -1), 30);
    EXPECT_FALSE(anySettingKeyLeft());
    EXPECT_TRUE(prefs_->contains("korvala_audit_logs"));
}

TEST_F(SharedPrefsMoveTest, AnEmptyActionLogStaysInTheFile) {
    // The list has the right kind but no entries, and in that case the key is not removed.
    ASSERT_TRUE(prefs_->setStringList("korvala_audit_logs", {}));
    ASSERT_TRUE(upgrade(21));
    EXPECT_TRUE(prefs_->contains("korvala_audit_logs"));
}

// Removing the keys before the commit would lose the settings whenever a later part of the
// upgrade fails: the database rolls back, the file does not.
TEST_F(SharedPrefsMoveTest, AFailedUpgradeKeepsEveryKey) {
    setAllKeys();
    ASSERT_TRUE(prefs_->setStringList("korvala_audit_logs", {R"({"id":"a1","action":"sale"})"}));
    buildLegacyFixture(*db_, 21);
    // A port that is no number stops the printer move, after the settings move.
    db_->exec(QStringLiteral("UPDATE settings SET printer_port = 'yok'"));
    MigrationContext context;
    context.preferences = std::make_shared<SharedPreferencesSource>(prefs_);
    EXPECT_ANY_THROW(upgradeInTransaction(*db_, 21, context));
    // The version rolls back with the data, so the file still counts as one at 21 and can take the
    // whole upgrade again.
    EXPECT_EQ(db_->userVersion(), 21);
    EXPECT_TRUE(everySettingKeyLeft());
    EXPECT_TRUE(prefs_->contains("korvala_audit_logs"));
    SharedPreferences reread(prefs_->filePath());
    EXPECT_TRUE(reread.contains("admin_pin_code"));
}

TEST_F(SharedPrefsMoveTest, FilesFromVersion22OnDoNotReadTheKeys) {
    setAllKeys();
    ASSERT_TRUE(upgrade(22));
    EXPECT_TRUE(everySettingKeyLeft());
    // The key is true, so 0 shows that its value was not copied.
    EXPECT_EQ(settings().int64Or("sound_notification_enabled", -1), 0);
}

}  // namespace
}  // namespace korvala::testing
