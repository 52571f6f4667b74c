#pragma once

#include <QString>
#include <optional>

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
    struct LastPage {
        CustomerStoreStamp stamp;
        CustomerListQuery query;
        CustomerSearchResult result;
    };
    ICustomerRepository& repository_;
    // A list reloaded after a write and then rebuilt asks for the same page twice.
    mutable std::optional<LastPage> last_;
};

}  // namespace korvala
