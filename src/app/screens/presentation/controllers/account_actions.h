#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/models/auth_user.h"

namespace korvala {

// The "Yetkilerim" section of a user: the own list when there is one, else the role's.
struct AccountPermissionsView {
    // "<n> özel yetki" or "<n> rol yetkisi".
    QString subtitle;
    // Turkish labels, or the code itself for an unknown one.
    QStringList rows;
};
AccountPermissionsView accountPermissionsOf(const AuthUser& user);
// The first character of the name in upper case; "?" for an empty name.
QString accountAvatarLetter(const QString& name);

// A question before the session ends, with what the logout then records.
struct LogoutConfirmation {
    QString code;
    QString title;
    QString message;
    QString confirmLabel;
    QString reason;
    bool isDestructive = true;

    static LogoutConfirmation manualLogout();
    static LogoutConfirmation userSwitch();
};

struct ProfileNameOutcome {
    // Shown under the field; the dialog stays open.
    std::optional<QString> error;
    // The green banner once the dialog closed.
    std::optional<QString> banner;
    bool isDone() const { return banner.has_value(); }
};

// The name dialog without widgets. Main thread only.
class ProfileNameForm final {
public:
    static inline const QString blankText = QStringLiteral("Lütfen geçerli bir isim girin.");
    static inline const QString offlineBanner =
        QStringLiteral("Kasiyer ismi cihaza kaydedildi (çevrimdışı — bağlantı kurulunca eşitlenecek).");

    // The trimmed name → true when the server took it, false when kept here only; throws
    // with the reason otherwise.
    using Update = std::function<QCoro::Task<bool>(QString)>;

    explicit ProfileNameForm(Update update) : update_(std::move(update)) {}

    bool isSaving() const { return isSaving_; }
    // Ignored (no error, no banner) while a save runs.
    QCoro::Task<ProfileNameOutcome> submit(QString typed);

private:
    Update update_;
    bool isSaving_ = false;
};

}  // namespace korvala
