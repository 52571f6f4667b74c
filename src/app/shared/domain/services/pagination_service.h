#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "platform/guarded_task_runner.h"

namespace korvala {

// Loads a long list page by page and keeps the pages loaded so far. An answer that arrives
// after a newer first-page load started is dropped, so an outdated search never lands in the
// list. The owner reads items(), isLoading() and hasMore(). A load still running when the
// service goes ends with the cancelled error and touches nothing of it.
template <typename T>
class PaginationService {
public:
    // (offset, limit, search text) → one page.
    using FetchPage = std::function<QCoro::Task<std::vector<T>>(int offset, int limit, QString query)>;

    // A fetch running past `fetchTimeLimit` (zero: none) ends with the timeout error.
    PaginationService(FetchPage fetchPage, int pageSize,
                      std::chrono::milliseconds fetchTimeLimit = std::chrono::milliseconds::zero())
        : fetchPage_(std::move(fetchPage)), pageSize_(pageSize), fetchTimeLimit_(fetchTimeLimit) {}

    const std::vector<T>& items() const { return items_; }
    // Changes items where they stand: the list keeps its order, length and pages.
    template <class Change>
    void updateItems(Change change) {
        for (T& item : items_) change(item);
    }
    bool isLoading() const { return isLoading_; }
    bool hasMore() const { return hasMore_; }
    int currentPage() const { return currentPage_; }
    const QString& query() const { return query_; }
    int pageSize() const { return pageSize_; }

    // Starts the list again for `text`; the shown items stay until the answer arrives. A fetch
    // error reaches the caller.
    QCoro::Task<> loadFirstPage(QString text) {
        const int generation = ++loadGeneration_;
        isLoading_ = true;
        currentPage_ = 0;
        query_ = text;
        const QPointer<QObject> alive(&guard_);
        std::vector<T> page;
        try {
            page = co_await fetch(0, text);
        } catch (...) {
            if (alive && generation == loadGeneration_) isLoading_ = false;
            throw;
        }
        if (generation != loadGeneration_) co_return;
        hasMore_ = static_cast<int>(page.size()) == pageSize_;
        items_ = std::move(page);
        isLoading_ = false;
    }

    // Appends the next page; does nothing while a load runs or after the last page.
    QCoro::Task<> loadNextPage() {
        if (isLoading_ || !hasMore_) co_return;
        const int generation = loadGeneration_;
        const int page = currentPage_;
        isLoading_ = true;
        const QPointer<QObject> alive(&guard_);
        std::vector<T> answer;
        try {
            answer = co_await fetch((page + 1) * pageSize_, query_);
        } catch (...) {
            if (alive && generation == loadGeneration_) isLoading_ = false;
            throw;
        }
        if (generation != loadGeneration_) co_return;
        currentPage_ = page + 1;
        hasMore_ = static_cast<int>(answer.size()) == pageSize_;
        items_.insert(items_.end(), std::make_move_iterator(answer.begin()), std::make_move_iterator(answer.end()));
        isLoading_ = false;
    }

    QCoro::Task<> refresh() {
        hasMore_ = true;
        co_await loadFirstPage(query_);
    }

private:
    QCoro::Task<std::vector<T>> fetch(int offset, QString text) {
        return GuardedTaskRunner::guarded(&guard_, fetchPage_(offset, pageSize_, std::move(text)), fetchTimeLimit_);
    }

    const FetchPage fetchPage_;
    const int pageSize_;
    const std::chrono::milliseconds fetchTimeLimit_;
    std::vector<T> items_;
    bool isLoading_ = false;
    bool hasMore_ = true;
    int currentPage_ = 0;
    QString query_;
    int loadGeneration_ = 0;
    // Its end cancels the loads still awaiting a page.
    QObject guard_;
};

}  // namespace korvala
