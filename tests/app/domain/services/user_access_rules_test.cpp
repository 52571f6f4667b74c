/*
 * Checks who may manage or delete which account, first for every pair of roles between two
 * different users, then for a user's own account and for nobody signed in. Both parts build their
 * users with userWith, where only id and role are set.
 */
#include <gtest/gtest.h>

#include "domain/services/user_access_rules.h"

namespace korvala {
namespace {

AuthUser userWith(const QString& id, UserRole role) {
    AuthUser user;
    user.id = id;
    user.role = role;
    return user;
}

TEST(UserAccessRulesTest, ActingRoleByTargetRole) {
    using R = UserRole;
    // Rows: acting role; columns: target owner, admin, sysadmin, manager, cashier, staff.
    struct Row {
        R actor;
        bool manage[6];
        bool remove[6];
    };
    // Each row has six flags, read by position in allUserRoles(), so that list must keep the
    // column order above and a new role needs a new column in every row.
    const Row rows[] = {
        {R::owner, {true, true, false, true, true, true}, {true, true, false, true, true, true}},
        {R::admin, {false, false, false, true, true, true}, {false, false, false, true, true, true}},
        {R::sysadmin, {true, true, true, true, true, true}, {true, true, true, true, true, true}},
        {R::manager, {false, false, false, false, true, true}, {false, false, false, false, true, true}},
        {R::cashier, {false, false, false, false, false, true}, {false, false, false, false, false, true}},
        {R::staff, {false, false, false, false, false, false}, {false, false, false, false, false, false}},
    };
    for (const auto& row : rows) {
        const std::optional<AuthUser> actor = userWith("actor", row.actor);
        for (size_t i = 0; i < allUserRoles().size(); ++i) {
            // The ids differ on purpose of the table: equal ids would bring in the own-account
            // rule and hide the role rule.
            const AuthUser target = userWith("target", allUserRoles()[i]);
            SCOPED_TRACE((userRoleName(row.actor) + " -> " + userRoleName(target.role)).toStdString());
            EXPECT_EQ(canManageTargetUser(actor, target), row.manage[i]);
            EXPECT_EQ(canDeleteTargetUser(actor, target), row.remove[i]);
        }
    }
}

// Your own account overrides the table both ways: staff may manage themselves, and even a sysadmin
// may not delete themselves. The last check uses staff against manager, a pair the table refuses.
TEST(UserAccessRulesTest, OwnAccountAndNobodySignedIn) {
    for (UserRole role : allUserRoles()) {
        SCOPED_TRACE(userRoleName(role).toStdString());
        const AuthUser self = userWith("me", role);
        EXPECT_TRUE(canManageTargetUser(self, self));
        EXPECT_FALSE(canDeleteTargetUser(self, self));
        EXPECT_FALSE(canManageTargetUser(std::nullopt, self));
        EXPECT_FALSE(canDeleteTargetUser(std::nullopt, self));
    }
    // Two accounts without ids are not "the same account".
    EXPECT_FALSE(canManageTargetUser(userWith("", UserRole::staff), userWith("", UserRole::manager)));
}

}  // namespace
}  // namespace korvala
