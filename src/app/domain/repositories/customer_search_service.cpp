/*
 * Turns a customer search request into one repository query, with the search text folded so that
 * Turkish letters and case do not matter.
 */
#include "domain/repositories/customer_search_service.h"

#include "domain/utils/turkish_search_fold.h"

namespace korvala {

CustomerSearchResult CustomerSearchService::searchCustomers(int pageSize, int page, const QString& query,
                                                            CustomerBalanceFilter balanceFilter,
                                                            CustomerSortOption sortOption) const {
    CustomerListQuery listQuery;
    listQuery.searchQuery = foldTurkishForSearch(query);
    listQuery.balanceFilter = balanceFilter;
    listQuery.sortOption = sortOption;
    listQuery.limit = pageSize;
    // Pages count from 0: with 25 rows a page, page 2 starts at offset 50.
    listQuery.offset = pageSize * page;
    return {repository_.findFiltered(listQuery)};
}

}  // namespace korvala
