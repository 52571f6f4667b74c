#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/repositories/sale_entity.h"
#include "platform/json.h"
#include "platform/timestamp.h"

class QElapsedTimer;

namespace korvala {

class EventPublisher;
class IDbTransactionRunner;
class SaleCreatedEvent;
class IRefundMutationStore;
class ISaleRepository;
class InventoryService;
class PaymentService;
class TelemetrySink;
class UuidSource;

// Records counter sales, later payments on them and sale returns. A sale is validated,
// replayed when its idempotency key was used for the same sale (refused when the key names a
// different one), and otherwise written in one transaction with its stock, ledger row, status
// and outbox changes; events raised inside reach listeners only after the commit.
class SalesService {
public:
    // Compares a customer's ledger with its stored balance; only logs a drift. May be empty.
    using LedgerInvariantCheck = std::function<void(const QString& customerId)>;

    struct Dependencies {
        ISaleRepository& sales;
        InventoryService& inventory;
        PaymentService& payments;
        EventPublisher& events;
        IDbTransactionRunner& transactions;
        IRefundMutationStore& refunds;
        TelemetrySink& telemetry;
        UuidSource& uuids;
        LedgerInvariantCheck verifyLedgerInvariant;
        const Clock& clock = SystemClock::instance();
    };

    struct CreateSaleRequest {
        QString cashierName;
        QString customerId;
        QString idempotencyKey;
        std::vector<SaleItemInput> items;
        QString paymentMethod;
        double discountAmount = 0.0;
        double paidAmount = 0.0;
        std::optional<Json> terminalMetadata;
    };

    // Everything referenced must outlive the service.
    explicit SalesService(Dependencies dependencies) : deps_(std::move(dependencies)) {}

    SaleEntity createSale(const CreateSaleRequest& request);
    void recordPayment(const QString& paymentMethod, const QString& saleId, const std::optional<Json>& metadata,
                       double amount);
    void returnItems(const std::vector<SaleItemInput>& lines, const QString& reason, const QString& refundMethod,
                     const QString& saleId);

    // "2 x Ekmek — 15,00 ₺": the display line of the sale-created event.
    static QString itemLineText(const SaleItemInput& item);

private:
    SaleEntity writeSale(const SaleEntity& sale, const CreateSaleRequest& request, const QElapsedTimer& stopwatch);
    void checkReplayMatches(const SaleEntity& stored, const CreateSaleRequest& request, double total,
                            double discount) const;
    void verifyLedger(const QString& customerId) const;
    SaleCreatedEvent saleCreatedEvent(const SaleEntity& sale, const CreateSaleRequest& request) const;

    Dependencies deps_;
};

}  // namespace korvala
