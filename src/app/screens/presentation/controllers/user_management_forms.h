#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/auth_user.h"
#include "platform/timestamp.h"
#include "presentation/controllers/user_management_controller.h"

namespace korvala {

// One tile of the users page, as the signed-in user (none when nobody is) sees it.
struct UserTileView {
    QString avatarLetter;
    QString title;  // the name, with " (Siz)" on one's own
    QString roleLabel;
    bool isOwn = false;
    bool isManageable = false;
    bool isDeviceOnly = false;

    static UserTileView of(const AuthUser& user, const std::optional<AuthUser>& actor, bool isDeviceOnly);
};

inline const QString deviceOnlyUserText = QStringLiteral("Yalnızca bu cihazda giriş yapabilir.");
inline const QString readOnlyUserText = QStringLiteral("Bu kullanıcıyı düzenleme yetkiniz bulunmamaktadır.");

// The typed texts of the add and edit forms, as typed.
struct UserFormFields {
    QString name;
    QString email;
    QString username;
    QString password;
};

// A message under each field that failed; none where it passed.
struct UserFormErrors {
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> password;
    bool any() const { return name || email || password; }
    bool operator==(const UserFormErrors&) const = default;
    // What stays of the `shown` messages as the fields change: a message goes once its field
    // passes, and none appears on a field that showed none until the next save.
    [[nodiscard]] UserFormErrors stillStanding(const UserFormErrors& now) const;
};

struct UserSaveOutcome {
    enum class Kind { ignored, invalid, saved, failed };
    Kind kind = Kind::ignored;
    UserFormErrors errors;
    // The red notice of a failure.
    QString notice;
};

// The rules both forms share. Passwords are checked and passed exactly as typed: sign-in
// sends them untrimmed, so a trimmed stored one would never match.
namespace user_form_rules {
inline const QString nameRequired = QStringLiteral("Ad Soyad gerekli");
inline const QString emailRequired = QStringLiteral("E-posta gerekli");
inline const QString emailInvalid = QStringLiteral("Geçerli bir e-posta girin");
inline const QString passwordRequired = QStringLiteral("Şifre gerekli");
std::optional<QString> nameError(const QString& name);
std::optional<QString> emailError(const QString& email);
// The failure's text without "AuthException:" and trimmed, behind `prefix`.
QString failureNotice(const QString& prefix, const std::exception& error);
// Awaits `step`: saved when it ends, failed with the notice when it throws. A cancelled
// StateError (the owner gone) passes through untouched.
QCoro::Task<UserSaveOutcome> settleSave(QCoro::Task<> step, QString prefix);
}  // namespace user_form_rules

// Updates the account and, for one's own, carries the values into the session.
QCoro::Task<> updateThenAdopt(UserAccountActions actions, AuthUser values, std::optional<QString> password, bool isOwn);

// "Yeni Kullanıcı Ekle" without widgets: the roles on offer, the checks, the new account and
// one idempotency key per opened dialog, kept across its retries and renewed by a success.
// Shared by the dialog and its running save, so a dialog closed mid-save leaves it intact.
class AddUserForm final {
public:
    AddUserForm(std::optional<AuthUser> actor, UserAccountActions actions, const Clock& clock = SystemClock::instance());

    const std::vector<UserRole>& roleChoices() const { return choices_; }
    UserRole shownRole() const;
    void selectRole(UserRole role);
    bool canSubmit() const { return !choices_.empty() && !isSaving_; }
    bool isSaving() const { return isSaving_; }
    const QString& idempotencyKey() const { return idempotencyKey_; }

    static UserFormErrors validate(const UserFormFields& fields);
    AuthUser buildAccount(const UserFormFields& fields) const;
    // Runs the add; ignored while one runs or nothing is assignable.
    QCoro::Task<UserSaveOutcome> submit(UserFormFields fields);

private:
    const std::optional<AuthUser> actor_;
    const UserAccountActions actions_;
    const Clock& clock_;
    std::vector<UserRole> choices_;
    UserRole selected_ = UserRole::cashier;
    QString idempotencyKey_;
    bool isSaving_ = false;
};

// "<ad> Düzenle" without widgets: the role lock, the checks and the new values.
class EditUserForm final {
public:
    EditUserForm(AuthUser account, std::optional<AuthUser> actor, UserAccountActions actions);

    const AuthUser& account() const { return account_; }
    bool isOwnAccount() const { return isOwn_; }
    // The account's own role alone when it may not change.
    const std::vector<UserRole>& roleChoices() const { return choices_; }
    bool isRoleLocked() const { return isRoleLocked_; }
    UserRole selectedRole() const { return selected_; }
    void selectRole(UserRole role);
    bool canDelete() const { return canDelete_; }
    bool isSaving() const { return isSaving_; }

    static UserFormErrors validate(const UserFormFields& fields);
    // The new values; a changed role replaces the list with the new role's defaults.
    AuthUser buildValues(const UserFormFields& fields) const;
    QCoro::Task<UserSaveOutcome> submit(UserFormFields fields);

private:
    const AuthUser account_;
    const std::optional<AuthUser> actor_;
    const UserAccountActions actions_;
    const bool isOwn_;
    bool isRoleLocked_ = true;
    bool canDelete_ = false;
    std::vector<UserRole> choices_;
    UserRole selected_;
    bool isSaving_ = false;
};

// The delete confirmation without widgets.
class DeleteUserForm final {
public:
    DeleteUserForm(AuthUser account, UserAccountActions actions);

    const AuthUser& account() const { return account_; }
    QString question() const;
    bool isDeleting() const { return isDeleting_; }
    QCoro::Task<UserSaveOutcome> confirm();

private:
    const AuthUser account_;
    const UserAccountActions actions_;
    bool isDeleting_ = false;
};

}  // namespace korvala
