#pragma once

#include <QString>

#include "domain/repositories/i_customer_repository.h"

namespace korvala {

// One page of the paged customer lists, over either database's customer repository.
class CustomerSearchService {
public:
    explicit CustomerSearchService(ICustomerRepository& repository) : repository_(repository) {}

    // `page` counts from 0.
    CustomerSearchResult searchCustomers(int pageSize, int page, const QString& query,
                                         CustomerBalanceFilter balanceFilter = CustomerBalanceFilter::all,
                                         CustomerSortOption sortOption = CustomerSortOption::nameAsc) const;

private:
    ICustomerRepository& repository_;
};

}  // namespace korvala
