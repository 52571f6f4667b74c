#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/onboarding_state.h"

namespace korvala {

class OnboardingController;
class ProviderContainer;

struct AdminFormState {
    int pinLength = 4;
    // The two PIN inputs' texts: digits only, at most pinLength of them.
    QString pin;
    QString pinAgain;
    bool isPasswordHidden = true;
    bool operator==(const AdminFormState&) const = default;
};

struct AdminFields {
    QString fullName;
    QString username;
    QString password;
};

struct AdminFieldErrors {
    std::optional<QString> fullName;
    std::optional<QString> username;
    std::optional<QString> pin;
    std::optional<QString> pinAgain;
    std::optional<QString> password;
    bool hasAny() const { return fullName || username || pin || pinAgain || password; }
    bool operator==(const AdminFieldErrors&) const = default;
};

// The administrator step's rules without widgets. The PIN texts live here so that a change of
// length empties both; the password stays in its input. Main thread only.
class AdminStepForm final : public StateNotifier<AdminFormState> {
public:
    AdminStepForm() : StateNotifier(AdminFormState{}) {}

    // 4 or 6; empties both PIN inputs.
    void setPinLength(int length);
    // What the input keeps of a typed or pasted text.
    QString setPin(const QString& text);
    QString setPinAgain(const QString& text);
    void togglePasswordHidden();

    // "•" once per digit of the PIN length.
    QString pinHint() const { return QString(state().pinLength, QChar(0x2022)); }
    AdminFieldErrors validate(const AdminFields& fields) const;
    // The administrator of a passed form: names trimmed, PIN and password as typed.
    AdminInfo result(const AdminFields& fields) const;

    static QString digitsOnly(const QString& text, int length);
};

struct AdminSaveState {
    bool isSaving = false;
    QString status = QStringLiteral("Kurulum tamamlanıyor...");
    bool operator==(const AdminSaveState&) const = default;
};

// How a save ended, for the page to carry out.
struct AdminSaveOutcome {
    enum class Kind {
        ignored,       // a save was already running
        saved,         // the notice, then "/onboarding/success"
        signInFailed,  // saved, but nobody could sign in: the sign-in form with the notice
        failed,        // the red notice; the form comes back as typed
    };
    Kind kind = Kind::ignored;
    // The notice's text (signInFailed, failed).
    QString message;
};

// The save of the administrator step: one at a time, the post-sign-up gate around it. The task
// keeps the saver alive itself, so a page that goes away mid-save lets the save finish.
class AdminStepSave final : public StateNotifier<AdminSaveState>, public std::enable_shared_from_this<AdminStepSave> {
public:
    static inline const QString savedNotice = QStringLiteral("Hesabınız ve işletme kurulumunuz hazır!");

    struct Hooks {
        std::shared_ptr<OnboardingController> controller;
        std::function<void(bool)> setGate;
        std::function<bool()> isSignedIn;
        // The sign-in's failure text, none while it did not fail.
        std::function<std::optional<QString>()> signInError;
        std::function<void(const OnboardingState&)> saveRecord;
        std::function<void(int)> saveStep;
        std::function<bool()> markCompleted;
    };

    explicit AdminStepSave(Hooks hooks) : StateNotifier(AdminSaveState{}), hooks_(std::move(hooks)) {}
    // Over the container's controller, gate, session and the page's persistence.
    static std::shared_ptr<AdminStepSave> create(ProviderContainer& container, std::shared_ptr<OnboardingPersistence> persistence);

    QCoro::Task<AdminSaveOutcome> complete(OnboardingState record, AdminInfo admin);
    // The page is about to show its outcome; the form comes back.
    void finish();

private:
    void setStatus(const QString& status);

    const Hooks hooks_;
};

}  // namespace korvala
