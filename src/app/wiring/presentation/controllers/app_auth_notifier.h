#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "config/app_state.h"
#include "domain/models/auth_user.h"
#include "platform/json.h"
#include "platform/state/state_notifier.h"
#include "platform/timestamp.h"

namespace korvala {

class AuthService;

// The sign-in state the screens follow: a user while signed in, an authentication error
// (with the reason) once signed out. No operation throws except the password change.
// Main thread only.
class AppAuthNotifier final : public StateNotifier<AppState<AuthUser>> {
public:
    static inline const QString noStoredUser = QStringLiteral("No stored user found");

    // Starts from the stored session; hears of sessions the service ends by itself.
    explicit AppAuthNotifier(std::shared_ptr<AuthService> auth);
    ~AppAuthNotifier() override;

    QCoro::Task<> login(QString identifier, QString password, bool rememberMe = true);
    QCoro::Task<> loginWithUser(AuthUser user);
    QCoro::Task<> logout(QString message, QString code = QStringLiteral("MANUAL_LOGOUT"));
    // Revokes the server's session only; the local sign-in and the tokens stay.
    QCoro::Task<> revokeServerSessionOnly();
    void checkAuth();
    QCoro::Task<bool> changePassword(QString currentPassword, QString newPassword, QString userId);
    QCoro::Task<bool> updateProfileName(QString name);

    bool isRememberMeEnabled() const;
    std::optional<QString> getRememberedUsername() const;
    std::optional<QString> getRememberedPassword() const;
    std::optional<QString> getLastLogoutReason() const;
    std::optional<QString> getLastLogoutCode() const;
    std::optional<Timestamp> getLastLogoutTime() const;
    std::optional<QString> getLastLogoutDetails() const;
    std::vector<Json> getLogoutHistory() const;

    std::optional<AuthUser> currentUser() const { return state().value(); }
    void dispose() override;

private:
    // A listener's failure must not turn an operation that never throws into one that does.
    void publish(AppState<AuthUser> next) noexcept;
    void signedOut(const QString& message) noexcept;

    const std::shared_ptr<AuthService> auth_;
    // Tasks still running when the notifier goes check this before touching it.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace korvala
