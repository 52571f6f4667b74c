#pragma once

#include <atomic>

#include "domain/repositories/i_installment_repository.h"
#include "platform/timestamp.h"

namespace korvala {

class DbExecutor;
class DbGateway;
class UuidSource;

// Instalment plans on the legacy tables `customer_installment_plans` and
// `customer_installments`, with their `financial_transactions` postings (the ledger triggers
// move the balance) and outbox changes, each write in one gateway transaction. Cash money also
// enters the cash drawer table `cash_transactions`, created in the core's shape where the
// legacy file lacks it. Gateway, id source and clock must outlive the repository.
class SqliteInstallmentRepository final : public IInstallmentRepository {
public:
    SqliteInstallmentRepository(DbGateway& db, UuidSource& uuids, const Clock& clock = SystemClock::instance())
        : db_(db), uuids_(uuids), clock_(clock) {}

    CustomerInstallmentPlanEntity createPlan(const InstallmentPlanRequest& request) override;
    void payInstallment(const QString& installmentId, double amount, const QString& paymentMethod,
                        const QString& note) override;
    void cancelPlan(const QString& planId) override;
    std::vector<CustomerInstallmentPlanEntity> getPlansForCustomer(const QString& customerId) override;
    std::vector<CustomerInstallmentEntity> getInstallmentsForPlan(const QString& planId) override;
    std::vector<CustomerInstallmentEntity> getInstallmentsForCustomer(const QString& customerId) override;
    std::vector<CustomerInstallmentEntity> getDueOrOverdueInstallments(int daysAhead) override;
    // The statement of that list, bound to the last day of its window as "yyyy-MM-dd".
    static QString dueListSql();
    std::map<QString, std::int64_t> getDueSummary() override;

    // Due date of instalment `index` (0 for the first): `first` moved by `index` months, the
    // day clamped to the month's last day.
    static QString dueDate(const QDate& first, int index);
    static bool isCashMethod(const QString& paymentMethod);

private:
    void insertPosting(const Json& row);
    // The plan's own postings and every payment of its instalments, each once, in first-seen order.
    std::vector<QString> planLedgerIds(const QString& planId, const std::vector<Json>& installments);
    void addCashInflow(const QString& id, std::int64_t amountCents, const QString& category,
                       const QString& description, Timestamp at);

    DbGateway& db_;
    UuidSource& uuids_;
    const Clock& clock_;
    // The last due list's length, to size the next one.
    std::atomic<std::size_t> dueRowsHint_ = 0;
};

}  // namespace korvala
