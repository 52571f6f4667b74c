/*
 * Pins down the permission codes, their categories and the default rights of each role, then the
 * rules for role names and for who may assign which role. The codes are text of the form
 * area:action, and Permissions maps between them and the Permission enum. The role table checks
 * single codes, while the set sizes after it catch codes the table does not list. A change to a
 * role's defaults therefore usually needs both the table and a size updated.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

#include "domain/models/permission.h"
#include "domain/models/user_role.h"

namespace korvala {
namespace {

// Goes through the code strings of the role rather than the enum, so a misspelt code in a table
// row simply gives false.
bool holds(UserRole role, const char* code) {
    return Permissions::codesForRole(role).contains(QString::fromLatin1(code));
}

TEST(PermissionTest, EveryCodeRoundTripsAndIsUnique) {
    // The fixed count makes adding or removing a permission a deliberate step: this number, the
    // set size below and the sizes for owner and admin change together.
    ASSERT_EQ(Permissions::all().size(), 31u);
    QSet<QString> codes;
    for (Permission permission : Permissions::all()) {
        const QString code = Permissions::code(permission);
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(Permissions::tryFromCode(code), permission);
        EXPECT_FALSE(Permissions::turkishLabel(permission).isEmpty());
        // Category is the area, except settings:* which sits under admin.
        const QString area = code.section(':', 0, 0);
        // Checked in both directions: "settings:view" must be in the admin category, and
        // "sales:view" must not be.
        const bool admin = Permissions::category(permission) == PermissionCategory::admin;
        EXPECT_EQ(admin, area == "admin" || area == "settings");
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 31);
    // Codes match exactly: no case folding, no trimming, no bare area and no wildcard. Such text
    // gives an empty optional, not an error.
    for (const char* unknown : {"", "sales", "SALES:VIEW", "sales:view ", "settings:*"}) {
        EXPECT_FALSE(Permissions::tryFromCode(unknown).has_value()) << unknown;
    }
    EXPECT_EQ(Permissions::turkishLabel(Permission::settingsView), "Giriş Yetkisi");
    EXPECT_EQ(Permissions::turkishLabel(Permission::inventoryAdjust), "Stok & Katalog Yönetimi");
    EXPECT_EQ(Permissions::inCategory(PermissionCategory::sales),
              (std::vector<Permission>{Permission::salesView, Permission::salesCreate, Permission::salesEdit,
                                       Permission::salesPrint}));
    EXPECT_EQ(Permissions::inCategory(PermissionCategory::admin).size(), 10u);
}

// The string lists are compared in order, so the sequence of the codes counts as well as their
// number.
TEST(PermissionTest, CashierDefaultsAreTheSevenCodes) {
    EXPECT_EQ(Permissions::codesForRole(UserRole::cashier),
              QStringList({"sales:view", "sales:create", "sales:print", "customers:view", "payments:record",
                           "settings:view", "settings:printer"}));
}

TEST(PermissionTest, RoleByPermissionTable) {
    // The columns follow the order of allUserRoles(), since the loop below uses the same index for
    // both. A new or moved role needs the array size and every row adjusted, or the rights are
    // compared with the wrong role.
    struct Row {
        const char* code;
        // owner, admin, sysadmin, manager, cashier, staff
        bool expected[6];
    };
    // Sysadmin is not a superset of the other roles: it has "admin:users" and "reports:view" but
    // not "sales:view". Manager lacks "sales:edit" and "payments:reverse", which owner and admin
    // have.
    const Row rows[] = {
        {"sales:view", {true, true, false, true, true, true}},
        {"sales:create", {true, true, false, true, true, true}},
        {"sales:edit", {true, true, false, false, false, false}},
        {"sales:print", {true, true, false, true, true, false}},
        {"orders:view", {true, true, false, true, false, false}},
        {"orders:deliver", {true, true, false, true, false, false}},
        {"customers:view", {true, true, false, true, true, true}},
        {"customers:edit", {true, true, false, true, false, false}},
        {"customers:delete", {true, true, false, false, false, false}},
        {"payments:view", {true, true, false, true, false, false}},
        {"payments:record", {true, true, false, true, true, false}},
        {"payments:reverse", {true, true, false, false, false, false}},
        {"inventory:transfer", {true, true, false, true, false, false}},
        {"reports:view", {true, true, true, true, false, false}},
        {"reports:financial", {true, true, false, true, false, false}},
        {"admin:settings", {true, true, true, false, false, false}},
        {"admin:users", {true, true, true, false, false, false}},
        {"settings:view", {true, true, true, true, true, true}},
        {"settings:printer", {true, true, false, true, true, true}},
        {"settings:database", {true, true, false, false, false, false}},
        {"settings:recovery", {true, true, false, false, false, false}},
    };
    for (const auto& row : rows) {
        for (size_t i = 0; i < allUserRoles().size(); ++i) {
            const UserRole role = allUserRoles()[i];
            SCOPED_TRACE((userRoleName(role) + " / " + row.code).toStdString());
            EXPECT_EQ(holds(role, row.code), row.expected[i]);
        }
    }
    // The table has 21 of the 31 codes. Manager is true in 14 rows, so the size 20 stands for six
    // more codes outside it. Staff is true in 5 rows, so its size 5 means there are no others.
    EXPECT_EQ(Permissions::forRole(UserRole::owner).size(), 31u);
    EXPECT_EQ(Permissions::forRole(UserRole::admin).size(), 31u);
    EXPECT_EQ(Permissions::forRole(UserRole::manager).size(), 20u);
    EXPECT_EQ(Permissions::forRole(UserRole::staff).size(), 5u);
}

TEST(UserRoleTest, NamesLabelsAndAssignableRoles) {
    for (UserRole role : allUserRoles()) {
        EXPECT_EQ(userRoleFromName(userRoleName(role)), role);
    }
    EXPECT_FALSE(userRoleFromName("Owner").has_value());
    EXPECT_EQ(userRoleLabel(UserRole::sysadmin), "Sistem Yöneticisi");
    EXPECT_EQ(userRoleLabel(UserRole::cashier), "Kasiyer");

    using R = UserRole;
    // Owner and sysadmin share this set, which contains owner itself but not sysadmin. An admin
    // can't assign owner or admin, and a manager can't assign another manager.
    const std::vector<R> ownerSet = {R::owner, R::admin, R::manager, R::cashier, R::staff};
    EXPECT_EQ(assignableRoles(R::owner), ownerSet);
    EXPECT_EQ(assignableRoles(R::sysadmin), ownerSet);
    EXPECT_EQ(assignableRoles(R::admin), (std::vector<R>{R::manager, R::cashier, R::staff}));
    EXPECT_EQ(assignableRoles(R::manager), (std::vector<R>{R::cashier, R::staff}));
    EXPECT_TRUE(assignableRoles(R::cashier).empty());
    EXPECT_TRUE(assignableRoles(R::staff).empty());
    // No acting role at all gives an empty list, the same as cashier and staff.
    EXPECT_TRUE(assignableRoles(std::nullopt).empty());
    // Sysadmin can't be assigned by any role, sysadmin included, which agrees with the lists
    // above.
    for (UserRole actor : allUserRoles()) EXPECT_FALSE(canAssignRole(actor, R::sysadmin));
}

}  // namespace
}  // namespace korvala
