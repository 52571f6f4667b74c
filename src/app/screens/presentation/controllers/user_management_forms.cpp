/*
 * Turns what is typed into the user dialogs into account writes and reports each attempt as a
 * UserSaveOutcome. A submit goes through gates in a fixed order: it is ignored while a save runs,
 * returns invalid when a check fails, and only then raises its flag and runs the write through
 * settleSave, which turns an exception into a notice. The add and edit forms work out the roles on
 * offer in their constructors from the actor's role, and a later selection is accepted only from
 * that list. Deleting takes the same path without field checks.
 */
#include "presentation/controllers/user_management_forms.h"

#include <algorithm>

#include "domain/models/permission.h"
#include "domain/models/user_role.h"
#include "domain/services/user_access_rules.h"
#include "domain/utils/email_pattern.h"
#include "domain/utils/password_rule.h"
#include "platform/errors.h"
#include "platform/uuid.h"
#include "presentation/controllers/change_password_form.h"

namespace korvala {

// The old messages only decide which fields may speak; the text comes from `now`. With an email
// message shown and `now` failing email and password, only the email is kept, and its text can
// move from emailRequired to emailInvalid as the user types.
UserFormErrors UserFormErrors::stillStanding(const UserFormErrors& now) const {
    UserFormErrors kept;
    if (name) kept.name = now.name;
    if (email) kept.email = now.email;
    if (password) kept.password = now.password;
    return kept;
}

namespace {

bool contains(const std::vector<UserRole>& roles, UserRole role) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

std::optional<UserRole> actorRole(const std::optional<AuthUser>& actor) {
    return actor ? std::optional<UserRole>(actor->role) : std::nullopt;
}

// A cancelled StateError means the owner is gone; it must pass through untouched.
bool formsIsCancelled(const std::exception& error) {
    const auto* state = dynamic_cast<const StateError*>(&error);
    return state && state->errorCode() == AppErrorCode::cancelled;
}

}  // namespace

// The session is touched only after the update has ended, so a refused update leaves it on the old
// values. `values` is copied into the update because the adoption needs it again, and the
// parameters are taken by value so that they live in the coroutine across both awaits.
QCoro::Task<> updateThenAdopt(UserAccountActions actions, AuthUser values, std::optional<QString> password, bool isOwn) {
    co_await actions.update(values, std::move(password));
    // The own account: the session carries the new values at once.
    if (isOwn && actions.adoptOwnAccount) co_await actions.adoptOwnAccount(values);
}

UserTileView UserTileView::of(const AuthUser& user, const std::optional<AuthUser>& actor, bool isDeviceOnly) {
    UserTileView view;
    view.avatarLetter = user.name.isEmpty() ? QStringLiteral("U") : user.name.left(1).toUpper();
    // With nobody signed in no tile is one's own, so the title stays without the suffix.
    view.isOwn = actor && actor->id == user.id;
    view.title = view.isOwn ? user.name + QStringLiteral(" (Siz)") : user.name;
    view.roleLabel = userRoleLabel(user.role);
    view.isManageable = canManageTargetUser(actor, user);
    view.isDeviceOnly = isDeviceOnly;
    return view;
}

namespace user_form_rules {

std::optional<QString> nameError(const QString& name) {
    if (name.trimmed().isEmpty()) return nameRequired;
    return std::nullopt;
}

// Checks the trimmed text because buildAccount and buildValues store it trimmed: what passes here
// is what gets saved.
std::optional<QString> emailError(const QString& email) {
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty()) return emailRequired;
    if (!matchesEmailPattern(trimmed)) return emailInvalid;
    return std::nullopt;
}

QString failureNotice(const QString& prefix, const std::exception& error) {
    return prefix + ChangePasswordForm::shownError(error);
}

// The outcome's `errors` stay empty here, since the forms check the fields before they start a
// step.
QCoro::Task<UserSaveOutcome> settleSave(QCoro::Task<> step, QString prefix) {
    UserSaveOutcome outcome;
    try {
        // The await has to stand inside the try: an exception from the step's coroutine is kept in
        // its task and comes out only here.
        co_await std::move(step);
        outcome.kind = UserSaveOutcome::Kind::saved;
    } catch (const std::exception& error) {
        // A bare throw passes on the same exception object; `throw error` would slice it to
        // std::exception and lose the StateError.
        if (formsIsCancelled(error)) throw;
        outcome.kind = UserSaveOutcome::Kind::failed;
        outcome.notice = failureNotice(prefix, error);
    }
    co_return outcome;
}

}  // namespace user_form_rules

AddUserForm::AddUserForm(std::optional<AuthUser> actor, UserAccountActions actions, const Clock& clock)
    : actor_(std::move(actor)), actions_(std::move(actions)), clock_(clock), idempotencyKey_(uuidV4()) {
    choices_ = assignableRoles(actorRole(actor_));
    // The default role may not be assignable by this actor, so the first choice takes its place.
    // With no choices the default stays, but canSubmit() then blocks the save.
    if (!choices_.empty() && !contains(choices_, selected_)) selected_ = choices_.front();
}

UserRole AddUserForm::shownRole() const {
    if (choices_.empty() || contains(choices_, selected_)) return selected_;
    return choices_.front();
}

void AddUserForm::selectRole(UserRole role) {
    if (contains(choices_, role)) selected_ = role;
}

UserFormErrors AddUserForm::validate(const UserFormFields& fields) {
    UserFormErrors errors;
    errors.name = user_form_rules::nameError(fields.name);
    errors.email = user_form_rules::emailError(fields.email);
    // Trimming serves only the emptiness test: three blanks count as missing, while a password
    // with a blank at its end reaches the rule with that blank.
    if (fields.password.trimmed().isEmpty()) {
        errors.password = user_form_rules::passwordRequired;
    } else {
        errors.password = passwordRuleError(fields.password);
    }
    return errors;
}

AuthUser AddUserForm::buildAccount(const UserFormFields& fields) const {
    const Timestamp now = clock_.now();
    AuthUser user;
    // Microseconds over 1000 give milliseconds: 1700000000123456 becomes "user-1700000000123".
    // Each submit builds the account anew, so a retry gets another id and only idempotencyKey_
    // ties the attempts together.
    user.id = QStringLiteral("user-%1").arg(now.microseconds() / 1000);
    user.companyId = QString();
    user.name = fields.name.trimmed();
    user.email = fields.email.trimmed();
    const QString username = fields.username.trimmed();
    if (!username.isEmpty()) user.username = username;
    const std::optional<QString> code = actor_ ? actor_->businessCode : std::nullopt;
    // The new account joins the actor's business; a missing actor, a missing code and an empty
    // code all end at "DEFAULT".
    user.businessCode = code && !code->isEmpty() ? *code : QStringLiteral("DEFAULT");
    user.role = shownRole();
    user.permissions = Permissions::codesForRole(user.role);
    user.createdAt = now;
    return user;
}

QCoro::Task<UserSaveOutcome> AddUserForm::submit(UserFormFields fields) {
    if (!canSubmit()) co_return UserSaveOutcome{};
    UserSaveOutcome outcome;
    outcome.errors = validate(fields);
    if (outcome.errors.any()) {
        outcome.kind = UserSaveOutcome::Kind::invalid;
        co_return outcome;
    }
    // Set before the first await, so a second press during the write finds canSubmit() false.
    isSaving_ = true;
    UserSaveOutcome saved = co_await user_form_rules::settleSave(
        actions_.create(buildAccount(fields), fields.password, idempotencyKey_), QStringLiteral("Kullanıcı eklenemedi: "));
    // Lowered after a failure as well, so the user can correct the fields and try again.
    isSaving_ = false;
    // The next add is another user action.
    if (saved.kind == UserSaveOutcome::Kind::saved) idempotencyKey_ = uuidV4();
    co_return saved;
}

// isOwn_ and selected_ read the members, not the parameters, which are moved from by then. This
// relies on account_ and actor_ being declared before them in the class.
EditUserForm::EditUserForm(AuthUser account, std::optional<AuthUser> actor, UserAccountActions actions)
    : account_(std::move(account)),
      actor_(std::move(actor)),
      actions_(std::move(actions)),
      isOwn_(actor_ && actor_->id == account_.id),
      selected_(account_.role) {
    const std::vector<UserRole> assignable = assignableRoles(actorRole(actor_));
    // Nobody changes their own role here, nor that of an account whose role they could not assign
    // themselves.
    isRoleLocked_ = isOwn_ || !contains(assignable, account_.role);
    // Either way the list holds the account's present role, so selected_ starts as a valid choice
    // and is never without one.
    choices_ = isRoleLocked_ ? std::vector<UserRole>{account_.role} : assignable;
    canDelete_ = canDeleteTargetUser(actor_, account_);
}

void EditUserForm::selectRole(UserRole role) {
    if (!isRoleLocked_ && contains(choices_, role)) selected_ = role;
}

UserFormErrors EditUserForm::validate(const UserFormFields& fields) {
    UserFormErrors errors;
    errors.name = user_form_rules::nameError(fields.name);
    errors.email = user_form_rules::emailError(fields.email);
    // Empty keeps the stored password; anything typed, blanks too, must pass the rule.
    if (!fields.password.isEmpty()) errors.password = passwordRuleError(fields.password);
    return errors;
}

AuthUser EditUserForm::buildValues(const UserFormFields& fields) const {
    AuthUser::Changes changes;
    changes.withName(fields.name.trimmed()).withEmail(fields.email.trimmed()).withRole(selected_);
    const QString username = fields.username.trimmed();
    // A cleared username is removed from the account explicitly, not stored as an empty text.
    if (username.isEmpty()) {
        changes.withoutUsername();
    } else {
        changes.withUsername(username);
    }
    // With the role unchanged the permissions are left alone, so a list that differs from the
    // role's defaults survives a mere change of name.
    if (selected_ != account_.role) changes.withPermissions(Permissions::codesForRole(selected_));
    return account_.copyWith(changes);
}

QCoro::Task<UserSaveOutcome> EditUserForm::submit(UserFormFields fields) {
    if (isSaving_) co_return UserSaveOutcome{};
    UserSaveOutcome outcome;
    outcome.errors = validate(fields);
    if (outcome.errors.any()) {
        outcome.kind = UserSaveOutcome::Kind::invalid;
        co_return outcome;
    }
    isSaving_ = true;
    const AuthUser values = buildValues(fields);
    // No password tells the update to keep the stored one; a typed one goes on untrimmed, just as
    // validate() checked it.
    std::optional<QString> password;
    if (!fields.password.isEmpty()) password = fields.password;
    UserSaveOutcome saved = co_await user_form_rules::settleSave(updateThenAdopt(actions_, values, password, isOwn_),
                                                                 QStringLiteral("Kullanıcı güncellenemedi: "));
    isSaving_ = false;
    co_return saved;
}

DeleteUserForm::DeleteUserForm(AuthUser account, UserAccountActions actions)
    : account_(std::move(account)), actions_(std::move(actions)) {}

QString DeleteUserForm::question() const {
    return account_.name + QStringLiteral(" kullanıcısını silmek istediğinize emin misiniz? Bu işlem geri alınamaz.");
}

// A finished removal is reported as Kind::saved, because settleSave knows only that its step
// ended. The flag keeps a second confirmation from starting another removal.
QCoro::Task<UserSaveOutcome> DeleteUserForm::confirm() {
    if (isDeleting_) co_return UserSaveOutcome{};
    isDeleting_ = true;
    UserSaveOutcome deleted =
        co_await user_form_rules::settleSave(actions_.remove(account_.id), QStringLiteral("Kullanıcı silinemedi: "));
    isDeleting_ = false;
    co_return deleted;
}

}  // namespace korvala
