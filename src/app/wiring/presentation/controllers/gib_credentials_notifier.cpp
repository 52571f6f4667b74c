/*
 * Keeps the GİB credentials as one state over two stores: the password in the secret storage, the
 * other three values in the preferences. The constructor loads them at once, hydratePassword() can
 * fill in the password later, and save() writes both stores before it publishes. Failed reads are
 * logged and leave the state as it was, while a refused preference write throws.
 */
#include "presentation/controllers/gib_credentials_notifier.h"

#include "infrastructure/security/secure_token_storage.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {

GibCredentialsNotifier::GibCredentialsNotifier(std::shared_ptr<SharedPreferences> preferences,
                                               std::shared_ptr<SecureTokenStorage> secrets)
    : StateNotifier<GibCredentials>(GibCredentials{}),
      preferences_(std::move(preferences)),
      secrets_(std::move(secrets)) {
    load();
}

void GibCredentialsNotifier::load() {
    try {
        // Filled completely before it is published, so a read that fails halfway changes nothing.
        GibCredentials loaded;
        loaded.username = preferences_->getString(GibCredentials::kUsernameKey).value_or(QString());
        loaded.password = secrets_->readSecretSync(GibCredentials::kPasswordKey).value_or(QString());
        loaded.testMode = preferences_->getBool(GibCredentials::kTestModeKey).value_or(false);
        // Only a missing rate becomes 20.0; a stored 0 stays 0.
        loaded.defaultVatRate = preferences_->getDouble(GibCredentials::kDefaultVatRateKey).value_or(20.0);
        setState(std::move(loaded));
    } catch (const std::exception& failure) {
        qDebug().noquote() << "[GibCredentialsNotifier] Kimlik bilgileri okunamadı:" << failure.what();
    }
}

void GibCredentialsNotifier::hydratePassword() {
    try {
        const QString stored = secrets_->loadAndMigrateKey(GibCredentials::kPasswordKey).value_or(QString());
        // An empty result must not wipe a password already loaded, and an equal one would only
        // wake the listeners for nothing.
        if (isDisposed() || stored.isEmpty() || stored == state().password) return;
        GibCredentials next = state();
        next.password = stored;
        setState(std::move(next));
    } catch (const std::exception& failure) {
        qDebug().noquote() << "[GibCredentialsNotifier] Şifre taşınamadı:" << failure.what();
    }
}

void GibCredentialsNotifier::save(bool testMode, const QString& password, const QString& userCode,
                                  double defaultVatRate) {
    const QString code = userCode.trimmed();
    // A password of blanks only becomes empty here, and so removes the stored one below.
    const QString secret = password.trimmed();
    auto refuseUnless = [this](bool isStored, const QString& key) {
        if (!isStored)
            throw StateError(AppErrorCode::io,
                             QStringLiteral("Ayar kaydedilemedi (%1): %2").arg(key, preferences_->lastError()));
    };
    refuseUnless(preferences_->setString(GibCredentials::kUsernameKey, code), GibCredentials::kUsernameKey);
    if (secret.isEmpty()) {
        secrets_->deleteToken(GibCredentials::kPasswordKey);
    } else {
        secrets_->saveToken(GibCredentials::kPasswordKey, secret);
    }
    refuseUnless(preferences_->setBool(GibCredentials::kTestModeKey, testMode), GibCredentials::kTestModeKey);
    refuseUnless(preferences_->setDouble(GibCredentials::kDefaultVatRateKey, defaultVatRate),
                 GibCredentials::kDefaultVatRateKey);
    // Last, so the state holds the trimmed values only after the preferences have accepted each
    // write.
    setState(GibCredentials{code, secret, testMode, defaultVatRate});
}

}  // namespace korvala
