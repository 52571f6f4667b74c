/*
 * Fetches one page of customers and keeps the last page, returning it again while the query and
 * the repository's store stamp are unchanged.
 */
#include "domain/repositories/customer_search_service.h"

#include "config/turkish_normalization.h"

namespace korvala {

CustomerSearchResult CustomerSearchService::searchCustomers(int pageSize, int page, const QString& query,
                                                            CustomerBalanceFilter balanceFilter,
                                                            CustomerSortOption sortOption) const {
    CustomerListQuery listQuery;
    // Normalised before the comparison below, so spellings that normalise alike share the kept
    // page.
    listQuery.searchQuery = TurkishNormalization::normalizeTurkish(query);
    listQuery.balanceFilter = balanceFilter;
    listQuery.sortOption = sortOption;
    listQuery.limit = pageSize;
    // With a page size of 50, page 0 starts at row 0 and page 2 at row 100.
    listQuery.offset = pageSize * page;
    const auto same = [](const CustomerListQuery& a, const CustomerListQuery& b) {
        return a.searchQuery == b.searchQuery && a.balanceFilter == b.balanceFilter && a.sortOption == b.sortOption &&
               a.limit == b.limit && a.offset == b.offset;
    };
    // Without a stamp a change could not be noticed, so the page is then read afresh and not kept.
    const std::optional<CustomerStoreStamp> stamp = repository_.storeStamp();
    if (stamp && last_ && last_->stamp == *stamp && same(last_->query, listQuery)) return last_->result;
    CustomerSearchResult result{repository_.findFiltered(listQuery)};
    // Read again: the stamp before the read could name data a write during it has changed.
    if (stamp && repository_.storeStamp() == stamp) {
        last_ = LastPage{*stamp, listQuery, result};
    } else {
        last_.reset();
    }
    return result;
}

}  // namespace korvala
