/*
 * Keeps the administrator step's PIN state, checks its fields and runs the final save of the
 * setup. The form object filters input and reports errors; the page then passes the resulting
 * administrator to the saver. The saver writes the record locally, opens the gate, lets the
 * onboarding controller do the long save and turns the result into an outcome. Its saving flag
 * stays set after complete() returns, until the page calls finish().
 */
#include "presentation/controllers/admin_step_form.h"

#include "domain/exceptions/cloud_error.h"
#include "domain/utils/password_rule.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_auth_notifier.h"
#include "presentation/controllers/onboarding_controller.h"
#include "providers/auth_providers.h"
#include "providers/onboarding_providers.h"

namespace korvala {

namespace {

// Accepts ASCII digits only; QChar::isDigit would also let through digits of other scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

// Filters before it counts, so separators in a pasted text use up no places: "12-3a45" with length
// 4 gives "1234".
QString AdminStepForm::digitsOnly(const QString& text, int length) {
    QString digits;
    for (const QChar c : text) {
        if (digits.size() >= length) break;
        if (isDigit(c)) digits.append(c);
    }
    return digits;
}

// Any value other than 6 becomes 4, so pinLength holds no third value. Both texts are emptied in
// the same state change, so listeners do not see a PIN that is longer than the new length.
void AdminStepForm::setPinLength(int length) {
    AdminFormState next = state();
    next.pinLength = length == 6 ? 6 : 4;
    next.pin.clear();
    next.pinAgain.clear();
    setState(std::move(next));
}

QString AdminStepForm::setPin(const QString& text) {
    AdminFormState next = state();
    next.pin = digitsOnly(text, next.pinLength);
    // Copied rather than moved, because next.pin is still returned below.
    setState(next);
    return next.pin;
}

QString AdminStepForm::setPinAgain(const QString& text) {
    AdminFormState next = state();
    next.pinAgain = digitsOnly(text, next.pinLength);
    setState(next);
    return next.pinAgain;
}

void AdminStepForm::togglePasswordHidden() {
    AdminFormState next = state();
    next.isPasswordHidden = !next.isPasswordHidden;
    setState(std::move(next));
}

// Each field is judged by itself, so all errors can show at once. The repeated PIN is compared
// even when the first is empty: two empty inputs give only the "PIN gerekli" error, while an empty
// first and a filled second give both.
AdminFieldErrors AdminStepForm::validate(const AdminFields& fields) const {
    AdminFieldErrors errors;
    if (fields.fullName.trimmed().isEmpty()) errors.fullName = QStringLiteral("Ad Soyad gerekli");
    // The length counts the blanks around the name, as typed.
    if (fields.username.trimmed().isEmpty()) {
        errors.username = QStringLiteral("Kullanıcı adı gerekli");
    } else if (fields.username.size() < 3) {
        errors.username = QStringLiteral("En az 3 karakter olmalı");
    }
    const AdminFormState& current = state();
    if (current.pin.isEmpty()) {
        errors.pin = QStringLiteral("PIN gerekli");
    } else if (current.pin.size() != current.pinLength) {
        errors.pin = QString::number(current.pinLength) + QStringLiteral(" haneli PIN girin");
    }
    if (current.pinAgain != current.pin) errors.pinAgain = QStringLiteral("PIN'ler eşleşmiyor");
    errors.password = strongPasswordRuleError(fields.password);
    return errors;
}

AdminInfo AdminStepForm::result(const AdminFields& fields) const {
    return AdminInfo{fields.fullName.trimmed(), fields.username.trimmed(), state().pin, fields.password};
}

// The hooks capture shared pointers to what they use, not the container, so these objects live as
// long as the saver. Session and failure text are looked up at each call, which matters because
// the sign-in may happen during the save.
std::shared_ptr<AdminStepSave> AdminStepSave::create(ProviderContainer& container,
                                                     std::shared_ptr<OnboardingPersistence> persistence) {
    Hooks hooks;
    hooks.controller = container.read(onboardingControllerProvider);
    const std::shared_ptr<BoolStateNotifier> gate = container.read(pendingAuthPostFlowGateProvider.notifier);
    hooks.setGate = [gate](bool isOpen) { gate->set(isOpen); };
    const std::shared_ptr<AppAuthNotifier> auth = container.read(authNotifierProvider.notifier);
    hooks.isSignedIn = [auth] { return auth->currentUser().has_value(); };
    hooks.signInError = [auth]() -> std::optional<QString> {
        const AppException* failure = auth->state().errorOrNull();
        return failure ? std::optional<QString>(failure->message()) : std::nullopt;
    };
    hooks.saveRecord = [persistence](const OnboardingState& record) { persistence->saveState(record); };
    hooks.saveStep = [persistence](int step) { persistence->saveStep(step); };
    hooks.markCompleted = [persistence] { return persistence->markCompleted(); };
    return std::make_shared<AdminStepSave>(std::move(hooks));
}

void AdminStepSave::setStatus(const QString& status) {
    AdminSaveState next = state();
    next.status = status;
    setState(std::move(next));
}

void AdminStepSave::finish() {
    AdminSaveState next = state();
    next.isSaving = false;
    setState(std::move(next));
}

QCoro::Task<AdminSaveOutcome> AdminStepSave::complete(OnboardingState record, AdminInfo admin) {
    // Also true between the end of a save and finish(), so a second call in that time is ignored
    // too.
    if (state().isSaving) co_return AdminSaveOutcome{};
    // Held by the frame: the save ends even when the page that started it is gone.
    const std::shared_ptr<AdminStepSave> self = shared_from_this();
    AdminSaveState saving = state();
    saving.isSaving = true;
    setState(std::move(saving));
    const OnboardingState next = record.withAdmin(admin);
    try {
        // Record and step are stored before the long save starts, so the typed data is already
        // persisted if that save fails.
        hooks_.saveRecord(next);
        hooks_.saveStep(3);
        hooks_.setGate(true);
        // The status callback holds the saver weakly: a copy kept by the controller does not
        // prolong its life, and a late text is dropped.
        const std::weak_ptr<AdminStepSave> weak = self;
        OnboardingController::Status status = [weak](const QString& text) {
            if (const auto saver = weak.lock()) saver->setStatus(text);
        };
        QCoro::Task<QStringList> save = hooks_.controller->saveOnboardingData(std::move(status), next);
        co_await std::move(save);
        setStatus(QStringLiteral("Kurulum tamamlanıyor..."));
        // A false result does not change the outcome; only an exception leads to the failed
        // branch.
        static_cast<void>(hooks_.markCompleted());
    } catch (const std::exception& error) {
        // An error can also come after the sign-in succeeded. The gate is then left as it is and
        // closed only when nobody is signed in.
        if (!hooks_.isSignedIn()) hooks_.setGate(false);
        co_return AdminSaveOutcome{AdminSaveOutcome::Kind::failed, QStringLiteral("Kayıt hatası: ") + CloudError::textOf(error)};
    }
    if (!hooks_.isSignedIn()) {
        // Without a session the first sync cannot succeed: sign in by hand instead. The shop
        // written so far stays.
        hooks_.setGate(false);
        // The fallback text serves the case where there is no session but the sign-in recorded no
        // failure either.
        const QString reason = hooks_.signInError().value_or(QStringLiteral("Oturum açılamadı."));
        co_return AdminSaveOutcome{AdminSaveOutcome::Kind::signInFailed,
                                   QStringLiteral("Kurulum kaydedildi, ancak giriş yapılamadı: ") + reason};
    }
    co_return AdminSaveOutcome{AdminSaveOutcome::Kind::saved, savedNotice};
}

}  // namespace korvala
