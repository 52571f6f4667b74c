#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "domain/repositories/financial_transaction_entity.h"
#include "domain/repositories/sale_entity.h"

namespace korvala {

class IDbTransactionRunner;
class IFinancialTransactionRepository;
class IOrderRepository;
class InventoryService;
class PaymentService;
struct OrderEntity;

// Undoes orders: `cancel` withdraws an undelivered order (stock back, charge cancelled, what
// was paid credited to the customer); `refund` takes goods back wholly or in part and pays
// the money back. Each call is one transaction of the runner.
class OrderCancellationService {
public:
    // Compares a customer's ledger with its stored balance; only logs a drift. May be empty.
    using LedgerInvariantCheck = std::function<void(const QString& customerId)>;

    struct Dependencies {
        IOrderRepository& orders;
        InventoryService& inventory;
        PaymentService& payments;
        IFinancialTransactionRepository& ledger;
        IDbTransactionRunner& transactions;
        LedgerInvariantCheck verifyLedgerInvariant;
    };
    // Everything referenced must outlive the service.
    explicit OrderCancellationService(Dependencies dependencies) : deps_(std::move(dependencies)) {}

    // Silent for a missing, deleted or already cancelled order; refuses a delivered order and
    // one that was refunded, wholly or in part.
    void cancel(const QString& orderId);
    // `lines` empty: the whole order. Returns the amount refunded, lira.
    double refund(const std::vector<SaleItemInput>& lines, const QString& orderId, const QString& reason,
                  const QString& refundMethod);

    static std::vector<SaleItemInput> stockLines(const OrderEntity& order);

private:
    // The order's live money rows: its newest sale row and the payments taken on it later.
    struct OrderMoney {
        std::optional<FinancialTransactionEntity> saleRow;
        std::int64_t laterPaymentsCents = 0;
        bool hasPaymentRow = false;
        std::int64_t paidInCents() const;
    };
    OrderMoney moneyOf(const OrderEntity& order);
    void verifyLedger(const QString& customerId) const;

    Dependencies deps_;
};

}  // namespace korvala
