#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace korvala {

// Declaration order is the order screens list roles in. Stored and sent by name, never by value.
enum class UserRole { owner = 0, admin = 1, sysadmin = 2, manager = 3, cashier = 4, staff = 5 };

// Every role in declaration order.
const std::vector<UserRole>& allUserRoles();

// The lower-case name used in stored rows, audit details and the cloud ("owner").
QString userRoleName(UserRole role);
// Exact lower-case name; anything else is none.
std::optional<UserRole> userRoleFromName(const QString& name);
// Screen label: "İşletme Sahibi", "Yönetici", "Sistem Yöneticisi", "Müdür", "Kasiyer", "Personel".
QString userRoleLabel(UserRole role);

// Rank for managing other users: sysadmin 6, owner 5, admin 4, manager 3, cashier 2, staff 1.
int userRoleLevel(UserRole role);

// The roles a signed-in user of `actor` may give to others; none signed in gives none.
// sysadmin is never assignable.
std::vector<UserRole> assignableRoles(std::optional<UserRole> actor);
bool canAssignRole(std::optional<UserRole> actor, UserRole target);

}  // namespace korvala
