#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/repositories/hazelnut_entities.h"
#include "domain/repositories/hazelnut_write_requests.h"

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
    // The producer's open harvest advances, oldest first, replayed from the ledger.
    virtual std::vector<HazelnutAdvanceSummary> getActiveCustomerAdvances(const QString& customerId) = 0;

    // Writes: each one transaction with its outbox entries. Refusals throw ArgumentError or
    // StateError with the text the screens show, before anything is written.

    // The advance's ledger debt, and the till's cash expense when it was paid in cash. Returns
    // the advance's id; an operation key already stored returns it with nothing written.
    virtual QString recordAdvancePayment(const HazelnutAdvanceRequest& request) = 0;
    // A new warehouse as given; an existing one changes its name, location, capacity and
    // active flag only, its stock and average staying as stored.
    virtual void saveWarehouse(const WarehouseEntity& warehouse) = 0;
    // A soft delete, refused while the warehouse holds stock or open escrows.
    virtual void deleteWarehouse(const QString& warehouseId) = 0;
    virtual WarehouseHazelnutMovementEntity dispatchFromWarehouse(const QString& warehouseId, double kg,
                                                                  const QString& movementType,
                                                                  const std::optional<QString>& description) = 0;
    // Returns the outgoing movement.
    virtual WarehouseHazelnutMovementEntity transferBetweenWarehouses(const QString& sourceId, const QString& targetId,
                                                                      double kg, const std::optional<QString>& note) = 0;
    // Escrowed nuts given back to their producer; returns the escrow as updated.
    virtual CustomerHazelnutEscrowEntity returnEscrowBatch(const QString& escrowId, const std::optional<QString>& note,
                                                           double kg) = 0;
    // An operation key already stored answers the stored purchase with nothing written.
    virtual DirectPurchaseResult recordDirectPurchase(const DirectPurchaseRequest& request) = 0;
    // Kilograms of one escrow bought; returns the stored price-cut row.
    virtual HazelnutPriceCutEntity cutEscrowPrice(const EscrowPriceCutRequest& request) = 0;
    // Kilograms bought across the producer's open escrows, oldest first, with one ledger
    // payment and at most one cash expense for the batch.
    virtual BulkPriceCutResult cutBulkEscrowPrice(const BulkPriceCutRequest& request) = 0;
    // The delivery into its warehouse as an escrow and, when `offsetAdvances`, the kilograms that
    // pay the producer's open advances back bought at once. `marketBasePrice50` prices the
    // advances without a price of their own. The escrow's id is the operation key: one already
    // stored answers the stored intake with nothing written. A blank ticket is numbered "EM-".
    virtual EscrowAdvanceSettlementResult addEscrowWithAdvanceSettlement(const CustomerHazelnutEscrowEntity& escrow,
                                                                         bool offsetAdvances,
                                                                         std::optional<double> marketBasePrice50) = 0;
};

}  // namespace korvala
