#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/auth_user.h"
#include "domain/models/user_role.h"
#include "domain/services/password_hash_service.h"
#include "platform/timestamp.h"

namespace korvala {

class ApiClient;
class AuthServiceUserOps;
class IUserRepository;
class SecureTokenStorage;
class SharedPreferences;
class SharedRefresh;
class TelemetrySink;

// Signing in (cloud first, then the local users with a seven-day offline lease), the stored
// session, token refresh and the end of a session.
//
// Contract: main thread only; the client, stores and sink outlive the service and every task
// it started. Failures a screen shows are AuthException with Turkish text; no secret ever
// reaches a log line, a telemetry field or an error text.
class AuthService {
public:
    // Key names inside the secure token storage.
    static inline const QString accessTokenKey = QStringLiteral("auth_access_token");
    static inline const QString refreshTokenKey = QStringLiteral("auth_refresh_token");
    static inline const QString userJsonKey = QStringLiteral("auth_user_json");
    static inline const QString lastCompanyKey = QStringLiteral("last_authenticated_company_id");
    static inline const QString verifiedAtPrefix = QStringLiteral("korvala_last_authz_verified_at_");
    // The account whose online sign-in gave the stored tokens.
    static inline const QString sessionAccountKey = QStringLiteral("auth_cloud_session_user_id");
    // Keys bound to one company, cleared when a sign-in brings another.
    static const QStringList& companyBoundKeys();

    // The local user store in use now (the routed one may change); null while none is open.
    using UserStore = std::function<std::shared_ptr<IUserRepository>()>;
    // A session this service ended by itself (expired, deactivated): reason and code.
    using SessionEndedListener = std::function<void(const QString& reason, const QString& code)>;

    AuthService(ApiClient& api, SharedPreferences& preferences, SecureTokenStorage& secrets, UserStore users,
                TelemetrySink& telemetry, const Clock& clock = SystemClock::instance(),
                int hashIterations = PasswordHashService::defaultIterations);
    ~AuthService();
    AuthService(const AuthService&) = delete;
    AuthService& operator=(const AuthService&) = delete;

    QCoro::Task<AuthUser> login(QString identifier, QString password);
    // The session ends here at once (stored user and both tokens removed); the server's
    // session is revoked afterwards, best effort. A user switch, and the sign-out of someone
    // who signed in on the shop's session rather than their own, keep the tokens as the
    // shop's device session, so whoever signs in next still syncs.
    QCoro::Task<> logout(QString code, QString reason);
    // POST "/auth/logout" with the refresh token; failures are only logged.
    QCoro::Task<> revokeServerSession(QString refreshToken);
    // Ends on the cloud the device session the last online sign-in replaced, if any; sent
    // after the sign-in has taken effect, so a slow cloud never holds it up.
    QCoro::Task<> revokeReplacedSession();
    // Callers during a refresh share its one request. False when the server refuses or no
    // refresh token is stored; a network failure is ApiException 503.
    QCoro::Task<bool> refreshToken();
    // Installs the stored token and the client's refresh and session-expired hooks.
    void initialize();
    QCoro::Task<> triggerSessionExpired(QString reason, QString code);
    // The quiet check of a stored sign-in; network failures reach the caller.
    QCoro::Task<> checkCurrentUserSessionOnline();
    QCoro::Task<bool> updateProfileName(QString name);

    // The user in memory, else the stored one; a damaged stored value reads as signed out.
    std::optional<AuthUser> getCurrentUser();
    void setCurrentUser(const AuthUser& user);
    std::optional<QString> getJwtToken() const;
    std::optional<QString> storedRefreshToken() const;
    // True when the stored cloud session is the signed-in user's own; false without one, and
    // on the shop's device session, which carries the sync but never the account calls.
    bool hasOwnCloudSession();

    static QStringList getPermissionsForRole(UserRole role);
    // Exact role name; an unknown or missing one is staff.
    static UserRole parseServerRole(const std::optional<QString>& name);

    void setSessionEndedListener(SessionEndedListener listener) { sessionEnded_ = std::move(listener); }
    // Called after the profile name changed.
    void setUserChangedListener(std::function<void(const AuthUser&)> listener) { userChanged_ = std::move(listener); }

    AuthServiceUserOps& userOps() { return *userOps_; }

private:
    friend class AuthServiceUserOps;

    QCoro::Task<AuthUser> loginOffline(QString identifier, QString password);
    // Whether the login names an account made on this computer (no cloud password).
    bool isDeviceOnlyLogin(const QString& identifier);
    AuthUser completeOnlineLogin(const QString& identifier, const QString& password, const Json& answer);
    void storeLocalUser(const AuthUser& user, const QString& password);
    void adoptCompany(const QString& companyId);
    void stampVerified(const QString& userId);
    void clearStoredSession();
    // The signed-in user is gone; the tokens stay for the next one.
    void endLocalSession();
    QCoro::Task<bool> sendRefresh();
    void endSessionQuietly(const QString& reason, const QString& code);

    ApiClient& api_;
    SharedPreferences& preferences_;
    SecureTokenStorage& secrets_;
    UserStore users_;
    TelemetrySink& telemetry_;
    const Clock& clock_;
    PasswordHashService hasher_;
    std::optional<AuthUser> currentUser_;
    // The device session's refresh token an online sign-in took over, still to be revoked.
    std::optional<QString> replacedRefreshToken_;
    std::shared_ptr<SharedRefresh> refreshInFlight_;
    SessionEndedListener sessionEnded_;
    std::function<void(const AuthUser&)> userChanged_;
    std::unique_ptr<AuthServiceUserOps> userOps_;
};

}  // namespace korvala
