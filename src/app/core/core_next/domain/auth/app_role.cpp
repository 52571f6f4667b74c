/*
 * Turns roles and permissions into their fixed names, and a role name back into its role. The way
 * back compares against the names given by the forward function, so the spelling is kept in one
 * place.
 */
#include "core_next/domain/auth/app_role.h"

namespace korvala {

QString appRoleName(AppRole role) {
    switch (role) {
        case AppRole::sysadmin: return QStringLiteral("sysadmin");
        case AppRole::admin: return QStringLiteral("admin");
        case AppRole::owner: return QStringLiteral("owner");
        case AppRole::manager: return QStringLiteral("manager");
        case AppRole::cashier: return QStringLiteral("cashier");
        case AppRole::staff: return QStringLiteral("staff");
    }
    // Reached only by a value outside the enum; the result is then a null string.
    return {};
}

QString appPermissionName(AppPermission permission) {
    switch (permission) {
        case AppPermission::createSale: return QStringLiteral("createSale");
        case AppPermission::applyDiscount: return QStringLiteral("applyDiscount");
        case AppPermission::cancelSale: return QStringLiteral("cancelSale");
        case AppPermission::refund: return QStringLiteral("refund");
        case AppPermission::creditSale: return QStringLiteral("creditSale");
        case AppPermission::collectDebt: return QStringLiteral("collectDebt");
        case AppPermission::stockAdjustment: return QStringLiteral("stockAdjustment");
        case AppPermission::userAndDeviceSettings: return QStringLiteral("userAndDeviceSettings");
    }
    return {};
}

// The comparison is exact: "admin" is found, "Admin" or an empty word is not. A new role must join
// this list too, or its name stays unknown.
std::optional<AppRole> appRoleFromName(const QString& name) {
    for (AppRole role : {AppRole::sysadmin, AppRole::admin, AppRole::owner, AppRole::manager, AppRole::cashier,
                         AppRole::staff}) {
        if (appRoleName(role) == name) return role;
    }
    return std::nullopt;
}

}  // namespace korvala
