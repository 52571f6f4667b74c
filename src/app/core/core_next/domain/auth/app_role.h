#pragma once

#include <QString>
#include <optional>

namespace korvala {

// Role of the acting user; the member names appear in refusal messages.
enum class AppRole { sysadmin, admin, owner, manager, cashier, staff };

// Actions the core engine guards.
enum class AppPermission {
    createSale,
    applyDiscount,
    cancelSale,
    refund,
    creditSale,
    collectDebt,
    stockAdjustment,
    userAndDeviceSettings,
};

QString appRoleName(AppRole role);
QString appPermissionName(AppPermission permission);
// The signed-in user's role word, one to one onto the six roles ("staff" stays staff).
// Any other word is a miss: callers refuse rather than guess a role.
std::optional<AppRole> appRoleFromName(const QString& name);

}  // namespace korvala
