/*
 * Decides whether a navigation may go on: an empty result lets it pass, a path sends the user
 * there instead. routeRedirect first settles missing guards and signed-out users, then judges by
 * the guard's kind, handing permissions to passesPermissionRule and roles to
 * hasAdministrativeRole. Nothing is stored, so the answer follows from the arguments alone.
 */
#include "presentation/controllers/route_redirect.h"

#include "domain/models/auth_user.h"
#include "domain/models/permission.h"

namespace korvala {

namespace {

const QString kHome = QStringLiteral("/");
const QString kLogin = QStringLiteral("/login");

// Cuts the query and the fragment, so "/register?a=1#b" is compared as "/register".
QString pathOf(const QString& location) { return location.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0); }

}  // namespace

bool holdsPermissionCode(const AuthUser& user, const QString& code) {
    // An empty own list means the role's defaults apply.
    if (user.permissions.isEmpty()) return Permissions::codesForRole(user.role).contains(code);
    return user.hasPermission(code);
}

bool passesPermissionRule(const AuthUser& user, const QString& code) {
    if (user.role == UserRole::owner) return true;
    if (user.role == UserRole::sysadmin) {
        const std::optional<Permission> permission = Permissions::tryFromCode(code);
        // An unknown code or one of another category does not refuse the sysadmin here; it goes on
        // to the ordinary permission check below.
        if (permission && Permissions::category(*permission) == PermissionCategory::admin) return true;
    }
    return holdsPermissionCode(user, code);
}

bool hasAdministrativeRole(const AuthUser& user) {
    return user.role == UserRole::admin || user.role == UserRole::owner || user.role == UserRole::sysadmin;
}

namespace {

bool mayStayOnPublicPath(bool isPostFlowGateOpen, const QString& path) {
    return isPostFlowGateOpen && (path.startsWith(QStringLiteral("/register")) || path.startsWith(QStringLiteral("/onboarding")));
}

}  // namespace

std::optional<QString> routeRedirect(const AuthUser* user, bool isPostFlowGateOpen, const QString& location,
                                     const RouteGuard* guard) {
    // Must come first, since the later lines read the guard without a check.
    if (!guard) return user ? kHome : kLogin;
    using Kind = RouteGuard::Kind;
    // From here on the user is known to exist, which the dereferences in the switch rely on.
    if (!user) return guard->kind == Kind::publicPath ? std::nullopt : std::optional<QString>(kLogin);
    switch (guard->kind) {
        case Kind::publicPath:
            if (mayStayOnPublicPath(isPostFlowGateOpen, pathOf(location))) return std::nullopt;
            return kHome;
        case Kind::signedIn:
            return std::nullopt;
        case Kind::permission:
            if (passesPermissionRule(*user, guard->permission)) return std::nullopt;
            return kHome;
        case Kind::adminRole:
            if (hasAdministrativeRole(*user)) return std::nullopt;
            return kHome;
    }
    // Reached when no case matches the kind; the user is then sent home and not let through.
    return kHome;
}

}  // namespace korvala
