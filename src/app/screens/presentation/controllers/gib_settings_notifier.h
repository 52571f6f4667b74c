#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/state_notifier.h"
#include "presentation/controllers/gib_credentials_notifier.h"

namespace korvala {

struct GibSettingsServices {
    std::function<GibCredentials()> credentials;
    // Stores the values (trimmed by the store); throws its failure.
    std::function<void(bool testMode, QString password, QString userCode, double vatRate)> save;
    // A login on a client of its own; nothing stored.
    std::function<QCoro::Task<bool>(bool testMode, QString password, QString userCode)> testConnection;
};

struct GibSettingsState {
    QString username;
    // Only what was typed in this dialog: a stored password never comes back into a field.
    QString password;
    bool hasStoredPassword = false;
    bool testMode = false;
    double vatRate = 20.0;
    bool isPasswordObscured = true;
    bool isTesting = false;
    std::optional<QString> testMessage;
    bool isTestSucceeded = false;
    std::optional<QString> usernameError;
    std::optional<QString> passwordError;

    bool operator==(const GibSettingsState&) const = default;
};

// The shop's portal account as edited in its settings dialog: user code, password, test
// mode and the default VAT rate, a login test with the typed values, and storing. The stored
// password stays out of the state: an empty field keeps it on save and the test uses it
// unseen. Main thread; keep it in a shared_ptr (the test holds it while it runs).
class GibSettingsNotifier final : public StateNotifier<GibSettingsState>,
                                  public std::enable_shared_from_this<GibSettingsNotifier> {
public:
    static inline const QString kSavedNotice = QStringLiteral("GİB e-Arşiv Portal bilgileri kaydedildi.");

    explicit GibSettingsNotifier(GibSettingsServices services);

    // 0, 1, 10 or 20: the first within 0.01 of `rate`, else 20.
    static double normalizeVatRate(double rate);

    void setUsername(const QString& text);
    void setPassword(const QString& text);
    void setTestMode(bool isOn);
    void setVatRate(double rate);
    void togglePasswordShown();

    bool isDirty() const;
    QCoro::Task<> testConnection();
    // Validates and stores; false (with the field messages) when a field fails.
    bool save();

    bool isClosed() const { return isClosed_; }
    void close() { isClosed_ = true; }

private:
    GibSettingsNotifier(const GibSettingsServices& services, const GibCredentials& stored);
    void update(const std::function<void(GibSettingsState&)>& change);

    const GibSettingsServices services_;
    const QString initialUsername_;
    const bool initialTestMode_;
    const double initialVatRate_;
    bool isClosed_ = false;
};

}  // namespace korvala
