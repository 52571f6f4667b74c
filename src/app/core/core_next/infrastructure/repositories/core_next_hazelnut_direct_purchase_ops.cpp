/*
 * Gives the shared purchase and cut routines a set of callbacks onto the core ledger, and runs a
 * direct purchase with them in one write frame. Reading the open advances leaves the summed
 * balance in a slot shared with the payment callback, which uses it if it still holds and then
 * empties the slot. The callbacks keep references to the frame, the repository and the clock, so
 * they may be called only while those live.
 */
#include "core_next/infrastructure/repositories/core_next_hazelnut_direct_purchase_ops.h"

#include <memory>

#include "core_next/infrastructure/database/ledger_balance_rule.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_advance_ops.h"
#include "domain/services/hazelnut_settlement.h"
#include "domain/utils/safe_money.h"
#include "infrastructure/repositories/sqlite_hazelnut_direct_purchase_ops.h"
#include "platform/uuid.h"

namespace korvala::core_hazelnut_direct_purchase_ops {

sqlite_hazelnut_direct_purchase_ops::PurchaseLedger coreLedger(CoreNextHazelnutRepository& repository,
                                                               CoreHazelnutWriteFrame& frame, const QString& customerId,
                                                               const Clock& clock) {
    sqlite_hazelnut_direct_purchase_ops::PurchaseLedger ledger;
    ledger.core = true;
    // The advance read passes over the whole ledger; the payment booked after it needs the
    // balance that pass summed, not a second pass.
    auto counted = std::make_shared<std::optional<core_hazelnut_advance_ops::CountedLedgerBalance>>();
    // The slot is held by shared pointer because these callbacks are called after coreLedger has
    // returned. The customer id is copied for the same reason.
    ledger.openAdvances = [&frame, customerId, &clock, counted] {
        return core_hazelnut_advance_ops::getActiveCustomerAdvances(frame.tx, customerId, clock, counted.get());
    };
    ledger.debtCents = [&frame, customerId] {
        const std::optional<SqliteRow> row =
            frame.tx.queryOne(QStringLiteral("SELECT balance_cents FROM customers WHERE id = ?"), {customerId});
        // A missing customer or a NULL balance falls back to summing the ledger itself; a stored 0
        // is taken as it is.
        const std::int64_t balance = row && !row->isNull(QStringLiteral("balance_cents"))
                                         ? row->int64Or(QStringLiteral("balance_cents"), 0)
                                         : LedgerBalanceRule::computeLedgerBalanceCents(frame.tx, customerId);
        return hazelnut_settlement::coreDebtCents(balance);
    };
    ledger.writePayment = [&frame, customerId, counted](const QString& paymentId, std::int64_t cents,
                                                        const QString& description, const Json& metadata,
                                                        const QString& priceCutId, Timestamp now) {
        Json handed = Json::object();
        for (const auto& [key, value] : metadata.items()) {
            handed[key] = value;
            // The description is added as notes only when the metadata has a source key.
            if (key == "source") handed["notes"] = toStd(description);
        }
        FinancialTransactionEntity entry;
        entry.id = paymentId;
        entry.type = QStringLiteral("payment");
        entry.customerId = customerId;
        // The payment is booked as fully paid: 12500 cents become an amount and a paid amount of
        // 125 lira, with no debt.
        entry.amount = SafeMoney::fromCents(cents);
        entry.paidAmount = SafeMoney::fromCents(cents);
        entry.debtAmount = 0.0;
        entry.createdAt = now;
        entry.referenceId = priceCutId;
        entry.paymentMethod = QStringLiteral("other");
        entry.metadata = handed;
        // Has to be asked before create, whose own write would change the count. The slot is then
        // emptied, so a second payment goes in without a known balance unless the advances are
        // read again.
        const std::optional<std::int64_t> balance =
            core_hazelnut_advance_ops::stillCountedBalance(frame.tx, *counted, customerId);
        counted->reset();
        frame.ledger.create(entry, balance);
    };
    ledger.writeCash = [&repository, &frame](std::int64_t cents, const QString& description, Timestamp now) {
        repository.recordCoreCashExpense(frame, cents, CoreNextHazelnutRepository::purchaseExpenseCategory(), description,
                                         uuidV4(), now);
    };
    ledger.storedPaymentCents = [&frame](const QString& paymentId) {
        // A payment that is not stored gives 0, the same as one stored with 0.
        return frame.tx.queryInt64(QStringLiteral("SELECT amount_cents FROM ledger_entries WHERE id = ?"), {paymentId})
            .value_or(0);
    };
    return ledger;
}

// The figures worked out first are dropped; that call is there only for its refusals.
DirectPurchaseResult recordDirectPurchase(CoreNextHazelnutRepository& repository, const DirectPurchaseRequest& request,
                                          const Clock& clock) {
    // Refused before the transaction opens.
    hazelnut_settlement::directPurchaseFigures(request);
    return repository.inCoreWriteFrame([&](CoreHazelnutWriteFrame& frame) {
        sqlite_hazelnut_direct_purchase_ops::PurchaseLedger ledger = coreLedger(repository, frame, request.customerId, clock);
        return sqlite_hazelnut_direct_purchase_ops::recordDirectPurchase(frame.outbox, request, ledger, clock);
    });
}

}  // namespace korvala::core_hazelnut_direct_purchase_ops
