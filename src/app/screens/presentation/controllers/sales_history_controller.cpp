/*
 * Reads past sales page by page and publishes the growing list as a loading, data or error value.
 * build, refresh and the filter calls start again from the first page; loadNextPage appends to
 * what is shown. The offset counts rows read from the repository, not rows shown, and the set of
 * shown ids keeps repeated rows out of the list.
 */
#include "presentation/controllers/sales_history_controller.h"

#include <QDebug>
#include <QSet>

#include "domain/repositories/i_sale_repository.h"
#include "presentation/controllers/controller_errors.h"
#include "providers/core_next_active_database_notifier.h"

namespace korvala {


SalesHistoryController::SalesHistoryController(std::shared_ptr<ISaleRepository> repository,
                                               std::shared_ptr<SalesHistoryFilters> filters,
                                               std::shared_ptr<BoolStateNotifier> loadingMore)
    : StateNotifier<SalesListValue>(SalesListValue::loading()),
      repository_(std::move(repository)),
      filters_(std::move(filters)),
      loadingMore_(std::move(loadingMore)) {}

// The shared filters are read anew for each page. An offset only makes sense within one filtered
// list, so the methods that change a filter reload from 0.
std::vector<SaleEntity> SalesHistoryController::fetch(int offset) const {
    SaleListFilter filter;
    filter.limit = pageSize;
    filter.offset = offset;
    filter.paymentMethod = filters_->paymentMethodFilter;
    filter.search = filters_->searchQuery;
    filter.status = filters_->statusFilter;
    return repository_->findFiltered(filter);
}

void SalesHistoryController::rememberShown(const std::vector<SaleEntity>& rows) {
    for (const SaleEntity& sale : rows) shownIds_.insert(sale.id);
}

void SalesHistoryController::showFirstPage(std::vector<SaleEntity> rows) {
    // Ids left from the previous list would make later pages drop rows that are no longer on
    // screen.
    shownIds_.clear();
    rememberShown(rows);
    offset_ = static_cast<int>(rows.size());
    // A full page means there may be more. With exactly 25 sales one further read returns nothing,
    // and that ends the paging.
    hasMore_ = rows.size() == static_cast<std::size_t>(pageSize);
    // Last, because the move empties rows and its size is needed above.
    setState(SalesListValue::data(std::move(rows)));
}

void SalesHistoryController::build() {
    offset_ = 0;
    hasMore_ = true;
    isLoadingMore_ = false;
    try {
        showFirstPage(fetch(0));
    } catch (const std::exception& error) {
        // The first page is tried again by the next loadNextPage, from offset 0.
        setState(SalesListValue::error(userMessageOf(error), std::current_exception()));
    }
}

void SalesHistoryController::refresh() {
    offset_ = 0;
    hasMore_ = true;
    isLoadingMore_ = false;
    setState(state().toLoading());
    try {
        showFirstPage(fetch(0));
    } catch (const std::exception& error) {
        // Unlike a failed build, a failed reload stops paging: loadNextPage then returns at once
        // until a reload succeeds or build runs again.
        hasMore_ = false;
        setState(state().toError(userMessageOf(error), std::current_exception()));
    }
}

void SalesHistoryController::applySearch(const std::optional<QString>& query) {
    filters_->searchQuery = query && !query->isEmpty() ? query : std::nullopt;
    refresh();
}

void SalesHistoryController::applyFilters(const std::optional<QString>& paymentMethod,
                                          const std::optional<QString>& status) {
    filters_->paymentMethodFilter = paymentMethod;
    filters_->statusFilter = status;
    refresh();
}

void SalesHistoryController::resetFilters() {
    *filters_ = SalesHistoryFilters{};
    refresh();
}

void SalesHistoryController::loadNextPage() {
    if (!hasMore_ || isLoadingMore_) return;
    isLoadingMore_ = true;
    setLoadingMore(true);
    try {
        // A page read after a failure or while loading starts the list again.
        const SaleList listed = state().value().value_or(SaleList{});
        // Without this, rows remembered from an earlier list would be dropped as repeats although
        // none is shown.
        if (listed.empty()) shownIds_.clear();
        std::vector<SaleEntity> page = fetch(offset_);
        // Tested before repeats are removed; otherwise a full page with one repeat would look like
        // the last.
        if (page.size() < static_cast<std::size_t>(pageSize)) hasMore_ = false;
        // Advances by all rows read. If two sales were recorded after the first 25 were shown, the
        // read at 25 returns two known rows: 23 are added, and the offset still becomes 50.
        offset_ += static_cast<int>(page.size());
        // Sales recorded since the last page push older rows down; those seen already are dropped.
        std::erase_if(page, [&](const SaleEntity& sale) { return shownIds_.contains(sale.id); });
        rememberShown(page);
        setState(SalesListValue::data(listed.withPage(std::move(page))));
    } catch (const std::exception& error) {
        // A failed read leaves the list, the offset and hasMore_ as they were, so the next call
        // asks for the same page.
        qDebug().noquote() << "[SalesHistoryController] ⚠️ loadNextPage failed: " + userMessageOf(error);
    }
    // Cleared before the flag is announced, so a listener that asks for another page on that
    // signal isn't turned away.
    isLoadingMore_ = false;
    setLoadingMore(false);
}

// A listener's exception stops here. Thrown when loading starts, it would escape loadNextPage with
// isLoadingMore_ still set and block further pages until a reload.
void SalesHistoryController::setLoadingMore(bool isLoadingMore) {
    try {
        if (loadingMore_) loadingMore_->set(isLoadingMore);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesHistoryController] a listener of the loading flag failed:" << error.what();
    }
}

}  // namespace korvala
