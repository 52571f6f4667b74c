/*
 * Serves hazelnut price cuts, advances, purchases and cash expenses from the core connection,
 * mostly by handing the work to free functions. Advance payments and single cuts are checked first
 * and then run in a write frame opened here, while direct purchases, bulk cuts and escrow intake
 * receive the whole repository and so can reach its frame. The frame ties the open transaction,
 * the outbox gateway and the kuruş ledger together, and code holding one passes it on instead of
 * opening another. Money paid out in cash is written by one shared routine, which fills both till
 * tables and the outbox under a single id.
 */
#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"

#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_advance_ops.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_bulk_cut_ops.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_direct_purchase_ops.h"
#include "domain/repositories/warehouse_movement_reader.h"
#include "domain/services/hazelnut_advance_ledger_helper.h"
#include "infrastructure/sync_v4/sync_outbox_v4.h"

namespace korvala {

// The holder base is built first, so coreGateway already exists when the legacy base takes it. The
// connection parameter has been moved from by then, which is why the ledger context reads
// this->connection, the member, and not the parameter of the same name.
CoreNextHazelnutRepository::CoreNextHazelnutRepository(std::shared_ptr<SqliteConnection> connection, const Clock& clock)
    : CoreGatewayHolder(std::move(connection)),
      SqliteHazelnutRepository(coreGateway, clock),
      ledger_(CoreNextRepositoryContext{this->connection, &clock, std::make_shared<RandomUuidSource>()}) {}

std::shared_ptr<CoreNextHazelnutRepository> CoreNextHazelnutRepository::fromCoreAppDatabase(const CoreAppDatabase& database) {
    return std::make_shared<CoreNextHazelnutRepository>(database.targetDb());
}

std::vector<HazelnutPriceCutEntity> CoreNextHazelnutRepository::getAllPriceCuts(const std::optional<QString>& customerId) {
    SqliteConnection& db = *connection;
    // A closed connection gives an empty list, not an error, so an empty result does not prove
    // that there are no cuts.
    if (!db.isOpen()) return {};
    // A kept statement is prepared anew by SQLite once a migration adds the tax columns.
    const HazelnutPriceCutQuery query =
        hazelnutPriceCutQuery(db.queryCached(QStringLiteral("PRAGMA table_info(customers)")), customerId);
    PriceCutRecordReader reader(clock());
    // This is a reference to the count kept for this SQL text. The previous run's count sizes the
    // reader, and the assignment below stores the new one for the next call.
    std::size_t& rows = lastRowCount(query.sql);
    reader.reserve(rows);
    rows = static_cast<std::size_t>(
        db.queryEachCached(query.sql, query.arguments, [&reader](const SqliteStatement& row) { reader.read(row); }));
    return reader.take();
}

std::vector<HazelnutAdvanceSummary> CoreNextHazelnutRepository::getActiveCustomerAdvances(const QString& customerId) {
    return core_hazelnut_advance_ops::getActiveCustomerAdvances(*connection, customerId, clock());
}

QString CoreNextHazelnutRepository::recordAdvancePayment(const HazelnutAdvanceRequest& request) {
    // Runs before the frame opens, so a refused request never starts a transaction.
    HazelnutAdvanceLedgerHelper::checkAdvance(request);
    return inCoreWriteFrame([&](CoreHazelnutWriteFrame& frame) {
        return core_hazelnut_advance_ops::recordAdvancePayment(*this, frame, request, clock().now());
    });
}

DirectPurchaseResult CoreNextHazelnutRepository::recordDirectPurchase(const DirectPurchaseRequest& request) {
    return core_hazelnut_direct_purchase_ops::recordDirectPurchase(*this, request, clock());
}

HazelnutPriceCutEntity CoreNextHazelnutRepository::cutEscrowPriceWithTxn(
    CoreHazelnutWriteFrame& frame, const sqlite_hazelnut_bulk_price_cut::EscrowCutOptions& options,
    const EscrowPriceCutRequest& request) {
    // The ledger is made per customer id when the cut asks for it. The lambda holds the frame by
    // reference, so it must not outlive this call.
    const sqlite_hazelnut_direct_purchase_ops::LedgerFor ledgerFor = [this, &frame](const QString& customerId) {
        return core_hazelnut_direct_purchase_ops::coreLedger(*this, frame, customerId, clock());
    };
    return sqlite_hazelnut_bulk_price_cut::cutEscrowPrice(frame.outbox, request, options, ledgerFor, clock());
}

HazelnutPriceCutEntity CoreNextHazelnutRepository::cutEscrowPrice(const EscrowPriceCutRequest& request) {
    sqlite_hazelnut_bulk_price_cut::checkCut(request, {});
    return inCoreWriteFrame([&](CoreHazelnutWriteFrame& frame) { return cutEscrowPriceWithTxn(frame, {}, request); });
}

BulkPriceCutResult CoreNextHazelnutRepository::cutBulkEscrowPrice(const BulkPriceCutRequest& request) {
    return core_hazelnut_bulk_cut_ops::cutBulkEscrowPrice(*this, request, clock());
}

EscrowAdvanceSettlementResult CoreNextHazelnutRepository::addEscrowWithAdvanceSettlement(
    const CustomerHazelnutEscrowEntity& escrow, bool offsetAdvances, std::optional<double> marketBasePrice50) {
    return core_hazelnut_advance_ops::addEscrowWithAdvanceSettlement(*this, escrow, offsetAdvances, marketBasePrice50,
                                                                     clock());
}

// Writes with the frame's transaction and opens none, so the caller must already be inside
// inCoreWriteFrame. The expense id is the key in both tables and in the outbox entry, and using it
// again replaces the earlier expense.
void CoreNextHazelnutRepository::recordCoreCashExpense(CoreHazelnutWriteFrame& frame, std::int64_t amountCents,
                                                       const QString& category, const QString& description,
                                                       const QString& expenseId, Timestamp time) const {
    const std::int64_t ms = time.epochMilliseconds();
    frame.tx.execute(QStringLiteral("INSERT OR REPLACE INTO cash_expenses (id, amount_cents, category, description, "
                                    "expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                     {expenseId, amountCents, category, description, ms, ms});
    // The twin's category is the fixed word EXPENSE, so the real category survives only as a
    // prefix of the description: "Fındık Avansı" with "Ali" becomes "[Fındık Avansı] Ali".
    frame.tx.execute(QStringLiteral("INSERT OR REPLACE INTO cash_transactions (id, type, amount_cents, category, "
                                    "description, created_at) VALUES (?, 'EXPENSE', ?, 'EXPENSE', ?, ?)"),
                     {expenseId, amountCents, QStringLiteral("[") + category + QStringLiteral("] ") + description, ms});
    // The drawer's own row travels with the expense; it is not queued by itself.
    Json payload = Json::object();
    payload["id"] = toStd(expenseId);
    // The amount travels twice, in lira and in kuruş: 12550 kuruş goes out as amount 125.5 and
    // amount_cents 12550. Both come from amountCents, so they cannot disagree.
    payload["amount"] = MoneyCents(amountCents).toLira();
    payload["amount_cents"] = amountCents;
    payload["category"] = toStd(category);
    payload["description"] = toStd(description);
    payload["created_at"] = toStd(time.toUtcIso());
    payload["is_deleted"] = 0;
    SyncOutboxV4::enqueue(frame.outbox, expenseId, QStringLiteral("cash_expense"), QStringLiteral("UPSERT"), payload);
}

const QString& CoreNextHazelnutRepository::purchaseExpenseCategory() {
    static const QString category = QStringLiteral("Fındık Alımı");
    return category;
}

const QString& CoreNextHazelnutRepository::advanceExpenseCategory() {
    static const QString category = QStringLiteral("Fındık Avansı");
    return category;
}

}  // namespace korvala
