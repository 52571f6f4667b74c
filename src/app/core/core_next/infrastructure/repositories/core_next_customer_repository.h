#pragma once

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/repositories/i_customer_repository.h"

namespace korvala {

// The legacy customer interface served from the core `customers` table. The cached balance is
// written only for an opening balance, together with its ledger row; every write appends its
// outbox rows in the same transaction. Lists leave out the walk-in row and deleted customers.
class CoreNextCustomerRepository final : public ICustomerRepository {
public:
    explicit CoreNextCustomerRepository(CoreNextRepositoryContext context) : context_(std::move(context)) {}
    static std::shared_ptr<CoreNextCustomerRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    // StateError for an id of an active customer; a soft-deleted one is revived.
    std::int64_t create(const CustomerEntity& customer) override;
    // 0 and no outbox row for an id that is not stored.
    int update(const CustomerEntity& customer) override;
    int remove(const QString& id) override;
    bool exists(const QString& id) override;
    std::optional<CustomerEntity> findById(const QString& id) override;
    std::vector<CustomerEntity> findAll() override;
    std::int64_t count() override;
    std::vector<std::pair<QString, QString>> getLookupMap() override;
    CustomerDuplicateCheckResult checkDuplicates(const std::optional<QString>& excludeId, const QString& name,
                                                 const QString& phone) override;
    double getBalance(const QString& id) override;
    std::vector<CustomerEntity> search(const QString& query) override;
    std::vector<CustomerEntity> findFiltered(const CustomerListQuery& query) override;
    std::optional<CustomerStoreStamp> storeStamp() override;
    CustomerBalanceSummary getBalanceSummary(const QString& query) override;
    std::vector<CustomerEntity> getDebtors() override;
    double getTotalDebt(const QString& id) override;
    double getTotalPaid(const QString& id) override;

    CustomerEntity rowToEntity(const SqliteRow& row) const;

private:
    QString ledgerSumsSource();
    void appendCustomerUpsert(SqliteConnection& tx, const CustomerEntity& customer, const QString& id,
                              std::int64_t creditLimitCents, std::int64_t ms) const;
    void writeOpeningBalance(SqliteConnection& tx, const QString& id, std::int64_t balanceCents, std::int64_t ms) const;
    std::vector<CustomerEntity> listDated(const QString& where, const std::vector<SqliteValue>& args,
                                          const QString& tail) const;
    std::vector<CustomerEntity> pageByIds(const QString& idQuery, const std::vector<SqliteValue>& args) const;
    std::vector<CustomerEntity> entitiesOfIds(const std::vector<SqliteValue>& ids) const;
    CustomerBalanceSummary wholeBalanceSummary() const;
    std::optional<std::vector<QString>> datedDebtorPage(CustomerSortOption sort, int limit, int offset) const;

    const CoreNextRepositoryContext context_;
};

}  // namespace korvala
