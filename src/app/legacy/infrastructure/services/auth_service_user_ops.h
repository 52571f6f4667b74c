#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "domain/models/auth_user.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class AuthService;

// The account operations beside the sign-in: the logout record, remembered credentials,
// password change and the user accounts (cloud portal first, then the local store).
//
// Every account change needs a signed-in user; the actor is always the session's user.
// Main thread only; lives inside its AuthService.
class AuthServiceUserOps {
public:
    static constexpr int logoutHistoryLimit = 10;
    static inline const QString rememberedPasswordKey = QStringLiteral("auth_remembered_password");

    explicit AuthServiceUserOps(AuthService& auth) : auth_(auth) {}

    // Never throws; the record carries no secret.
    void recordLogoutReason(const QString& reason, const QString& code, const std::optional<QString>& details = std::nullopt);
    void clearLastLogoutReason();
    std::optional<QString> getLastLogoutReason() const;
    std::optional<QString> getLastLogoutCode() const;
    std::optional<QString> getLastLogoutDetails() const;
    std::optional<Timestamp> getLastLogoutTime() const;
    // Newest first, at most ten; empty when missing or unreadable.
    std::vector<Json> getLogoutHistory() const;

    // The password goes only to the secure token storage.
    void saveRememberedCredentials(const QString& password, bool rememberMe, const QString& identifier);
    bool isRememberMeEnabled() const;
    std::optional<QString> getRememberedUsername() const;
    std::optional<QString> getRememberedPassword() const;
    // At a session's end: whoever comes to the form next may be someone else, so the password
    // goes; the identifier stays while its user chose to be remembered.
    void forgetRememberedPassword();

    QCoro::Task<bool> changePassword(QString currentPassword, QString newPassword, QString userId);
    // Whether `password` is the signed-in user's, checked against the hash this computer keeps
    // (no cloud call, so it also works offline). False for an empty text, nobody signed in, a
    // user without a stored hash or a store that cannot be read. Never throws.
    bool confirmCurrentPassword(const QString& password);
    // `idempotencyKey` is the user action's, the same for each retry of one add, so a retry
    // after an uncertain answer never makes a second portal account.
    QCoro::Task<> createUser(AuthUser user, QString password, std::optional<QString> idempotencyKey = std::nullopt);
    // Refuses a permission list that adds a code the actor may not grant.
    QCoro::Task<> updateUser(AuthUser user, std::optional<QString> password);
    QCoro::Task<> deleteUser(QString id);
    QCoro::Task<std::vector<AuthUser>> getUsers();
    // Accounts made on this computer: the cloud never got their password, so only this
    // computer's store can sign them in.
    bool isDeviceOnlyUser(const QString& id) const;
    QStringList deviceOnlyUserIds() const;
    void forgetDeviceOnlyUser(const QString& id);

    // The text a failed password change shows, from the cloud's failure.
    static QString passwordChangeMessage(std::optional<int> status, const std::optional<QString>& body,
                                         const QString& ownMessage);

private:
    AuthUser requireActor();
    std::optional<AuthUser> lookUp(const QString& id, const QString& context);
    std::vector<AuthUser> portalUsersFrom(const Json& body, const AuthUser& actor) const;
    void reconcile(const std::vector<AuthUser>& portal);
    void rememberDeviceOnlyUser(const QString& id);

    AuthService& auth_;
    struct LastLogout {
        std::optional<QString> reason;
        std::optional<QString> code;
        std::optional<QString> details;
        std::optional<Timestamp> time;
    };
    std::optional<LastLogout> last_;
};

}  // namespace korvala
