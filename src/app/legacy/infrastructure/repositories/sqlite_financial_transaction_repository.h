/*
 * Declares the SQLite implementation of the customer ledger interface, built on a gateway, a
 * device id and a clock handed in from outside. The public methods are the interface's overrides
 * for creating, finding, counting and revising entries, and the private helpers are there for
 * those overrides alone.
 */
#pragma once

#include "domain/repositories/i_financial_transaction_repository.h"
#include "platform/timestamp.h"

namespace korvala {

class DbGateway;

// The customer ledger on `financial_transactions`. Rows are never changed in their amounts,
// type, customer or reference: a revision supersedes (is_deleted 1, deleted_at) and inserts
// a successor at a higher logical clock.
class SqliteFinancialTransactionRepository final : public IFinancialTransactionRepository {
public:
    // Gateway and clock are kept as references, so both must outlive the repository; the device id
    // is taken by value and moved in.
    SqliteFinancialTransactionRepository(DbGateway& db, QString deviceId, const Clock& clock = SystemClock::instance())
        : db_(db), deviceId_(std::move(deviceId)), clock_(clock) {}

    std::int64_t create(const FinancialTransactionEntity& entry) override;
    std::vector<FinancialTransactionEntity> getByReferenceId(const QString& referenceId) override;
    std::vector<FinancialTransactionEntity> getByCustomerId(const QString& customerId) override;
    bool existsByReferenceId(const QString& referenceId, const QString& type) override;
    int updateOrderSaleTransaction(const OrderSaleRevision& revision) override;
    std::int64_t count() override;
    std::vector<FinancialTransactionEntity> getCustomerPage(const QString& customerId, int offset, int limit) override;
    MoneyCents getCustomerUnsettledDebt(const QString& customerId) override;

private:
    std::int64_t maxClock();
    void supersede(const QString& id, const QString& stamp);
    void movePaymentsToCustomer(const QString& orderId, const QString& customerId, Timestamp revisionTime,
                                const QString& stamp, std::int64_t clock);
    std::vector<FinancialTransactionEntity> liveRows(const QString& column, const QString& value);

    // The reference and const members rule out assigning one repository to another after
    // construction.
    DbGateway& db_;
    const QString deviceId_;
    const Clock& clock_;
};

}  // namespace korvala
