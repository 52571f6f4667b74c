#pragma once

#include <QDebug>
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvala {

// Ends one listener's subscription when cancelled or destroyed; safe after the notifier is gone.
class ListenerSubscription {
public:
    ListenerSubscription() = default;
    explicit ListenerSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ListenerSubscription(ListenerSubscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    ListenerSubscription& operator=(ListenerSubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    ~ListenerSubscription() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(cancel_, {})) cancel();
    }

private:
    std::function<void()> cancel_;
};

// Holds one immutable state value and tells listeners about each new one. When S can be
// compared, setting an equal state notifies nobody. Main thread only.
template <class S>
class StateNotifier {
public:
    using State = S;
    using Listener = std::function<void(const S&)>;

    explicit StateNotifier(S initial) : state_(std::make_shared<const S>(std::move(initial))) {}
    virtual ~StateNotifier() = default;
    StateNotifier(const StateNotifier&) = delete;
    StateNotifier& operator=(const StateNotifier&) = delete;

    const S& state() const { return *state_; }
    // The same value, shared: a holder of a large state need not copy it.
    std::shared_ptr<const S> sharedState() const { return state_; }

    // With fireImmediately the listener first hears the current state.
    [[nodiscard]] ListenerSubscription addListener(Listener listener, bool fireImmediately = true) {
        const std::uint64_t id = listeners_->nextId++;
        auto shared = std::make_shared<Listener>(std::move(listener));
        listeners_->entries.push_back({id, shared});
        if (fireImmediately) (*shared)(*state_);
        std::weak_ptr<Listeners> weak = listeners_;
        return ListenerSubscription([weak, id] {
            if (auto listeners = weak.lock()) std::erase_if(listeners->entries, [id](const Entry& e) { return e.id == id; });
        });
    }
    bool hasListeners() const { return !listeners_->entries.empty(); }

    // Drops every listener; later setState calls change nothing. The container calls it when
    // the notifier's provider is disposed. An override (to stop timers, say) calls this one.
    virtual void dispose() {
        disposed_ = true;
        listeners_->entries.clear();
    }
    bool isDisposed() const { return disposed_; }

protected:
    // A listener that throws does not stop the others; the first exception is rethrown after.
    void setState(S next) {
        if (disposed_) {
            // A late answer for a screen that is gone; nothing listens any more.
            qDebug().noquote() << "[StateNotifier] state set after dispose, ignored";
            return;
        }
        if constexpr (std::equality_comparable<S>) {
            if (*state_ == next) return;
        }
        state_ = std::make_shared<const S>(std::move(next));
        // Copies, so a listener may unsubscribe, subscribe or even destroy this notifier.
        const std::shared_ptr<const S> current = state_;
        const std::shared_ptr<Listeners> listeners = listeners_;
        const std::vector<Entry> entries = listeners->entries;
        std::exception_ptr firstError;
        for (const Entry& entry : entries) {
            const bool isSubscribed = std::any_of(listeners->entries.begin(), listeners->entries.end(),
                                                  [&](const Entry& e) { return e.id == entry.id; });
            if (!isSubscribed) continue;
            try {
                (*entry.listener)(*current);
            } catch (...) {
                if (!firstError) firstError = std::current_exception();
            }
        }
        if (firstError) std::rethrow_exception(firstError);
    }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Listener> listener;
    };
    struct Listeners {
        std::vector<Entry> entries;
        std::uint64_t nextId = 0;
    };

    std::shared_ptr<const S> state_;
    const std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    bool disposed_ = false;
};

// A notifier whose state anyone holding it may set: for plain state holders with no rules.
template <class S>
class StateController : public StateNotifier<S> {
public:
    using StateNotifier<S>::StateNotifier;
    using StateNotifier<S>::setState;
};

}  // namespace korvala
