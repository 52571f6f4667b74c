#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "domain/models/money_cents.h"
#include "domain/repositories/financial_transaction_entity.h"

namespace korvala {

// A revised order's charge: replaces its live sale posting by a successor.
struct OrderSaleRevision {
    QString customerId;
    QString orderId;
    double totalAmount = 0.0;
    // What was paid with the order itself.
    double paidAmount = 0.0;
    double debtAmount = 0.0;
    QString paymentMethod;
    Json metadata = Json::object();

    // The successor's method: the given one, else the superseded row's, else "debt".
    QString methodAfter(const QString& previousMethod) const;
    // The superseded row's metadata marked as revised, the given keys laid over it; a mixed
    // payment's breakdown does not outlive a change to a single method.
    Json metadataAfter(Json previous, const QString& supersededId, const QString& method) const;
};

// The customer ledger. Rows are never changed: a correction supersedes a row (marks it
// deleted) and inserts its successor. Lists are newest first by (logical clock, device id).
class IFinancialTransactionRepository {
public:
    virtual ~IFinancialTransactionRepository() = default;

    // The row id of the inserted row.
    virtual std::int64_t create(const FinancialTransactionEntity& entry) = 0;
    virtual std::vector<FinancialTransactionEntity> getByReferenceId(const QString& referenceId) = 0;
    virtual std::vector<FinancialTransactionEntity> getByCustomerId(const QString& customerId) = 0;
    // Superseded rows count too.
    virtual bool existsByReferenceId(const QString& referenceId, const QString& type) = 0;
    // 1 when an earlier sale row of the order was replaced, 0 when there was none.
    virtual int updateOrderSaleTransaction(const OrderSaleRevision& revision) = 0;
    // Live rows only.
    virtual std::int64_t count() = 0;

    // The customer's live rows as the account lists them, newest time first (rows of one moment
    // in the order getByCustomerId gives them): `limit` rows after the first `offset`. This one
    // reads the whole ledger; a store overrides it with a read of those rows alone.
    virtual std::vector<FinancialTransactionEntity> getCustomerPage(const QString& customerId, int offset, int limit);
    // ledger_open_debt::unsettledOf over the customer's live rows. This one reads the whole
    // ledger; a store overrides it with one aggregate.
    virtual MoneyCents getCustomerUnsettledDebt(const QString& customerId);
};

// A stretch of a customer's ledger in its listed order.
struct CustomerLedgerStretch {
    std::vector<FinancialTransactionEntity> rows;
    bool hasOlder = false;
};
// At least `limit` rows from `offset` (fewer only at the ledger's start), and more where the
// cut would part rows of one moment: the open amounts take such rows together.
CustomerLedgerStretch readCustomerLedgerStretch(IFinancialTransactionRepository& repository, const QString& customerId,
                                                int offset, int limit);

}  // namespace korvala
