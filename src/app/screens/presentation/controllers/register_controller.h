#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/json.h"
#include "platform/state/state_notifier.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

class IAccountCloud;
class IBusinessProfileRepository;
class ISettingsRepository;
class ProviderContainer;
class SharedPreferences;

// The five inputs, in the order of the form and of the focus rule.
enum class RegisterField { businessName = 0, ownerName = 1, phone = 2, email = 3, password = 4 };

// What the user typed, as typed.
struct RegisterForm {
    QString businessName;
    QString ownerName;
    QString phone;
    QString email;
    QString password;
};

struct RegisterState {
    bool isBusy = false;
    bool isPasswordHidden = true;
    bool isConsentAccepted = false;
    bool isMarketingOptIn = false;
    std::optional<QString> errorMessage;
    // The message under each input that failed the last submission's check.
    QMap<RegisterField, QString> fieldErrors;
    bool operator==(const RegisterState&) const = default;
};

// The quick sign-up without widgets: checks, the registration request, the sign-in, the local
// records and the catalogue set-up. A submission runs to its end even when the screen goes
// meanwhile: the task keeps the controller alive, and with the screen detached it shows no
// notice and navigates nowhere. Main thread only.
class RegisterController final : public QObject,
                                 public StateNotifier<RegisterState>,
                                 public std::enable_shared_from_this<RegisterController> {
public:
    struct Options {
        std::shared_ptr<IAccountCloud> cloud;
        std::shared_ptr<SharedPreferences> preferences;
        // The legacy gateway's profile; the settings of whichever engine serves the shop.
        std::shared_ptr<IBusinessProfileRepository> profiles;
        std::shared_ptr<ISettingsRepository> settings;
        // Runs after the settings were written, so what shows them reads them again.
        std::function<void()> settingsWritten;
        // The session's sign-in; it records its own failure and never throws.
        std::function<QCoro::Task<>(QString identifier, QString password)> signIn;
        std::function<bool()> isAuthenticated;
        std::function<void(bool)> setPostFlowGate;
        // The onboarding controller's catalogue set-up; absorbs its own failures.
        std::function<QCoro::Task<>(bool seededByCloud)> completeCatalogSetup;
    };

    // What the shown screen does for the controller.
    struct Screen {
        std::function<void(RegisterField)> focusField;
        std::function<void(AppNotice)> notify;
        std::function<void(QString location)> navigate;
    };

    // One key per e-mail address until the cloud answered, so a retry after a lost answer is
    // the same registration.
    static inline const QString registrationKeyKey = QStringLiteral("korvala_register_registration_key_v1");
    static inline const QString consentMissing = QStringLiteral(
        "Devam etmek için Kullanım Koşulları, Gizlilik Politikası ve KVKK metnini onaylamalısınız.");
    static inline const QString verificationNotice =
        QStringLiteral("Hesabınız oluşturuldu. E-postanıza gönderilen doğrulama bağlantısını onaylayın.");
    static inline const QString welcomeNotice = QStringLiteral("Hoş geldiniz! Hesabınız hazır, hemen başlayabilirsiniz.");
    static inline const QString failurePrefix = QStringLiteral("Kayıt tamamlanamadı: ");

    explicit RegisterController(Options options);
    ~RegisterController() override;

    // The services of the running application.
    static Options optionsFrom(ProviderContainer& container);

    void attach(Screen screen);
    // The screen is gone: a running submission completes without notice or navigation.
    void detach();
    bool isShown() const { return screen_.has_value(); }

    void togglePasswordHidden();
    void setConsentAccepted(bool isAccepted);
    void setMarketingOptIn(bool isOn);
    // The user changed an input: its message of the last submission no longer applies.
    void editField(RegisterField field);

    // The whole sign-up action; never throws. Ignored while one runs.
    QCoro::Task<> submit(RegisterForm form);
    // Gives the focus to the first input that breaks its rule; nothing when none does.
    void focusFirstError(const RegisterForm& form);

    // The message of each input that breaks its rule.
    static QMap<RegisterField, QString> checkForm(const RegisterForm& form);
    static std::optional<RegisterField> firstInvalidField(const RegisterForm& form);
    // The nine keys in their order: texts trimmed, the e-mail lower-cased, the password as typed.
    static Json registrationBody(const RegisterForm& form, bool isMarketingOptIn);

private:
    struct Answer;
    QCoro::Task<> run(RegisterForm form);
    QCoro::Task<Answer> requestRegistration(Json body, QString email);
    void writeLocalRecords(const RegisterForm& form);
    void fail(const std::exception& error);
    QString registrationKey(const QString& email);
    void update(const std::function<void(RegisterState&)>& change);

    const Options options_;
    std::optional<Screen> screen_;
};

}  // namespace korvala
