#pragma once

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/repositories/i_financial_transaction_repository.h"

namespace korvala {

struct SyncMutation;

// The legacy ledger interface served from the core `ledger_entries`: one ledger row per
// transaction, its figures in description tags, its outbox row in the same transaction, and
// the customer's cached balance recomputed after each write. A movement without a customer is
// booked on the walk-in row.
class CoreNextFinancialTransactionRepository final : public IFinancialTransactionRepository {
public:
    explicit CoreNextFinancialTransactionRepository(CoreNextRepositoryContext context) : context_(std::move(context)) {}
    static std::shared_ptr<CoreNextFinancialTransactionRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    // 1; an id already stored is 1 with nothing written. ArgumentError for figures the
    // outbox cannot carry, and every refusal of the payload builder, roll the write back.
    std::int64_t create(const FinancialTransactionEntity& entry) override;
    // The same for a caller that has just summed the customer's ledger inside the open
    // transaction, with nothing written since: the long ledger is not read a second time.
    std::int64_t create(const FinancialTransactionEntity& entry, std::optional<std::int64_t> countedBalanceCents);
    std::vector<FinancialTransactionEntity> getByReferenceId(const QString& referenceId) override;
    std::vector<FinancialTransactionEntity> getByCustomerId(const QString& customerId) override;
    bool existsByReferenceId(const QString& referenceId, const QString& type) override;
    int updateOrderSaleTransaction(const OrderSaleRevision& revision) override;
    std::int64_t count() override;
    std::vector<FinancialTransactionEntity> getCustomerPage(const QString& customerId, int offset, int limit) override;
    MoneyCents getCustomerUnsettledDebt(const QString& customerId) override;

private:
    std::vector<FinancialTransactionEntity> listBy(const QString& column, const QString& id) const;
    std::vector<FinancialTransactionEntity> entitiesOf(const QString& sql, const std::vector<SqliteValue>& args) const;
    // The customer's stored balance in kuruş (0 for the walk-in one or a row made here).
    std::int64_t ensureCustomer(SqliteConnection& tx, const QString& target, const QString& given, std::int64_t ms) const;
    void insertDeleteEvent(SqliteConnection& tx, const QString& rowId, const Json& payload, std::int64_t ms) const;
    void migrateOrderPayments(SqliteConnection& tx, const QString& orderId, const QString& target,
                              const QString& customerId, std::int64_t ms, std::int64_t us) const;

    const CoreNextRepositoryContext context_;
};

// The outbox insert that replaces a row of the same event id.
void insertOrReplaceMutation(SqliteConnection& tx, const SyncMutation& mutation);

}  // namespace korvala
