/*
 * Checks the rules for who may manage, edit, delete and assign roles to whom, on plain values
 * without widgets or a store. The same actor and target go through UserTileView, AddUserForm and
 * EditUserForm, so that the tile and the dialogs are held to one table. The later tests cover what
 * the forms build from typed fields: trimming, permissions, the id and the defaults for what was
 * left out.
 */
#include <gtest/gtest.h>

#include "domain/models/permission.h"
#include "platform/timestamp.h"
#include "presentation/controllers/user_management_forms.h"

namespace korvala {
namespace {

// The permissions are the role's defaults, so a test that needs a list of its own has to change it
// afterwards.
AuthUser account(const QString& id, UserRole role) {
    AuthUser user;
    user.id = id;
    user.name = QStringLiteral("Kişi ") + id;
    user.email = id + QStringLiteral("@example.test");
    user.role = role;
    user.permissions = Permissions::codesForRole(role);
    return user;
}

// The order is part of the table below: the letter at position t in a case's string belongs to
// kTargets[t], so a change here means changing all the strings.
const std::vector<UserRole> kTargets = {UserRole::owner,   UserRole::admin,   UserRole::sysadmin,
                                        UserRole::manager, UserRole::cashier, UserRole::staff};

// Per acting role, over the targets above: C manageable with its role open to change, L
// manageable with the role locked, R read-only. Deleting follows manageable for others.
TEST(UserRolesTest, ActingRoleAgainstTargetRoleDecidesTilesDialogsAndRoleChoices) {
    using R = UserRole;
    struct Case {
        R actor;
        const char* targets;
        std::vector<R> assignable;
    };
    // Read a row against kTargets: for the manager, "RRRRCC" has R in fourth place, so another
    // manager is read-only, and C for cashier and staff. The assignable roles are compared as
    // vectors, so their order counts too. Sysadmin is in none of the lists, not even a sysadmin's
    // own.
    const std::vector<Case> cases = {
        {R::sysadmin, "CCLCCC", {R::owner, R::admin, R::manager, R::cashier, R::staff}},
        {R::owner, "CCRCCC", {R::owner, R::admin, R::manager, R::cashier, R::staff}},
        {R::admin, "RRRCCC", {R::manager, R::cashier, R::staff}},
        {R::manager, "RRRRCC", {R::cashier, R::staff}},
        {R::cashier, "RRRRRL", {}},
        {R::staff, "RRRRRR", {}},
    };
    for (const Case& c : cases) {
        const AuthUser actor = account(QStringLiteral("actor"), c.actor);
        const AddUserForm add(actor, {});
        SCOPED_TRACE(userRoleName(c.actor).toStdString());
        EXPECT_EQ(add.roleChoices(), c.assignable);
        // Cashier is preselected wherever it may be given, and shown when nothing may be.
        EXPECT_EQ(add.shownRole(), UserRole::cashier);
        // With nothing to assign, the form still shows a role but can't be submitted.
        EXPECT_EQ(add.canSubmit(), !c.assignable.empty());
        for (std::size_t t = 0; t < kTargets.size(); ++t) {
            SCOPED_TRACE(userRoleName(kTargets[t]).toStdString());
            // The id differs from the actor's, so this is another person even where the roles are
            // equal; the own account is checked separately below.
            const AuthUser target = account(QStringLiteral("target"), kTargets[t]);
            const char expected = c.targets[t];
            const UserTileView tile = UserTileView::of(target, actor, false);
            EXPECT_EQ(tile.isManageable, expected != 'R');
            EXPECT_EQ(tile.title, target.name);
            EXPECT_EQ(tile.roleLabel, userRoleLabel(kTargets[t]));
            const EditUserForm edit(target, actor, {});
            // A locked role doesn't prevent deleting: a cashier can't change a staff member's role
            // but may delete the account.
            EXPECT_EQ(edit.canDelete(), expected != 'R');
            if (expected == 'R') continue;
            EXPECT_EQ(edit.isRoleLocked(), expected == 'L');
            // A locked form offers just the role that the target already has, so the choice is
            // never empty.
            EXPECT_EQ(edit.roleChoices(), expected == 'L' ? std::vector<R>{kTargets[t]} : c.assignable);
        }
        // One's own account: manageable, marked, the role locked, never deleted.
        const UserTileView own = UserTileView::of(actor, actor, false);
        EXPECT_TRUE(own.isManageable);
        EXPECT_EQ(own.title, actor.name + QStringLiteral(" (Siz)"));
        const EditUserForm self(actor, actor, {});
        EXPECT_TRUE(self.isRoleLocked());
        // Stricter than the table: an owner may change another owner's role, but gets only "owner"
        // for their own account.
        EXPECT_EQ(self.roleChoices(), std::vector<R>{c.actor});
        EXPECT_FALSE(self.canDelete());
    }
    // Nobody signed in: nothing assignable, nothing manageable.
    EXPECT_TRUE(AddUserForm(std::nullopt, {}).roleChoices().empty());
    EXPECT_FALSE(UserTileView::of(account(QStringLiteral("t"), R::staff), std::nullopt, false).isManageable);
}

TEST(UserRolesTest, ARoleChangeBringsTheNewRolesDefaultsAndASaveWithoutOneKeepsTheList) {
    const AuthUser actor = account(QStringLiteral("actor"), UserRole::owner);
    AuthUser cashier = account(QStringLiteral("k"), UserRole::cashier);
    // Two codes beyond the role's defaults, so a list rebuilt from the defaults would differ from
    // the one kept.
    cashier.permissions << QStringLiteral("reports:view") << QStringLiteral("gelecek:kod");
    cashier.username = QStringLiteral("kasa1");
    const UserFormFields typed{QStringLiteral("  Ayşe Kaya "), QStringLiteral(" ayse@example.test "), QStringLiteral("  "), {}};

    EditUserForm kept(cashier, actor, {});
    const AuthUser same = kept.buildValues(typed);
    EXPECT_EQ(same.permissions, cashier.permissions);
    EXPECT_EQ(same.name, "Ayşe Kaya");
    EXPECT_EQ(same.email, "ayse@example.test");
    // The typed username was only blanks. It trims to nothing and clears the stored "kasa1"; it
    // doesn't mean "leave as it was".
    EXPECT_FALSE(same.username.has_value());

    EditUserForm changed(cashier, actor, {});
    changed.selectRole(UserRole::staff);
    const AuthUser staff = changed.buildValues(typed);
    EXPECT_EQ(staff.role, UserRole::staff);
    // Choosing a role replaces the whole list, so the two added codes are gone.
    EXPECT_EQ(staff.permissions, Permissions::codesForRole(UserRole::staff));
    // A role outside the choices is not taken.
    EditUserForm locked(cashier, account(QStringLiteral("m"), UserRole::manager), {});
    // A manager may assign only cashier and staff, so the call changes nothing and the cashier
    // role stays selected.
    locked.selectRole(UserRole::owner);
    EXPECT_EQ(locked.selectedRole(), UserRole::cashier);
}

TEST(UserRolesTest, TheNewAccountCarriesTheTrimmedFieldsTheRoleDefaultsAndTheShopCode) {
    // A fixed clock makes the new id predictable: it is "user-" followed by the clock's
    // milliseconds, here user-1767000000123.
    ManualClock clock(Timestamp::fromMilliseconds(1'767'000'000'123));
    AuthUser actor = account(QStringLiteral("actor"), UserRole::manager);
    actor.businessCode = QStringLiteral("B-7");
    AddUserForm form(actor, {}, clock);
    form.selectRole(UserRole::staff);
    form.selectRole(UserRole::owner);  // not on offer: ignored
    const AuthUser user = form.buildAccount({QStringLiteral(" Veli  "), QStringLiteral(" v@example.test"), QStringLiteral(" kasa2 "),
                                             QStringLiteral(" Parola12 ")});
    EXPECT_EQ(user.id, "user-1767000000123");
    EXPECT_EQ(user.name, "Veli");
    EXPECT_EQ(user.email, "v@example.test");
    EXPECT_EQ(user.username, "kasa2");
    EXPECT_EQ(user.businessCode, "B-7");
    // The refused owner choice left the earlier pick of staff in place and did not fall back to
    // the preselected cashier.
    EXPECT_EQ(user.role, UserRole::staff);
    EXPECT_EQ(user.permissions, Permissions::codesForRole(UserRole::staff));
    // Qt treats a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(user.companyId, QString());
    actor.businessCode.reset();
    // An actor without a shop code gives the new account the text "DEFAULT", so the field is
    // filled either way.
    EXPECT_EQ(AddUserForm(actor, {}, clock).buildAccount({}).businessCode, "DEFAULT");
    EXPECT_FALSE(AddUserForm(actor, {}, clock).buildAccount({}).username.has_value());
}

}  // namespace
}  // namespace korvala
