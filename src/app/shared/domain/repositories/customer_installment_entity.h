#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// A customer's instalment plan (`customer_installment_plans`). Money is lira.
struct CustomerInstallmentPlanEntity {
    QString id;
    QString customerId;
    double totalAmount = 0.0;
    double downPayment = 0.0;
    int installmentCount = 1;
    QString description;
    // "active", "completed" or "cancelled".
    QString status = QStringLiteral("active");
    Timestamp createdAt;
    Timestamp updatedAt;
    int isSynced = 0;
    int isDeleted = 0;

    // Never fails: missing or unreadable values take the defaults, times the current time.
    static CustomerInstallmentPlanEntity fromMap(const Json& map, const Clock& clock = SystemClock::instance());
    // The eleven row keys in their fixed order.
    Json toMap() const;
    // Total less down payment, never below 0.
    double financedAmount() const;

    bool operator==(const CustomerInstallmentPlanEntity&) const = default;
};

// One instalment of a plan (`customer_installments`).
struct CustomerInstallmentEntity {
    QString id;
    QString planId;
    QString customerId;
    int installmentNo = 1;
    double amount = 0.0;
    double paidAmount = 0.0;
    // "yyyy-MM-dd".
    QString dueDate;
    // "pending", "partial", "paid" or "cancelled".
    QString status = QStringLiteral("pending");
    std::optional<Timestamp> paidAt;
    // The ledger row of the latest payment.
    std::optional<QString> financialTransactionId;
    Timestamp createdAt;
    Timestamp updatedAt;
    int isSynced = 0;
    int isDeleted = 0;

    static CustomerInstallmentEntity fromMap(const Json& map, const Clock& clock = SystemClock::instance());
    // The fourteen row keys in their fixed order.
    Json toMap() const;

    double remainingAmount() const;
    std::optional<QDate> parsedDueDate() const;
    bool isPaid() const;
    bool isDueToday(const Clock& clock = SystemClock::instance()) const;
    bool isOverdue(const Clock& clock = SystemClock::instance()) const;

    bool operator==(const CustomerInstallmentEntity&) const = default;
};

}  // namespace korvala
