#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace korvala {

// Loads a long list page by page and keeps the pages loaded so far. An answer that arrives
// after a newer first-page load started is dropped, so an outdated search never lands in the
// list. The owner reads items(), isLoading() and hasMore(); it must outlive every running load.
template <typename T>
class PaginationService {
public:
    // (offset, limit, search text) → one page.
    using FetchPage = std::function<QCoro::Task<std::vector<T>>(int offset, int limit, QString query)>;

    PaginationService(FetchPage fetchPage, int pageSize) : fetchPage_(std::move(fetchPage)), pageSize_(pageSize) {}

    const std::vector<T>& items() const { return items_; }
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
        std::vector<T> page;
        try {
            page = co_await fetchPage_(0, pageSize_, text);
        } catch (...) {
            if (generation == loadGeneration_) isLoading_ = false;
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
        std::vector<T> answer;
        try {
            answer = co_await fetchPage_((page + 1) * pageSize_, pageSize_, query_);
        } catch (...) {
            if (generation == loadGeneration_) isLoading_ = false;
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
    const FetchPage fetchPage_;
    const int pageSize_;
    std::vector<T> items_;
    bool isLoading_ = false;
    bool hasMore_ = true;
    int currentPage_ = 0;
    QString query_;
    int loadGeneration_ = 0;
};

}  // namespace korvala
