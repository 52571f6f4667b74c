/*
 * Passes account changes to the sign-in service and writes an audit row after each success. The
 * three changing calls share one pattern: read the service, await the operation, then call
 * `audit`. An exception from the operation leaves the coroutine before the audit line, so the
 * caller sees the failure and no row is written. `userAccountActionsOf` wraps these calls as plain
 * functions, so the dialogs need neither the controller nor the container.
 */
#include "presentation/controllers/user_management_controller.h"

#include <QDebug>

#include "infrastructure/services/audit_log_service.h"
#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/auth_service_user_ops.h"
#include "platform/json.h"
#include "platform/state/provider_container.h"
#include "providers/audit_backup_repository_providers.h"
#include "providers/auth_providers.h"

namespace korvala {

QCoro::Task<std::vector<AuthUser>> UserManagementController::getUsers() {
    // The local pointer keeps the service alive while the coroutine is suspended; the same holds
    // in the calls below.
    const std::shared_ptr<AuthService> auth = container_.read(authServiceProvider);
    co_return co_await auth->userOps().getUsers();
}

QCoro::Task<> UserManagementController::createUser(AuthUser user, QString password, QString idempotencyKey) {
    const std::shared_ptr<AuthService> auth = container_.read(authServiceProvider);
    // `user` is not moved, unlike the password and key, because the audit line below still reads
    // it.
    co_await auth->userOps().createUser(user, std::move(password), std::move(idempotencyKey));
    audit(QStringLiteral("user_created"), changedUserDetails(user));
}

QCoro::Task<> UserManagementController::updateUser(AuthUser user, std::optional<QString> password) {
    const std::shared_ptr<AuthService> auth = container_.read(authServiceProvider);
    co_await auth->userOps().updateUser(user, std::move(password));
    // The row names the account's new values but doesn't say whether the password was changed too.
    audit(QStringLiteral("user_updated"), changedUserDetails(user));
}

QCoro::Task<> UserManagementController::deleteUser(QString id) {
    const std::shared_ptr<AuthService> auth = container_.read(authServiceProvider);
    // `id` is needed again for the audit row, so it isn't moved.
    co_await auth->userOps().deleteUser(id);
    audit(QStringLiteral("user_deleted"), deletedUserDetails(id));
}

bool UserManagementController::isDeviceOnlyUser(const QString& id) const {
    return container_.read(authServiceProvider)->userOps().isDeviceOnlyUser(id);
}

QStringList UserManagementController::deviceOnlyUserIds() const {
    return container_.read(authServiceProvider)->userOps().deviceOnlyUserIds();
}

QString UserManagementController::changedUserDetails(const AuthUser& user) {
    // Only these three fields are written; the password isn't part of the details. Building the
    // text through `Json` escapes quotes in a name, so Ali "A" still gives valid JSON.
    return dumpJson(Json{{"id", toStd(user.id)}, {"name", toStd(user.name)}, {"role", toStd(userRoleName(user.role))}});
}

QString UserManagementController::deletedUserDetails(const QString& id) { return dumpJson(Json{{"id", toStd(id)}}); }

void UserManagementController::audit(const QString& action, const QString& details) const {
    // The change is made; a missing audit row must not report it as failed.
    try {
        container_.read(auditLogServiceProvider)->log(action, details);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[UserManagement] audit not written:" << action << error.what();
    }
}

namespace user_management_controller_detail {
std::shared_ptr<UserManagementController> create(Ref& ref) {
    return std::make_shared<UserManagementController>(ref.container());
}
}  // namespace user_management_controller_detail

// The functions share ownership of the controller and notifier, so they can be copied into
// dialogs. The controller holds the container only by reference, so the container must outlive
// them.
UserAccountActions userAccountActionsOf(ProviderContainer& container) {
    const std::shared_ptr<UserManagementController> controller = container.read(userManagementControllerProvider);
    const std::shared_ptr<AppAuthNotifier> notifier = container.read(authNotifierProvider.notifier);
    UserAccountActions actions;
    actions.create = [controller](AuthUser user, QString password, QString key) {
        return controller->createUser(std::move(user), std::move(password), std::move(key));
    };
    actions.update = [controller](AuthUser user, std::optional<QString> password) {
        return controller->updateUser(std::move(user), std::move(password));
    };
    actions.remove = [controller](QString id) { return controller->deleteUser(std::move(id)); };
    // Goes to the session notifier and not the controller, so it writes no audit row here.
    actions.adoptOwnAccount = [notifier](AuthUser user) { return notifier->loginWithUser(std::move(user)); };
    return actions;
}

}  // namespace korvala
