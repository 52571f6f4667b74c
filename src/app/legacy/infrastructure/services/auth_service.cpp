/*
 * Signs users in against the cloud, or against the local user store when the cloud gives no
 * verdict, and keeps the session that results. That session lives in several places that must
 * change together: currentUser_ and its JSON copy, the sealed tokens, the id of the account they
 * belong to, and the token set on the API client. An offline sign-in keeps earlier tokens, so they
 * may belong to another account; hasOwnCloudSession() tells the cases apart. initialize() ties the
 * client's refresh and expiry callbacks to refreshToken() and triggerSessionExpired().
 */
#include "infrastructure/services/auth_service.h"

#include <QDebug>
#include <utility>

#include "domain/exceptions/auth_exception.h"
#include "domain/models/permission.h"
#include "domain/repositories/i_user_repository.h"
#include "domain/services/telemetry_sink.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/network/shared_refresh.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_server_text.h"
#include "infrastructure/services/auth_service_user_ops.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

const QString kEmptyCredentials = QStringLiteral("Kullanıcı adı ve şifre boş olamaz.");
const QString kLoginFailed = QStringLiteral("Giriş başarısız.");
const QString kNoCompany = QStringLiteral("Sunucu oturumunda şirket kimliği eksik. Giriş reddedildi.");
const QString kNeedsSync = QStringLiteral("Çevrimdışı giriş için önceden senkronizasyon gereklidir.");
const QString kLeaseExpired = QStringLiteral("Güvenlik nedeniyle (offline policy) 7 günde bir çevrimiçi giriş yapmalısınız.");
const QString kWrongCredentials = QStringLiteral("Kullanıcı adı veya şifre hatalı.");
const QString kNoSession = QStringLiteral("Aktif kullanıcı oturumu bulunamadı.");
const QString kDeactivated = QStringLiteral("Kullanıcı hesabı yönetici tarafından devre dışı bırakıldı.");
const QString kRefreshUnreachable = QStringLiteral("Oturum yenileme sunucusuna ulaşılamıyor.");

// Timestamps are compared in microseconds; the LL makes the whole product 64 bits wide, as
// 86,400,000,000 does not fit in 32.
constexpr std::int64_t kMicrosPerDay = 24LL * 3600 * 1'000'000;
// The lease lasts while fewer than seven whole days have passed since the last online check.
constexpr std::int64_t kOfflineLeaseDays = 7;

void debugLine(const QString& text) { qDebug().noquote() << text; }

// A missing status equals none of the three, so a call that got no answer is not a refusal, and
// neither is a 500.
bool isRefusal(std::optional<int> status) { return status == 400 || status == 401 || status == 403; }

// Built outside the co_await expressions: this compiler cannot keep a braced JSON temporary
// in a coroutine frame.
Json refreshBody(const QString& token) { return Json{{"refresh_token", toStd(token)}}; }
Json nameBody(const QString& name) { return Json{{"name", toStd(name)}}; }

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

// adoptCompany() removes these in the same write that records the new company.
const QStringList& AuthService::companyBoundKeys() {
    static const QStringList keys{QStringLiteral("whatsapp_notification_outbox_v1"),
                                  QStringLiteral("sync_v4_company_version"), QStringLiteral("sync_v4_company_dirty"),
                                  QStringLiteral("sync_pull_cursor")};
    return keys;
}

AuthService::AuthService(ApiClient& api, SharedPreferences& preferences, SecureTokenStorage& secrets, UserStore users,
                         TelemetrySink& telemetry, const Clock& clock, int hashIterations)
    : api_(api),
      preferences_(preferences),
      secrets_(secrets),
      users_(std::move(users)),
      telemetry_(telemetry),
      clock_(clock),
      hasher_(hashIterations),
      userOps_(std::make_unique<AuthServiceUserOps>(*this)) {}

// Deleting userOps_ needs the complete AuthServiceUserOps type, which is included here.
AuthService::~AuthService() = default;

QStringList AuthService::getPermissionsForRole(UserRole role) { return Permissions::codesForRole(role); }

// A missing role and an unknown one both become staff, so an unfamiliar role name does not stop a
// sign-in.
UserRole AuthService::parseServerRole(const std::optional<QString>& name) {
    if (!name) return UserRole::staff;
    return userRoleFromName(*name).value_or(UserRole::staff);
}

// A refusal by the cloud ends the sign-in unless the name belongs to a device-only account; an
// ApiException with another status, or with none, leads to the local store. The texts are taken by
// value because a coroutine can outlive its caller's temporaries.
QCoro::Task<AuthUser> AuthService::login(QString identifier, QString password) {
    const QString trimmed = identifier.trimmed();
    if (trimmed.isEmpty() || password.isEmpty()) throw AuthException(kEmptyCredentials);
    // Unicode lower case, never the Turkish one: "I" must become "i".
    const Json body{{"email", toStd(trimmed.toLower())}, {"password", toStd(password)}};
    // Staying empty is the signal for the offline path. That path runs after the try block because
    // C++ does not allow co_await inside a catch handler.
    std::optional<Json> answer;
    try {
        const ApiResponse response = co_await api_.post(QStringLiteral("/auth/login"), body);
        answer = tryParseJson(response.body.toUtf8());
        if (!answer) throw AuthException(kLoginFailed);
    } catch (const ApiException& failure) {
        // An account made on this computer has no cloud password, so the cloud refuses it:
        // this computer's store alone can sign it in.
        if (isRefusal(failure.statusCode()) && !isDeviceOnlyLogin(trimmed)) {
            const QString message = auth_text::serverMessage(failure.body(), false);
            throw AuthException(message.isEmpty() ? kLoginFailed : message);
        }
        debugLine(QStringLiteral("[AuthService] cloud sign-in unavailable, local sign-in: %1").arg(failure.statusCode().value_or(0)));
    }
    if (answer) {
        // Has to be read before completeOnlineLogin(), which overwrites or deletes the stored
        // refresh token.
        const std::optional<QString> earlier = storedRefreshToken();
        AuthUser user = completeOnlineLogin(trimmed, password, *answer);
        // Kept for revokeReplacedSession(). If the server returned the same token again, revoking
        // it would end the session just opened, hence the comparison.
        if (earlier && earlier != storedRefreshToken()) replacedRefreshToken_ = earlier;
        co_return user;
    }
    co_return co_await loginOffline(trimmed, password);
}

// The answer is checked in full before the first write, so one without a token, user, id or
// company leaves the earlier session as it was.
AuthUser AuthService::completeOnlineLogin(const QString& identifier, const QString& password, const Json& answer) {
    const QString accessToken = auth_text::textOf(answer, "access_token");
    const auto userJson = answer.is_object() ? answer.find("user") : answer.end();
    if (accessToken.isEmpty() || userJson == answer.end() || !userJson->is_object()) throw AuthException(kLoginFailed);
    const Json& server = *userJson;
    const QString id = auth_text::textOf(server, "id");
    if (id.isEmpty()) throw AuthException(kLoginFailed);
    const QString companyId = auth_text::textOf(server, "company_id").trimmed();
    if (companyId.isEmpty()) throw AuthException(kNoCompany);

    AuthUser user;
    user.id = id;
    user.companyId = companyId;
    user.email = auth_text::textOf(server, "email");
    if (user.email.isEmpty()) user.email = identifier.toLower();
    user.name = auth_text::textOf(server, "name");
    // The name falls back to the email, and that to the typed identifier: "Kasa1" with neither
    // sent gives "kasa1" for both.
    if (user.name.isEmpty()) user.name = user.email;
    user.role = parseServerRole(auth_text::serverRoleName(server, {"role"}));
    const QString username = auth_text::textOf(server, "username");
    if (!username.isEmpty()) {
        user.username = username;
    } else if (!identifier.contains(QLatin1Char('@'))) {
        // A typed identifier without "@" was a user name; one with "@" is an email and leaves
        // username unset.
        user.username = identifier;
    }
    user.businessCode = nonEmpty(auth_text::textOf(server, "business_code"));
    // A permission list from the server wins over the defaults of the role.
    user.permissions = auth_text::serverPermissions(server).value_or(getPermissionsForRole(user.role));
    user.createdAt = Timestamp::parse(auth_text::textOf(server, "created_at")).value_or(clock_.now());

    // Comes before the tokens, so the old company's sync state is gone before a token of the new
    // one is in place; a failed write throws here with the old tokens untouched.
    adoptCompany(companyId);
    secrets_.saveToken(accessTokenKey, accessToken);
    const QString refreshToken = auth_text::textOf(answer, "refresh_token");
    if (refreshToken.isEmpty()) {
        // A refresh token left from the earlier session would otherwise be used to renew this one.
        secrets_.deleteToken(refreshTokenKey);
    } else {
        secrets_.saveToken(refreshTokenKey, refreshToken);
    }
    api_.setJwtToken(accessToken);
    // Records whose tokens these are; hasOwnCloudSession() compares this id with the signed-in
    // user.
    preferences_.setString(sessionAccountKey, user.id);
    storeLocalUser(user, password);
    setCurrentUser(user);
    stampVerified(user.id);
    // The cloud knows this account now.
    userOps_->forgetDeviceOnlyUser(user.id);
    return user;
}

void AuthService::adoptCompany(const QString& companyId) {
    // Signing in to the same company again keeps its cursors, so the sync goes on where it stood.
    if (preferences_.getString(lastCompanyKey) == companyId) return;
    // One rewrite: the new company never sees the old company's cursors, even after a crash.
    if (!preferences_.update(Json{{toStd(lastCompanyKey), toStd(companyId)}}, companyBoundKeys())) {
        throw AuthException(kLoginFailed);
    }
}

void AuthService::storeLocalUser(const AuthUser& user, const QString& password) {
    const std::shared_ptr<IUserRepository> users = users_ ? users_() : nullptr;
    if (!users) return;
    try {
        const QString hash = hasher_.hashPassword(password);
        // A present hash means the row exists, even when the hash is empty, so such a user is
        // updated and not inserted twice.
        if (users->getPasswordHash(user.id)) {
            // A user name or business code the cloud did not send stays as the shop set it.
            users->updateUserFields(user, UserFieldUpdates{user.businessCode, true, hash, std::nullopt, user.username});
        } else {
            users->insertUser(user, hash, NewUserFields{user.username, user.businessCode, std::nullopt});
        }
        users->updateLastLogin(user.id);
    } catch (const std::exception& error) {
        // The cloud accepted the sign-in; only the offline fall-back is missing this time.
        telemetry_.logRecoveredError(error, QStringLiteral("AuthService.login.localUser"));
    }
}

void AuthService::stampVerified(const QString& userId) {
    // Stored under the user's id, so one user's online check does not extend the lease of another.
    preferences_.setString(verifiedAtPrefix + userId, clock_.now().toUtcIso());
}

// No user store, an unknown name and a failed lookup all answer false, which lets the cloud's
// refusal stand.
bool AuthService::isDeviceOnlyLogin(const QString& identifier) {
    const std::shared_ptr<IUserRepository> users = users_ ? users_() : nullptr;
    if (!users) return false;
    try {
        const std::optional<AuthUser> found = users->findByUsername(identifier);
        return found && userOps_->isDeviceOnlyUser(found->id);
    } catch (const std::exception& error) {
        telemetry_.logRecoveredError(error, QStringLiteral("AuthService.login.deviceOnly"));
        return false;
    }
}

// A missing store, an unknown name and a wrong password give the same message, so the text does
// not tell which it was. The lease is checked after the password, so its messages appear only for
// a correct one.
QCoro::Task<AuthUser> AuthService::loginOffline(QString identifier, QString password) {
    const std::shared_ptr<IUserRepository> users = users_ ? users_() : nullptr;
    if (!users) throw AuthException(kWrongCredentials);
    const std::optional<AuthUser> found = users->findByUsername(identifier);
    if (!found) throw AuthException(kWrongCredentials);
    // A missing hash is treated like an empty one: neither reaches verifyPassword().
    const QString stored = users->getPasswordHash(found->id).value_or(QString());
    // Portal users carry an empty hash: nothing typed may open them.
    const PasswordHashService::Verification check =
        stored.isEmpty() ? PasswordHashService::Verification{} : hasher_.verifyPassword(password, stored);
    if (!check.isValid) throw AuthException(kWrongCredentials);

    // The cloud never knew a device-only account, so no online check can renew its lease.
    if (!userOps_->isDeviceOnlyUser(found->id)) {
        const std::optional<QString> stamp = preferences_.getString(verifiedAtPrefix + found->id);
        const std::optional<Timestamp> verifiedAt = stamp ? Timestamp::parse(*stamp) : std::nullopt;
        // A stamp that is missing or cannot be parsed counts as never verified online.
        if (!verifiedAt) throw AuthException(kNeedsSync);
        // The division drops the started day: 6 days and 23 hours give 6 and pass, exactly 7 days
        // give 7 and are refused.
        const std::int64_t wholeDays = (clock_.now().microseconds() - verifiedAt->microseconds()) / kMicrosPerDay;
        if (wholeDays >= kOfflineLeaseDays) throw AuthException(kLeaseExpired);
    }

    // The hash can be renewed only while the typed password is at hand. A failure keeps the old
    // hash, and the sign-in goes on.
    if (check.needsRehash) {
        try {
            users->updatePasswordHash(found->id, hasher_.hashPassword(password));
        } catch (const std::exception& error) {
            telemetry_.logRecoveredError(error, QStringLiteral("AuthService.login.rehash"));
        }
    }
    AuthUser user = *found;
    // A local account without a company joins the one last signed in to on this computer.
    if (!user.companyId || user.companyId->isEmpty()) user.companyId = preferences_.getString(lastCompanyKey);
    try {
        users->updateLastLogin(user.id);
    } catch (const std::exception& error) {
        telemetry_.logRecoveredError(error, QStringLiteral("AuthService.login.lastLogin"));
    }
    setCurrentUser(user);
    // The shop's session kept from an earlier sign-in carries this user's sales to the cloud.
    api_.setJwtToken(getJwtToken());
    co_return user;
}

// Ends the sign-in in one of two ways. On "USER_SWITCH", or when the tokens belong to another
// account, they stay stored for the next user; otherwise they are deleted and the server session
// is revoked.
QCoro::Task<> AuthService::logout(QString code, QString reason) {
    // Recorded while the current user is still set, since both ways below reset it.
    userOps_->recordLogoutReason(reason, code);
    if (getJwtToken() && (code == QLatin1String("USER_SWITCH") || !hasOwnCloudSession())) {
        // Named now, so the next user is never taken for the account behind the tokens.
        if (!preferences_.getString(sessionAccountKey)) {
            if (const std::optional<AuthUser> user = getCurrentUser()) preferences_.setString(sessionAccountKey, user->id);
        }
        endLocalSession();
        co_return;
    }
    // Read before clearStoredSession() deletes it. The local session is gone before the request is
    // awaited, so signing out does not wait for the network.
    const std::optional<QString> refreshToken = storedRefreshToken();
    clearStoredSession();
    if (refreshToken) co_await revokeServerSession(*refreshToken);
}

QCoro::Task<> AuthService::revokeReplacedSession() {
    // Emptied before the await, so a second call during the request finds nothing to revoke.
    const std::optional<QString> replaced = std::exchange(replacedRefreshToken_, std::nullopt);
    if (replaced) co_await revokeServerSession(*replaced);
}

// A failure is only logged, because the local session has already been cleared or replaced by the
// time this runs.
QCoro::Task<> AuthService::revokeServerSession(QString refreshToken) {
    const Json body = refreshBody(refreshToken);
    try {
        co_await api_.post(QStringLiteral("/auth/logout"), body);
    } catch (const std::exception& error) {
        debugLine(QStringLiteral("[AuthService] server session not revoked: ") + ApiException::textOf(error));
    }
}

// endLocalSession() alone leaves the tokens and their account id for the next user; this drops
// them too.
void AuthService::clearStoredSession() {
    endLocalSession();
    preferences_.remove(sessionAccountKey);
    secrets_.deleteToken(accessTokenKey);
    secrets_.deleteToken(refreshTokenKey);
}

void AuthService::endLocalSession() {
    userOps_->forgetRememberedPassword();
    currentUser_.reset();
    // Nothing reaches the cloud while nobody is signed in.
    api_.setJwtToken(std::nullopt);
    // Resetting currentUser_ is not enough: getCurrentUser() would load the user again from this
    // JSON.
    preferences_.remove(userJsonKey);
}

// If u2 signs in offline over tokens stored for u1, the recorded account is u1 and the answer is
// false.
bool AuthService::hasOwnCloudSession() {
    const std::optional<AuthUser> user = getCurrentUser();
    if (!user || !getJwtToken()) return false;
    // Tokens stored before the account was recorded were always the signed-in user's own.
    const std::optional<QString> account = preferences_.getString(sessionAccountKey);
    return !account || *account == user->id;
}

// Calls made while a refresh is running wait for that one request and share its result or its
// error. The server may send a new refresh token with the answer, so parallel requests could carry
// one that has just been replaced.
QCoro::Task<bool> AuthService::refreshToken() {
    // The local pointer keeps the shared state alive until its result is read, whatever happens to
    // refreshInFlight_ during the wait.
    std::shared_ptr<SharedRefresh> refresh = refreshInFlight_;
    if (!refresh) {
        refresh = std::make_shared<SharedRefresh>();
        refreshInFlight_ = refresh;
        SharedRefresh::run(refresh, [this] { return sendRefresh(); }, &refreshInFlight_);
    }
    co_await SharedRefresh::waitFor(refresh);
    if (refresh->error()) std::rethrow_exception(refresh->error());
    co_return refresh->result();
}

// False means the session cannot be renewed: no stored token, a refusal, or an answer without an
// access token. An exception means the question is still open: a 500 is passed on as it is, while
// a call without any status becomes a 503.
QCoro::Task<bool> AuthService::sendRefresh() {
    const std::optional<QString> refreshToken = storedRefreshToken();
    if (!refreshToken) co_return false;
    ApiResponse response;
    try {
        response = co_await api_.post(QStringLiteral("/auth/refresh"), refreshBody(*refreshToken));
    } catch (const ApiException& failure) {
        if (isRefusal(failure.statusCode())) co_return false;
        if (failure.statusCode()) throw;
        telemetry_.logRecoveredError(failure, QStringLiteral("AuthService.refreshToken (offline/network)"));
        throw ApiException(kRefreshUnreachable, 503);
    } catch (const std::exception& failure) {
        telemetry_.logRecoveredError(failure, QStringLiteral("AuthService.refreshToken (offline/network)"));
        throw ApiException(kRefreshUnreachable, 503);
    }
    // An unreadable body becomes a null JSON, for which textOf() gives an empty text, so it ends
    // in the false below.
    const Json answer = tryParseJson(response.body.toUtf8()).value_or(Json());
    const QString accessToken = auth_text::textOf(answer, "access_token");
    if (accessToken.isEmpty()) co_return false;
    // Saved before the client gets it: if saving throws, the client does not go on with a token
    // that was not stored.
    secrets_.saveToken(accessTokenKey, accessToken);
    const QString nextRefresh = auth_text::textOf(answer, "refresh_token");
    // Without a new refresh token the stored one stays, unlike at sign-in, because the session is
    // still the same.
    if (!nextRefresh.isEmpty()) secrets_.saveToken(refreshTokenKey, nextRefresh);
    api_.setJwtToken(accessToken);
    co_return true;
}

void AuthService::initialize() {
    // A device session kept at a sign-out waits for the next sign-in.
    api_.setJwtToken(getCurrentUser() ? getJwtToken() : std::nullopt);
    // Both callbacks hold a bare `this`, so the service has to outlive the client's use of them.
    api_.setOnTokenRefresh([this]() { return refreshToken(); });
    api_.setOnSessionExpired([this](const QString& reason) {
        triggerSessionExpired(reason, QStringLiteral("API_SESSION_EXPIRED"));
    });
}

// Finds out whose session ended before acting; the user is signed out only when the tokens were
// the user's own.
QCoro::Task<> AuthService::triggerSessionExpired(QString reason, QString code) {
    // Signed out already (a sync pass's call after the logout, or before a sign-in is done):
    // there is no session to end, and the history keeps only sessions that did end.
    const std::optional<AuthUser> user = getCurrentUser();
    if (!user) {
        debugLine(QStringLiteral("[AuthService] no session to end: ") + reason);
        co_return;
    }
    // An account made on this computer signs in from the local store alone: the cloud never
    // gave it a session, so a cloud call that finds none cannot end its sign-in.
    if (!getJwtToken() && userOps_->isDeviceOnlyUser(user->id)) {
        debugLine(QStringLiteral("[AuthService] no cloud session for a device-only sign-in: ") + reason);
        co_return;
    }
    // The shop's device session ended, not this user's sign-in: she stays, the sync waits for
    // the next online sign-in.
    if (!hasOwnCloudSession()) {
        debugLine(QStringLiteral("[AuthService] device session ended: ") + reason);
        // These are the steps of clearStoredSession() without endLocalSession(), so the user and
        // the remembered password stay.
        preferences_.remove(sessionAccountKey);
        secrets_.deleteToken(accessTokenKey);
        secrets_.deleteToken(refreshTokenKey);
        api_.setJwtToken(std::nullopt);
        co_return;
    }
    // The session ends before anything is awaited, so no later request runs under it.
    endSessionQuietly(reason, code);
    // QCoro runs a task at once up to its first suspension, and there is none here, so the session
    // has ended when the call returns and the callback in initialize() may drop the task.
    co_return;
}

void AuthService::endSessionQuietly(const QString& reason, const QString& code) {
    // The server ended this session itself (refused refresh, deactivated account): there is
    // nothing left to revoke, and no request is left running after the session.
    userOps_->recordLogoutReason(reason, code);
    clearStoredSession();
    // Called last, so the listener finds the session already cleared.
    if (sessionEnded_) sessionEnded_(reason, code);
}

// Asks the cloud whether the signed-in user is still active and takes over a changed role or
// permissions. A failed request throws to the caller and leaves the lease stamp as it was.
QCoro::Task<> AuthService::checkCurrentUserSessionOnline() {
    std::optional<AuthUser> user = getCurrentUser();
    // On the shop's device session the answer is another account's: its role is never hers.
    if (!user || !hasOwnCloudSession()) co_return;
    const ApiResponse response = co_await api_.get(QStringLiteral("/users/me"));
    // Signed out or switched meanwhile: the answer belongs to nobody now.
    if (!currentUser_ || currentUser_->id != user->id) co_return;
    const Json answer = tryParseJson(response.body.toUtf8()).value_or(Json::object());
    if (!answer.is_object()) co_return;
    // Only false or 0 ends the session; a missing field or another type counts as active.
    const auto active = answer.find("is_active");
    if (active != answer.end() && ((active->is_boolean() && !active->get<bool>()) ||
                                   (active->is_number() && active->get<double>() == 0))) {
        endSessionQuietly(kDeactivated, QStringLiteral("USER_DEACTIVATED"));
        co_return;
    }
    // Comes after the check above, so a deactivated account does not gain another seven days
    // offline.
    stampVerified(user->id);
    const std::optional<QString> roleName = auth_text::serverRoleName(answer, {"role"});
    // Starts from the current user and not from the copy taken before the request, so a rename
    // made meanwhile is kept.
    AuthUser refreshed = *currentUser_;
    if (roleName) refreshed.role = parseServerRole(roleName);
    // A list that was sent wins; a role without a list brings that role's defaults; with neither,
    // the present permissions stay.
    if (const auto permissions = auth_text::serverPermissions(answer)) {
        refreshed.permissions = *permissions;
    } else if (roleName) {
        refreshed.permissions = getPermissionsForRole(refreshed.role);
    }
    // An unchanged user causes no write and no notice.
    if (!(refreshed == *currentUser_)) {
        setCurrentUser(refreshed);
        if (userChanged_) userChanged_(refreshed);
    }
}

// False means a blank name or a failed cloud call. After a failed call the name is still changed
// on this computer.
QCoro::Task<bool> AuthService::updateProfileName(QString name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) co_return false;
    if (!getCurrentUser()) throw AuthException(kNoSession);
    bool result = true;
    // On another account's tokens this request would rename that account, so the change stays
    // local and counts as done.
    if (hasOwnCloudSession()) {
        try {
            co_await api_.send("PATCH", QStringLiteral("/users/me"), nameBody(trimmed));
        } catch (const std::exception& error) {
            telemetry_.logRecoveredError(error, QStringLiteral("AuthService.updateProfileName"));
            result = false;
        }
    }
    // Signed out while the request ran: there is no user to rename any more.
    if (!currentUser_) co_return result;
    const AuthUser renamed = currentUser_->copyWith(AuthUser::Changes().withName(trimmed));
    setCurrentUser(renamed);
    if (const std::shared_ptr<IUserRepository> users = users_ ? users_() : nullptr) {
        try {
            users->updateUserFields(renamed);
        } catch (const std::exception& error) {
            telemetry_.logRecoveredError(error, QStringLiteral("AuthService.updateProfileName.local"));
        }
    }
    if (userChanged_) userChanged_(renamed);
    co_return result;
}

// Loads the stored user on the first call and answers from memory afterwards. Unreadable JSON
// counts as signed out and is not removed.
std::optional<AuthUser> AuthService::getCurrentUser() {
    if (currentUser_) return currentUser_;
    const std::optional<QString> stored = preferences_.getString(userJsonKey);
    if (!stored) return std::nullopt;
    try {
        const std::optional<Json> json = tryParseJson(stored->toUtf8());
        if (!json) return std::nullopt;
        currentUser_ = AuthUser::fromJson(*json);
    } catch (const std::exception&) {
        qDebug().noquote() << "[AuthService] stored user unreadable, signed out";
        return std::nullopt;
    }
    return currentUser_;
}

void AuthService::setCurrentUser(const AuthUser& user) {
    // Memory is set first, so a failed write still leaves the user signed in for this run.
    currentUser_ = user;
    if (!preferences_.setString(userJsonKey, dumpJson(user.toJson()))) {
        qDebug().noquote() << "[AuthService] signed-in user not stored:" << preferences_.lastError();
    }
}

// An empty token counts as none, so callers need to test only whether one is present.
std::optional<QString> AuthService::getJwtToken() const {
    std::optional<QString> token = secrets_.readSecretSync(accessTokenKey);
    if (token && token->isEmpty()) return std::nullopt;
    return token;
}

// The same rule keeps logout() and sendRefresh() from sending an empty refresh token.
std::optional<QString> AuthService::storedRefreshToken() const {
    std::optional<QString> token = secrets_.readSecretSync(refreshTokenKey);
    if (token && token->isEmpty()) return std::nullopt;
    return token;
}

}  // namespace korvala
