/*
 * Turns what the sign-in service does into the one state the screens follow. Operations call the
 * service and publish the outcome, while sessions it ends and users it changes by itself arrive
 * through two listeners set in the constructor. Every state after the first goes through
 * publish(), which holds back a failing listener's exception. Login, logout and the profile change
 * copy the shared alive_ flag before waiting, because the notifier may be gone when they resume.
 */
#include "presentation/controllers/app_auth_notifier.h"

#include <QDebug>

#include "infrastructure/services/auth_service.h"
#include "infrastructure/services/auth_service_user_ops.h"

namespace korvala {

namespace {

// Reads the service's stored user without waiting; checkAuth() uses it again later.
AppState<AuthUser> initialState(AuthService& auth) {
    if (std::optional<AuthUser> user = auth.getCurrentUser()) return AppState<AuthUser>::success(std::move(*user));
    return AppState<AuthUser>::error(AuthenticationException(AppAuthNotifier::noStoredUser));
}

}  // namespace

// `auth` must not be null. The base is initialised first, so the pointer is read before it is
// moved into auth_.
AppAuthNotifier::AppAuthNotifier(std::shared_ptr<AuthService> auth)
    : StateNotifier(initialState(*auth)), auth_(std::move(auth)) {
    // Both listeners capture `this`, so dispose() has to take them off before the notifier goes.
    auth_->setSessionEndedListener([this](const QString& reason, const QString&) { signedOut(reason); });
    auth_->setUserChangedListener([this](const AuthUser& user) {
        // A user change that comes while loading or after sign-out must not make the state look
        // signed in.
        if (state().isSuccess()) publish(AppState<AuthUser>::success(user));
    });
}

AppAuthNotifier::~AppAuthNotifier() { dispose(); }

void AppAuthNotifier::dispose() {
    // dispose() may run twice, by its owner and then by the destructor. The flag keeps the second
    // call from clearing listeners set on the service since.
    if (*alive_) {
        *alive_ = false;
        auth_->setSessionEndedListener({});
        auth_->setUserChangedListener({});
    }
    StateNotifier::dispose();
}

// Both handlers are needed: an exception of any type that left a noexcept function would end the
// program.
void AppAuthNotifier::publish(AppState<AuthUser> next) noexcept {
    try {
        setState(std::move(next));
    } catch (const std::exception& error) {
        qWarning().noquote() << "[AppAuthNotifier] a listener failed:" << error.what();
    } catch (...) {
        qWarning().noquote() << "[AppAuthNotifier] a listener failed";
    }
}

void AppAuthNotifier::signedOut(const QString& message) noexcept {
    publish(AppState<AuthUser>::error(AuthenticationException(message)));
}

QCoro::Task<> AppAuthNotifier::login(QString identifier, QString password, bool rememberMe) {
    // A copy, since the member cannot be read through `this` once the notifier is destroyed.
    const std::shared_ptr<bool> alive = alive_;
    publish(AppState<AuthUser>::loading());
    // Kept for later so that one alive check covers success and failure alike.
    std::exception_ptr failure;
    std::optional<AuthUser> user;
    try {
        user = co_await auth_->login(identifier, password);
        if (*alive) {
            auth_->userOps().saveRememberedCredentials(password, rememberMe, identifier);
            auth_->userOps().clearLastLogoutReason();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) {
        publish(AppState<AuthUser>::error(AppException::from(failure)));
        co_return;
    }
    // Published before the replaced session is revoked, so the screens do not wait for that.
    publish(AppState<AuthUser>::success(std::move(*user)));
    // Keeps the service alive through the wait even if the notifier goes meanwhile.
    const std::shared_ptr<AuthService> auth = auth_;
    co_await auth->revokeReplacedSession();
}

QCoro::Task<> AppAuthNotifier::loginWithUser(AuthUser user) {
    try {
        auth_->setCurrentUser(user);
        publish(AppState<AuthUser>::success(std::move(user)));
    } catch (...) {
        publish(AppState<AuthUser>::error(AppException::from(std::current_exception())));
    }
    co_return;
}

QCoro::Task<> AppAuthNotifier::logout(QString message, QString code) {
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        // The local session is gone when this returns to its first wait; the revoke follows.
        QCoro::Task<> revoke = auth_->logout(code, message);
        // Screens see the sign-out before the server has answered. If the revoke then fails, the
        // error published at the end takes the place of this message.
        if (*alive) signedOut(message);
        co_await std::move(revoke);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive && failure) publish(AppState<AuthUser>::error(AppException::from(failure)));
}

QCoro::Task<> AppAuthNotifier::revokeServerSessionOnly() {
    const std::optional<QString> refreshToken = auth_->storedRefreshToken();
    // Without a stored refresh token the task ends with nothing sent.
    if (refreshToken) co_await auth_->revokeServerSession(*refreshToken);
}

void AppAuthNotifier::checkAuth() {
    publish(AppState<AuthUser>::loading());
    publish(initialState(*auth_));
}

QCoro::Task<bool> AppAuthNotifier::changePassword(QString currentPassword, QString newPassword, QString userId) {
    co_return co_await auth_->userOps().changePassword(currentPassword, newPassword, userId);
}

QCoro::Task<bool> AppAuthNotifier::updateProfileName(QString name) {
    const std::shared_ptr<bool> alive = alive_;
    const bool result = co_await auth_->updateProfileName(name);
    if (*alive) {
        // Reads the user back from the service whether or not the change succeeded, so the state
        // shows what is stored. With no user the state stays as it is.
        if (std::optional<AuthUser> user = auth_->getCurrentUser()) publish(AppState<AuthUser>::success(std::move(*user)));
    }
    co_return result;
}

// These answers come from the service at each call, not from the state, so they can also be asked
// for while signed out.
bool AppAuthNotifier::isRememberMeEnabled() const { return auth_->userOps().isRememberMeEnabled(); }
std::optional<QString> AppAuthNotifier::getRememberedUsername() const { return auth_->userOps().getRememberedUsername(); }
std::optional<QString> AppAuthNotifier::getRememberedPassword() const { return auth_->userOps().getRememberedPassword(); }
std::optional<QString> AppAuthNotifier::getLastLogoutReason() const { return auth_->userOps().getLastLogoutReason(); }
std::optional<QString> AppAuthNotifier::getLastLogoutCode() const { return auth_->userOps().getLastLogoutCode(); }
std::optional<Timestamp> AppAuthNotifier::getLastLogoutTime() const { return auth_->userOps().getLastLogoutTime(); }
std::optional<QString> AppAuthNotifier::getLastLogoutDetails() const { return auth_->userOps().getLastLogoutDetails(); }
std::vector<Json> AppAuthNotifier::getLogoutHistory() const { return auth_->userOps().getLogoutHistory(); }

}  // namespace korvala
