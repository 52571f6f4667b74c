#pragma once

#include <QStringList>
#include <optional>

#include "domain/models/auth_user.h"

namespace korvala {

// Whether the signed-in user (none when nobody is) may edit the target user. In order: nobody
// signed in → no; one's own account → yes; a sysadmin target only for a sysadmin; sysadmin
// and owner → yes; otherwise only a strictly higher role level.
bool canManageTargetUser(const std::optional<AuthUser>& actor, const AuthUser& target);

// Never one's own account; otherwise as canManageTargetUser.
bool canDeleteTargetUser(const std::optional<AuthUser>& actor, const AuthUser& target);

// Whether the actor may switch `code` on for someone: an owner or sysadmin any code, anyone
// else only a code they hold themselves (their own list, or the role's defaults when that is
// empty). Otherwise a manager could hand out "settings:database". Removing is always allowed.
bool canGrantPermissionCode(const std::optional<AuthUser>& actor, const QString& code);

// The first code `after` adds to `before` that the actor may not grant; none when all may be.
std::optional<QString> firstUngrantableAddition(const std::optional<AuthUser>& actor, const QStringList& before,
                                                const QStringList& after);

inline const QString ungrantablePermissionText = QStringLiteral("Sahip olmadığınız bir yetkiyi veremezsiniz.");

}  // namespace korvala
