#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "infrastructure/bootstrap/app_bootstrap.h"
#include "infrastructure/bootstrap/crash_marker.h"
#include "infrastructure/bootstrap/startup_diagnostics.h"
#include "platform/state/state_notifier.h"

class QLabel;
class QStackedWidget;
class QWidget;

namespace korvala {

class DebtReminderTick;

class AppStartNotifier;
class BinaryMessenger;
class ApplicationResumeWatcher;
class BrandedSplashScreen;
class MyApp;
class ProviderContainer;
struct AppStartState;

struct AppRootOptions {
    BootstrapOptions bootstrap;
    // Folder of the crash marker; empty: the application-support folder.
    QString crashMarkerFolder;
    // Time limits of the diagnostics; null uses Qt timers.
    StepTimer* timer = nullptr;
    // Lines "app ready" and "app start-failed <reference>" on standard output.
    bool isReporting = false;
    // The runner's messenger (the updater channel); none outside the runner.
    BinaryMessenger* messenger = nullptr;
    // Put in the root container after the start's own: where an embedding points a service
    // at ports or folders of its own.
    std::vector<ProviderOverride> overrides;
};

// The composition root: the root stack (splash, start-failure screen, the application frame's
// place), the start with its retry, the root provider container made from the start's
// overrides, and the start-up diagnostics after the first frame. Main thread only.
class AppCompositionRoot final : public QObject {
public:
    AppCompositionRoot(QWidget* host, AppRootOptions options = {});
    ~AppCompositionRoot() override;

    // Shows the splash and starts on the next turn of the event loop, so the splash paints.
    void start();
    // The clean quit: removes the crash marker. Runs on the application's aboutToQuit.
    void quitCleanly() noexcept;

    AppStartNotifier& startNotifier() { return *notifier_; }
    // Null while starting or after a failure.
    ProviderContainer* container() const { return container_.get(); }
    QStackedWidget* stack() const { return stack_; }
    BrandedSplashScreen* failureScreen() const { return failure_; }
    QWidget* framePlace() const { return frame_; }
    // The application frame in the frame place; null until a start succeeded.
    MyApp* frame() const;
    const DiagnosticsLog& diagnosticsLog() const { return diagnosticsLog_; }
    bool wasCrashDetected() const { return crashMarker_.wasCrashDetected(); }
    // The diagnostics in their order; each step reads the root container.
    std::vector<DiagnosticsStep> diagnosticsSteps();
    // The debt reminder tick of this container; null before the warm-up or after a failure.
    DebtReminderTick* debtReminderTick() const;
    // Runs when the diagnostics allow the first route; by default the router starts.
    void setFirstRoute(std::function<void()> firstRoute) { firstRoute_ = std::move(firstRoute); }

    static constexpr const char* readyReport = "app ready";

private:
    void attempt();
    void startAuthSession();
    void startUpkeep();
    void buildFrame();
    // A lock that a cut-off start left on is shown with the way out, for the shop's owner.
    void offerMaintenanceRelease();
    void openMaintenanceRelease(const QString& message);
    void openFirstRoute();
    void cleanUp();
    void render(const AppStartState& state);
    void runDiagnostics();
    void report(const QString& line) const;

    AppRootOptions options_;
    QtStepTimer qtTimer_;
    CrashMarker crashMarker_;
    QStackedWidget* stack_ = nullptr;
    BrandedSplashScreen* splash_ = nullptr;
    BrandedSplashScreen* failure_ = nullptr;
    QWidget* frame_ = nullptr;
    ApplicationResumeWatcher* resumeWatcher_ = nullptr;
    QLabel* frameTitle_ = nullptr;
    QPointer<MyApp> app_;
    // Lives as long as one container: what a start began must not outlast it.
    std::unique_ptr<QObject> attemptContext_;
    std::unique_ptr<PreAppState> preApp_;
    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<AppStartNotifier> notifier_;
    ListenerSubscription subscription_;
    ListenerSubscription salesFlowCleanup_;
    ListenerSubscription endOfDayCleanup_;
    // Keeps the customer notice handler built while the container lives.
    ListenerSubscription noticeHandler_;
    QPointer<QObject> debtReminderTick_;
    std::function<void()> firstRoute_;
    DiagnosticsLog diagnosticsLog_;
    bool isCrashMarkerWritten_ = false;
};

}  // namespace korvala
