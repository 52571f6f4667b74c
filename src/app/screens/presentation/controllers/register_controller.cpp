/*
 * Drives the sign-up from the typed form to a signed-in shop. submit checks the fields and the
 * consent, marks the state busy and hands over to run, which sends the request, signs in, writes
 * the local records, sets up the catalogue and finally tells the screen. An exception from run
 * ends in fail, which turns it into the form's error message. The registration key in the
 * preferences links repeated attempts for one e-mail address, and the post-flow gate is open while
 * the steps after the registration run. The screen is optional throughout, so each use of it is
 * preceded by a check.
 */
#include "presentation/controllers/register_controller.h"

#include <QDebug>

#include "config/theme/pos_color_palette.h"
#include "domain/models/business_profile.h"
#include "domain/models/settings.h"
#include "domain/repositories/i_business_profile_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "domain/utils/contact_checks.h"
#include "domain/utils/password_rule.h"
#include "domain/exceptions/cloud_error.h"
#include "domain/services/i_account_cloud.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "platform/timestamp.h"
#include "platform/uuid.h"
#include "providers/auth_providers.h"
#include "providers/network_providers.h"
#include "providers/settings_providers.h"
#include "providers/onboarding_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

// The parts of the cloud's answer that steer run, already checked, plus the whole body, from which
// run later takes the optional "message".
struct RegisterController::Answer {
    bool isVerificationRequired = false;
    bool isCatalogSeeded = false;
    Json body;
};

namespace {

// The one normal form of the address. The registration key, the request, the sign-in and the local
// records all use it, so a retry typed with other capitals or stray spaces still finds its kept
// key.
QString trimmedEmail(const QString& email) { return email.trimmed().toLower(); }

// The server's own reason when its refusal says one; else the error's text form.
QString failureReason(const std::exception& error) {
    // Three things must hold before the server's words are used: the error is a CloudError, it
    // carries a body, and that body is a JSON object with a text "message". Anything else falls
    // through to the general text below.
    if (const auto* cloud = dynamic_cast<const CloudError*>(&error); cloud && cloud->body()) {
        const std::optional<Json> body = tryParseJson(cloud->body()->toUtf8());
        if (body && body->is_object()) {
            const auto message = body->find("message");
            if (message != body->end() && message->is_string()) return fromStd(message->get<std::string>());
        }
    }
    return CloudError::textOf(error);
}

}  // namespace

RegisterController::RegisterController(Options options) : StateNotifier(RegisterState()), options_(std::move(options)) {}

RegisterController::~RegisterController() = default;

// Several of these callbacks capture the container by reference, so it must outlive the options
// and the controller that holds them.
RegisterController::Options RegisterController::optionsFrom(ProviderContainer& container) {
    Options options;
    options.cloud = container.read(accountCloudProvider);
    options.preferences = container.read(sharedPreferencesProvider);
    options.profiles = container.read(businessProfileRepositoryProvider);
    // A new computer runs on the core engine, whose settings never come from the legacy row.
    options.settings = container.read(settingsRepositoryProvider);
    options.settingsWritten = [&container] { settingsWrittenElsewhere(container); };
    // Captured by value, so the callback shares ownership of the notifier and keeps it alive.
    const std::shared_ptr<AppAuthNotifier> auth = container.read(authNotifierProvider.notifier);
    options.signIn = [auth](QString identifier, QString password) -> QCoro::Task<> {
        co_await auth->login(std::move(identifier), std::move(password));
    };
    // Read anew at each call, because the answer changes during a submission; a null value counts
    // as not signed in.
    options.isAuthenticated = [&container] {
        const std::shared_ptr<const bool> signedIn = container.read(isAuthenticatedProvider);
        return signedIn && *signedIn;
    };
    const std::shared_ptr<BoolStateNotifier> gate = container.read(pendingAuthPostFlowGateProvider.notifier);
    options.setPostFlowGate = [gate](bool isOpen) { gate->set(isOpen); };
    options.completeCatalogSetup = [&container](bool seededByCloud) -> QCoro::Task<> {
        // Looked up only when the set-up runs; the local pointer then holds the controller through
        // the await.
        const std::shared_ptr<OnboardingController> onboarding = container.read(onboardingControllerProvider);
        co_await onboarding->completePostSignupCatalogSetup(seededByCloud);
    };
    return options;
}

// focusField may be left unset, but run calls notify and navigate without testing them, so a
// screen has to bring both.
void RegisterController::attach(Screen screen) { screen_ = std::move(screen); }
void RegisterController::detach() { screen_.reset(); }

// Works on a copy and publishes it once, so a change that touches several fields, such as busy and
// error message, reaches listeners as one state.
void RegisterController::update(const std::function<void(RegisterState&)>& change) {
    RegisterState next = state();
    change(next);
    setState(std::move(next));
}

void RegisterController::togglePasswordHidden() {
    update([](RegisterState& state) { state.isPasswordHidden = !state.isPasswordHidden; });
}

void RegisterController::setConsentAccepted(bool isAccepted) {
    update([isAccepted](RegisterState& state) { state.isConsentAccepted = isAccepted; });
}

void RegisterController::setMarketingOptIn(bool isOn) {
    update([isOn](RegisterState& state) { state.isMarketingOptIn = isOn; });
}

void RegisterController::editField(RegisterField field) {
    // Called while the user types; without this return, input in a field that has no message would
    // publish a new state for nothing.
    if (!state().fieldErrors.contains(field)) return;
    update([field](RegisterState& state) { state.fieldErrors.remove(field); });
}

// Gives at most one message per field: the empty check comes first and the format rule is tried
// only on filled fields. The form is not changed.
QMap<RegisterField, QString> RegisterController::checkForm(const RegisterForm& form) {
    QMap<RegisterField, QString> errors;
    if (form.businessName.trimmed().isEmpty()) errors.insert(RegisterField::businessName, QStringLiteral("İşletme adı zorunludur"));
    if (form.ownerName.trimmed().isEmpty()) errors.insert(RegisterField::ownerName, QStringLiteral("Ad Soyad zorunludur"));
    if (form.phone.trimmed().isEmpty()) {
        errors.insert(RegisterField::phone, QStringLiteral("Telefon zorunludur"));
    } else if (!isPlausiblePhone(form.phone)) {
        errors.insert(RegisterField::phone, QStringLiteral("Geçerli bir telefon numarası girin"));
    }
    if (form.email.trimmed().isEmpty()) {
        errors.insert(RegisterField::email, QStringLiteral("E-posta zorunludur"));
    } else if (!isPlausibleEmail(form.email)) {
        errors.insert(RegisterField::email, QStringLiteral("Geçerli bir e-posta girin"));
    }
    // Not trimmed, unlike the other fields, because spaces may belong to a password. One made of
    // spaces counts as filled and goes on to the password rule.
    if (form.password.isEmpty()) {
        errors.insert(RegisterField::password, QStringLiteral("Şifre zorunludur"));
    } else if (const std::optional<QString> refusal = passwordRuleError(form.password)) {
        errors.insert(RegisterField::password, *refusal);
    }
    return errors;
}

// With a bad phone (2) and a bad password (4) the result is phone, so the enum's numbers must keep
// following the order on the form.
std::optional<RegisterField> RegisterController::firstInvalidField(const RegisterForm& form) {
    const QMap<RegisterField, QString> errors = checkForm(form);
    // The map is ordered by the fields' order on the form.
    if (errors.isEmpty()) return std::nullopt;
    return errors.firstKey();
}

// Checks the given form again instead of reading the stored errors, so it also works before any
// submission.
void RegisterController::focusFirstError(const RegisterForm& form) {
    const std::optional<RegisterField> field = firstInvalidField(form);
    if (field && screen_ && screen_->focusField) screen_->focusField(*field);
}

Json RegisterController::registrationBody(const RegisterForm& form, bool isMarketingOptIn) {
    Json body = Json::object();
    body["company_name"] = toStd(form.businessName.trimmed());
    body["name"] = toStd(form.ownerName.trimmed());
    body["email"] = toStd(trimmedEmail(form.email));
    body["password"] = toStd(form.password);
    body["phone"] = toStd(form.phone.trimmed());
    // The three consents are constants here. They are true only because submit stops before run
    // when the consent is not accepted, so another caller has to make sure of that itself.
    // Marketing stays the user's own choice.
    body["accept_terms"] = true;
    body["accept_privacy"] = true;
    body["accept_kvkk"] = true;
    body["accept_marketing"] = isMarketingOptIn;
    return body;
}

QString RegisterController::registrationKey(const QString& email) {
    const std::optional<Json> kept = tryParseJson(options_.preferences->getString(registrationKeyKey).value_or(QString()).toUtf8());
    // A kept key counts only for the same address and only when it is not empty. A missing or
    // unreadable entry leads to a new key.
    if (kept && kept->is_object() && jsonString(*kept, "email") == email && !jsonString(*kept, "key").isEmpty()) {
        return jsonString(*kept, "key");
    }
    const QString key = uuidV4();
    // Stored before the request is sent, so it survives an answer that never arrives. There is
    // room for one entry: after an unanswered try with address A, a try with address B replaces
    // A's key.
    options_.preferences->setString(registrationKeyKey, dumpJson(Json{{"email", toStd(email)}, {"key", toStd(key)}}));
    return key;
}

// Takes the form by value because the coroutine outlives the call that started it.
QCoro::Task<> RegisterController::submit(RegisterForm form) {
    if (state().isBusy) co_return;
    const QMap<RegisterField, QString> errors = checkForm(form);
    // Written even when there are no errors, which clears the messages of the previous submission.
    update([&errors](RegisterState& state) { state.fieldErrors = errors; });
    if (!errors.isEmpty()) {
        focusFirstError(form);
        co_return;
    }
    // Asked only once all fields pass, so a form that fails both checks shows the field messages
    // first.
    if (!state().isConsentAccepted) {
        update([](RegisterState& state) { state.errorMessage = consentMissing; });
        co_return;
    }
    // Set before the first await, so a second click while the request is under way returns at the
    // top.
    update([](RegisterState& state) {
        state.isBusy = true;
        state.errorMessage.reset();
    });
    // Leaving the screen must not end the submission half-way.
    const std::shared_ptr<RegisterController> self = shared_from_this();
    try {
        co_await run(std::move(form));
    } catch (const std::exception& error) {
        fail(error);
    }
}

// Sends the request under the address's key and checks the answer. An exception other than
// CloudError leaves the key in place for the next try.
QCoro::Task<RegisterController::Answer> RegisterController::requestRegistration(Json body, QString email) {
    const QString key = registrationKey(email);
    QString answerText;
    try {
        answerText = co_await options_.cloud->registerShop(std::move(body), key);
    } catch (const CloudError& error) {
        // A refusal registered nothing; a lost answer (no body, also the time limit's 408)
        // may have, so its retry goes under the same key.
        if (error.statusCode() && error.body()) options_.preferences->remove(registrationKeyKey);
        throw;
    }
    // An answer that came back ends the key's use, whatever the checks below make of its content.
    options_.preferences->remove(registrationKeyKey);
    Answer answer;
    answer.body = parseJson(answerText);
    if (!answer.body.is_object()) throw ArgumentError(QStringLiteral("unexpected_answer"));
    const auto verification = answer.body.find("email_verification_required");
    // This flag decides whether run signs in, so a wrong type is an error and not a guess; absent
    // or null means no verification is needed.
    if (verification != answer.body.end() && !verification->is_null()) {
        if (!verification->is_boolean()) throw ArgumentError(QStringLiteral("invalid_email_verification_required"));
        answer.isVerificationRequired = verification->get<bool>();
    }
    const auto seeded = answer.body.find("starter_catalog_seeded");
    // More lenient than the flag above: anything but a true boolean counts as not seeded.
    answer.isCatalogSeeded = seeded != answer.body.end() && seeded->is_boolean() && seeded->get<bool>();
    co_return answer;
}

// The order matters: the account must exist before the sign-in, and the local records are written
// before the catalogue set-up starts.
QCoro::Task<> RegisterController::run(RegisterForm form) {
    const QString email = trimmedEmail(form.email);
    Json body = registrationBody(form, state().isMarketingOptIn);
    const Answer answer = co_await requestRegistration(std::move(body), email);

    // The router lets the newly signed-in user stay here while the rest runs.
    options_.setPostFlowGate(true);
    // An account that still waits for its e-mail confirmation is not signed in, and for the same
    // reason its catalogue set-up is skipped below.
    if (!answer.isVerificationRequired) co_await options_.signIn(email, form.password);
    writeLocalRecords(form);
    if (!answer.isVerificationRequired) co_await options_.completeCatalogSetup(answer.isCatalogSeeded);
    options_.setPostFlowGate(false);
    // Checked only after all the work is done, so leaving the screen costs the user nothing but
    // the notice and the navigation.
    if (!screen_) co_return;

    AppNotice notice;
    notice.backgroundColor = PosFixedColors::brandGreen;
    if (answer.isVerificationRequired) {
        notice.text = verificationNotice;
        const auto message = answer.body.find("message");
        // The server's own text replaces the standard notice when there is one; absent or null
        // keeps the standard notice, and any other type is an error.
        if (message != answer.body.end() && !message->is_null()) {
            if (!message->is_string()) throw ArgumentError(QStringLiteral("invalid_message"));
            notice.text = fromStd(message->get<std::string>());
        }
        screen_->notify(std::move(notice));
        screen_->navigate(QStringLiteral("/login/form"));
        co_return;
    }
    notice.text = welcomeNotice;
    notice.duration = std::chrono::seconds(3);
    screen_->notify(std::move(notice));
    screen_->navigate(QStringLiteral("/"));
}

// Copies the form into the profile, the settings and the preferences, in that order. One try
// covers them all, so the first failure skips the rest. It is only logged, because the account
// already exists in the cloud and the sign-up must go on.
void RegisterController::writeLocalRecords(const RegisterForm& form) {
    const QString businessName = form.businessName.trimmed();
    const QString ownerName = form.ownerName.trimmed();
    const QString phone = form.phone.trimmed();
    const QString email = trimmedEmail(form.email);
    try {
        // Read once, so the profile and the settings carry the same creation time.
        const Timestamp now = SystemClock::instance().now();
        BusinessProfile profile;
        profile.name = businessName;
        profile.ownerName = ownerName;
        profile.phone = phone;
        profile.email = email;
        profile.taxNumber = QString();
        profile.currency = QStringLiteral("₺");
        profile.taxIncluded = true;
        profile.createdAt = now;
        options_.profiles->saveProfile(profile);

        Settings settings;
        settings.businessName = businessName;
        settings.businessPhone = phone;
        settings.ownerName = ownerName;
        settings.businessEmail = email.isEmpty() ? std::nullopt : std::optional<QString>(email);
        settings.createdAt = now;
        // The form does not ask for these, so they are written as empty text.
        settings.businessAddress = QString();
        settings.businessTaxId = QString();
        settings.businessCity = QString();
        settings.businessDistrict = QString();
        settings.businessType = QString();
        options_.settings->updateSettings(settings);
        if (options_.settingsWritten) options_.settingsWritten();

        options_.preferences->setString(QStringLiteral("admin_username"), email);
        options_.preferences->setString(QStringLiteral("admin_full_name"), ownerName);
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Registration succeeded; local profile cache failed: ") + QString::fromUtf8(error.what());
    }
}

void RegisterController::fail(const std::exception& error) {
    // Without a session the gate must not stay open after a failure; with one it is left as it is.
    if (!options_.isAuthenticated()) options_.setPostFlowGate(false);
    const QString reason = failureReason(error);
    // With no screen there is nobody to show the message to, so the state is left alone.
    if (!screen_) return;
    // Clearing busy and setting the message together lets the user correct the form and submit
    // again.
    update([&reason](RegisterState& state) {
        state.isBusy = false;
        state.errorMessage = failurePrefix + reason;
    });
}

}  // namespace korvala
