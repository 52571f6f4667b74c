#pragma once

#include <memory>
#include <vector>

#include "platform/state/provider.h"

namespace korvala {

class IProductRepository;
struct ProductEntity;

// Products and the cached product lists. Defined in repository_providers.cpp.
namespace repository_provider_detail {
std::shared_ptr<IProductRepository> products(Ref& ref);
std::shared_ptr<std::vector<ProductEntity>> allProducts(Ref& ref);
std::shared_ptr<std::vector<ProductEntity>> lowStockProducts(Ref& ref);
}  // namespace repository_provider_detail

inline const Provider<IProductRepository> productRepositoryProvider{
    QStringLiteral("productRepositoryProvider"), repository_provider_detail::products};
// Cached lists, read once; the refresh after a sync invalidates them by name.
inline const Provider<std::vector<ProductEntity>> allProductsProvider{
    QStringLiteral("allProductsProvider"), repository_provider_detail::allProducts};
inline const Provider<std::vector<ProductEntity>> lowStockProductsProvider{
    QStringLiteral("lowStockProductsProvider"), repository_provider_detail::lowStockProducts};

}  // namespace korvala
