#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/json.h"
#include "presentation/controllers/onboarding_state.h"

namespace korvala {

class IAccountCloud;
class IBusinessProfileRepository;
class ISettingsRepository;
class PasswordHashService;

// What the demo set-up is given; the seeder itself belongs to the catalogue data.
struct DemoSeedRequest {
    QString businessType;
    std::optional<QString> companyId;
    bool catalogSeededByCloud = false;
};

// Turns a finished wizard into a registered, signed-in shop. Main thread only.
class OnboardingController {
public:
    using Status = std::function<void(const QString&)>;
    using Progress = std::function<void(double percent, const QString& message)>;

    // The sync scheduler's calls, behind function objects until the scheduler lands.
    struct SyncHooks {
        // Starts a pass and waits for it, within its own time limit; throws on failure.
        std::function<QCoro::Task<>()> waitUntilSynced;
        std::function<void()> triggerSync;
        // Refreshes what shows the synced entities of that kind ("product").
        std::function<void(const QString& entityKind)> invalidateSynced;
    };

    struct Options {
        std::shared_ptr<IAccountCloud> cloud;
        // The administrator's sign-in; a failure is recorded by the session, not thrown.
        std::function<QCoro::Task<>(QString username, QString password)> signIn;
        // The signed-in user's company, none when nobody is signed in.
        std::function<std::optional<QString>()> companyId;
        std::shared_ptr<SharedPreferences> preferences;
        std::shared_ptr<IBusinessProfileRepository> profiles;
        std::shared_ptr<ISettingsRepository> settings;
        // Runs after the settings were written, so what shows them reads them again.
        std::function<void()> settingsWritten;
        std::shared_ptr<const PasswordHashService> hashes;
        std::function<QCoro::Task<>(DemoSeedRequest)> seedDemo;
        // Creates the starter catalogue unless products exist; the number created.
        std::function<QCoro::Task<int>(std::optional<QString> companyId)> seedStarterCatalog;
        SyncHooks sync;
        // The first full sync of a new shop.
        std::function<QCoro::Task<>(Progress)> runBootstrap;
    };

    // Survives a failed save so the retry never registers the shop twice.
    static inline const QString registrationKeyKey = QStringLiteral("korvala_onboarding_registration_key_v2");

    explicit OnboardingController(Options options);

    bool isLoading() const { return loading_; }

    // The ten recovery codes; throws with the user's reason.
    QCoro::Task<QStringList> saveOnboardingData(Status status, OnboardingState record);

    // After a quick sign-up; absorbs every failure (debug log only).
    QCoro::Task<> completePostSignupCatalogSetup(bool seededByCloud);

    // Completes when the first full sync succeeded; its failure passes unchanged.
    QCoro::Task<> performBootstrapSync(Progress progress);

    // The starter catalogue's flag key of that company.
    static QString seededFlagKey(const QString& companyId);
    static Json registrationBody(const BusinessInfo& business, const AdminInfo& admin);

private:
    QString registrationKey();

    Options options_;
    bool loading_ = false;
};

}  // namespace korvala
