#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/repositories/hazelnut_entities.h"

namespace korvala {

// The one store of the hazelnut trade, on whichever database serves the shop. Reads pass
// database and row errors on; on a closed database they give empty lists and none. Lists are
// newest first unless a read says otherwise.
class IHazelnutRepository {
public:
    virtual ~IHazelnutRepository() = default;

    // Active warehouses by name.
    virtual std::vector<WarehouseEntity> getWarehouses() = 0;
    // Removed warehouses too.
    virtual std::optional<WarehouseEntity> getWarehouseById(const QString& warehouseId) = 0;
    virtual std::vector<WarehouseHazelnutMovementEntity> getWarehouseMovements(const QString& warehouseId) = 0;
    // Open escrows of the warehouse, with the warehouse and the producer's name and phone.
    virtual std::vector<CustomerHazelnutEscrowEntity> getWarehouseEscrows(const QString& warehouseId) = 0;
    // Open escrows of every producer, with the warehouse name.
    virtual std::vector<CustomerHazelnutEscrowEntity> getAllActiveEscrows() = 0;
    // Every escrow of the producer, closed ones included, with the warehouse name.
    virtual std::vector<CustomerHazelnutEscrowEntity> getCustomerEscrows(const QString& customerId) = 0;
    virtual std::optional<CustomerHazelnutEscrowEntity> getEscrowById(const QString& escrowId) = 0;
    // The producer's history with the escrowed kg after each line.
    virtual std::vector<CustomerEscrowMovementEntity> getCustomerEscrowMovements(const QString& customerId) = 0;
    // A blank id reads every producer's cuts.
    virtual std::vector<HazelnutPriceCutEntity> getAllPriceCuts(const std::optional<QString>& customerId = std::nullopt) = 0;
    virtual std::vector<HazelnutPriceCutEntity> getCustomerPriceCuts(const QString& customerId) = 0;
};

}  // namespace korvala
