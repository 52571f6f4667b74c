#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/state/provider_container.h"
#include "platform/state/state_notifier.h"

namespace korvala {

// An immutable list shared by value. Two lists are equal only when they are the same list, so
// every publication of a reloaded page notifies the screens, even when the ids did not change.
template <class T>
class SharedList {
public:
    SharedList() : items_(std::make_shared<const std::vector<T>>()) {}
    explicit SharedList(std::vector<T> items) : items_(std::make_shared<const std::vector<T>>(std::move(items))) {}

    const std::vector<T>& items() const { return *items_; }
    std::size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    const T& operator[](std::size_t index) const { return (*items_)[index]; }
    auto begin() const { return items_->begin(); }
    auto end() const { return items_->end(); }

    bool operator==(const SharedList& other) const { return items_ == other.items_; }

private:
    std::shared_ptr<const std::vector<T>> items_;
};

// The value of a plain state provider (a search text, a filter, a flag), set by its screens.
template <class T>
std::shared_ptr<StateController<T>> makeStateHolder(T initial) {
    return std::make_shared<StateController<T>>(std::move(initial));
}

// Called before every page fetch of the list controllers; tests hold a fetch open here to
// finish overlapping loads in the order they choose. None in the application.
class ListFetchGate {
public:
    virtual ~ListFetchGate() = default;
    // `list` is the controller provider's name.
    virtual QCoro::Task<> beforeFetch(QString list, int offset, QString query) = 0;
};

inline const Provider<ListFetchGate> listFetchGateProvider{QStringLiteral("listFetchGateProvider"),
                                                           [](Ref&) { return std::shared_ptr<ListFetchGate>(); }};

// A QObject that lives exactly as long as the container: work queued for after the current
// step is bound to it, so it is dropped once the container has ended.
inline const Provider<QObject> containerAnchorProvider{QStringLiteral("containerAnchorProvider"),
                                                       [](Ref&) { return std::make_shared<QObject>(); }};

// Asks for a sync pass after a local write, without waiting; the default asks the sync
// scheduler when there is one. Tests count the requests here.
using SyncRequest = std::function<void(ProviderContainer&)>;
inline const Provider<SyncRequest> listSyncRequestProvider{QStringLiteral("listSyncRequestProvider"),
                                                           [](Ref&) { return std::make_shared<SyncRequest>(); }};
void requestSyncAfterWrite(ProviderContainer& container);

// Shortest decimal text that reads back as the same number, with at least one decimal and
// no grouping: 0 gives "0.0", twelve and a half "12.5".
QString plainDecimalText(double value);
// Whole numbers without decimals, others as plainDecimalText.
QString plainNumberText(double value);

// Runs `step` once the current one has finished (a queued call), holding the container, never
// the caller; nothing runs once the container has ended. A failing step is logged under `tag`.
void runAfterCurrentStep(ProviderContainer& container, const QString& tag,
                         std::function<void(ProviderContainer&)> step);

// Tells a screen that a list controller gave way to a rebuilt one (its provider was
// invalidated, or a provider its build watched changed), so the screen reads the provider
// again. Fired inside the container's invalidation: listeners queue their reading.
class ReplacementListeners {
public:
    [[nodiscard]] ListenerSubscription add(std::function<void()> listener);
    void fire();

private:
    struct Entries {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> items;
        std::uint64_t nextId = 0;
    };
    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

// One-shot completion that any number of coroutines can await. Ending it wakes them; a latch
// destroyed before that wakes them with the cancelled error, so no waiter is left behind.
class CompletionLatch {
public:
    CompletionLatch() = default;
    CompletionLatch(const CompletionLatch&) = delete;
    CompletionLatch& operator=(const CompletionLatch&) = delete;
    ~CompletionLatch();

    bool isDone() const { return isDone_; }
    void complete(std::exception_ptr failure = {});

    // Rethrows the failure it was completed with.
    auto operator co_await() {
        struct Awaiter {
            CompletionLatch* latch;
            bool await_ready() const noexcept { return latch->isDone_; }
            void await_suspend(std::coroutine_handle<> handle) { latch->waiters_.push_back(handle); }
            void await_resume() const {
                if (latch->failure_) std::rethrow_exception(latch->failure_);
            }
        };
        return Awaiter{this};
    }

private:
    bool isDone_ = false;
    std::exception_ptr failure_;
    std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace korvala
