#pragma once

#include <QString>
#include <vector>

#include "domain/repositories/hazelnut_entities.h"
#include "domain/repositories/hazelnut_write_requests.h"
#include "infrastructure/database/db_executor.h"
#include "platform/timestamp.h"

namespace korvala::sqlite_hazelnut_advance_ops {

// The advance on the legacy ledger: its `financial_transactions` debt, and for cash its
// `cash_expenses` row, each queued. Runs on the executor of the caller's write frame. Returns
// the advance's id; an operation key already stored returns it with nothing written.
QString recordAdvancePayment(DbExecutor& db, const HazelnutAdvanceRequest& request, const Clock& clock);

// The producer's open advances, oldest first, from the legacy ledger; inside a write frame it
// reads what the frame wrote.
std::vector<HazelnutAdvanceSummary> getActiveCustomerAdvances(DbExecutor& db, const QString& customerId,
                                                              const Clock& clock);

// A cash expense row of the legacy till, queued.
void recordCashExpense(DbExecutor& db, const QString& id, std::int64_t amountCents, const QString& category,
                       const QString& description, Timestamp time);

// The highest logical clock of the ledger, or of one producer's rows; 0 when there is none.
std::int64_t maxLogicalClock(DbExecutor& db, const std::optional<QString>& customerId = std::nullopt);

// Inserts a ledger row given as its columns and queues it with its time as UTC text.
void insertLedgerRow(DbExecutor& db, const Json& row, Timestamp time);

// The delivery as an escrow in its warehouse and, when `offsetAdvances`, the producer's open
// advances paid back from it at once, on the executor of the caller's write frame.
EscrowAdvanceSettlementResult addEscrowWithAdvanceSettlement(DbExecutor& db, const CustomerHazelnutEscrowEntity& escrow,
                                                             bool offsetAdvances, std::optional<double> marketBasePrice50,
                                                             const Clock& clock);

// Refusals before anything is read: no positive, finite net kg.
void checkIntake(const CustomerHazelnutEscrowEntity& escrow);
// The intake stored under this escrow id with its offsets, or none.
std::optional<EscrowAdvanceSettlementResult> storedIntake(DbExecutor& db, const QString& escrowId, const Clock& clock);
// "EM-" and eight digits of the time, the next number up while one is stored already.
QString generatedEscrowReceiptNo(DbExecutor& db, Timestamp now);
// A market price that is no positive number prices nothing.
std::optional<double> usableMarketPrice(std::optional<double> marketBasePrice50);

}  // namespace korvala::sqlite_hazelnut_advance_ops
