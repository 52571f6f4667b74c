#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/models/auth_user.h"
#include "platform/state/provider.h"

namespace korvala {

class ProviderContainer;

// Carries the users page's changes to the sign-in service's account operations and audits
// each one in `audit_logs` once it succeeded. Reads the service and the audit log afresh at
// each call; a refused or failed call propagates unchanged and writes no row. Main thread.
class UserManagementController {
public:
    explicit UserManagementController(ProviderContainer& container) : container_(container) {}

    // In the order the service returns them.
    QCoro::Task<std::vector<AuthUser>> getUsers();
    // `idempotencyKey` stays the same for every retry of one add.
    QCoro::Task<> createUser(AuthUser user, QString password, QString idempotencyKey);
    // No password (or an empty one) keeps the stored one.
    QCoro::Task<> updateUser(AuthUser user, std::optional<QString> password = std::nullopt);
    QCoro::Task<> deleteUser(QString id);
    // Made on this computer: the cloud holds no password for it.
    bool isDeviceOnlyUser(const QString& id) const;
    QStringList deviceOnlyUserIds() const;

    // {"id","name","role"} of a created or changed account, as valid JSON text.
    static QString changedUserDetails(const AuthUser& user);
    static QString deletedUserDetails(const QString& id);

private:
    void audit(const QString& action, const QString& details) const;

    ProviderContainer& container_;
};

namespace user_management_controller_detail {
std::shared_ptr<UserManagementController> create(Ref& ref);
}  // namespace user_management_controller_detail

inline const Provider<UserManagementController> userManagementControllerProvider{
    QStringLiteral("userManagementControllerProvider"), user_management_controller_detail::create};

// What the users page's dialogs and sheet ask of the accounts: the controller's calls and,
// for the own account, carrying the new values into the session at once.
struct UserAccountActions {
    std::function<QCoro::Task<>(AuthUser, QString, QString)> create;
    std::function<QCoro::Task<>(AuthUser, std::optional<QString>)> update;
    std::function<QCoro::Task<>(QString)> remove;
    std::function<QCoro::Task<>(AuthUser)> adoptOwnAccount;
};
UserAccountActions userAccountActionsOf(ProviderContainer& container);

}  // namespace korvala
