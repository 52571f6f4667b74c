#pragma once

#include <memory>

#include "core_next/infrastructure/database/core_next_tx_context.h"
#include "core_next/infrastructure/repositories/core_next_financial_transaction_repository.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_hazelnut_bulk_price_cut.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"

namespace korvala {

class CoreAppDatabase;

// What a core hazelnut write works on inside its one transaction of the core connection.
struct CoreHazelnutWriteFrame {
    SqliteConnection& tx;
    // For SyncOutboxV4::enqueue: runs on the open transaction and mirrors into the core outbox.
    DbExecutor& outbox;
    // Ledger entries, the producer's balance in kuruş and the ledger's own outbox mutation.
    CoreNextFinancialTransactionRepository& ledger;
};

namespace core_hazelnut_detail {
// Built before the legacy base so that the base can hold the gateway.
struct CoreGatewayHolder {
    explicit CoreGatewayHolder(std::shared_ptr<SqliteConnection> connection)
        : connection(std::move(connection)), coreGateway(*this->connection, events) {}
    std::shared_ptr<SqliteConnection> connection;
    // Nothing is published by the reads; the gateway needs a publisher to hold events for.
    EventPublisher events;
    DbGatewayImpl coreGateway;
};
}  // namespace core_hazelnut_detail

// The hazelnut store on the core database: the legacy statements on a gateway fixed to the
// core connection, and its own reads where the core database differs.
class CoreNextHazelnutRepository final : private core_hazelnut_detail::CoreGatewayHolder,
                                         public SqliteHazelnutRepository {
public:
    explicit CoreNextHazelnutRepository(std::shared_ptr<SqliteConnection> connection,
                                        const Clock& clock = SystemClock::instance());
    static std::shared_ptr<CoreNextHazelnutRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    std::vector<HazelnutPriceCutEntity> getAllPriceCuts(const std::optional<QString>& customerId = std::nullopt) override;
    std::vector<HazelnutAdvanceSummary> getActiveCustomerAdvances(const QString& customerId) override;
    QString recordAdvancePayment(const HazelnutAdvanceRequest& request) override;
    DirectPurchaseResult recordDirectPurchase(const DirectPurchaseRequest& request) override;
    HazelnutPriceCutEntity cutEscrowPrice(const EscrowPriceCutRequest& request) override;
    BulkPriceCutResult cutBulkEscrowPrice(const BulkPriceCutRequest& request) override;
    EscrowAdvanceSettlementResult addEscrowWithAdvanceSettlement(const CustomerHazelnutEscrowEntity& escrow,
                                                                 bool offsetAdvances,
                                                                 std::optional<double> marketBasePrice50) override;

    // One escrow's cut inside the caller's open frame, committing nothing itself, so the
    // intake's offsets stand or fall with the intake.
    HazelnutPriceCutEntity cutEscrowPriceWithTxn(CoreHazelnutWriteFrame& frame,
                                                 const sqlite_hazelnut_bulk_price_cut::EscrowCutOptions& options,
                                                 const EscrowPriceCutRequest& request);

    SqliteConnection& coreConnection() const { return *connection; }

    // The frame of the core's own hazelnut writes: one transaction of the core connection
    // through CoreNextTxContext::runInTransaction, which refuses it under the cut-over
    // maintenance lock like any other write. Everything written through the frame commits
    // together or not at all.
    template <typename Body>
    auto inCoreWriteFrame(Body&& body) -> std::invoke_result_t<Body&, CoreHazelnutWriteFrame&> {
        return CoreNextTxContext::runInTransaction(
            *connection, [this, &body](SqliteConnection& tx) -> std::invoke_result_t<Body&, CoreHazelnutWriteFrame&> {
                CoreHazelnutWriteFrame frame{tx, coreGateway, ledger_};
                return body(frame);
            });
    }

    // Cash paid out of the drawer for a hazelnut purchase or advance, on the frame's
    // transaction: the `cash_expenses` row, its `cash_transactions` twin and one outbox entry
    // for the expense. A row with the same id is replaced in both tables.
    void recordCoreCashExpense(CoreHazelnutWriteFrame& frame, std::int64_t amountCents, const QString& category,
                               const QString& description, const QString& expenseId, Timestamp time) const;

    static const QString& purchaseExpenseCategory();  // "Fındık Alımı"
    static const QString& advanceExpenseCategory();   // "Fındık Avansı"

private:
    CoreNextFinancialTransactionRepository ledger_;
};

}  // namespace korvala
