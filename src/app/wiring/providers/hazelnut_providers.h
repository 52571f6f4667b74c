/*
 * Declares the providers through which the hazelnut screens reach stored data, and a slot for one
 * dialog. One provider picks the repository, the reads sit on top of it, and those that need a
 * warehouse or customer are families keyed by its id. The reads hold results until invalidated and
 * do not watch each other, so a write must invalidate each one it affects. The providers are
 * inline const, which gives all translation units the same object instead of a copy each.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/repositories/customer_entity.h"
#include "domain/repositories/i_hazelnut_repository.h"
#include "platform/state/provider.h"
#include "platform/state/provider_family.h"

// A forward declaration is enough, because the dialog signature below only passes a pointer.
class QObject;

namespace korvala {

namespace hazelnut_providers_detail {
// The result may own more than the repository it points to, so keep the shared_ptr rather than a
// raw pointer taken from it.
std::shared_ptr<IHazelnutRepository> createRepository(Ref& ref);
std::shared_ptr<const std::vector<WarehouseEntity>> createWarehouses(Ref& ref);
std::shared_ptr<const std::vector<CustomerHazelnutEscrowEntity>> createAllActiveEscrows(Ref& ref);
std::shared_ptr<const std::optional<WarehouseEntity>> createWarehouseDetail(Ref& ref, const QString& warehouseId);
std::shared_ptr<const std::vector<WarehouseHazelnutMovementEntity>> createWarehouseMovements(Ref& ref, const QString& warehouseId);
std::shared_ptr<const std::vector<CustomerHazelnutEscrowEntity>> createWarehouseEscrows(Ref& ref, const QString& warehouseId);
std::shared_ptr<const std::vector<CustomerHazelnutEscrowEntity>> createCustomerEscrows(Ref& ref, const QString& customerId);
std::shared_ptr<const std::vector<CustomerEscrowMovementEntity>> createCustomerEscrowMovements(Ref& ref,
                                                                                             const QString& customerId);
std::shared_ptr<const std::vector<HazelnutPriceCutEntity>> createCustomerPriceCuts(Ref& ref, const QString& customerId);
std::shared_ptr<const std::vector<HazelnutAdvanceSummary>> createCustomerActiveAdvances(Ref& ref,
                                                                                       const QString& customerId);
// Third argument of the families below. The id is already text and passes through unchanged, with
// no trimming or case folding, so "W1" and " W1" remain different.
inline QString idText(const QString& id) { return id; }
}  // namespace hazelnut_providers_detail

// The core shop's store when the routing filled its slot, else the legacy one on the gateway.
inline const Provider<IHazelnutRepository> hazelnutRepositoryProvider{QStringLiteral("hazelnutRepositoryProvider"),
                                                                      hazelnut_providers_detail::createRepository};

// The reads the hazelnut screens watch. The sync pass and the hazelnut writes invalidate them
// by these names, a family member by its id.
inline const Provider<const std::vector<WarehouseEntity>> warehousesProvider{
    QStringLiteral("warehousesProvider"), hazelnut_providers_detail::createWarehouses};
// Escrows are read three ways: all active ones here, by warehouse and by customer further down.
// The three are separate results, so a changed escrow that belongs in all of them needs all three
// invalidated.
inline const Provider<const std::vector<CustomerHazelnutEscrowEntity>> allActiveEscrowsProvider{
    QStringLiteral("allActiveEscrowsProvider"), hazelnut_providers_detail::createAllActiveEscrows};
// Holds an optional, so an id without a warehouse is an ordinary result and not an error.
inline const ProviderFamily<const std::optional<WarehouseEntity>, QString> warehouseDetailProvider{
    QStringLiteral("warehouseDetailProvider"), hazelnut_providers_detail::createWarehouseDetail,
    hazelnut_providers_detail::idText};
inline const ProviderFamily<const std::vector<WarehouseHazelnutMovementEntity>, QString> warehouseMovementsProvider{
    QStringLiteral("warehouseMovementsProvider"), hazelnut_providers_detail::createWarehouseMovements,
    hazelnut_providers_detail::idText};
// Keyed by warehouse id, while customerEscrowsProvider gives the same entity type by customer id.
// Both keys are plain QString, so the compiler does not notice when they are swapped.
inline const ProviderFamily<const std::vector<CustomerHazelnutEscrowEntity>, QString> warehouseEscrowsProvider{
    QStringLiteral("warehouseEscrowsProvider"), hazelnut_providers_detail::createWarehouseEscrows,
    hazelnut_providers_detail::idText};
inline const ProviderFamily<const std::vector<CustomerHazelnutEscrowEntity>, QString> customerEscrowsProvider{
    QStringLiteral("customerEscrowsProvider"), hazelnut_providers_detail::createCustomerEscrows,
    hazelnut_providers_detail::idText};
// The key is the customer's id, not that of a single escrow.
inline const ProviderFamily<const std::vector<CustomerEscrowMovementEntity>, QString> customerEscrowMovementsProvider{
    QStringLiteral("customerEscrowMovementsProvider"), hazelnut_providers_detail::createCustomerEscrowMovements,
    hazelnut_providers_detail::idText};
inline const ProviderFamily<const std::vector<HazelnutPriceCutEntity>, QString> customerPriceCutsProvider{
    QStringLiteral("customerPriceCutsProvider"), hazelnut_providers_detail::createCustomerPriceCuts,
    hazelnut_providers_detail::idText};
// The producer's open harvest advances, oldest first.
inline const ProviderFamily<const std::vector<HazelnutAdvanceSummary>, QString> customerActiveAdvancesProvider{
    QStringLiteral("customerActiveAdvancesProvider"), hazelnut_providers_detail::createCustomerActiveAdvances,
    hazelnut_providers_detail::idText};

// The e-producer-receipt dialog for a stored purchase, opened over `over` and awaited until it
// closes. None until the producer receipt screens fill it; the wizard then offers no such dialog.
struct HazelnutGibMustahsilDialog {
    // The producer and the cut are taken by value because the task can outlive the caller's own
    // objects while the dialog is open. The raw `over` pointer is not owned by this call. A
    // default-made struct has an empty function here, and calling it throws
    // std::bad_function_call.
    std::function<QCoro::Task<>(QObject* over, CustomerEntity producer, HazelnutPriceCutEntity cut)> show;
};
// The default is a null pointer, not a struct with an empty function, so a reader checks the
// pointer before it touches `show`.
inline const Provider<HazelnutGibMustahsilDialog> gibMustahsilDialogProvider{
    QStringLiteral("gibMustahsilDialogProvider"), [](Ref&) { return std::shared_ptr<HazelnutGibMustahsilDialog>(); }};

}  // namespace korvala
