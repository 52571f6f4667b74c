#pragma once

#include <memory>
#include <vector>

#include "platform/state/provider.h"

namespace korvala {

class CustomerSearchService;
class ICustomerRepository;
struct CustomerEntity;

// Customers, their search and the cached customer lists. Defined in repository_providers.cpp.
namespace repository_provider_detail {
std::shared_ptr<ICustomerRepository> customers(Ref& ref);
std::shared_ptr<CustomerSearchService> customerSearch(Ref& ref);
std::shared_ptr<std::vector<CustomerEntity>> allCustomers(Ref& ref);
std::shared_ptr<std::vector<CustomerEntity>> debtors(Ref& ref);
}  // namespace repository_provider_detail

inline const Provider<ICustomerRepository> customerRepositoryProvider{
    QStringLiteral("customerRepositoryProvider"), repository_provider_detail::customers};
inline const Provider<CustomerSearchService> customerSearchServiceProvider{
    QStringLiteral("customerSearchServiceProvider"), repository_provider_detail::customerSearch};
// Cached lists, read once; the refresh after a sync invalidates them by name.
inline const Provider<std::vector<CustomerEntity>> allCustomersProvider{
    QStringLiteral("allCustomersProvider"), repository_provider_detail::allCustomers};
inline const Provider<std::vector<CustomerEntity>> debtorsProvider{
    QStringLiteral("debtorsProvider"), repository_provider_detail::debtors};

}  // namespace korvala
