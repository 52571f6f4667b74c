#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "infrastructure/bootstrap/startup_diagnostics.h"
#include "platform/state/provider.h"

namespace korvala {

class ApiClient;
class CutoffMaintenanceLock;
class DatabaseManager;
class DatasetLoaderService;
class DbGatewayImpl;
class EventPublisher;
class IMaintenancePersistenceStorage;
class SharedPreferences;

// What the start may be pointed at; every default is the running application's own.
struct BootstrapOptions {
    // Empty: "assets/certificates/isrgrootx1.pem" in the application library's folder.
    QString certificatePath;
    // Empty: SharedPreferences::defaultFilePath().
    QString preferencesPath;
    // Builds the maintenance lock's storage; unset reads the preferences store.
    std::function<std::shared_ptr<IMaintenancePersistenceStorage>(const std::shared_ptr<SharedPreferences>&)> lockStorage;
    // Unset: DatabaseManager::instance().
    DatabaseManager* databaseManager = nullptr;
    // Empty: the user's documents folder, where product datasets are looked for.
    QString documentsFolder;
    // Empty: the client's default address (KORVALA_API_BASE_URL or the build setting).
    QString apiBaseUrl;
    // "host:port" of the printer stand-in a fresh home's receipts go to; development set-ups
    // only, empty in every shop's build.
    QString developmentReceiptPrinter;
    // The same for a fresh home's labels (a TSPL printer stand-in).
    QString developmentLabelPrinter;
};

// What one start made, handed to the root container as overrides. The objects live as long
// as the container built from them, or until the next start replaces them.
struct PreAppState {
    std::shared_ptr<SharedPreferences> preferences;
    std::shared_ptr<CutoffMaintenanceLock> maintenanceLock;
    std::shared_ptr<EventPublisher> eventPublisher;
    std::shared_ptr<DbGatewayImpl> gateway;
    std::shared_ptr<ApiClient> apiClient;
    std::shared_ptr<DatasetLoaderService> datasetLoader;
    // Filled by the pilot gate; until it runs the core engine is not active.
    bool isCorePilotActive = false;
    QString pilotStatus;
    QString pilotReason;
    // The cut-over preparation found that the shop must run on the core engine.
    bool isCutoverRequired = false;
    // Known once the signed-in cloud account is; none until then.
    std::optional<QString> companyId;
    std::optional<std::vector<ProviderOverride>> routingOverrides;
    // A reset of this computer had stopped half-way and this start finished it: the first
    // screen is the first-run one.
    bool isDeviceResetFinished = false;
    QString engineChoice;
    std::vector<ProviderOverride> overrides;
};

// The pre-app start: an ordered list of named steps. A step with an empty body is a place a
// later part of the application fills. The first step that throws ends the start with that
// error; the caller shows it on the start-failure screen.
class AppBootstrap {
public:
    struct Step {
        QString name;
        std::function<void(PreAppState&)> body;
    };

    explicit AppBootstrap(BootstrapOptions options = {});

    const std::vector<Step>& preAppSteps() const { return steps_; }
    QStringList preAppStepNames() const;

    // Runs every step in order on the main thread.
    PreAppState initPreApp();

    // After the first frame: runs `steps` in order, each within its limit; `firstRoute` once the
    // steps before the first route have settled.
    static void runStartupDiagnostics(QObject* context, std::vector<DiagnosticsStep> steps, StepTimer& timer,
                                      std::function<void(const QString&)> logger, std::function<void()> firstRoute);

    // Clears what a failed start left in process-wide values, so a retry meets none of it:
    // the manager's handle, the backup flag, the maintenance lock and both core path values.
    static void resetForRetry(DatabaseManager& manager);

    // The core database path this process opened; cleared by the local data reset.
    static std::optional<QString> selectedCoreDatabasePath();
    static void clearSelectedCoreDatabasePath();

    static QString defaultCertificatePath();

private:
    void loadTrustedRoot(PreAppState& state) const;
    void setUpSqlite(PreAppState& state) const;
    void settleUnfinishedRestore(PreAppState& state) const;
    void loadPreferences(PreAppState& state) const;
    void publishMaintenanceLock(PreAppState& state) const;
    void openLegacyDatabase(PreAppState& state) const;
    void createApiClient(PreAppState& state) const;
    void readCompany(PreAppState& state) const;
    void mountDataset(PreAppState& state) const;
    void prepareCutover(PreAppState& state) const;
    void initializeFreshInstall(PreAppState& state) const;
    void routeDatabases(PreAppState& state) const;
    void evaluatePilotGate(PreAppState& state) const;
    void wireEngine(PreAppState& state) const;
    void logEngineChoice(PreAppState& state) const;
    void keepSelectedCorePath(PreAppState& state) const;
    DatabaseManager& manager() const;
    QString legacyPath() const;
    QString corePath() const;

    const BootstrapOptions options_;
    std::vector<Step> steps_;
};

}  // namespace korvala
