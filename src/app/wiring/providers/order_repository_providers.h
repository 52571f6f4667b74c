/*
 * Exposes the order repository as a provider behind a forward-declared interface, so users of its
 * methods include that interface themselves.
 */
#pragma once

#include <memory>

#include "platform/state/provider.h"

namespace korvala {

class IOrderRepository;

// Orders. Defined in repository_providers.cpp.
namespace repository_provider_detail {
std::shared_ptr<IOrderRepository> orders(Ref& ref);
}  // namespace repository_provider_detail

inline const Provider<IOrderRepository> orderRepositoryProvider{
    QStringLiteral("orderRepositoryProvider"), repository_provider_detail::orders};

}  // namespace korvala
