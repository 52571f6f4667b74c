#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state_notifier.h"

namespace korvala {

class AppAuthNotifier;
class ProviderBase;
class ProviderContainer;

// Ends what belonged to the last session: on sign-out, and when the user or the company
// changes, it runs the clean-ups their owners registered and invalidates every provider
// registered as per-user, once per change. Main thread only; container and notifier outlive it.
class SessionCleanupCoordinator {
public:
    using Cleanup = std::function<void()>;

    SessionCleanupCoordinator(ProviderContainer& container, AppAuthNotifier& notifier);

    // Runs in registration order; ends when the subscription does.
    [[nodiscard]] ListenerSubscription registerCleanup(QString name, Cleanup cleanup);
    void registerPerUserProvider(const ProviderBase& provider);

    int completedRuns() const { return completedRuns_; }

private:
    struct SessionKey {
        QString userId;
        QString companyId;
        bool operator==(const SessionKey&) const = default;
    };
    struct Entry {
        std::uint64_t id;
        QString name;
        Cleanup cleanup;
    };

    void follow(const std::optional<SessionKey>& next);
    void run();

    ProviderContainer& container_;
    std::optional<SessionKey> current_;
    const std::shared_ptr<std::vector<Entry>> cleanups_ = std::make_shared<std::vector<Entry>>();
    std::uint64_t nextId_ = 0;
    std::vector<const ProviderBase*> perUser_;
    int completedRuns_ = 0;
    ListenerSubscription subscription_;
};

}  // namespace korvala
