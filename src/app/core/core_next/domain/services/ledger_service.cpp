/*
 * Turns a sale on account or a refund into one ledger entry plus a new customer balance. Both
 * posting methods check the amount, load the customer through `requireCustomer`, compute the
 * balance, then insert the entry and store the balance. A negative balance is what the customer
 * owes: a debit lowers it and a refund raises it. The new balance is computed from the one just
 * read and written back as an absolute value, so the read and both writes belong in one
 * transaction.
 */
#include "core_next/domain/services/ledger_service.h"

#include "domain/utils/ledger_entry_titles.h"
#include "platform/errors.h"

namespace korvala {

core_next::CustomerEntity LedgerService::requireCustomer(const QString& customerId) const {
    auto customer = repository_.getCustomer(customerId);
    if (!customer) throw StateError(QStringLiteral("Müşteri bulunamadı: ID ") + customerId);
    return *customer;
}

LedgerEntryEntity LedgerService::postDebitSale(const QString& customerId, MoneyCents debtAmount, const QString& entryId,
                                               const QString& /*receiptNo*/, const QString& saleId,
                                               Timestamp timestamp) const {
    if (debtAmount.value() < 1) {
        throw ArgumentError(QStringLiteral("debtAmount (%1): Vadeli borç tutarı pozitif olmalıdır.").arg(debtAmount.value()));
    }
    // The customer is read before anything is written, so an unknown id leaves no entry behind.
    const core_next::CustomerEntity customer = requireCustomer(customerId);
    const MoneyCents newBalance = customer.balance - debtAmount;
    // The limit is compared with the whole debt after this sale, not with the sale alone. With a
    // balance of -3000 and a debt of 2500 the new balance is -5500, so a limit of 5000 refuses it,
    // while a limit of exactly 5500 passes. A customer in credit uses that up first: 1000 minus
    // 2500 leaves a debt of 1500.
    if (customer.creditLimit.value() > 0) {
        const MoneyCents requestedDebt = -newBalance;
        if (requestedDebt > customer.creditLimit) {
            throw StateError(QStringLiteral("Müşteri kredi limiti aşıldı! Limit: ") + customer.creditLimit.formatTL() +
                             QStringLiteral(", İstenen Borç: ") + requestedDebt.formatTL());
        }
    }
    LedgerEntryEntity entry;
    entry.id = entryId;
    entry.customerId = customerId;
    entry.referenceSaleId = saleId;
    entry.type = LedgerEntryType::debitSale;
    entry.amount = debtAmount;
    // The entry records the same figure that `updateCustomerBalance` stores below; the two must
    // stay equal for the ledger to explain the cached balance.
    entry.balanceAfter = newBalance;
    // The title the customer's ledger shows for it on either database; the sale is its reference.
    entry.description = ledgerEntryTitle(QStringLiteral("sale"), true);
    entry.createdAt = timestamp;
    repository_.insertLedgerEntry(entry);
    repository_.updateCustomerBalance(customerId, newBalance);
    return entry;
}

LedgerEntryEntity LedgerService::postRefund(const QString& customerId, const QString& description,
                                            const QString& entryId, MoneyCents refundAmount, const QString& saleId,
                                            Timestamp timestamp) const {
    if (refundAmount.value() < 1) {
        throw ArgumentError(QStringLiteral("refundAmount (%1): İade tutarı pozitif olmalıdır.").arg(refundAmount.value()));
    }
    const core_next::CustomerEntity customer = requireCustomer(customerId);
    // Adding moves a debt towards zero: -5500 plus a refund of 2000 gives -3500.
    const MoneyCents newBalance = customer.balance + refundAmount;
    LedgerEntryEntity entry;
    entry.id = entryId;
    entry.customerId = customerId;
    entry.referenceSaleId = saleId;
    entry.type = LedgerEntryType::creditRefund;
    entry.amount = refundAmount;
    entry.balanceAfter = newBalance;
    entry.description = description;
    entry.createdAt = timestamp;
    repository_.insertLedgerEntry(entry);
    repository_.updateCustomerBalance(customerId, newBalance);
    return entry;
}

}  // namespace korvala
