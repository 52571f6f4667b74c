#pragma once

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/timestamp.h"

namespace korvala {

// One instalment plan of a customer. Money in lira.
struct CustomerInstallmentPlanEntity {
    QString id;
    QString customerId;
    double totalAmount = 0.0;
    double downPayment = 0.0;
    int installmentCount = 1;
    QString description;
    // "active", "completed", "cancelled".
    QString status = QStringLiteral("active");
    Timestamp createdAt;
    Timestamp updatedAt;
    int isSynced = 0;
    int isDeleted = 0;

    double financedAmount() const { return std::max(0.0, totalAmount - downPayment); }
    bool operator==(const CustomerInstallmentPlanEntity&) const = default;
};

// One instalment of a plan. Money in lira; the due date is "yyyy-MM-dd".
struct CustomerInstallmentEntity {
    QString id;
    QString planId;
    QString customerId;
    int installmentNo = 1;
    double amount = 0.0;
    double paidAmount = 0.0;
    QString dueDate;
    // "pending", "partial", "paid", "cancelled".
    QString status = QStringLiteral("pending");
    std::optional<Timestamp> paidAt;
    std::optional<QString> financialTransactionId;
    Timestamp createdAt;
    Timestamp updatedAt;
    int isSynced = 0;
    int isDeleted = 0;

    double remainingAmount() const { return std::max(0.0, amount - paidAmount); }
    bool operator==(const CustomerInstallmentEntity&) const = default;
};

struct InstallmentPlanRequest {
    QString customerId;
    QString description;
    // A payment word such as "cash", "nakit" or "card".
    QString downPaymentMethod;
    Timestamp firstDueDate;
    int installmentCount = 1;
    double downPayment = 0.0;
    double totalAmount = 0.0;
};

// Customers' instalment plans; each plan books its debt, down payment and payments on the
// customer's ledger and, for cash, in the cash drawer.
class IInstallmentRepository {
public:
    virtual ~IInstallmentRepository() = default;

    virtual CustomerInstallmentPlanEntity createPlan(const InstallmentPlanRequest& request) = 0;
    virtual void payInstallment(const QString& installmentId, const QString& note, const QString& paymentMethod,
                                double amount) = 0;
    virtual void cancelPlan(const QString& planId) = 0;
    virtual std::vector<CustomerInstallmentPlanEntity> getPlansForCustomer(const QString& customerId) = 0;
    virtual std::vector<CustomerInstallmentEntity> getInstallmentsForPlan(const QString& planId) = 0;
    virtual std::vector<CustomerInstallmentEntity> getInstallmentsForCustomer(const QString& customerId) = 0;
    virtual std::vector<CustomerInstallmentEntity> getDueOrOverdueInstallments(int daysAhead = 7) = 0;
    // "overdue", "today", "upcoming", in this order.
    virtual std::vector<std::pair<QString, std::int64_t>> getDueSummary() = 0;
};

}  // namespace korvala
