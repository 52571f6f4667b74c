#pragma once

#include <QString>
#include <optional>

#include "domain/repositories/hazelnut_entities.h"
#include "infrastructure/database/db_executor.h"
#include "platform/timestamp.h"

namespace korvala::sqlite_hazelnut_warehouse_ops {

// Warehouse writes on the executor of a write frame; the core file runs the same statements
// through its gateway, the four hazelnut tables being alike in both. Checks come before any
// write; each refusal is ArgumentError or StateError with the text the screens show.

void saveWarehouse(DbExecutor& db, const WarehouseEntity& warehouse, Timestamp now, const Clock& clock);
void deleteWarehouse(DbExecutor& db, const QString& warehouseId, Timestamp now, const Clock& clock);
WarehouseHazelnutMovementEntity dispatchFromWarehouse(DbExecutor& db, const QString& warehouseId, double kg,
                                                      const QString& movementType,
                                                      const std::optional<QString>& description, Timestamp now,
                                                      const Clock& clock);
// Checked before the frame opens: the same warehouse twice, and no positive kg.
void checkTransfer(const QString& sourceId, const QString& targetId, double kg);
WarehouseHazelnutMovementEntity transferBetweenWarehouses(DbExecutor& db, const QString& sourceId,
                                                          const QString& targetId, double kg,
                                                          const std::optional<QString>& note, Timestamp now,
                                                          const Clock& clock);
CustomerHazelnutEscrowEntity returnEscrowBatch(DbExecutor& db, const QString& escrowId,
                                               const std::optional<QString>& note, double kg, Timestamp now,
                                               const Clock& clock);

// Kilograms the warehouse holds for its producers' open escrows; a dispatch or a transfer out
// may take only the stock beyond them.
double openEscrowKg(DbExecutor& db, const QString& warehouseId);
// The warehouse as read by id, active or not.
std::optional<WarehouseEntity> readWarehouse(DbExecutor& db, const QString& warehouseId, const Clock& clock);
// The short payload of a warehouse whose stock changed; a blank name is sent as "Merkez Depo"
// unless `nameAsStored`.
Json shortWarehousePayload(const WarehouseEntity& warehouse, double stockKg, double averageRendiment, Timestamp now,
                           bool nameAsStored = false);
// Stock and average of the warehouse row, with its update time.
void updateStock(DbExecutor& db, const QString& warehouseId, double stockKg, double averageRendiment, Timestamp now);
void insertRow(DbExecutor& db, const QString& table, const Json& row);

// "1000.0": kilograms with one decimal, as the refusal texts show them.
QString kg1(double kg);

}  // namespace korvala::sqlite_hazelnut_warehouse_ops
