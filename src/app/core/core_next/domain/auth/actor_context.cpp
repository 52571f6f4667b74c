/*
 * Checks an actor's role against the fixed permission table, either as a plain answer or as a
 * guard that throws.
 */
#include "core_next/domain/auth/actor_context.h"

#include "core_next/domain/auth/authorization_exception.h"
#include "core_next/domain/auth/rbac_policy.h"

namespace korvala {

bool ActorContext::hasPermission(AppPermission permission) const { return RbacPolicy::hasPermission(role, permission); }

// Returns silently when allowed. The exception carries permission and role as values too, so a
// caller need not parse the text.
void ActorContext::requirePermission(AppPermission permission, const QString& actionLabel) const {
    if (hasPermission(permission)) return;
    throw AuthorizationException(QStringLiteral("Yetkisiz işlem: ") + actionLabel + QStringLiteral(". Gerekli izin: ") +
                                     appPermissionName(permission) + QStringLiteral(", Kullanıcı rolü: ") +
                                     appRoleName(role),
                                 permission, role);
}

}  // namespace korvala
