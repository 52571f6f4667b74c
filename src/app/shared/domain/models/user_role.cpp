/*
 * Maps user roles to names, labels and ranks, and decides which roles one user may give to
 * another. Name parsing is a search over allUserRoles using userRoleName, so the two cannot
 * disagree on spelling. Permission checks go through the list from assignableRoles, which is
 * written out by hand and not computed from the ranks.
 */
#include "domain/models/user_role.h"

#include <algorithm>

namespace korvala {

const std::vector<UserRole>& allUserRoles() {
    // A role left out of this list could still be named, but userRoleFromName would never find it.
    static const std::vector<UserRole> roles = {UserRole::owner,   UserRole::admin,   UserRole::sysadmin,
                                                UserRole::manager, UserRole::cashier, UserRole::staff};
    return roles;
}

QString userRoleName(UserRole role) {
    switch (role) {
        case UserRole::owner: return QStringLiteral("owner");
        case UserRole::admin: return QStringLiteral("admin");
        case UserRole::sysadmin: return QStringLiteral("sysadmin");
        case UserRole::manager: return QStringLiteral("manager");
        case UserRole::cashier: return QStringLiteral("cashier");
        case UserRole::staff: return QStringLiteral("staff");
    }
    return QStringLiteral("staff");
}

std::optional<UserRole> userRoleFromName(const QString& name) {
    for (UserRole role : allUserRoles()) {
        if (userRoleName(role) == name) return role;
    }
    return std::nullopt;
}

QString userRoleLabel(UserRole role) {
    switch (role) {
        case UserRole::owner: return QStringLiteral("İşletme Sahibi");
        case UserRole::admin: return QStringLiteral("Yönetici");
        case UserRole::sysadmin: return QStringLiteral("Sistem Yöneticisi");
        case UserRole::manager: return QStringLiteral("Müdür");
        case UserRole::cashier: return QStringLiteral("Kasiyer");
        case UserRole::staff: return QStringLiteral("Personel");
    }
    return QString();
}

int userRoleLevel(UserRole role) {
    // Rank is independent of the enum's numeric value: sysadmin has value 2 but rank 6. Compare
    // ranks, not enumerators. A value outside the enum gets 0, below every real role.
    switch (role) {
        case UserRole::sysadmin: return 6;
        case UserRole::owner: return 5;
        case UserRole::admin: return 4;
        case UserRole::manager: return 3;
        case UserRole::cashier: return 2;
        case UserRole::staff: return 1;
    }
    return 0;
}

std::vector<UserRole> assignableRoles(std::optional<UserRole> actor) {
    if (!actor) return {};
    switch (*actor) {
        case UserRole::owner:
        case UserRole::sysadmin:
            // An owner may appoint another owner, whereas admin and manager can only give roles
            // ranked below their own.
            return {UserRole::owner, UserRole::admin, UserRole::manager, UserRole::cashier, UserRole::staff};
        case UserRole::admin: return {UserRole::manager, UserRole::cashier, UserRole::staff};
        case UserRole::manager: return {UserRole::cashier, UserRole::staff};
        case UserRole::cashier:
        case UserRole::staff: return {};
    }
    return {};
}

bool canAssignRole(std::optional<UserRole> actor, UserRole target) {
    // Reusing the list keeps the check in step with the choices: a manager may assign cashier but
    // not manager, and an empty actor is refused for every target.
    const auto roles = assignableRoles(actor);
    return std::find(roles.begin(), roles.end(), target) != roles.end();
}

}  // namespace korvala
