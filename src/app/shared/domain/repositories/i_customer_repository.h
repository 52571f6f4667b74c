#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "domain/repositories/customer_entity.h"

namespace korvala {

struct CustomerListQuery {
    std::optional<QString> searchQuery;
    CustomerBalanceFilter balanceFilter = CustomerBalanceFilter::all;
    CustomerSortOption sortOption = CustomerSortOption::nameAsc;
    std::optional<int> limit;
    std::optional<int> offset;
};

// Names the stored data as one connection saw it: two equal stamps, nothing was written in
// between, by it or by another connection.
struct CustomerStoreStamp {
    std::uint64_t connection = 0;
    std::int64_t dataVersion = 0;
    std::int64_t changes = 0;
    bool operator==(const CustomerStoreStamp&) const = default;
};

// Customers of the shop. Lists, counts and lookups leave out the walk-in customer (the row
// with the empty id) and soft-deleted rows.
class ICustomerRepository {
public:
    virtual ~ICustomerRepository() = default;

    virtual std::int64_t create(const CustomerEntity& customer) = 0;
    // Rows changed; 0 for an unknown id, with nothing queued for sync.
    virtual int update(const CustomerEntity& customer) = 0;
    virtual int remove(const QString& id) = 0;
    virtual bool exists(const QString& id) = 0;
    virtual std::optional<CustomerEntity> findById(const QString& id) = 0;
    virtual std::vector<CustomerEntity> findAll() = 0;
    virtual std::int64_t count() = 0;
    // Insertion-ordered id → upper-case display name.
    virtual std::vector<std::pair<QString, QString>> getLookupMap() = 0;
    virtual CustomerDuplicateCheckResult checkDuplicates(const std::optional<QString>& excludeId, const QString& name,
                                                         const QString& phone) = 0;

    virtual double getBalance(const QString& id) = 0;
    virtual std::vector<CustomerEntity> search(const QString& query) = 0;
    virtual std::vector<CustomerEntity> findFiltered(const CustomerListQuery& query) = 0;
    // None inside a transaction (its writes may yet be undone) or when the store cannot tell.
    virtual std::optional<CustomerStoreStamp> storeStamp() { return std::nullopt; }
    virtual CustomerBalanceSummary getBalanceSummary(const QString& query) = 0;
    virtual std::vector<CustomerEntity> getDebtors() = 0;
    virtual double getTotalDebt(const QString& id) = 0;
    virtual double getTotalPaid(const QString& id) = 0;
};

}  // namespace korvala
