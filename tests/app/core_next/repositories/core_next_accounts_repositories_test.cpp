/*
 * Exercises the core user and settings repositories against rows read and written directly in the
 * core database. User tests plant rows with userRow or insertUser and check role mapping, sign-in
 * lookup, password hashes and name conflicts; settings tests check how one JSON record and its
 * plain keys are kept together in app_settings. The repositories are built anew for each call from
 * the shared context_, so whatever one call leaves for the next has to be in the database. Time
 * moves only when a test advances clock_.
 */
#include <gtest/gtest.h>

#include "core_next/infrastructure/repositories/core_next_settings_repository.h"
#include "core_next/infrastructure/repositories/core_next_user_repository.h"
#include "core_repository_fixture.h"
#include "domain/models/permission.h"
#include "platform/errors.h"

namespace korvala::testing {
namespace {

class CoreAccountsTest : public CoreRepositoryTest {
protected:
    CoreNextUserRepository users() { return CoreNextUserRepository(context_); }
    CoreNextSettingsRepository settings() { return CoreNextSettingsRepository(context_); }

    // Plants a row without the repository's own checks. The defaults give an active cashier with a
    // password hash, no PIN and no permission list.
    void userRow(const QString& id, const QString& username, const QString& display, const QString& email,
                 const SqliteValue& role = QStringLiteral("cashier"), const SqliteValue& permissions = {},
                 const SqliteValue& password = QStringLiteral("pbkdf2-sha256$1$a$b"), const SqliteValue& pin = {}) {
        // The bound order differs from the parameter order: permissions come last in the statement
        // but before password and pin in the signature.
        db().execute(QStringLiteral("INSERT INTO users (id, username, display_name, role, email, password_hash, pin_hash, "
                                    "permissions, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 1700000000000)"),
                     {id, username, display, role, email, password, pin, permissions});
    }
    // Leaves username unset, so a test can see which one insertUser stores when none is given.
    AuthUser user(const QString& id, const QString& name) {
        AuthUser u;
        u.id = id;
        u.name = name;
        u.email = id + QStringLiteral("@ornek.com");
        u.role = UserRole::manager;
        u.permissions = {QStringLiteral("sales:view")};
        return u;
    }
};

TEST_F(CoreAccountsTest, RowsMapRolesAndPermissions) {
    struct Case {
        SqliteValue role;
        SqliteValue permissions;
        UserRole expectedRole;
        // True when the stored permission text is used as it is; false when the role's own
        // permission codes must take its place.
        bool ownList;
    };
    // Role names match in any letter case, and an unknown one such as "chief" becomes cashier.
    // Permissions count only as a JSON array of strings: the 3 in the fourth case rejects the
    // whole list, so staff gets the codes of its role instead of "sales:view" alone.
    const std::vector<Case> cases{{QStringLiteral("Manager"), QStringLiteral("[\"sales:view\"]"), UserRole::manager, true},
                                  {QStringLiteral("chief"), QStringLiteral("not json"), UserRole::cashier, false},
                                  {SqliteValue(), QStringLiteral("{\"a\":1}"), UserRole::cashier, false},
                                  {QStringLiteral("staff"), QStringLiteral("[\"sales:view\", 3]"), UserRole::staff, false},
                                  {QStringLiteral("owner"), QStringLiteral("  "), UserRole::owner, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString id = QStringLiteral("u%1").arg(++n);
        // A null role is turned into 'cashier' here, before the row is stored, so the third case
        // reaches the mapper with a role. The id is also bound as the username, which the last
        // check of the loop depends on.
        db().execute(QStringLiteral("INSERT INTO users (id, username, display_name, role, email, permissions, created_at) "
                                    "VALUES (?, ?, 'Ad', COALESCE(?, 'cashier'), '', ?, 1)"),
                     {id, id, c.role, c.permissions});
        const auto row = db().queryOne(QStringLiteral("SELECT * FROM users WHERE id = ?"), {id});
        const AuthUser mapped = users().mapRowToAuthUser(*row);
        EXPECT_EQ(mapped.role, c.expectedRole);
        // Rejected or blank permission text leads to the codes of the mapped role, not to an empty
        // list.
        EXPECT_EQ(mapped.permissions,
                  c.ownList ? QStringList{QStringLiteral("sales:view")} : Permissions::codesForRole(c.expectedRole));
        EXPECT_FALSE(mapped.username);  // equal to the id
    }
}

TEST_F(CoreAccountsTest, SignInMatchesUserNameThenEmailNeverDisplayName) {
    // "admin" is the username of u1 and the display name of u2, so a lookup that considered
    // display names could pick the wrong user.
    userRow(QStringLiteral("u1"), QStringLiteral("admin"), QStringLiteral("Ayşe"), QStringLiteral("ayse@ornek.com"));
    userRow(QStringLiteral("u2"), QStringLiteral("mehmet"), QStringLiteral("admin"), QStringLiteral("ADMIN2@ornek.com"));
    EXPECT_EQ(users().findByUsername(QStringLiteral("  ADMIN ")).value().id, QStringLiteral("u1"));
    // The stored e-mail has capitals and the login has none, so the e-mail comparison ignores
    // letter case as well.
    EXPECT_EQ(users().findByUsername(QStringLiteral("admin2@ornek.com")).value().id, QStringLiteral("u2"));
    EXPECT_FALSE(users().findByUsername(QStringLiteral("Ayşe")));
    // Removal hides u1 from sign-in and from the count but keeps the row, which is why the hash
    // can still be read below.
    users().remove(QStringLiteral("u1"));
    EXPECT_FALSE(users().findByUsername(QStringLiteral("admin")));
    EXPECT_EQ(users().count(), 1);
    EXPECT_TRUE(users().getPasswordHash(QStringLiteral("u1")));
}

TEST_F(CoreAccountsTest, APinHashIsNeverHandedOutAsAPassword) {
    // The row has a PIN hash and an empty password, so a fallback from one to the other would
    // return a value here.
    userRow(QStringLiteral("u1"), QStringLiteral("kasa"), QStringLiteral("Kasa"), QString(), QStringLiteral("cashier"), {},
            QString(), QStringLiteral("pbkdf2-sha256$1$pin$hash"));
    EXPECT_FALSE(users().getPasswordHash(QStringLiteral("u1")));
    EXPECT_FALSE(users().getPasswordHash(QStringLiteral("nobody")));
}

TEST_F(CoreAccountsTest, InsertReactivatesAndRefusesTakenNames) {
    users().insertUser(user(QStringLiteral("u1"), QStringLiteral("Ali")), QStringLiteral("hash-1"));
    // With no username given, the id takes its place.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT username FROM users WHERE id = 'u1'")), QStringLiteral("u1"));
    users().remove(QStringLiteral("u1"));
    // Inserting a removed id again brings the same user back, and the empty hash passed here
    // leaves "hash-1" in force instead of clearing it.
    users().insertUser(user(QStringLiteral("u1"), QStringLiteral("Ali Veli")), QString());
    EXPECT_EQ(users().count(), 1);
    EXPECT_EQ(users().getPasswordHash(QStringLiteral("u1")), QStringLiteral("hash-1"));

    users().insertUser(user(QStringLiteral("u2"), QStringLiteral("Ayşe")), QStringLiteral("hash-2"), NewUserFields{QStringLiteral("ayse"), std::nullopt, std::nullopt});
    // The exception is caught by hand because its message is checked as well as its type; FAIL
    // covers the case where the taken username is accepted.
    try {
        users().insertUser(user(QStringLiteral("u3"), QStringLiteral("Başka")), QStringLiteral("hash-3"), NewUserFields{QStringLiteral("ayse"), std::nullopt, std::nullopt});
        FAIL();
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Bu kullanıcı adı başka bir kullanıcıda kayıtlı."));
    }
    // A rename follows the same rule as an insert: u1 cannot take the username that u2 holds.
    UserFieldUpdates rename;
    rename.username = QStringLiteral("ayse");
    EXPECT_THROW(users().updateUserFields(user(QStringLiteral("u1"), QStringLiteral("Ali")), rename), StateError);
}

TEST_F(CoreAccountsTest, LastLoginKeepsOneRowWithTheLaterTime) {
    users().updateLastLogin(QStringLiteral("u1"));
    clock_.advanceMilliseconds(60'000);
    users().updateLastLogin(QStringLiteral("u1"));
    const auto rows = db().query(QStringLiteral("SELECT * FROM app_settings WHERE key = 'last_login_u1'"));
    ASSERT_EQ(rows.size(), 1u);
    // The value is the time in epoch milliseconds written as text. After the clock moves 60,000
    // ms, the one row must hold the second login.
    EXPECT_EQ(rows.front().textOr(QStringLiteral("value")), QString::number(clock_.now().epochMilliseconds()));
}

TEST_F(CoreAccountsTest, FirstReadStoresTheDefaultRecordWithItsPlainKeys) {
    const Settings first = settings().getSettings();
    EXPECT_EQ(first.businessName, QStringLiteral("Korvala OS"));
    EXPECT_EQ(first.printerPort, 9100);
    EXPECT_EQ(first.paperWidth, 80);
    const auto rows = db().query(QStringLiteral("SELECT key, value, updated_at FROM app_settings ORDER BY key"));
    QStringList keys;
    for (const SqliteRow& row : rows) keys << row.textOr(QStringLiteral("key"));
    // The first read writes eight rows: the whole record under business_settings and seven single
    // values under their own keys.
    EXPECT_EQ(keys, (QStringList{"business_address", "business_name", "business_phone", "business_settings", "business_tax_id",
                                 "paper_width", "printer_ip", "printer_port"}));
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'printer_ip'")), QString());
    // The clock moves on so that a second write would leave a different updated_at; one distinct
    // value shows that reading again stores nothing.
    clock_.advanceMilliseconds(1000);
    settings().getSettings();
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(DISTINCT updated_at) FROM app_settings")), 1);
}

TEST_F(CoreAccountsTest, AnUnreadableRecordFailsAndStaysAsItIs) {
    // One value is no JSON at all, the other is valid JSON but an array instead of an object. Both
    // must fail without being overwritten by defaults.
    for (const QString& value : {QStringLiteral("no json"), QStringLiteral("[1,2]")}) {
        SCOPED_TRACE(value.toStdString());
        db().execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES ('business_settings', ?, 1)"),
                     {value});
        EXPECT_ANY_THROW(settings().getSettings());
        EXPECT_EQ(db().queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'business_settings'")), value);
    }
    // An empty object is readable, and the fields it lacks take their defaults.
    db().execute(QStringLiteral("UPDATE app_settings SET value = '{}' WHERE key = 'business_settings'"));
    EXPECT_EQ(settings().getSettings().businessName, QStringLiteral("Korvala OS"));
}

TEST_F(CoreAccountsTest, SavingTwiceKeepsOneRowPerKey) {
    Settings record = settings().defaultSettings();
    record.businessName = QStringLiteral("Çınar Kırtasiye");
    settings().updateSettings(record);
    record.printerIp = QStringLiteral("192.168.1.40");
    clock_.advanceMilliseconds(5);
    settings().updateSettings(record);
    // Both saves write the same eight keys, so the second replaces values and adds no rows.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM app_settings")), 8);
    EXPECT_EQ(settings().getSettings().printerIp, QStringLiteral("192.168.1.40"));
    // The plain key has to follow the record, since it can be read without the JSON.
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT value FROM app_settings WHERE key = 'business_name'")),
              QStringLiteral("Çınar Kırtasiye"));
}

}  // namespace
}  // namespace korvala::testing
