#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/state/state_notifier.h"

namespace korvala {

class ProviderContainer;

// Runs the hooks that owners register for the signed-in flag: each hook hears every change of
// `isAuthenticatedProvider` once (a change of user while signed in is no change of the flag).
// A hook that throws is logged and stops no other. Main thread; the container outlives it.
class SignInHooks {
public:
    using Hook = std::function<void(bool isAuthenticated)>;

    explicit SignInHooks(ProviderContainer& container);

    // Runs in registration order. A hook registered while signed in hears true at once, so
    // what a session needs starts however late its owner comes. Ends with the subscription.
    [[nodiscard]] ListenerSubscription registerHook(QString name, Hook hook);
    bool isAuthenticated() const { return isAuthenticated_; }

private:
    struct Entry {
        std::uint64_t id;
        QString name;
        std::shared_ptr<Hook> hook;
    };

    void follow(bool isAuthenticated);
    static void run(const Entry& entry, bool isAuthenticated);

    const std::shared_ptr<std::vector<Entry>> hooks_ = std::make_shared<std::vector<Entry>>();
    std::uint64_t nextId_ = 0;
    bool isAuthenticated_ = false;
    ListenerSubscription subscription_;
};

}  // namespace korvala
