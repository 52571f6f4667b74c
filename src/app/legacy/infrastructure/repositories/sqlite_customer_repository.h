/*
 * Declares the customer store that implements ICustomerRepository over a database gateway and a
 * clock. Public calls take and return domain types such as CustomerEntity, with an empty optional
 * for a single result that may be absent. The private helpers work closer to the tables, on Json
 * rows, bound SqliteValue arguments and id lists, and toEntities turns such rows into entities.
 * The instance holds references to the gateway and the clock, plus one optional flag.
 */
#pragma once

#include "domain/repositories/i_customer_repository.h"
#include <optional>

#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

// A forward declaration is enough because this header uses the gateway by reference only.
class DbGateway;

// Customers on the legacy `customers` table; balances come from the ledger triggers and are
// never written here. The executor must outlive the repository.
class SqliteCustomerRepository final : public ICustomerRepository {
public:
    // The clock is kept by reference as well, so one passed in must also outlive the repository; a
    // temporary would leave clock_ dangling. Without it the shared system clock is used.
    explicit SqliteCustomerRepository(DbGateway& db, const Clock& clock = SystemClock::instance())
        : db_(db), clock_(clock) {}

    std::int64_t create(const CustomerEntity& customer) override;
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

    // National number: digits only, a leading "90" and then a leading "0" dropped.
    static QString normalizedPhone(const QString& phone);

private:
    // Takes the rows by non-const reference and returns nothing, so its results can only land in
    // the caller's rows.
    void addEscrowFigures(std::vector<Json>& rows);
    std::vector<CustomerEntity> pageByIds(const QString& select, const QString& where, const QString& page,
                                          const std::vector<SqliteValue>& args);
    std::vector<CustomerEntity> pageOfIds(const std::vector<SqliteValue>& ids);
    std::optional<std::vector<QString>> datedDebtorPage(CustomerSortOption sort, int limit, int offset);
    bool hasSearchColumns();
    bool hasDuplicateKeys();
    void setDuplicateKeys(Json& row, const CustomerEntity& customer);
    bool searchesStoredText(const QString& foldedQuery);
    std::vector<Json> legacyNormalizedSearch(const QString& foldedQuery, const QString& phoneQuery);
    std::vector<CustomerEntity> searchPage(const QString& foldedQuery, const CustomerListQuery& query);
    std::vector<CustomerEntity> toEntities(const std::vector<Json>& rows) const;

    DbGateway& db_;
    const Clock& clock_;
    // Three states: empty means no answer is held yet, which differs from a held false.
    std::optional<bool> hasSearchColumns_;
};

}  // namespace korvala
