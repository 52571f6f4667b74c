/*
 * Carries the account work around a sign-in: the record of why a session ended, remembered
 * credentials, password changes and managing users. It holds no stores of its own but works
 * through the AuthService that owns it, as a friend, sharing its client, preferences, secrets,
 * hasher and current user. Creating, editing and deleting a user follow one path: check the
 * actor's rights, ask the portal when a token is stored, then write the local store. A portal
 * refusal stops that path before the local write, while an unreachable portal lets it go on.
 * Listing users runs the other way, copying the portal's accounts into the local store and then
 * reading that store back.
 */
#include "infrastructure/services/auth_service_user_ops.h"

#include <QDebug>
#include <QUrl>

#include "domain/exceptions/auth_exception.h"
#include "domain/models/user_role.h"
#include "domain/repositories/i_user_repository.h"
#include "domain/services/telemetry_sink.h"
#include "domain/services/user_access_rules.h"
#include "domain/utils/password_rule.h"
#include "infrastructure/network/api_client.h"
#include "infrastructure/security/secure_token_storage.h"
#include "infrastructure/services/auth_server_text.h"
#include "infrastructure/services/auth_service.h"
#include "platform/shared_preferences.h"
#include "platform/uuid.h"

namespace korvala {

namespace {

// Preference keys on the user's disk: renaming one orphans the value already stored under it. The
// first four describe the last logout and are cleared together; the history outlives that
// clearing.
const QString kReasonKey = QStringLiteral("auth_last_logout_reason");
const QString kCodeKey = QStringLiteral("auth_last_logout_code");
const QString kTimeKey = QStringLiteral("auth_last_logout_time");
const QString kDetailsKey = QStringLiteral("auth_last_logout_details");
const QString kHistoryKey = QStringLiteral("auth_logout_history");
const QString kRememberMeKey = QStringLiteral("auth_remember_me");
const QString kRememberedUsernameKey = QStringLiteral("auth_remembered_username");
const QString kDeviceOnlyUsersKey = QStringLiteral("auth_device_only_user_ids");

// Texts carried by AuthException and shown on screen, so they hold no ids or technical detail.
const QString kNoUserSession = QStringLiteral("Aktif kullanıcı oturumu bulunamadı.");
const QString kNoRoleRight = QStringLiteral("Bu rolü atama yetkiniz bulunmamaktadır.");
const QString kEditRefused = QStringLiteral("Bu kullanıcıyı düzenleme yetkiniz bulunmamaktadır.");
const QString kRoleChangeRefused = QStringLiteral("Bu kullanıcının rolünü değiştirme yetkiniz bulunmamaktadır.");
const QString kDeleteSelf = QStringLiteral("Kendi hesabınızı silemezsiniz.");
const QString kDeleteRefused = QStringLiteral("Bu kullanıcıyı silme yetkiniz bulunmamaktadır.");

// 400 to 499 count as a decision by the server; 399, 500 and a missing status do not.
bool isClientError(std::optional<int> status) { return status && *status >= 400 && *status < 500; }

// Turns a store's exception into screen text by dropping the prefix wherever it occurs: "Bad
// state: X" becomes "X".
QString withoutBadState(const std::exception& error) {
    QString message = QString::fromUtf8(error.what());
    message.remove(QStringLiteral("Bad state:"));
    return message.trimmed();
}

// Encoding keeps an id inside one path segment: "a/b" gives "/portal/users/a%2Fb" rather than a
// deeper path.
QString userPath(const QString& id) {
    return QStringLiteral("/portal/users/") + QString::fromUtf8(QUrl::toPercentEncoding(id));
}

Json passwordBody(const QString& current, const QString& next) {
    return Json{{"old_password", toStd(current)}, {"new_password", toStd(next)}};
}

// The body for both creating and editing. Password, username and permissions do not travel in it,
// so they are written only to the local store.
Json portalBody(const AuthUser& user) {
    // Each role travels under its own name; admin is never widened to owner.
    return Json{{"name", toStd(user.name)}, {"email", toStd(user.email)}, {"role_id", toStd(userRoleName(user.role))}};
}

// A portal failure: a 4xx other than those in `passing` is the server's message (else
// `fallback`); anything else is logged and the operation goes on locally.
void rethrowPortalRefusal(const ApiException& failure, const QString& fallback, bool passNotFound) {
    const std::optional<int> status = failure.statusCode();
    // With passNotFound set, 404 counts as "the portal does not know this user" and the local work
    // goes on. So 409 throws in either case, 404 throws only for a creation, and 503 or no status
    // returns to the caller.
    if (isClientError(status) && !(passNotFound && status == 404)) {
        const QString message = auth_text::serverMessage(failure.body(), true);
        throw AuthException(message.isEmpty() ? fallback : message);
    }
    qDebug().noquote() << "[AuthService] portal unavailable, local only:" << status.value_or(0);
}

}  // namespace

// Must run while the signed-in user is still in memory: the entry takes its user from there and
// not from the stored session, so after a sign-out it would carry null for id and name.
void AuthServiceUserOps::recordLogoutReason(const QString& reason, const QString& code,
                                            const std::optional<QString>& details) {
    // Nothing escapes from here, so a full disk or a failing store cannot hold up the logout being
    // recorded.
    try {
        const Timestamp now = auth_.clock_.now();
        // Set before any write, so the getters below answer with this logout even when storing it
        // fails.
        last_ = LastLogout{reason, code, details, now};
        const std::optional<AuthUser> user = auth_.currentUser_;
        Json entry{{"reason", toStd(reason)},
                   {"code", toStd(code)},
                   {"time", toStd(now.toUtcIso())},
                   {"details", details ? Json(toStd(*details)) : Json(nullptr)},
                   {"userId", user ? Json(toStd(user->id)) : Json(nullptr)},
                   {"userName", user ? Json(toStd(user->name)) : Json(nullptr)}};
        // The newest entry comes first and counts towards the limit: with a limit of N, at most N
        // - 1 older entries are kept and the oldest drop off.
        QStringList history{dumpJson(entry)};
        for (const Json& older : getLogoutHistory()) {
            if (history.size() >= logoutHistoryLimit) break;
            history << dumpJson(older);
        }
        // The values and the removal go to the preferences in one update call, so the reason,
        // code, time and history of one logout are handed over together.
        Json values{{toStd(kReasonKey), toStd(reason)}, {toStd(kCodeKey), toStd(code)},
                    {toStd(kTimeKey), toStd(now.toUtcIso())}};
        QStringList removed;
        if (details) {
            values[toStd(kDetailsKey)] = toStd(*details);
        } else {
            // Without this, the details of an earlier logout would stay beside the new reason and
            // be read as belonging to it.
            removed << kDetailsKey;
        }
        // The history is an array of strings, each one a JSON document of its own;
        // getLogoutHistory reads it as a string list and parses every item.
        Json list = Json::array();
        for (const QString& item : history) list.push_back(toStd(item));
        values[toStd(kHistoryKey)] = list;
        auth_.preferences_.update(values, removed);
        // Only a logout the user asked for is "info"; every other code, such as an expired
        // session, is reported as a warning. Neither the reason text nor the user goes into the
        // event.
        const bool isManual = code == QLatin1String("MANUAL_LOGOUT") || code == QLatin1String("LOGOUT");
        auth_.telemetry_.logEvent(QStringLiteral("auth_logout_recorded"),
                                  Json{{"code", toStd(code)}, {"severity", isManual ? "info" : "warning"}});
    } catch (const std::exception& error) {
        qDebug().noquote() << "[AuthService] logout reason not recorded:" << error.what();
    }
}

// Both the copy in memory and the stored keys have to go: the getters fall back to the preferences
// as soon as the copy is empty.
void AuthServiceUserOps::clearLastLogoutReason() {
    last_.reset();
    for (const QString& key : {kReasonKey, kCodeKey, kTimeKey, kDetailsKey}) auth_.preferences_.remove(key);
}

// The logout recorded in this run wins; the stored value serves after a restart.
std::optional<QString> AuthServiceUserOps::getLastLogoutReason() const {
    return last_ ? last_->reason : auth_.preferences_.getString(kReasonKey);
}

std::optional<QString> AuthServiceUserOps::getLastLogoutCode() const {
    return last_ ? last_->code : auth_.preferences_.getString(kCodeKey);
}

std::optional<QString> AuthServiceUserOps::getLastLogoutDetails() const {
    // A logout recorded in this run without details answers with none and does not fall back to
    // the stored key.
    return last_ ? last_->details : auth_.preferences_.getString(kDetailsKey);
}

std::optional<Timestamp> AuthServiceUserOps::getLastLogoutTime() const {
    if (last_) return last_->time;
    const std::optional<QString> stored = auth_.preferences_.getString(kTimeKey);
    // A stored time that cannot be parsed reads as no time at all.
    return stored ? Timestamp::parse(*stored) : std::nullopt;
}

// Returns the entries newest first, in the order they were stored. It is also read while a new
// logout is recorded, so what it returns here is what gets written back.
std::vector<Json> AuthServiceUserOps::getLogoutHistory() const {
    std::vector<Json> history;
    const std::optional<QStringList> stored = auth_.preferences_.getStringList(kHistoryKey);
    if (!stored) return history;
    for (const QString& item : *stored) {
        if (static_cast<int>(history.size()) >= logoutHistoryLimit) break;
        std::optional<Json> entry = tryParseJson(item.toUtf8());
        // One unreadable item, or one that is not an object, discards the whole history; the next
        // recorded logout then starts it afresh with a single entry.
        if (!entry || !entry->is_object()) return {};
        history.push_back(std::move(*entry));
    }
    return history;
}

// The username goes to the plain preferences, the password only to the secure storage. Turning the
// option off removes both, so no old credentials are left behind.
void AuthServiceUserOps::saveRememberedCredentials(const QString& password, bool rememberMe, const QString& identifier) {
    auth_.preferences_.setBool(kRememberMeKey, rememberMe);
    if (rememberMe) {
        // Only the identifier is trimmed; spaces in a password are part of it and stay.
        auth_.preferences_.setString(kRememberedUsernameKey, identifier.trimmed());
        auth_.secrets_.saveToken(rememberedPasswordKey, password);
    } else {
        auth_.preferences_.remove(kRememberedUsernameKey);
        auth_.secrets_.deleteToken(rememberedPasswordKey);
    }
}

// A preference never set reads as on here, whereas changePassword treats it as off and then stores
// no password.
bool AuthServiceUserOps::isRememberMeEnabled() const { return auth_.preferences_.getBool(kRememberMeKey).value_or(true); }

std::optional<QString> AuthServiceUserOps::getRememberedUsername() const {
    return auth_.preferences_.getString(kRememberedUsernameKey);
}

std::optional<QString> AuthServiceUserOps::getRememberedPassword() const {
    return auth_.secrets_.readSecretSync(rememberedPasswordKey);
}

// Drops the password alone: the remembered username and the option itself stay as they are.
void AuthServiceUserOps::forgetRememberedPassword() { auth_.secrets_.deleteToken(rememberedPasswordKey); }

// Picks the text from the most specific source down: the server's own message, then a text for the
// status, then the client's message, then a general one. A 403 with no server message asks for a
// new sign-in; a 500 with none shows ownMessage unless that is blank.
QString AuthServiceUserOps::passwordChangeMessage(std::optional<int> status, const std::optional<QString>& body,
                                                  const QString& ownMessage) {
    // No status means there was no answer to interpret, so the user is told that this change needs
    // a connection.
    if (!status) {
        return QStringLiteral(
            "Şifre değişikliği için sunucu bağlantısı gerekiyor. İnternet bağlantınızı kontrol edin.");
    }
    if (const QString server = auth_text::serverMessage(body, true); !server.isEmpty()) return server;
    if (*status == 400) return QStringLiteral("Mevcut şifre hatalı veya yeni şifre kurallara uymuyor.");
    if (*status == 401 || *status == 403) return QStringLiteral("Oturum doğrulaması başarısız. Lütfen yeniden giriş yapın.");
    if (!ownMessage.trimmed().isEmpty()) return ownMessage;
    return QStringLiteral("Şifre güncellenemedi. Lütfen tekrar deneyin.");
}

// Returns true when the cloud account was changed, false when the change concerned only the local
// store. The parameters are taken by value because the coroutine still needs them after the
// request has suspended it.
QCoro::Task<bool> AuthServiceUserOps::changePassword(QString currentPassword, QString newPassword, QString userId) {
    if (currentPassword.isEmpty()) throw AuthException(QStringLiteral("Mevcut şifre boş olamaz."));
    if (const std::optional<QString> refusal = passwordRuleError(newPassword)) throw AuthException(*refusal);
    if (newPassword == currentPassword) throw AuthException(QStringLiteral("Yeni şifre mevcut şifreyle aynı olamaz."));

    // Taken before the request, so the later steps work with the user and store that were current
    // when the change began; the shared pointer keeps that store alive meanwhile.
    const std::optional<AuthUser> actor = auth_.getCurrentUser();
    const bool isOwnSession = actor && actor->id == userId;
    const std::shared_ptr<IUserRepository> users = auth_.users_ ? auth_.users_() : nullptr;
    bool result = false;
    // The cloud checks the current password only for the user's own session. On the shop's device
    // session the token belongs to someone else, so the change is checked against the local hash
    // instead.
    if (isOwnSession && auth_.hasOwnCloudSession()) {
        std::optional<ApiException> failure;
        try {
            co_await auth_.api_.post(QStringLiteral("/auth/change-password"), passwordBody(currentPassword, newPassword));
        } catch (const ApiException& error) {
            failure = error;
        }
        // Leaves before the local hash and the remembered password are touched, so both still
        // match the password the cloud kept.
        if (failure) throw AuthException(passwordChangeMessage(failure->statusCode(), failure->body(), failure->message()));
        result = true;
    } else {
        // With no store open this is empty as well, so the caller sees the same "user not found"
        // as for an unknown id.
        const std::optional<QString> stored = users ? users->getPasswordHash(userId) : std::nullopt;
        if (!stored) throw AuthException(QStringLiteral("Kullanıcı bulunamadı."));
        // An empty hash marks an account without a local password, as reconcile creates them; it
        // is refused before the hasher sees it.
        if (stored->isEmpty() || !auth_.hasher_.verifyPassword(currentPassword, *stored).isValid) {
            throw AuthException(QStringLiteral("Mevcut şifre hatalı."));
        }
    }
    if (users) {
        // Once the cloud has accepted the new password the change stands, so a local store that
        // fails here is logged and not reported as a failed change.
        try {
            users->updatePasswordHash(userId, auth_.hasher_.hashPassword(newPassword));
        } catch (const std::exception& error) {
            auth_.telemetry_.logRecoveredError(error, QStringLiteral("AuthService.changePassword.local"));
        }
    }
    // Only the user's own remembered password is replaced; changing a colleague's must not
    // overwrite it. The name kept is the remembered one, else the username, else the email.
    // Reading actor is fine here because isOwnSession implies it is set.
    if (isOwnSession && auth_.preferences_.getBool(kRememberMeKey).value_or(false)) {
        saveRememberedCredentials(newPassword, true, getRememberedUsername().value_or(actor->username.value_or(actor->email)));
    }
    co_return result;
}

// Checks against the local hash alone and sends nothing. No user, no store, no local password and
// a failing store all answer false, the same as a wrong password.
bool AuthServiceUserOps::confirmCurrentPassword(const QString& password) {
    if (password.isEmpty()) return false;
    try {
        const std::optional<AuthUser> actor = auth_.getCurrentUser();
        const std::shared_ptr<IUserRepository> users = auth_.users_ ? auth_.users_() : nullptr;
        if (!actor || !users) return false;
        const QString stored = users->getPasswordHash(actor->id).value_or(QString());
        return !stored.isEmpty() && auth_.hasher_.verifyPassword(password, stored).isValid;
    } catch (const std::exception& error) {
        auth_.telemetry_.logRecoveredError(error, QStringLiteral("AuthService.confirmCurrentPassword"));
        return false;
    }
}

// Hands out a copy, so the rights checks and later steps keep the same actor even if the session
// changes during a request.
AuthUser AuthServiceUserOps::requireActor() {
    std::optional<AuthUser> actor = auth_.getCurrentUser();
    if (!actor) throw AuthException(kNoUserSession);
    return *actor;
}

// Empty means any of three things: no store is open, the id is unknown, or reading failed and was
// logged under `context`. Callers must not take it as proof that the account does not exist.
std::optional<AuthUser> AuthServiceUserOps::lookUp(const QString& id, const QString& context) {
    const std::shared_ptr<IUserRepository> users = auth_.users_ ? auth_.users_() : nullptr;
    if (!users) return std::nullopt;
    try {
        for (const AuthUser& user : users->findAll()) {
            if (user.id == id) return user;
        }
    } catch (const std::exception& error) {
        auth_.telemetry_.logRecoveredError(error, context);
    }
    return std::nullopt;
}

// The rights and password checks all come before the request, so a refused creation leaves neither
// a portal account nor a local one.
QCoro::Task<> AuthServiceUserOps::createUser(AuthUser user, QString password, std::optional<QString> idempotencyKey) {
    const AuthUser actor = requireActor();
    if (!canAssignRole(actor.role, user.role)) throw AuthException(kNoRoleRight);
    if (password.isEmpty()) throw AuthException(QStringLiteral("Şifre boş olamaz."));
    if (const std::optional<QString> refusal = passwordRuleError(password)) throw AuthException(*refusal);
    // The id is settled before the request, so an account made while the portal is unreachable
    // still has one.
    if (user.id.isEmpty()) user.id = uuidV4();
    if (!user.businessCode) user.businessCode = actor.businessCode;
    if (auth_.getJwtToken()) {
        std::optional<ApiException> failure;
        try {
            const ApiResponse response =
                co_await auth_.api_.post(QStringLiteral("/portal/users"), portalBody(user), idempotencyKey);
            const QString serverId = auth_text::textOf(tryParseJson(response.body.toUtf8()).value_or(Json()), "user_id");
            // The server's id replaces the local one before the insert. reconcile matches on id
            // alone, so keeping the local id would bring the same person in a second time at the
            // next listing.
            if (!serverId.isEmpty()) user.id = serverId;
        } catch (const ApiException& error) {
            failure = error;
        }
        if (failure) rethrowPortalRefusal(*failure, QStringLiteral("Kullanıcı sunucuda oluşturulamadı."), false);
    }
    // Asked for after the request, as the store in use may have changed while it was pending.
    const std::shared_ptr<IUserRepository> users = auth_.users_ ? auth_.users_() : nullptr;
    if (!users) throw AuthException(QStringLiteral("Yerel kullanıcı deposu açık değil."));
    try {
        users->insertUser(user, auth_.hasher_.hashPassword(password), NewUserFields{user.username, user.businessCode, {}});
    } catch (const std::exception& error) {
        // The store's own message reaches the screen, for instance when it rejects the insert.
        throw AuthException(withoutBadState(error));
    }
    rememberDeviceOnlyUser(user.id);
}

// Edits the portal account first and the local one second. The new password is not part of the
// portal body; its hash goes to the local store only.
QCoro::Task<> AuthServiceUserOps::updateUser(AuthUser user, std::optional<QString> password) {
    const AuthUser actor = requireActor();
    const std::optional<AuthUser> stored = lookUp(user.id, QStringLiteral("AuthService.updateUser.lookup"));
    // The stored record decides whether the actor may edit this user, so submitting a lower role
    // for a higher-ranking account does not make it editable.
    if (!canManageTargetUser(actor, stored.value_or(user))) throw AuthException(kEditRefused);
    // Nobody changes their own role, not even to one they could give to others; for another user
    // the new role must be one the actor may assign.
    if (stored && stored->role != user.role && (user.id == actor.id || !canAssignRole(actor.role, user.role))) {
        throw AuthException(kRoleChangeRefused);
    }
    // A role change brings the new role's defaults; only codes added beyond those are a grant.
    // An empty stored list is the role's defaults too.
    const QStringList before = stored && stored->role == user.role && !stored->permissions.isEmpty()
                                   ? stored->permissions
                                   : AuthService::getPermissionsForRole(user.role);
    if (firstUngrantableAddition(actor, before, user.permissions)) throw AuthException(ungrantablePermissionText);
    // An empty password keeps the stored one.
    if (password && !password->isEmpty()) {
        // Checked ahead of the request, so a password that breaks the rule does not leave the
        // portal changed and the local store not.
        if (const std::optional<QString> refusal = passwordRuleError(*password)) throw AuthException(*refusal);
    }
    if (auth_.getJwtToken()) {
        std::optional<ApiException> failure;
        try {
            co_await auth_.api_.send("PATCH", userPath(user.id), portalBody(user));
        } catch (const ApiException& error) {
            failure = error;
        }
        // A 404 passes: the account may exist only on this computer, and its local edit still has
        // to happen.
        if (failure) rethrowPortalRefusal(*failure, QStringLiteral("Kullanıcı sunucuda güncellenemedi."), true);
    }
    const std::shared_ptr<IUserRepository> users = auth_.users_ ? auth_.users_() : nullptr;
    if (!users) throw AuthException(QStringLiteral("Yerel kullanıcı deposu açık değil."));
    try {
        std::optional<QString> hash;
        if (password && !password->isEmpty()) hash = auth_.hasher_.hashPassword(*password);
        users->updateUserFields(user, UserFieldUpdates{user.businessCode, std::nullopt, hash, std::nullopt,
                                                       user.username.value_or(QString())});
    } catch (const std::exception& error) {
        throw AuthException(withoutBadState(error));
    }
}

QCoro::Task<> AuthServiceUserOps::deleteUser(QString id) {
    const AuthUser actor = requireActor();
    // Compared before any lookup, so it holds whatever the actor's rank and even when the store
    // cannot be read.
    if (id == actor.id) throw AuthException(kDeleteSelf);
    std::optional<AuthUser> target = lookUp(id, QStringLiteral("AuthService.deleteUser.lookup"));
    if (!target) {
        // Unknown here, perhaps a cloud account of any rank: only those above every shop role
        // may remove it.
        target = AuthUser{};
        target->id = id;
        target->role = UserRole::owner;
    }
    if (!canDeleteTargetUser(actor, *target)) throw AuthException(kDeleteRefused);
    if (auth_.getJwtToken()) {
        std::optional<ApiException> failure;
        try {
            co_await auth_.api_.send("DELETE", userPath(id));
        } catch (const ApiException& error) {
            failure = error;
        }
        // A 404 passes, since an account the portal no longer has must still be removable here.
        if (failure) rethrowPortalRefusal(*failure, QStringLiteral("Kullanıcı sunucudan silinemedi."), true);
    }
    const std::shared_ptr<IUserRepository> users = auth_.users_ ? auth_.users_() : nullptr;
    // With no store open the portal deletion is the whole job; unlike creating and editing, this
    // is not an error.
    if (!users) co_return;
    try {
        users->remove(id);
    } catch (const std::exception& error) {
        throw AuthException(withoutBadState(error));
    }
    // Last on purpose: if the local removal throws, the account is still there and keeps its place
    // in the device-only list.
    forgetDeviceOnlyUser(id);
}

bool AuthServiceUserOps::isDeviceOnlyUser(const QString& id) const { return deviceOnlyUserIds().contains(id); }

QStringList AuthServiceUserOps::deviceOnlyUserIds() const {
    return auth_.preferences_.getStringList(kDeviceOnlyUsersKey).value_or(QStringList());
}

// Keeps each id once in the list and skips the write when it is already there.
void AuthServiceUserOps::rememberDeviceOnlyUser(const QString& id) {
    QStringList ids = auth_.preferences_.getStringList(kDeviceOnlyUsersKey).value_or(QStringList());
    if (ids.contains(id)) return;
    ids << id;
    auth_.preferences_.setStringList(kDeviceOnlyUsersKey, ids);
}

void AuthServiceUserOps::forgetDeviceOnlyUser(const QString& id) {
    QStringList ids = auth_.preferences_.getStringList(kDeviceOnlyUsersKey).value_or(QStringList());
    // An id that was not listed costs no write.
    if (ids.removeAll(id) == 0) return;
    auth_.preferences_.setStringList(kDeviceOnlyUsersKey, ids);
}

// Turns the portal's answer into users. It accepts a bare array, or an object with the array under
// "users" or, failing that, "data"; any other shape gives an empty list, which getUsers treats as
// nothing to reconcile.
std::vector<AuthUser> AuthServiceUserOps::portalUsersFrom(const Json& body, const AuthUser& actor) const {
    const Json* list = nullptr;
    if (body.is_array()) {
        list = &body;
    } else if (body.is_object()) {
        for (const char* key : {"users", "data"}) {
            // A "users" value that is not an array does not end the search; "data" is still tried.
            if (const auto found = body.find(key); found != body.end() && found->is_array()) {
                list = &*found;
                break;
            }
        }
    }
    std::vector<AuthUser> users;
    if (!list) return users;
    for (const Json& entry : *list) {
        if (!entry.is_object()) continue;
        const auto active = entry.find("is_active");
        // Only an explicit false or a numeric 0 marks a user as inactive. A missing or null flag,
        // or one sent as text, leaves the user in the list.
        if (active != entry.end() && ((active->is_boolean() && !active->get<bool>()) ||
                                      (active->is_number() && active->get<double>() == 0))) {
            continue;
        }
        AuthUser user;
        user.id = auth_text::textOf(entry, "id");
        // Without an id the entry could not be matched to a local account, so it is dropped.
        if (user.id.isEmpty()) continue;
        user.role = AuthService::parseServerRole(auth_text::serverRoleName(entry, {"role_name", "role"}));
        // Permissions missing from the entry become the defaults of the role parsed just above, so
        // the role has to be set first.
        user.permissions = auth_text::serverPermissions(entry).value_or(AuthService::getPermissionsForRole(user.role));
        const QString company = auth_text::textOf(entry, "company_id");
        // An entry naming no company is taken to belong to the actor's; the business code is taken
        // from the actor for every entry.
        user.companyId = company.isEmpty() ? actor.companyId : std::optional<QString>(company);
        user.name = auth_text::textOf(entry, "name");
        user.email = auth_text::textOf(entry, "email");
        user.businessCode = actor.businessCode;
        // A missing or unreadable creation time becomes the present moment, so it can differ from
        // one listing to the next; reconcile does not compare it.
        user.createdAt = Timestamp::parse(auth_text::textOf(entry, "created_at")).value_or(auth_.clock_.now());
        users.push_back(std::move(user));
    }
    return users;
}

// Brings portal accounts into the local store by adding and updating only. Local accounts the
// portal does not list stay, among them those made on this computer.
void AuthServiceUserOps::reconcile(const std::vector<AuthUser>& portal) {
    const std::shared_ptr<IUserRepository> users = auth_.users_ ? auth_.users_() : nullptr;
    if (!users) return;
    try {
        std::vector<AuthUser> local = users->findAll();
        for (const AuthUser& remote : portal) {
            // Matched on id alone, so a changed email or name updates the account and does not
            // create another.
            const auto found = std::find_if(local.begin(), local.end(), [&](const AuthUser& u) { return u.id == remote.id; });
            // Each account has its own handler: one that the store rejects is logged and the rest
            // are still processed. The outer handler covers reading the local list.
            try {
                if (found == local.end()) {
                    // No local password: a portal user signs in online first.
                    users->insertUser(remote, QString(), NewUserFields{std::nullopt, remote.businessCode, std::nullopt});
                } else if (found->name != remote.name || found->email != remote.email || found->role != remote.role) {
                    // Only a changed account is written: each write waits for the disk.
                    users->updateUserFields(
                        found->copyWith(AuthUser::Changes().withName(remote.name).withEmail(remote.email).withRole(remote.role)));
                }
            } catch (const std::exception& error) {
                auth_.telemetry_.logRecoveredError(error, QStringLiteral("AuthService.getUsers.reconcile"));
            }
        }
    } catch (const std::exception& error) {
        auth_.telemetry_.logRecoveredError(error, QStringLiteral("AuthService.getUsers.reconcile"));
    }
}

// Does not throw for an unreachable portal or a failing store; both are logged and the best list
// at hand is returned.
QCoro::Task<std::vector<AuthUser>> AuthServiceUserOps::getUsers() {
    // Signed out, an empty user stands in, so portal entries have no company or business code to
    // inherit.
    const AuthUser actor = auth_.getCurrentUser().value_or(AuthUser{});
    std::vector<AuthUser> portal;
    if (auth_.getJwtToken()) {
        try {
            const ApiResponse response = co_await auth_.api_.get(QStringLiteral("/portal/users"));
            portal = portalUsersFrom(tryParseJson(response.body.toUtf8()).value_or(Json()), actor);
        } catch (const std::exception& error) {
            auth_.telemetry_.logRecoveredError(error, QStringLiteral("AuthService.getUsers.portal"));
        }
    }
    // An empty result may just as well mean no token or a failed request, so it changes nothing
    // locally.
    if (!portal.empty()) reconcile(portal);
    const std::shared_ptr<IUserRepository> users = auth_.users_ ? auth_.users_() : nullptr;
    try {
        // The local list is preferred because after reconciling it holds the portal's accounts as
        // well as those known only here.
        if (users) co_return users->findAll();
    } catch (const std::exception& error) {
        auth_.telemetry_.logRecoveredError(error, QStringLiteral("AuthService.getUsers.local"));
    }
    // Reached when no store is open or reading it failed; the portal's users, possibly none, are
    // then all there is to show.
    co_return portal;
}

}  // namespace korvala
