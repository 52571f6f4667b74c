#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/errors.h"
#include "platform/state/provider.h"
#include "platform/state/state_notifier.h"

namespace korvala {

// Sees every provider of one container; for logging and tests. Called on the main thread
// while the container is working: it must not read or invalidate providers.
class ProviderObserver {
public:
    virtual ~ProviderObserver() = default;
    // The first value of a provider in this container.
    virtual void didAddProvider(const ProviderBase&) {}
    // A later value: a rebuild after invalidation, or a notifier's new state.
    virtual void didUpdateProvider(const ProviderBase&) {}
    virtual void didDisposeProvider(const ProviderBase&) {}
};

class ProviderContainer;

// What a factory gets: reach other providers, and register clean-up. It lives as long as the
// value it built, so disposal callbacks may keep a reference to it.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    // The value of `provider`; when `provider` is invalidated, this one is too. Only while the
    // factory runs (StateError otherwise).
    template <class T>
    std::shared_ptr<T> watch(const Provider<T>& provider);
    // The value of `provider`, without depending on it.
    template <class T>
    std::shared_ptr<T> read(const Provider<T>& provider);
    // Runs when this value is disposed, latest first.
    void onDispose(std::function<void()> callback);

    const ProviderBase& provider() const;
    ProviderContainer& container() { return container_; }

private:
    friend class ProviderContainer;
    template <class N>
    friend class StateNotifierProvider;
    struct Element;

    Ref(ProviderContainer& container, Element& element) : container_(container), element_(element) {}
    // Gives the provider a new value in place and invalidates what watched it.
    void replaceValue(std::shared_ptr<void> value);

    ProviderContainer& container_;
    Element& element_;
};

// Builds each provider once, on first read, and keeps the value until it is invalidated or
// the container ends. Errors: a cycle of providers throws StateError("provider_cycle: a -> b
// -> a"); a factory's exception passes through and leaves nothing built, so the next read
// tries again. Main thread only.
class ProviderContainer {
public:
    // Two overrides of one provider throw ArgumentError.
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {},
                               std::vector<std::shared_ptr<ProviderObserver>> observers = {});
    // Disposes every value, the latest built first.
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    template <class T>
    std::shared_ptr<T> read(const Provider<T>& provider) {
        return std::static_pointer_cast<T>(obtain(provider, nullptr));
    }

    // Disposes the provider's value and everything that watched it, directly or not (latest
    // built first); each is built again on its next read. A provider in the middle of being
    // built cannot be invalidated (StateError).
    void invalidate(const ProviderBase& provider);
    // invalidate() of every provider of that name that holds a value: for a caller that
    // knows a screen's provider only by name. Returns how many were invalidated; a name never
    // built invalidates nothing.
    int invalidateByName(const QString& name);
    // invalidateByName() of every member of the family of that name ("<family>(<arg>)").
    int invalidateFamilyByName(const QString& familyName);
    // Whether the provider holds a value now.
    bool exists(const ProviderBase& provider) const;

    void addObserver(std::shared_ptr<ProviderObserver> observer);

    // Hears the provider's value again after each change that disposed or replaced it: once
    // the change is over, the provider is read again (built anew) and `listener` gets that
    // value. The provider is read now, so its first change is seen; this first value is not
    // passed. A listener may read and invalidate; what it changes is heard after it returns.
    template <class T>
    [[nodiscard]] ListenerSubscription listen(const Provider<T>& provider,
                                              std::type_identity_t<std::function<void(const std::shared_ptr<T>&)>> listener) {
        read(provider);
        return listenErased(provider, [listener = std::move(listener)](const std::shared_ptr<void>& value) {
            listener(std::static_pointer_cast<T>(value));
        });
    }

    // As listen(), and once the last listener of `provider` has gone (and nothing watches it),
    // its value is dropped, after the change in progress when that happens.
    template <class T>
    [[nodiscard]] ListenerSubscription listenUntilAlone(
        const Provider<T>& provider, std::type_identity_t<std::function<void(const std::shared_ptr<T>&)>> listener) {
        read(provider);
        return listenErased(
            provider,
            [listener = std::move(listener)](const std::shared_ptr<void>& value) {
                listener(std::static_pointer_cast<T>(value));
            },
            true);
    }

private:
    friend class Ref;
    using Element = Ref::Element;
    enum class Change { added, updated, disposed };

    std::shared_ptr<void> obtain(const ProviderBase& provider, Element* dependent);
    Element& build(const ProviderBase& provider);
    void invalidateFrom(const ProviderBase& provider, bool includeSelf);
    int invalidateNamed(const std::function<bool(const QString&)>& isNamed);
    void dispose(const ProviderBase& provider);
    void unlink(Element& element);
    void runDisposers(Element& element);
    void replaceValue(Element& element, std::shared_ptr<void> value);
    void notify(const ProviderBase& provider, Change change);
    bool isBuilding(const ProviderBase* provider) const;
    QString cycleText(const ProviderBase& provider) const;
    using ErasedListener = std::function<void(const std::shared_ptr<void>&)>;
    ListenerSubscription listenErased(const ProviderBase& provider, ErasedListener listener, bool dropWhenAlone = false);
    void dropWhenAlone(const ProviderBase& provider);
    void dropPendingAlone();
    void markChanged(const ProviderBase& provider);
    void flushListeners();

    struct Listening {
        struct Entry {
            std::uint64_t id;
            std::shared_ptr<ErasedListener> listener;
        };
        std::unordered_map<const ProviderBase*, std::vector<Entry>> entries;
        std::uint64_t nextId = 0;
    };

    std::unordered_map<const ProviderBase*, ProviderOverride> overrides_;
    std::vector<std::shared_ptr<ProviderObserver>> observers_;
    std::unordered_map<const ProviderBase*, std::unique_ptr<Element>> elements_;
    std::unordered_set<const ProviderBase*> everBuilt_;
    std::vector<const ProviderBase*> building_;
    std::uint64_t buildCounter_ = 0;
    bool isEnding_ = false;
    // Shared with the subscriptions, which may end after the container.
    const std::shared_ptr<Listening> listening_ = std::make_shared<Listening>();
    std::vector<const ProviderBase*> changedListened_;
    std::vector<const ProviderBase*> pendingDrops_;
    bool isFlushing_ = false;
    int changeDepth_ = 0;
};

struct Ref::Element {
    Element(const ProviderBase& provider, ProviderContainer& container) : provider(provider), ref(container, *this) {}

    const ProviderBase& provider;
    Ref ref;
    std::shared_ptr<void> value;
    bool isFactoryValue = false;
    bool isBuilding = true;
    std::uint64_t buildOrder = 0;
    std::vector<const ProviderBase*> dependencies;
    std::set<const ProviderBase*> dependents;
    std::vector<std::function<void()>> disposers;
};

template <class T>
std::shared_ptr<T> Ref::watch(const Provider<T>& provider) {
    if (!element_.isBuilding) throw StateError(QStringLiteral("provider_watch_outside_build: ") + provider.name());
    return std::static_pointer_cast<T>(container_.obtain(provider, &element_));
}

template <class T>
std::shared_ptr<T> Ref::read(const Provider<T>& provider) {
    return std::static_pointer_cast<T>(container_.obtain(provider, nullptr));
}

}  // namespace korvala
