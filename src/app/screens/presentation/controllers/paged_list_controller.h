#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "domain/services/pagination_service.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "platform/guarded_task_runner.h"
#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/list_controller_support.h"

namespace korvala {

class ProviderContainer;

// What the customer and product lists share: the page loader of one build, the list value
// (loading and error keep the last list), the wait for the build, and the notice to screens
// that a rebuilt controller took this one's place. Every await is bound to `guard_`, so
// nothing runs for a controller that has ended. Main thread.
template <class T>
class PagedListController : public StateNotifier<AsyncValue<SharedList<T>>> {
public:
    using ListState = AsyncValue<SharedList<T>>;

    bool hasMoreData() const { return pager_ && pager_->hasMore(); }
    ListenerSubscription onReplaced(std::function<void()> listener) { return replaced_.add(std::move(listener)); }
    // Ends when the build's first page is there; rethrows its failure.
    QCoro::Task<> whenBuilt() {
        if (!built_.isDone()) co_await GuardedTaskRunner::guarded(&guard_, awaitLatch(&built_));
        co_await built_;
    }

    void dispose() override {
        ++generation_;
        StateNotifier<ListState>::dispose();
        replaced_.fire();
    }

protected:
    PagedListController() : StateNotifier<ListState>(ListState::loading()) {}

    // A build whose providers cannot be read fails the list, not its reader.
    void runBuild(const std::function<void()>& watchAndStart) {
        ++generation_;
        try {
            watchAndStart();
        } catch (...) {
            publishError(std::current_exception());
            built_.complete(std::current_exception());
        }
    }

    void publishItems() { this->setState(ListState::data(SharedList<T>(pager_->items()))); }
    void publishError(std::exception_ptr failure) {
        this->setState(this->state().toError(ErrorBoundary::errorText(failure), failure));
    }

    // The build's first page; true when it was published (no newer load began meanwhile).
    QCoro::Task<bool> loadFirst(QString text) {
        const QPointer<QObject> alive(&guard_);
        const int load = ++firstLoads_;
        std::exception_ptr failure;
        try {
            co_await pager_->loadFirstPage(text);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return false;
        const bool isCurrent = load == firstLoads_;
        if (isCurrent) failure ? publishError(failure) : publishItems();
        built_.complete(isCurrent ? failure : nullptr);
        co_return isCurrent && !failure;
    }

    // The next page, published; its failure becomes the list's error. False when this
    // controller ended meanwhile.
    QCoro::Task<bool> appendNextPage() {
        const QPointer<QObject> alive(&guard_);
        const int generation = generation_;
        std::exception_ptr failure;
        try {
            co_await pager_->loadNextPage();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive || generation != generation_) co_return false;
        failure ? publishError(failure) : publishItems();
        co_return true;
    }

    // Reloads the first page and publishes it; throws the reload's failure.
    QCoro::Task<> reloadFirstPage() {
        if (!pager_) {
            this->setState(ListState::data(SharedList<T>()));
            co_return;
        }
        const QPointer<QObject> alive(&guard_);
        const int load = ++firstLoads_;
        co_await pager_->refresh();
        if (alive && load == firstLoads_) publishItems();
    }

    // A write's stored row is not undone by a reload that fails: the failure only shows.
    QCoro::Task<> reloadAfterWrite(QString tag) {
        const QPointer<QObject> alive(&guard_);
        try {
            co_await reloadFirstPage();
        } catch (...) {
            if (!alive) throw;
            qWarning().noquote() << tag << "reload after write failed:"
                                 << ErrorBoundary::errorText(std::current_exception());
            publishError(std::current_exception());
        }
    }

    std::unique_ptr<PaginationService<T>> pager_;
    // Raised by every build and at the end; a step that finds it changed drops its result.
    int generation_ = 0;
    ReplacementListeners replaced_;
    CompletionLatch built_;
    int firstLoads_ = 0;
    // Declared last: its end cancels every await of this controller before the rest goes.
    QObject guard_;

private:
    static QCoro::Task<> awaitLatch(CompletionLatch* latch) { co_await *latch; }
};

// A list provider's factory: the controller, built with the provider's own Ref.
template <class Controller, class List>
std::shared_ptr<List> buildListController(Ref& ref) {
    auto controller = std::make_shared<Controller>(ref.container());
    controller->build(ref);
    return controller;
}

}  // namespace korvala
