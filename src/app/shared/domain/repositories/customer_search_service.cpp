#include "domain/repositories/customer_search_service.h"

#include "config/turkish_normalization.h"

namespace korvala {

CustomerSearchResult CustomerSearchService::searchCustomers(int pageSize, int page, const QString& query,
                                                            CustomerBalanceFilter balanceFilter,
                                                            CustomerSortOption sortOption) const {
    CustomerListQuery listQuery;
    listQuery.searchQuery = TurkishNormalization::normalizeTurkish(query);
    listQuery.balanceFilter = balanceFilter;
    listQuery.sortOption = sortOption;
    listQuery.limit = pageSize;
    listQuery.offset = pageSize * page;
    return {repository_.findFiltered(listQuery)};
}

}  // namespace korvala
