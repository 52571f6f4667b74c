/*
 * Chooses the hazelnut repository and runs the reads behind the screens. The read factories share
 * one shape: watch the repository, call one getter synchronously, and wrap the result as an
 * immutable shared value. Because they watch the repository, replacing it makes the reads run
 * again.
 */
#include "providers/hazelnut_providers.h"

#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"
#include "providers/core_next_providers.h"
#include "providers/database_providers.h"

namespace korvala::hazelnut_providers_detail {

namespace {

// Takes the getter's result by value and moves it into shared, read-only storage, so many watchers
// can hold one copy. T is deduced from the argument: a std::vector<WarehouseEntity> becomes a
// shared_ptr to a const vector of them.
template <typename T>
std::shared_ptr<const T> shared(T value) {
    return std::make_shared<const T>(std::move(value));
}

}  // namespace

std::shared_ptr<IHazelnutRepository> createRepository(Ref& ref) {
    // When the core slot is filled the function returns here, before the gateway is watched, so
    // the legacy database is no dependency in that case.
    if (std::shared_ptr<CoreNextHazelnutRepository> core = ref.watch(coreNextHazelnutRepositoryProvider)) return core;
    const std::shared_ptr<DbGateway> gateway = ref.watch(dbGatewayProvider);
    // The repository holds the gateway by reference: the value keeps it alive.
    struct Holder {
        // The parameter hides the member and has been moved from by the time the repository is
        // built, so this->gateway is required; the bare name would dereference a null pointer.
        explicit Holder(std::shared_ptr<DbGateway> gateway) : gateway(std::move(gateway)), repository(*this->gateway) {}
        // Must stay declared before the repository: members are built in this order and destroyed
        // in reverse, so the gateway exists for the repository's whole life.
        std::shared_ptr<DbGateway> gateway;
        SqliteHazelnutRepository repository;
    };
    auto holder = std::make_shared<Holder>(gateway);
    // Aliasing pointer: it points at the repository but shares ownership of the holder, so the
    // last copy to go frees both.
    return std::shared_ptr<IHazelnutRepository>(holder, &holder->repository);
}

std::shared_ptr<const std::vector<WarehouseEntity>> createWarehouses(Ref& ref) {
    return shared(ref.watch(hazelnutRepositoryProvider)->getWarehouses());
}
std::shared_ptr<const std::vector<CustomerHazelnutEscrowEntity>> createAllActiveEscrows(Ref& ref) {
    return shared(ref.watch(hazelnutRepositoryProvider)->getAllActiveEscrows());
}
// The returned pointer is set even when the repository finds nothing; it is the optional inside
// that is empty, so test that one.
std::shared_ptr<const std::optional<WarehouseEntity>> createWarehouseDetail(Ref& ref, const QString& warehouseId) {
    return shared(ref.watch(hazelnutRepositoryProvider)->getWarehouseById(warehouseId));
}
std::shared_ptr<const std::vector<WarehouseHazelnutMovementEntity>> createWarehouseMovements(Ref& ref,
                                                                                           const QString& warehouseId) {
    return shared(ref.watch(hazelnutRepositoryProvider)->getWarehouseMovements(warehouseId));
}
std::shared_ptr<const std::vector<CustomerHazelnutEscrowEntity>> createWarehouseEscrows(Ref& ref,
                                                                                      const QString& warehouseId) {
    return shared(ref.watch(hazelnutRepositoryProvider)->getWarehouseEscrows(warehouseId));
}
std::shared_ptr<const std::vector<CustomerHazelnutEscrowEntity>> createCustomerEscrows(Ref& ref,
                                                                                     const QString& customerId) {
    return shared(ref.watch(hazelnutRepositoryProvider)->getCustomerEscrows(customerId));
}
std::shared_ptr<const std::vector<CustomerEscrowMovementEntity>> createCustomerEscrowMovements(Ref& ref,
                                                                                             const QString& customerId) {
    return shared(ref.watch(hazelnutRepositoryProvider)->getCustomerEscrowMovements(customerId));
}
std::shared_ptr<const std::vector<HazelnutPriceCutEntity>> createCustomerPriceCuts(Ref& ref, const QString& customerId) {
    return shared(ref.watch(hazelnutRepositoryProvider)->getCustomerPriceCuts(customerId));
}

std::shared_ptr<const std::vector<HazelnutAdvanceSummary>> createCustomerActiveAdvances(Ref& ref,
                                                                                       const QString& customerId) {
    return shared(ref.watch(hazelnutRepositoryProvider)->getActiveCustomerAdvances(customerId));
}

}  // namespace korvala::hazelnut_providers_detail
