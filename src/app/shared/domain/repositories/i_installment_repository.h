/*
 * Declares the request that opens an instalment plan and the abstract operations that open, pay,
 * cancel and list plans, so callers depend on this interface and not on a particular store.
 */
#pragma once

#include <QString>
#include <map>
#include <vector>

#include "domain/repositories/customer_installment_entity.h"

namespace korvala {

struct InstallmentPlanRequest {
    QString customerId;
    // Amounts are plain doubles that default to 0, and nothing in this struct checks them against
    // each other or against the instalment count.
    double totalAmount = 0.0;
    double downPayment = 0.0;
    int installmentCount = 1;
    Timestamp firstDueDate;
    QString description;
    // Of the down payment.
    QString paymentMethod;
};

// Customers' instalment plans with their ledger postings and outbox changes.
class IInstallmentRepository {
public:
    // Virtual so that deleting an implementation through a pointer to this interface runs the
    // implementation's own destructor.
    virtual ~IInstallmentRepository() = default;

    virtual CustomerInstallmentPlanEntity createPlan(const InstallmentPlanRequest& request) = 0;
    virtual void payInstallment(const QString& installmentId, double amount, const QString& paymentMethod,
                                const QString& note) = 0;
    // Silent for an unknown plan.
    virtual void cancelPlan(const QString& planId) = 0;
    virtual std::vector<CustomerInstallmentPlanEntity> getPlansForCustomer(const QString& customerId) = 0;
    virtual std::vector<CustomerInstallmentEntity> getInstallmentsForPlan(const QString& planId) = 0;
    virtual std::vector<CustomerInstallmentEntity> getInstallmentsForCustomer(const QString& customerId) = 0;
    virtual std::vector<CustomerInstallmentEntity> getDueOrOverdueInstallments(int daysAhead) = 0;
    // "overdue", "today", "upcoming" → counts.
    virtual std::map<QString, std::int64_t> getDueSummary() = 0;
};

}  // namespace korvala
