#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/models/permission.h"
#include "domain/models/user_role.h"

class QDialog;
class QWidget;

namespace korvala {

struct AuthUser;
class ProviderContainer;

// Called with the signed-in user's id and name.
using GuardedAction = std::function<void(const QString& userId, const QString& userName)>;

// The owner passes every permission, a sysadmin every administration one, anyone else needs
// the code (as the route guard reads it); `allowedRoles`, when given, narrows every role,
// the owner's too. Nobody signed in passes nothing. Pure.
bool isPermissionGranted(const AuthUser* user, Permission permission,
                         const std::optional<std::vector<UserRole>>& allowedRoles = std::nullopt);
// The admin, owner and sysadmin roles, whatever their permissions. Pure.
bool isAdminGranted(const AuthUser* user);

// Reads the signed-in user once and either calls `action` with the user's id and name, or
// opens the "Yetki Hatası" dialog over `context` (nothing when the context is gone). Returns
// once the action has been called or the dialog opened; never waits for either and never
// throws. Main thread.
void requirePermissionAccess(QWidget* context, ProviderContainer& container, const GuardedAction& action,
                             Permission permission, const QString& actionLabel,
                             std::optional<std::vector<UserRole>> allowedRoles = std::nullopt);
void requireAdminAccess(QWidget* context, ProviderContainer& container, const GuardedAction& action,
                        const QString& actionLabel);

// The refusal sentence with the action's label on its second line.
QString accessDeniedText(const QString& actionLabel);
// The modal refusal, opened without waiting; it deletes itself when closed.
QDialog* openAccessDeniedDialog(QWidget* parent, const QString& actionLabel);

}  // namespace korvala
