#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "config/app_exception.h"
#include "platform/json.h"
#include "platform/state/state_notifier.h"
#include "platform/timestamp.h"

namespace korvala {

class IAccountCloud;
class AppAuthNotifier;
class AuthService;

struct LoginFormState {
    bool isBusy = false;
    bool isPasswordHidden = true;
    std::optional<QString> errorMessage;
    bool isResending = false;
    std::optional<QString> resendMessage;
    bool isRememberMe = true;
    std::optional<QString> lastLogoutReason;
    std::optional<Timestamp> lastLogoutTime;
    std::optional<QString> lastLogoutCode;
    std::optional<QString> lastLogoutDetails;
    bool isReasonBoxShown = false;
    bool operator==(const LoginFormState&) const = default;
};

// What the details dialog lists: labelled rows, then at most five history entries.
struct LogoutDetailRow {
    QString label;
    QString value;
    bool operator==(const LogoutDetailRow&) const = default;
};
struct LogoutHistoryLine {
    QString code;
    QString time;
    QString reason;
    bool operator==(const LogoutHistoryLine&) const = default;
};
struct LogoutDetailsView {
    std::vector<LogoutDetailRow> rows;
    std::vector<LogoutHistoryLine> history;
};

struct RememberedCredentials {
    QString identifier;
    QString password;
};

// The sign-in form's rules, without widgets. The typed texts stay in the page's fields and
// pass through here only when an action needs them; no password is kept in the state.
// Reacts to the authentication state only while a sign-in of its own runs. Main thread only.
class LoginFormController final : public QObject, public StateNotifier<LoginFormState> {
    Q_OBJECT
public:
    static inline const QString missingFields = QStringLiteral("Kullanıcı adı ve şifre zorunludur.");
    static inline const QString resendNeedsAddress =
        QStringLiteral("Yeni doğrulama bağlantısı için lütfen geçerli e-posta adresinizi girin.");
    static inline const QString resendSent = QStringLiteral("Doğrulama bağlantısı e-posta adresinize gönderildi.");
    static inline const QString resendFailed = QStringLiteral("Doğrulama bağlantısı gönderilemedi.");

    LoginFormController(std::shared_ptr<AppAuthNotifier> auth, std::shared_ptr<AuthService> service,
                        std::shared_ptr<IAccountCloud> cloud, QObject* parent = nullptr);
    ~LoginFormController() override;

    // Reads the remember-me preference and the logout record; returns the remembered texts
    // for the fields (empty when none).
    RememberedCredentials load();
    // Validates, then starts the notifier's sign-in without waiting for it.
    void handleLogin(const QString& identifier, const QString& password);
    QCoro::Task<> resendVerification(QString identifier);
    void setRememberMe(bool isOn);
    void togglePasswordHidden();
    void closeReasonBox();
    bool isVerificationError() const;
    LogoutDetailsView detailsView() const;

    // "HH:MM (DD.MM.YYYY)" and "YYYY-MM-DD HH:MM:SS", both in local time.
    static QString formatLogoutTime(const Timestamp& time);
    static QString formatDialogTime(const Timestamp& time);
    static QString errorText(const AppException& error);
    // Pasted line breaks and tabs become spaces; then trimmed.
    static QString cleanIdentifier(const QString& identifier);
    // What the fields show once the remembered texts are read: what was typed meanwhile stays,
    // and the remembered password fills in only beside its own identifier.
    static RememberedCredentials shownAfterLoad(const RememberedCredentials& remembered, const QString& typedIdentifier,
                                                const QString& typedPassword);

signals:
    // The sign-in succeeded: the page leaves for "/".
    void signedIn();

private:
    void onAuthState();
    void update(const std::function<void(LoginFormState&)>& change);

    const std::shared_ptr<AppAuthNotifier> auth_;
    const std::shared_ptr<AuthService> service_;
    const std::shared_ptr<IAccountCloud> cloud_;
    ListenerSubscription authSubscription_;
};

}  // namespace korvala
