#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace korvala {

// How a submitted change ended, for the dialog to carry out.
struct PasswordChangeOutcome {
    enum class Kind { refused, changedOnServer, changedLocally, ignored };
    Kind kind = Kind::ignored;
    // The error box's text for a refusal.
    QString error;
};

// The change-password dialog without widgets: the checks in their order, the busy flag and
// the texts of the outcome. The three passwords are never kept here, logged or put in a text
// other than the service call. Main thread only.
class ChangePasswordForm final {
public:
    static inline const QString emptyCurrentText = QStringLiteral("Lütfen mevcut şifrenizi giriniz.");
    static inline const QString sameAsCurrentText = QStringLiteral("Yeni şifre mevcut şifreyle aynı olamaz.");
    static inline const QString mismatchText = QStringLiteral("Yeni şifreler eşleşmiyor.");
    static inline const QString serverLogoutCode = QStringLiteral("PASSWORD_CHANGED");
    static inline const QString serverLogoutReason = QStringLiteral("Şifre değişikliği nedeniyle tüm oturumlar kapatıldı.");
    static inline const QString serverFeedback =
        QStringLiteral("Şifreniz güncellendi. Güvenliğiniz için yeni şifrenizle tekrar giriş yapın.");
    static inline const QString localFeedback = QStringLiteral("Şifreniz başarıyla güncellendi.");

    // (current, new, user id) → true for a change on the server, false for a local one;
    // throws with the reason otherwise. A cancelled StateError (the owner gone) passes through
    // the submit untouched.
    using Change = std::function<QCoro::Task<bool>(QString, QString, QString)>;

    ChangePasswordForm(QString userId, Change change);

    // The first failing check on the texts as typed; none when all pass.
    static std::optional<QString> check(const QString& current, const QString& fresh, const QString& repeated);
    bool isSaving() const { return isSaving_; }
    QCoro::Task<PasswordChangeOutcome> submit(QString current, QString fresh, QString repeated);

    // An error's text without the class prefixes a message may carry, trimmed.
    static QString shownError(const std::exception& error);

private:
    QString userId_;
    Change change_;
    bool isSaving_ = false;
};

}  // namespace korvala
