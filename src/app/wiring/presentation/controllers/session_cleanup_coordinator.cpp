#include "presentation/controllers/session_cleanup_coordinator.h"

#include <QDebug>
#include <algorithm>

#include "platform/state/provider_container.h"
#include "presentation/controllers/app_auth_notifier.h"

namespace korvala {

SessionCleanupCoordinator::SessionCleanupCoordinator(ProviderContainer& container, AppAuthNotifier& notifier)
    : container_(container) {
    subscription_ = notifier.addListener([this](const AppState<AuthUser>& state) {
        // A sign-in in progress changes nothing yet.
        if (state.isLoading()) return;
        const std::optional<AuthUser> user = state.value();
        follow(user ? std::optional<SessionKey>(SessionKey{user->id, user->companyId.value_or(QString())})
                    : std::nullopt);
    });
}

ListenerSubscription SessionCleanupCoordinator::registerCleanup(QString name, Cleanup cleanup) {
    const std::uint64_t id = nextId_++;
    cleanups_->push_back({id, std::move(name), std::move(cleanup)});
    std::weak_ptr<std::vector<Entry>> weak = cleanups_;
    return ListenerSubscription([weak, id] {
        if (auto entries = weak.lock()) std::erase_if(*entries, [id](const Entry& e) { return e.id == id; });
    });
}

void SessionCleanupCoordinator::registerPerUserProvider(const ProviderBase& provider) {
    if (std::find(perUser_.begin(), perUser_.end(), &provider) == perUser_.end()) perUser_.push_back(&provider);
}

void SessionCleanupCoordinator::follow(const std::optional<SessionKey>& next) {
    const std::optional<SessionKey> previous = std::exchange(current_, next);
    // Nothing belonged to nobody: a first sign-in has nothing to end.
    if (!previous || previous == next) return;
    run();
}

void SessionCleanupCoordinator::run() {
    const std::vector<Entry> entries = *cleanups_;
    for (const Entry& entry : entries) {
        try {
            entry.cleanup();
        } catch (const std::exception& error) {
            qWarning().noquote() << "[SessionCleanup]" << entry.name << "failed:" << error.what();
        }
    }
    for (const ProviderBase* provider : perUser_) {
        try {
            container_.invalidate(*provider);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[SessionCleanup]" << provider->name() << "not invalidated:" << error.what();
        }
    }
    ++completedRuns_;
}

}  // namespace korvala
