#pragma once

#include <QString>
#include <optional>

#include "config/router.h"

namespace korvala {

struct AuthUser;

// The one guard rule of every navigation. Pure.
//  - `guard` null (no such page): "/" for a signed-in user, else "/login";
//  - signed out: a public path passes, anything else goes to "/login";
//  - signed in on a public path: "/", unless the post-sign-in gate is open and the path starts
//    with "/register" or "/onboarding";
//  - the owner passes every route; a sysadmin passes routes whose permission is an
//    administration one; anyone else needs the route's permission (their own list, else the
//    role's defaults), else goes to "/"; "/admin" takes the admin, owner or sysadmin role.
// The permission part of the rule above, shared with the guards of single actions.
bool passesPermissionRule(const AuthUser& user, const QString& code);
// The code in the user's own list, or in the role's defaults while that list is empty.
bool holdsPermissionCode(const AuthUser& user, const QString& code);
// The admin, owner and sysadmin roles.
bool hasAdministrativeRole(const AuthUser& user);

std::optional<QString> routeRedirect(const AuthUser* user, bool isPostFlowGateOpen, const QString& location,
                                     const RouteGuard* guard);

}  // namespace korvala
