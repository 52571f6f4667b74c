#pragma once

#include <atomic>

#include "core_next/infrastructure/repositories/core_next_repository_support.h"
#include "domain/repositories/i_installment_repository.h"

namespace korvala {

// Instalment plans on the core `customer_installment_plans` and `customer_installments`
// tables. Each write is one transaction (joining the caller's) holding the plan rows, their
// ledger rows (through the core ledger repository), cash rows and outbox rows.
class CoreNextInstallmentRepository final : public IInstallmentRepository {
public:
    explicit CoreNextInstallmentRepository(CoreNextRepositoryContext context) : context_(std::move(context)) {}
    static std::shared_ptr<CoreNextInstallmentRepository> fromCoreAppDatabase(const CoreAppDatabase& database);

    // ArgumentError before anything is written for a total not above 0, a negative down
    // payment, fewer than one instalment, or a down payment not below the total.
    CustomerInstallmentPlanEntity createPlan(const InstallmentPlanRequest& request) override;
    // ArgumentError for an amount not above 0 or above what is left; StateError for an
    // instalment that is missing, paid or cancelled.
    void payInstallment(const QString& installmentId, double amount, const QString& paymentMethod,
                        const QString& note) override;
    // Removes the plan's whole footprint from the ledger and the cash drawer; a missing or
    // already cancelled plan is left alone.
    void cancelPlan(const QString& planId) override;
    std::vector<CustomerInstallmentPlanEntity> getPlansForCustomer(const QString& customerId) override;
    std::vector<CustomerInstallmentEntity> getInstallmentsForPlan(const QString& planId) override;
    std::vector<CustomerInstallmentEntity> getInstallmentsForCustomer(const QString& customerId) override;
    std::vector<CustomerInstallmentEntity> getDueOrOverdueInstallments(int daysAhead) override;
    // The statement of that list, bound to the end of its window in epoch milliseconds.
    static QString dueListSql();
    std::map<QString, std::int64_t> getDueSummary() override;

    // The same day of month k months on, clamped to the month's last day, at local midnight.
    static Timestamp addMonths(Timestamp date, int months);

private:
    CustomerInstallmentPlanEntity rowToPlan(const SqliteRow& row) const;
    CustomerInstallmentEntity rowToInstallment(const SqliteRow& row) const;
    void ensureCustomerExists(SqliteConnection& tx, const QString& customerId, std::int64_t ms) const;
    std::vector<CustomerInstallmentEntity> mapInstallments(const std::vector<SqliteRow>& rows) const;
    QString formatDueDate(const SqliteValue& value) const;
    Timestamp parseDateTime(const SqliteValue& value) const;

    const CoreNextRepositoryContext context_;
    // The last due list's length, to size the next one.
    std::atomic<std::size_t> dueRowsHint_ = 0;
};

}  // namespace korvala
