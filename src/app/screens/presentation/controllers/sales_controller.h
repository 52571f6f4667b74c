#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/sale_entity.h"
#include "domain/services/sale_recorder.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "platform/json.h"
#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/sale_details_view.h"
#include "presentation/controllers/sale_list.h"

namespace korvala {

class AuditService;
class ICustomerRepository;
class ISaleRepository;
class PrintingApplicationService;
struct AuthUser;

using SalesListValue = AsyncValue<SaleList>;

// What the sale details page sends; the engines take them as they are.
using ReturnItemsInput = SaleReturn;
using PartialPaymentInput = LaterPayment;

// What the controller reads at each write, handed in by the wiring.
struct SalesControllerServices {
    std::function<std::shared_ptr<const AuthUser>()> currentUser;
    std::function<std::shared_ptr<AuditService>()> audit;
    std::function<std::shared_ptr<ICustomerRepository>()> customers;
    std::function<std::shared_ptr<PhysicalCardPaymentService>()> cards;
    std::function<std::shared_ptr<PrintingApplicationService>()> printing;
    // A fresh random key.
    std::function<QString()> newKey;
    // Refreshes the screens that show a write's data and asks for a sync.
    std::function<void()> afterWrite;
};

// Records what happens at the counter on the engine the wiring chose, and holds the list of all
// sales. Writes are synchronous; only the terminal and the receipt queue are
// awaited. The list is read when list() is asked for it, not at each build or write: until
// then the state is loading, with the last list read kept. Every write refreshes the screens
// that show its data and asks for a sync. Main thread only.
class SalesController : public StateNotifier<SalesListValue> {
public:
    SalesController(SalesControllerServices services, std::shared_ptr<ISaleRepository> sales,
                    std::shared_ptr<SaleRecorder> recorder);

    // Marks the list unread; nothing is read here.
    void build();
    // The list of all sales, read now when it is not current; a failed read is the error state
    // with the last list kept.
    const SalesListValue& list();

    // One at a time: a second call while one runs throws StateError("Satış işlemi zaten devam
    // ediyor."). Throws the lock's, the session's or the engine's error with nothing recorded.
    RecordedSale createSale(const SaleCart& cart, const SalePayment& payment);
    // The terminal's approval; its errors unchanged. Takes no busy flag and changes no state.
    QCoro::Task<AuthorizedCardPayment> authorizeCardPayment(QString idempotencyKey, MoneyCents amount);
    // Once per sale; a reprint is the cashier's own request for another copy. The sale's first
    // receipt settles the receipt the sale committed with, queued or refused.
    QCoro::Task<> queueSaleReceipt(SaleEntity sale, std::vector<Json> lines, std::optional<CustomerEntity> customer,
                                   Settings settings, std::optional<Json> paymentBreakdown = std::nullopt,
                                   bool isReprint = false);
    // The receipts of sales that committed to print and never reached the queue (the application
    // died in between), queued as the counter would have queued them; with printing off they are
    // forgotten. The queue keeps a sale to one receipt; one it refuses is logged and forgotten,
    // and one whose sale cannot be read stays for the next start. Returns how many were queued.
    QCoro::Task<int> queuePendingReceipts(Settings settings, ReceiptProductLookup productOf);
    void returnItems(const ReturnItemsInput& input);
    void recordPartialPayment(const PartialPaymentInput& input);
    std::optional<SaleEntity> findSaleById(const QString& saleId);
    // False where a debt is collected from the customer's page, not from the sale.
    bool takesLaterPaymentsOnTheSale() const { return recorder_->takesLaterPaymentsOnTheSale(); }

    bool isCreatingSale() const { return isCreatingSale_; }

private:
    template <class Work>
    void runWrite(Work&& work);
    // The signed-in user; StateError when nobody is.
    SaleActor requireActor() const;
    SaleActor currentActor() const;
    void markListStale();
    void finishWrite();
    void auditSaleCreated(const RecordedSale& recorded);
    void settleReceipt(const QString& saleId);
    void auditReturn(const ReturnItemsInput& input);
    void auditPartialPayment(const PartialPaymentInput& input, const std::optional<SaleEntity>& sale);

    const SalesControllerServices services_;
    const std::shared_ptr<ISaleRepository> saleRepository_;
    const std::shared_ptr<SaleRecorder> recorder_;
    bool isListStale_ = true;
    bool isCreatingSale_ = false;
};

}  // namespace korvala
