#pragma once

#include <QString>
#include <memory>

#include "platform/state/state_notifier.h"

namespace korvala {

class SecureTokenStorage;
class SharedPreferences;

// The shop's e-Arşiv portal account. The password lives only in the secure token storage.
struct GibCredentials {
    static inline const QString kUsernameKey = QStringLiteral("gib_portal_username");
    static inline const QString kPasswordKey = QStringLiteral("gib_portal_password");
    static inline const QString kTestModeKey = QStringLiteral("gib_portal_test_mode");
    static inline const QString kDefaultVatRateKey = QStringLiteral("gib_default_vat_rate");

    QString username;
    QString password;
    bool testMode = false;
    double defaultVatRate = 20.0;

    bool isConfigured() const { return !username.trimmed().isEmpty() && !password.trimmed().isEmpty(); }
    // What the portal client is built for; the VAT rate is not part of it.
    bool isSameAccount(const GibCredentials& other) const {
        return username == other.username && password == other.password && testMode == other.testMode;
    }

    bool operator==(const GibCredentials&) const = default;
};

// Loads the credentials once when built (never failing: a miss keeps the defaults) and stores
// them on `save`. Main thread only; both stores must outlive the notifier.
class GibCredentialsNotifier : public StateNotifier<GibCredentials> {
public:
    GibCredentialsNotifier(std::shared_ptr<SharedPreferences> preferences, std::shared_ptr<SecureTokenStorage> secrets);

    // The older stored form of the password is moved to the current one; publishes only when
    // that gives another password than the one loaded.
    void hydratePassword();
    // Trims the code and the password; an empty password is removed. Throws the store's
    // failure, keeping the writes before it and publishing nothing.
    void save(bool testMode, const QString& password, const QString& userCode, double defaultVatRate);

private:
    void load();

    const std::shared_ptr<SharedPreferences> preferences_;
    const std::shared_ptr<SecureTokenStorage> secrets_;
};

}  // namespace korvala
