#pragma once

#include <QString>

#include "core_next/domain/models/ledger_entry_entity.h"
#include "core_next/infrastructure/sales/sqlite_ledger_repository.h"

namespace korvala {

// Posts on-account parts of sales and refunds to a customer's ledger and moves the cached
// balance with them, inside the caller's transaction. Every error reaches the caller, whose
// rollback then removes the sale or refund as well.
class LedgerService {
public:
    explicit LedgerService(SqliteLedgerRepository repository) : repository_(std::move(repository)) {}

    // Applies the credit limit (a limit of 0 means none). Throws ArgumentError for a debt
    // below one kuruş and StateError for a missing customer or an exceeded limit.
    LedgerEntryEntity postDebitSale(const QString& customerId, MoneyCents debtAmount, const QString& entryId,
                                    const QString& receiptNo, const QString& saleId, Timestamp timestamp) const;
    // No limit applies; the balance may rise above zero.
    LedgerEntryEntity postRefund(const QString& customerId, const QString& description, const QString& entryId,
                                 MoneyCents refundAmount, const QString& saleId, Timestamp timestamp) const;

private:
    core_next::CustomerEntity requireCustomer(const QString& customerId) const;

    const SqliteLedgerRepository repository_;
};

}  // namespace korvala
