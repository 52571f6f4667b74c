/*
 * Keeps an edited copy of the portal account and routes each edit through one step that copies the
 * state, changes the copy and publishes it. The credentials are read once at construction, both to
 * fill the state and to fix the baseline that isDirty compares with. After that the service is
 * asked again only for the stored password, when a test or a save finds the typed one blank. Once
 * closed, edits and tests do nothing and save returns false.
 */
#include "presentation/controllers/gib_settings_notifier.h"

#include <cmath>

#include "presentation/controllers/controller_errors.h"

namespace korvala {

namespace {

GibSettingsState initialState(const GibCredentials& stored) {
    GibSettingsState state;
    state.username = stored.username;
    state.hasStoredPassword = !stored.password.isEmpty();
    state.testMode = stored.testMode;
    state.vatRate = GibSettingsNotifier::normalizeVatRate(stored.defaultVatRate);
    return state;
}

}  // namespace

GibSettingsNotifier::GibSettingsNotifier(GibSettingsServices services)
    : GibSettingsNotifier(services, services.credentials()) {}

// The baseline rate goes through the same normalization as the state's, so a stored 18 becomes 20
// in both and a fresh dialog is not dirty.
GibSettingsNotifier::GibSettingsNotifier(const GibSettingsServices& services, const GibCredentials& stored)
    : StateNotifier(initialState(stored)),
      services_(services),
      initialUsername_(stored.username),
      initialTestMode_(stored.testMode),
      initialVatRate_(normalizeVatRate(stored.defaultVatRate)) {}

double GibSettingsNotifier::normalizeVatRate(double rate) {
    for (const double allowed : {0.0, 1.0, 10.0, 20.0}) {
        // Returning the listed value, not the input, makes later exact comparisons work: 9.995
        // becomes 10.0. A rate of 18, or NaN, matches nothing and falls through to 20.
        if (std::abs(rate - allowed) < 0.01) return allowed;
    }
    return 20.0;
}

void GibSettingsNotifier::update(const std::function<void(GibSettingsState&)>& change) {
    // A login test may finish after close; its result is dropped here.
    if (isClosed_) return;
    GibSettingsState next = state();
    change(next);
    setState(std::move(next));
}

void GibSettingsNotifier::setUsername(const QString& text) {
    update([&text](GibSettingsState& s) {
        s.username = text;
        // A test result speaks for the values it was run with, so editing one of them clears it.
        s.testMessage.reset();
    });
}

void GibSettingsNotifier::setPassword(const QString& text) {
    update([&text](GibSettingsState& s) {
        s.password = text;
        s.testMessage.reset();
    });
}

void GibSettingsNotifier::setTestMode(bool isOn) {
    update([isOn](GibSettingsState& s) {
        s.testMode = isOn;
        s.testMessage.reset();
    });
}

void GibSettingsNotifier::setVatRate(double rate) {
    update([rate](GibSettingsState& s) {
        s.vatRate = normalizeVatRate(rate);
        s.testMessage.reset();
    });
}

void GibSettingsNotifier::togglePasswordShown() {
    update([](GibSettingsState& s) { s.isPasswordObscured = !s.isPasswordObscured; });
}

bool GibSettingsNotifier::isDirty() const {
    const GibSettingsState& s = state();
    // The field starts empty, so anything typed is a change.
    return s.username.trimmed() != initialUsername_.trimmed() || !s.password.isEmpty() ||
           s.testMode != initialTestMode_ || s.vatRate != initialVatRate_;
}

QCoro::Task<> GibSettingsNotifier::testConnection() {
    // The coroutine frame owns this pointer, so the object outlives the co_await even if the
    // dialog lets go of it. shared_from_this throws when no shared_ptr owns the object.
    const std::shared_ptr<GibSettingsNotifier> self = shared_from_this();
    if (isClosed_ || state().isTesting) co_return;
    const QString user = state().username.trimmed();
    QString password = state().password.trimmed();
    if (password.isEmpty() && state().hasStoredPassword) password = services_.credentials().password.trimmed();
    if (user.isEmpty() || password.isEmpty()) {
        update([](GibSettingsState& s) {
            s.testMessage = QStringLiteral("Lütfen kullanıcı kodu ve şifre giriniz.");
            s.isTestSucceeded = false;
        });
        co_return;
    }
    // Set before the first suspension, so a second call in the meantime stops at the isTesting
    // check above.
    update([](GibSettingsState& s) {
        s.isTesting = true;
        s.testMessage.reset();
    });
    try {
        // The password comes before the user code and both are QString, so swapped arguments would
        // still compile. The call sits inside the try so that a throw before the await is handled
        // too.
        QCoro::Task<bool> testing = services_.testConnection(state().testMode, password, user);
        const bool isConnected = co_await std::move(testing);
        update([isConnected](GibSettingsState& s) {
            s.isTesting = false;
            s.isTestSucceeded = isConnected;
            s.testMessage = isConnected ? QStringLiteral("✅ GİB e-Arşiv Portalına başarıyla bağlanıldı! Oturum açıldı.")
                                        : QStringLiteral("❌ Bağlantı kurulamadı.");
        });
    } catch (const std::exception& error) {
        const QString text = QStringLiteral("❌ Hata: ") + userMessageOf(error).remove(QStringLiteral("Exception:"));
        update([&text](GibSettingsState& s) {
            s.isTesting = false;
            s.isTestSucceeded = false;
            s.testMessage = text;
        });
    }
}

bool GibSettingsNotifier::save() {
    if (isClosed_) return false;
    const GibSettingsState s = state();
    const std::optional<QString> usernameError =
        s.username.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Kullanıcı kodu zorunludur")) : std::nullopt;
    const bool hasPassword = !s.password.trimmed().isEmpty() || s.hasStoredPassword;
    const std::optional<QString> passwordError =
        hasPassword ? std::nullopt : std::optional<QString>(QStringLiteral("Şifre zorunludur"));
    // Both fields are written even when valid, so an error from an earlier attempt goes away.
    update([&](GibSettingsState& next) {
        next.usernameError = usernameError;
        next.passwordError = passwordError;
    });
    if (usernameError || passwordError) return false;
    // An empty field keeps the stored password; it is read only here, never kept.
    const QString password = s.password.trimmed().isEmpty() ? services_.credentials().password : s.password;
    // An exception from the store passes on to the caller, so true means that the call returned
    // normally.
    services_.save(s.testMode, password, s.username, s.vatRate);
    return true;
}

}  // namespace korvala
