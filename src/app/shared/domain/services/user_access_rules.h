#pragma once

#include <optional>

#include "domain/models/auth_user.h"

namespace korvala {

// Whether the signed-in user (none when nobody is) may edit the target user. In order: nobody
// signed in → no; one's own account → yes; a sysadmin target only for a sysadmin; sysadmin
// and owner → yes; otherwise only a strictly higher role level.
bool canManageTargetUser(const std::optional<AuthUser>& actor, const AuthUser& target);

// Never one's own account; otherwise as canManageTargetUser.
bool canDeleteTargetUser(const std::optional<AuthUser>& actor, const AuthUser& target);

}  // namespace korvala
