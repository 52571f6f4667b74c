#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace korvala {

class SharedPreferences;

enum class SetupMode { demo, standard };

// "demo" / "standard": the saved form's names.
QString setupModeName(SetupMode mode);
// "SetupMode.demo": the text form shown in debug lines.
QString setupModeText(SetupMode mode);

struct BusinessInfo {
    QString businessName;
    QString ownerName;
    QString phone;
    QString email;
    QString taxNumber;
    QString city;
    QString district;
    QString currency = QStringLiteral("₺");
    bool taxIncluded = true;
    QString businessType;
    // No step sets it; carried through unchanged.
    std::optional<QString> logoPath;
    bool operator==(const BusinessInfo&) const = default;
};

// The PIN and the password stay in memory; the saved form holds only the two names.
struct AdminInfo {
    QString adminFullName;
    QString username;
    QString pin;
    QString password;
    bool operator==(const AdminInfo&) const = default;
};

struct InitialSettings {
    double defaultVat = 20.0;
    QString defaultPrinter;
    bool autoBackup = true;
    bool smsNotifications = false;
    bool stockTracking = true;
    bool preventNegativeStock = false;
    bool decimalSales = false;
    bool operator==(const InitialSettings&) const = default;
};

struct InitialDataSetup {
    SetupMode mode = SetupMode::demo;
    bool operator==(const InitialDataSetup&) const = default;
};

// The wizard's record. Settings are never replaced by a step, so the copies carry them over.
class OnboardingState {
public:
    OnboardingState() = default;

    const BusinessInfo& business() const { return business_; }
    const AdminInfo& admin() const { return admin_; }
    const InitialSettings& settings() const { return settings_; }
    const InitialDataSetup& initialData() const { return initialData_; }

    OnboardingState withBusiness(const BusinessInfo& business) const;
    OnboardingState withAdmin(const AdminInfo& admin) const;
    OnboardingState withInitialData(const InitialDataSetup& initialData) const;

    // Never holds the PIN or the password.
    QString toJson() const;
    // Tolerant: anything malformed gives the default record.
    static OnboardingState fromJson(const QString& text);

    bool operator==(const OnboardingState&) const = default;

private:
    friend struct OnboardingStateReader;
    BusinessInfo business_;
    AdminInfo admin_;
    InitialSettings settings_;
    InitialDataSetup initialData_;
};

namespace OnboardingKeys {
inline const QString state = QStringLiteral("korvala_onboarding_state_v2");
inline const QString step = QStringLiteral("korvala_onboarding_step_v2");
inline const QString completed = QStringLiteral("korvala_onboarding_completed_v2");
}  // namespace OnboardingKeys

// One per page, over the shared store.
class OnboardingPersistence {
public:
    explicit OnboardingPersistence(std::shared_ptr<SharedPreferences> prefs);

    void saveState(const OnboardingState& state);
    OnboardingState loadState() const;
    void saveStep(int step);
    // False when the store could not write it.
    bool markCompleted();

private:
    std::shared_ptr<SharedPreferences> prefs_;
};

}  // namespace korvala
