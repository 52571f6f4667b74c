#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

class EventPublisher;
class ICustomerRepository;
class IDbTransactionRunner;
class IFinancialTransactionRepository;
struct FinancialTransactionEntity;

// Writes the customer ledger: every money movement of a sale, order, collection, manual debt,
// refund or cancellation becomes one `financial_transactions` row through the ledger
// repository (which queues its outbox change). Balances move only by the ledger's own rules;
// this service never writes one. Calls made inside a caller's transaction join it.
class PaymentService {
public:
    // Writes one audit row (action, JSON details); must not throw.
    using AuditLog = std::function<void(const QString& action, const QString& details)>;

    struct Dependencies {
        ICustomerRepository& customers;
        IFinancialTransactionRepository& ledger;
        EventPublisher& events;
        IDbTransactionRunner& transactions;
        AuditLog auditLog;
        const Clock& clock = SystemClock::instance();
    };
    // Everything referenced must outlive the service.
    explicit PaymentService(Dependencies dependencies);

    void processSalePayment(const QString& customerId, const QString& paymentMethod, const QString& referenceId,
                            const std::optional<Json>& metadata, double paidAmount, double totalAmount);
    void recordPartialPayment(const QString& customerId, const QString& paymentMethod, const QString& referenceId,
                              const std::optional<Json>& metadata, double amount, double alreadyPaid,
                              double totalAmount);
    // The refusals of recordCollection, asked before a card is charged for it: no open debt,
    // or an amount past the debt by more than the tolerance. Returns the open debt.
    double checkCollection(const QString& customerId, double amount);
    // The new row's id.
    QString recordCollection(const QString& customerId, const QString& paymentMethod,
                             const std::optional<QString>& notes, const std::optional<Json>& metadata, double amount);
    void recordManualDebt(const QString& customerId, const QString& notes, double amount);
    // `cashLimit`: the most a money-out method may pay out (what came in and was not yet paid
    // back); the rest is credited to the account. None: no limit.
    void processRefund(const QString& customerId, const QString& referenceId, const QString& refundMethod,
                       const QString& fallbackId, double amount, std::optional<std::int64_t> cashLimitCents = std::nullopt);
    void processSaleCancellation(const QString& customerId, const QString& referenceId, double paidAmount,
                                 double totalAmount);
    void reviseOrderPayment(const QString& newCustomerId, const QString& previousCustomerId, const QString& orderId,
                            const QString& paymentMethod, const std::optional<Json>& metadata, double paidAmount,
                            double totalAmount);

    // Throws CreditLimitExceededException when `addedDebt` takes the customer past its limit.
    void checkCreditLimit(const QString& customerId, double addedDebt);
    // Methods that credit the customer's account instead of paying money out.
    static bool isAccountRefundMethod(const QString& refundMethod);

private:
    QString generateTxId(const QString& prefix);
    bool isDuplicateTransaction(const QString& referenceId, const QString& type);
    FinancialTransactionEntity posting(const QString& prefix, const QString& type, const QString& customerId);
    void publishPaymentRecorded();

    Dependencies deps_;
    std::minstd_rand random_;
};

}  // namespace korvala
