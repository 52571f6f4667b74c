#pragma once

#include "domain/repositories/i_hazelnut_repository.h"
#include "infrastructure/database/db_executor.h"
#include "infrastructure/database/db_gateway.h"
#include "platform/timestamp.h"

#include <QHash>
#include <type_traits>

namespace korvala {

class DbGateway;

// The hazelnut store on the legacy database, every statement through the gateway. The core
// repository runs the same statements on a gateway over the core database: the four tables
// are alike in both.
class SqliteHazelnutRepository : public IHazelnutRepository {
public:
    explicit SqliteHazelnutRepository(DbGateway& db, const Clock& clock = SystemClock::instance())
        : db_(db), clock_(clock) {}

    std::vector<WarehouseEntity> getWarehouses() override;
    std::optional<WarehouseEntity> getWarehouseById(const QString& warehouseId) override;
    std::vector<WarehouseHazelnutMovementEntity> getWarehouseMovements(const QString& warehouseId) override;
    std::vector<CustomerHazelnutEscrowEntity> getWarehouseEscrows(const QString& warehouseId) override;
    std::vector<CustomerHazelnutEscrowEntity> getAllActiveEscrows() override;
    std::vector<CustomerHazelnutEscrowEntity> getCustomerEscrows(const QString& customerId) override;
    std::optional<CustomerHazelnutEscrowEntity> getEscrowById(const QString& escrowId) override;
    std::vector<CustomerEscrowMovementEntity> getCustomerEscrowMovements(const QString& customerId) override;
    std::vector<HazelnutPriceCutEntity> getAllPriceCuts(const std::optional<QString>& customerId = std::nullopt) override;
    std::vector<HazelnutPriceCutEntity> getCustomerPriceCuts(const QString& customerId) override;
    std::vector<HazelnutAdvanceSummary> getActiveCustomerAdvances(const QString& customerId) override;

    QString recordAdvancePayment(const HazelnutAdvanceRequest& request) override;
    // The warehouse writes run on the repository's gateway, so the core file runs them too.
    void saveWarehouse(const WarehouseEntity& warehouse) override;
    void deleteWarehouse(const QString& warehouseId) override;
    WarehouseHazelnutMovementEntity dispatchFromWarehouse(const QString& warehouseId, double kg,
                                                          const QString& movementType,
                                                          const std::optional<QString>& description) override;
    WarehouseHazelnutMovementEntity transferBetweenWarehouses(const QString& sourceId, const QString& targetId,
                                                              double kg, const std::optional<QString>& note) override;
    CustomerHazelnutEscrowEntity returnEscrowBatch(const QString& escrowId, const std::optional<QString>& note,
                                                   double kg) override;
    DirectPurchaseResult recordDirectPurchase(const DirectPurchaseRequest& request) override;
    HazelnutPriceCutEntity cutEscrowPrice(const EscrowPriceCutRequest& request) override;
    BulkPriceCutResult cutBulkEscrowPrice(const BulkPriceCutRequest& request) override;
    EscrowAdvanceSettlementResult addEscrowWithAdvanceSettlement(const CustomerHazelnutEscrowEntity& escrow,
                                                                 bool offsetAdvances,
                                                                 std::optional<double> marketBasePrice50) override;

    // The frame of every legacy hazelnut write: one gateway transaction, so the hazelnut rows,
    // the ledger and cash rows and their outbox entries commit together or not at all, behind
    // the gateway's write queue and its maintenance-lock check. `body` gets the executor the
    // statements and SyncOutboxV4::enqueue go through.
    template <typename Body>
    auto inWriteFrame(Body&& body) -> std::invoke_result_t<Body&, DbExecutor&> {
        return db_.transaction([this, &body]() -> std::invoke_result_t<Body&, DbExecutor&> { return body(db_); });
    }

protected:
    DbGateway& gateway() { return db_; }
    const Clock& clock() const { return clock_; }
    // Rows the list read by `sql` returned the last time. The lists are read again on every
    // refresh; a reader given room for them builds its records in place instead of moving
    // large records into ever larger blocks as the rows come.
    std::size_t& lastRowCount(const QString& sql);

private:
    // On the gateway always, also where a subclass reads the cuts its own way.
    std::vector<HazelnutPriceCutEntity> readPriceCuts(const std::optional<QString>& customerId);
    template <typename Reader>
    auto readList(const QString& sql, const DbArguments& arguments);

    DbGateway& db_;
    const Clock& clock_;
    QHash<QString, std::size_t> lastRowCounts_;
};

// The price-cut read with the producer's name, phone and, where the customer table has them
// (`PRAGMA table_info(customers)` rows), tax number and office; a blank id reads everyone.
struct HazelnutPriceCutQuery {
    QString sql;
    DbArguments arguments;
};
HazelnutPriceCutQuery hazelnutPriceCutQuery(const DbRows& customerColumns, const std::optional<QString>& customerId);

// The producer's history from its escrows, price cuts and escrow returns: oldest first to
// count the escrowed kg after each line, returned newest first.
std::vector<CustomerEscrowMovementEntity> mergeEscrowHistory(const std::vector<CustomerHazelnutEscrowEntity>& escrows,
                                                             const std::vector<HazelnutPriceCutEntity>& cuts,
                                                             const std::vector<WarehouseHazelnutMovementEntity>& returns);

}  // namespace korvala
