#pragma once

#include <memory>
#include <vector>

#include "platform/state/provider.h"

namespace korvala {

class ISaleRepository;
struct SaleEntity;

// Sales and the cached sale figures. Defined in repository_providers.cpp.
namespace repository_provider_detail {
std::shared_ptr<ISaleRepository> sales(Ref& ref);
std::shared_ptr<std::vector<SaleEntity>> allSales(Ref& ref);
std::shared_ptr<double> todayRevenue(Ref& ref);
}  // namespace repository_provider_detail

inline const Provider<ISaleRepository> saleRepositoryProvider{
    QStringLiteral("saleRepositoryProvider"), repository_provider_detail::sales};
// Cached, read once; the refresh after a sync invalidates them by name.
inline const Provider<std::vector<SaleEntity>> allSalesProvider{
    QStringLiteral("allSalesProvider"), repository_provider_detail::allSales};
inline const Provider<double> todayRevenueProvider{
    QStringLiteral("todayRevenueProvider"), repository_provider_detail::todayRevenue};

}  // namespace korvala
