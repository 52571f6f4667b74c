/*
 * Records sales, returns and later payments through the recorder and publishes the list of sales
 * as its state. Writes pass through runWrite(), which turns a failure into the list's error state
 * and rethrows; once a write is stored, its audit event is logged, the list is marked stale and
 * the afterWrite hook runs, in that order. The list itself is read only when list() finds it
 * stale. The receipt coroutines hand a sale to the printing service and settle the receipt row
 * kept for it, and queuePendingReceipts() sends rows left from an earlier run down the same path.
 */
#include "presentation/controllers/sales_controller.h"

#include <QDebug>

#include "config/number_formatting.h"
#include "domain/models/auth_user.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_sale_repository.h"
#include "infrastructure/database/database_write_gate.h"
#include "infrastructure/printing/printing_application_service.h"
#include "infrastructure/services/audit_service.h"
#include "platform/scoped_flag.h"
#include "presentation/controllers/controller_errors.h"

namespace korvala {


SalesController::SalesController(SalesControllerServices services, std::shared_ptr<ISaleRepository> sales,
                                 std::shared_ptr<SaleRecorder> recorder)
    : StateNotifier<SalesListValue>(SalesListValue::loading()),
      services_(std::move(services)),
      saleRepository_(std::move(sales)),
      recorder_(std::move(recorder)) {}

// Starts from a plain loading value, whereas markListStale() derives its loading value from the
// current state so that the last list stays available.
void SalesController::build() {
    isListStale_ = true;
    setState(SalesListValue::loading());
}

const SalesListValue& SalesController::list() {
    if (!isListStale_) return state();
    // Lowered before the read, so a read that fails is not repeated by each later call; the error
    // stays until build() or a stored write marks the list stale again.
    isListStale_ = false;
    try {
        setState(SalesListValue::data(saleRepository_->findAll()));
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesController] reading the sales failed:" << userMessageOf(error);
        setState(state().toError(userMessageOf(error), std::current_exception()));
    }
    return state();
}

SaleActor SalesController::requireActor() const {
    const std::shared_ptr<const AuthUser> user = services_.currentUser();
    if (!user) throw StateError(QStringLiteral("Oturum açmış kullanıcı bulunamadı; işlem yapılamaz."));
    return {user->id, user->name, userRoleName(user->role)};
}

// Returns and later payments name whoever is signed in; the engine decides whether nobody may.
SaleActor SalesController::currentActor() const {
    const std::shared_ptr<const AuthUser> user = services_.currentUser();
    if (!user) return {};
    return {user->id, user->name, userRoleName(user->role)};
}

// Runs one write with the list loading; a failure becomes the list's error (the last sales kept)
// and reaches the caller.
template <class Work>
void SalesController::runWrite(Work&& work) {
    // On success the state is left loading; the caller has to follow with markListStale(), which
    // also makes the next list() read again.
    setState(state().toLoading());
    try {
        work();
    } catch (const std::exception& error) {
        setState(state().toError(userMessageOf(error), std::current_exception()));
        // Rethrows the same exception, so the caller's audit, stale mark and afterWrite hook are
        // skipped for a write that failed.
        throw;
    }
}

RecordedSale SalesController::createSale(const SaleCart& cart, const SalePayment& payment) {
    // Refused before runWrite(), so a second call does not disturb the state of the sale already
    // running.
    if (isCreatingSale_) throw StateError(QStringLiteral("Satış işlemi zaten devam ediyor."));
    // Held until the function is left by return or exception, so a call made from a state listener
    // or from the afterWrite hook is refused as well.
    const ScopedFlag busy(isCreatingSale_);
    RecordedSale recorded;
    runWrite([&] {
        // Comes before the recorder is touched: when the gate throws, nothing has been recorded.
        assertCutoffMaintenanceWritePermitted(QStringLiteral("SalesController.createSale"));
        // The actor is the signed-in user on both engines; nobody signed in records nothing.
        recorded = recorder_->record(cart, payment, requireActor());
    });
    auditSaleCreated(recorded);
    markListStale();
    finishWrite();
    return recorded;
}

void SalesController::auditSaleCreated(const RecordedSale& recorded) {
    try {
        AuditEventDetails details;
        details.entityId = recorded.sale.id;
        details.newValue = QStringLiteral("Miktar: ") + NumberFormatting::kurusToTurkishCurrency(recorded.total.value()) +
                           QStringLiteral(", Yöntem: ") + recorded.sale.paymentMethod;
        services_.audit()->logEvent(QStringLiteral("sale"), QStringLiteral("sale_created"), details);
    } catch (const std::exception& error) {
        // The sale is stored by now, so a failed audit entry goes to the log and does not reach
        // the caller as a failed sale.
        qDebug().noquote() << QStringLiteral("Failed to log sale_created audit event: ") + userMessageOf(error);
    }
}

// Reading every sale after every write costs more than the write on a shop's file; the list
// is read again when someone asks for it. A failing read is then the list's error, never the
// write's: the write is stored, and reporting it as failed would make the cashier pay again.
void SalesController::markListStale() {
    isListStale_ = true;
    setState(state().toLoading());
}

// The customer and product screens follow the engine's notices by themselves.
void SalesController::finishWrite() {
    // The hook is optional, and calling an empty std::function would throw after the write had
    // already been stored.
    if (services_.afterWrite) services_.afterWrite();
}

QCoro::Task<AuthorizedCardPayment> SalesController::authorizeCardPayment(QString idempotencyKey, MoneyCents amount) {
    // The local shared pointer keeps the service alive while the coroutine is suspended; the key
    // is taken by value for the same reason.
    const std::shared_ptr<PhysicalCardPaymentService> service = services_.cards();
    co_return co_await service->authorize(std::move(idempotencyKey), amount);
}

QCoro::Task<> SalesController::queueSaleReceipt(SaleEntity sale, std::vector<Json> lines,
                                                std::optional<CustomerEntity> customer, Settings settings,
                                                std::optional<Json> paymentBreakdown, bool isReprint) {
    const std::shared_ptr<PrintingApplicationService> service = services_.printing();
    // Thrown ahead of the try block, so the receipt row is not settled and a later
    // queuePendingReceipts() can still find it.
    if (!service) throw StateError(QStringLiteral("Yazdırma servisi hazır değil."));
    // Copied out because the sale is moved into the call below, while both settling paths still
    // need its id.
    const QString saleId = sale.id;
    // Settled either way: a refusal is reported where it happens, and a row kept for it would
    // print the receipt at some later start, long after the sale.
    try {
        co_await service->queueSaleReceipt(std::move(sale), std::move(lines), std::move(customer), std::move(settings),
                                           std::move(paymentBreakdown), isReprint);
    } catch (...) {
        // A reprint leaves the row alone, since the row stands for the sale's first receipt.
        if (!isReprint) settleReceipt(saleId);
        throw;
    }
    if (!isReprint) settleReceipt(saleId);
}

// A row a failure here leaves finds the job at the next start and goes.
void SalesController::settleReceipt(const QString& saleId) {
    // Errors stop here because one caller is inside a catch block, where a second exception would
    // replace the printing error about to be rethrown.
    try {
        recorder_->settleReceipt(saleId);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[SalesController] settling the receipt of" << saleId << "failed:" << userMessageOf(error);
    }
}

QCoro::Task<int> SalesController::queuePendingReceipts(Settings settings, ReceiptProductLookup productOf) {
    const std::vector<PendingSaleReceipt> pending = recorder_->pendingReceipts();
    int queued = 0;
    for (const PendingSaleReceipt& receipt : pending) {
        // Each receipt has its own try block, so one that fails does not hold up those after it.
        try {
            std::optional<SaleEntity> sale;
            // With printing off the sale is not even read; the empty optional then takes the same
            // path as a sale that no longer exists, and the row is settled. A read that throws
            // goes to the catch below instead and leaves the row in place.
            if (settings.printReceipt) sale = saleRepository_->findById(receipt.saleId);
            if (!sale) {
                recorder_->settleReceipt(receipt.saleId);
                qDebug().noquote() << "[SalesController] receipt of" << receipt.saleId << "dropped"
                                   << (settings.printReceipt ? "(no such sale)" : "(printing off)");
                continue;
            }
            std::optional<CustomerEntity> customer;
            // Only a sale without a customer id gets the walk-in customer made here. Otherwise the
            // customer argument stays empty and the id travels inside the sale.
            if (sale->customerId.isEmpty()) {
                CustomerEntity walkIn;
                walkIn.name = QStringLiteral("Genel Müşteri");
                walkIn.createdAt = SystemClock::instance().now();
                customer = walkIn;
            }
            // Built before the next statement, which moves the sale away.
            std::vector<Json> lines = saleReceiptLines(*sale, productOf);
            // The reprint flag is left at false, so this call settles the row whether the service
            // accepts or refuses the receipt. Settings are copied because the next round needs
            // them again.
            co_await queueSaleReceipt(std::move(*sale), std::move(lines), std::move(customer), settings,
                                      receipt.paymentBreakdown);
            // Reached only when queueing did not throw; dropped receipts are not counted.
            ++queued;
        } catch (const std::exception& error) {
            qWarning().noquote() << "[SalesController] queueing the receipt of" << receipt.saleId
                                 << "failed:" << userMessageOf(error);
        }
    }
    co_return queued;
}

void SalesController::returnItems(const ReturnItemsInput& input) {
    runWrite([&] {
        assertCutoffMaintenanceWritePermitted(QStringLiteral("SalesController.returnItems"));
        const SaleActor actor = currentActor();
        ReturnItemsInput request = input;
        request.idempotencyKey = input.idempotencyKey.trimmed();
        // A key of spaces counts as missing. For sale "S1" and a fresh key "k9" the request gets
        // "ref-S1-k9". Each call without a key makes a new one, so a caller that wants a repeat
        // recognised as the same return must send its own key, as SaleReturnForm does.
        if (request.idempotencyKey.isEmpty()) {
            request.idempotencyKey = QStringLiteral("ref-") + input.saleId + QLatin1Char('-') +
                                     services_.newKey();
        }
        recorder_->returnItems(request, actor);
    });
    // Logs the caller's input, so a key generated above does not appear in the audit event.
    auditReturn(input);
    markListStale();
    finishWrite();
}

void SalesController::auditReturn(const ReturnItemsInput& input) {
    try {
        AuditEventDetails details;
        details.entityId = input.saleId;
        details.notes = QStringLiteral("Satıştan iade alındı: ") + input.saleId + QStringLiteral(", Yöntem: ") +
                        input.refundMethod + QStringLiteral(", Gerekçe: ") + input.reason;
        services_.audit()->logEvent(QStringLiteral("sale"), QStringLiteral("items_returned"), details);
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Failed to log items_returned audit event: ") + userMessageOf(error);
    }
}

void SalesController::recordPartialPayment(const PartialPaymentInput& input) {
    // Declared outside the lambda because the audit entry needs the sale after the write has
    // finished.
    std::optional<SaleEntity> sale;
    runWrite([&] {
        assertCutoffMaintenanceWritePermitted(QStringLiteral("SalesController.recordPartialPayment"));
        const SaleActor actor = currentActor();
        // Read before the payment is recorded, so a failing read stops the payment. A sale that is
        // not found does not: the recorder still gets the input and decides.
        sale = saleRepository_->findById(input.saleId);
        recorder_->recordLaterPayment(input, actor);
    });
    auditPartialPayment(input, sale);
    markListStale();
    finishWrite();
}

void SalesController::auditPartialPayment(const PartialPaymentInput& input, const std::optional<SaleEntity>& sale) {
    try {
        // A missing sale is treated like one without a customer and is logged under the walk-in
        // name. A customer id that finds nobody, or somebody without a name, is logged as unknown.
        const QString customerId = sale ? sale->customerId : QString();
        QString customerName = QStringLiteral("Genel Müşteri");
        if (!customerId.isEmpty()) {
            // Inside the try block, so a failed customer lookup costs only the audit entry and not
            // the stored payment.
            const std::optional<CustomerEntity> customer = services_.customers()->findById(customerId);
            customerName = customer && !customer->name.isEmpty() ? customer->name : QStringLiteral("Bilinmeyen Müşteri");
        }
        services_.audit()
            ->logPayment(customerId, customerName,
                         QStringLiteral("Kısmi Ödeme (") + input.paymentMethod + QStringLiteral(") - Satış ID: ") +
                             input.saleId,
                         input.amount.toLira());
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Failed to log partial payment audit event: ") + userMessageOf(error);
    }
}

// Reads straight from the repository: the published list is neither used nor changed, and a read
// error goes to the caller.
std::optional<SaleEntity> SalesController::findSaleById(const QString& saleId) {
    return saleRepository_->findById(saleId);
}

}  // namespace korvala
