#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "infrastructure/services/update_info.h"
#include "platform/state/state_notifier.h"

namespace korvala {

class ReleaseManagerService;

// What one update check sends: read anew at every check, so a sign-in in between counts.
struct UpdateCheckInputs {
    std::optional<QString> companyId;
    QString currentVersion;
    QString deviceIdentity;
    std::optional<QString> accessToken;
};

// The latest update offer: checked every `checkInterval` and on each resume; the about page and
// the forced-update page read it. A failed check keeps the last offer, so a passing outage does
// not hide it. One check at a time. Main thread only.
class UpdateOfferNotifier final : public StateNotifier<UpdateInfo> {
public:
    static constexpr std::chrono::seconds checkInterval{900};
    // The first check waits until the start's own work has settled.
    static constexpr std::chrono::seconds firstCheckDelay{60};

    UpdateOfferNotifier(std::shared_ptr<ReleaseManagerService> releases, std::function<UpdateCheckInputs()> inputs);

    // Starts the periodic checks, the first one after `firstCheckDelay`.
    void start();
    // A check now unless one is running; the result becomes the state.
    QCoro::Task<> checkNow();
    void onResume();
    bool isStarted() const { return timer_.isActive(); }
    // The outcome of the last check, failures included.
    const UpdateInfo& lastCheck() const { return lastCheck_; }
    void dispose() override;

private:
    void startCheck();

    const std::shared_ptr<ReleaseManagerService> releases_;
    const std::function<UpdateCheckInputs()> inputs_;
    UpdateInfo lastCheck_;
    bool isChecking_ = false;
    QTimer timer_;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

}  // namespace korvala
