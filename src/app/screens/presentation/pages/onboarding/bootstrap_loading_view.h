#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/state/state_notifier.h"

namespace korvala {

class BrandedSplashScreen;
class FirstSyncNotifier;
class ProviderContainer;
struct FirstSyncState;

// "/onboarding/bootstrap": the first full sync on the branded start-up screen, "Tekrar Dene"
// after a failure, and the completion action once it succeeded.
class BootstrapLoadingView final : public QWidget {
public:
    BootstrapLoadingView(ProviderContainer& container, std::function<void()> onComplete, QWidget* parent = nullptr);
    ~BootstrapLoadingView() override;

    FirstSyncNotifier& notifier() const { return *notifier_; }
    void startSync();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render(const FirstSyncState& state);

    const std::function<void()> onComplete_;
    std::shared_ptr<FirstSyncNotifier> notifier_;
    BrandedSplashScreen* splash_ = nullptr;
    bool isStarted_ = false;
    ListenerSubscription subscription_;
};

}  // namespace korvala
