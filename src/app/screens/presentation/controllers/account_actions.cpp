/*
 * Holds what the account screens need apart from widgets: the permission list, the avatar letter,
 * the two logout questions and saving a new display name. The first three compute their answer
 * straight from their arguments. The name form goes through an injected update call and uses a
 * flag so that only one save runs at a time.
 */
#include "presentation/controllers/account_actions.h"

#include "domain/models/permission.h"
#include "platform/errors.h"
#include "presentation/controllers/change_password_form.h"

namespace korvala {

// A code without a known permission still gets a row, so the number in the subtitle matches the
// rows: three own codes give "3 özel yetki" and three rows.
AccountPermissionsView accountPermissionsOf(const AuthUser& user) {
    const bool isOwnList = !user.permissions.isEmpty();
    const QStringList codes = isOwnList ? user.permissions : Permissions::codesForRole(user.role);
    AccountPermissionsView view;
    view.subtitle = QString::number(codes.size()) + (isOwnList ? QStringLiteral(" özel yetki") : QStringLiteral(" rol yetkisi"));
    for (const QString& code : codes) {
        const std::optional<Permission> known = Permissions::tryFromCode(code);
        view.rows << (known ? Permissions::turkishLabel(*known) : code);
    }
    return view;
}

// The empty check must come first because name.at(0) needs a character. A character stored as a
// surrogate pair takes two QChars, and cutting it in half would leave an invalid string.
// QString::toUpper ignores the locale and would turn "i" into "I", hence the special case.
QString accountAvatarLetter(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("?");
    // Turkish upper case: "i" → "İ".
    const QString first = name.left(name.at(0).isHighSurrogate() ? 2 : 1);
    return first == QStringLiteral("i") ? QStringLiteral("İ") : first.toUpper();
}

// The values are matched to the struct's fields by position, and all but the last are strings, so
// a swapped pair would still compile.
LogoutConfirmation LogoutConfirmation::manualLogout() {
    return {QStringLiteral("MANUAL_LOGOUT"),
            QStringLiteral("Oturumu Kapat"),
            QStringLiteral("Mevcut kullanıcı oturumunu kapatmak istediğinize emin misiniz?"),
            QStringLiteral("Oturumu Kapat"),
            QStringLiteral("Kullanıcı oturumu kapattı."),
            true};
}

LogoutConfirmation LogoutConfirmation::userSwitch() {
    return {QStringLiteral("USER_SWITCH"),
            QStringLiteral("Kullanıcı Değiştir"),
            QStringLiteral("Mevcut oturum kapatılacak ve giriş ekranına yönlendirileceksiniz. Devam etmek istiyor musunuz?"),
            QStringLiteral("Değiştir"),
            QStringLiteral("Başka kullanıcıyla giriş yapmak için oturum sonlandırıldı."),
            false};
}

QCoro::Task<ProfileNameOutcome> ProfileNameForm::submit(QString typed) {
    if (isSaving_) co_return ProfileNameOutcome{};
    const QString name = typed.trimmed();
    if (name.isEmpty()) co_return ProfileNameOutcome{blankText, std::nullopt};
    // Set only after the blank check, so the early returns have nothing to undo.
    isSaving_ = true;
    ProfileNameOutcome outcome;
    try {
        const bool isOnServer = co_await update_(name);
        outcome.banner = isOnServer ? QStringLiteral("Kasiyer ismi \"") + name + QStringLiteral("\" olarak güncellendi.") : offlineBanner;
    } catch (const StateError& error) {
        // The dialog went away: this form may be gone too.
        if (error.errorCode() == AppErrorCode::cancelled) throw;
        outcome.error = ChangePasswordForm::shownError(error);
    } catch (const std::exception& error) {
        outcome.error = ChangePasswordForm::shownError(error);
    }
    // Reached after success and after a shown error alike, so the user can submit again.
    isSaving_ = false;
    co_return outcome;
}

}  // namespace korvala
