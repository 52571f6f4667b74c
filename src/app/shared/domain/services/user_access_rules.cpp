#include "domain/services/user_access_rules.h"

namespace korvala {

bool canManageTargetUser(const std::optional<AuthUser>& actor, const AuthUser& target) {
    if (!actor) return false;
    if (!actor->id.isEmpty() && actor->id == target.id) return true;
    if (target.role == UserRole::sysadmin) return actor->role == UserRole::sysadmin;
    if (actor->role == UserRole::sysadmin || actor->role == UserRole::owner) return true;
    return userRoleLevel(actor->role) > userRoleLevel(target.role);
}

bool canDeleteTargetUser(const std::optional<AuthUser>& actor, const AuthUser& target) {
    if (!actor || actor->id == target.id) return false;
    return canManageTargetUser(actor, target);
}

}  // namespace korvala
