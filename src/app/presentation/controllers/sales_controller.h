#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/sale_entity.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "platform/json.h"
#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"

namespace korvala {

class ISaleRepository;
class ProviderContainer;
class SalesService;

using SalesListValue = AsyncValue<std::vector<SaleEntity>>;

struct CreateSaleInput {
    // Empty for a walk-in sale.
    QString customerId;
    QString idempotencyKey;
    std::vector<SaleItemInput> items;
    // "cash", "card", "debt" or "karma".
    QString paymentMethod;
    std::optional<Json> terminalMetadata;
    double discountAmount = 0.0;
    double paidAmount = 0.0;
};

struct ReturnItemsInput {
    // Blank allowed: the core engine then makes one.
    QString idempotencyKey;
    // Each with its sale item id and the quantity taken back.
    std::vector<SaleItemInput> items;
    QString reason;
    QString refundMethod;
    QString saleId;
};

struct PartialPaymentInput {
    QString paymentMethod;
    QString saleId;
    std::optional<Json> terminalMetadata;
    double amount = 0.0;
};

// Records what happens at the counter on the core engine or the legacy service, and holds the
// list of all sales. Writes are synchronous; only the terminal and the receipt queue are
// awaited. A write that went through is reported as done even when the reload of the list
// after it fails: the list then shows the error with the last sales kept. Every write refreshes
// the screens that show its data and asks for a sync. Main thread only; the container outlives it.
class SalesController : public StateNotifier<SalesListValue> {
public:
    SalesController(ProviderContainer& container, std::shared_ptr<ISaleRepository> sales,
                    std::shared_ptr<SalesService> salesService);

    // The first load; its failure stays as the error of every later write.
    void build();

    // One at a time: a second call while one runs throws StateError("Satış işlemi zaten devam
    // ediyor."). Throws the lock's, the session's or the engine's error with nothing recorded.
    SaleEntity createSale(const CreateSaleInput& input);
    // The terminal's approval; its errors unchanged. Takes no busy flag and changes no state.
    QCoro::Task<AuthorizedCardPayment> authorizeCardPayment(QString idempotencyKey, double amount);
    QCoro::Task<> queueSaleReceipt(SaleEntity sale, std::vector<Json> lines, std::optional<CustomerEntity> customer,
                                   Settings settings, std::optional<Json> paymentBreakdown = std::nullopt);
    void returnItems(const ReturnItemsInput& input);
    void recordPartialPayment(const PartialPaymentInput& input);
    std::optional<SaleEntity> findSaleById(const QString& saleId);

    bool isCreatingSale() const { return isCreatingSale_; }

private:
    template <class Work>
    void runWrite(Work&& work);
    bool isCoreEngine() const;
    void requireFirstLoad() const;
    void reloadAfterWrite(const QString& operation);
    void refreshCustomer(const QString& customerId, bool isWholeRecord);
    void finishWrite();
    void auditSaleCreated(const SaleEntity& sale);
    void auditReturn(const ReturnItemsInput& input);
    void auditPartialPayment(const PartialPaymentInput& input, const std::optional<SaleEntity>& sale);
    void returnOnCore(const ReturnItemsInput& input);

    ProviderContainer& container_;
    const std::shared_ptr<ISaleRepository> saleRepository_;
    const std::shared_ptr<SalesService> salesService_;
    std::exception_ptr firstLoadError_;
    bool isCreatingSale_ = false;
};

}  // namespace korvala
