/*
 * Compares roles, account ids and held permission codes to decide who may edit, delete or grant to
 * whom.
 */
#include "domain/services/user_access_rules.h"

#include "domain/models/permission.h"

namespace korvala {

bool canManageTargetUser(const std::optional<AuthUser>& actor, const AuthUser& target) {
    if (!actor) return false;
    // Two accounts that both lack an id must not pass as the same one.
    if (!actor->id.isEmpty() && actor->id == target.id) return true;
    // Has to stand before the owner shortcut below, or an owner could edit a sysadmin.
    if (target.role == UserRole::sysadmin) return actor->role == UserRole::sysadmin;
    if (actor->role == UserRole::sysadmin || actor->role == UserRole::owner) return true;
    return userRoleLevel(actor->role) > userRoleLevel(target.role);
}

bool canDeleteTargetUser(const std::optional<AuthUser>& actor, const AuthUser& target) {
    // canManageTargetUser accepts one's own account, so that case is refused first.
    if (!actor || actor->id == target.id) return false;
    return canManageTargetUser(actor, target);
}

bool canGrantPermissionCode(const std::optional<AuthUser>& actor, const QString& code) {
    if (!actor) return false;
    if (actor->role == UserRole::owner || actor->role == UserRole::sysadmin) return true;
    const QStringList& held = actor->permissions.isEmpty() ? Permissions::codesForRole(actor->role) : actor->permissions;
    return held.contains(code);
}

std::optional<QString> firstUngrantableAddition(const std::optional<AuthUser>& actor, const QStringList& before,
                                                const QStringList& after) {
    for (const QString& code : after) {
        // A code the target already had passes even when the actor lacks it.
        if (!before.contains(code) && !canGrantPermissionCode(actor, code)) return code;
    }
    return std::nullopt;
}

}  // namespace korvala
