/*
 * Saves one order from the wizard through the controller's services, then shows the stored result
 * in the controller's list and writes it to the audit. The list is changed as the last step before
 * the audit, from the order the store gave back, so a refusal earlier on leaves it alone. The card
 * calls and the stock check pass straight to their own service, looked up afresh on each call.
 * Printing runs by another rule: it is asked for separately and hands its failures back as text.
 */
#include "presentation/controllers/orders_controller_order_ops.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>
#include <algorithm>

#include "config/number_formatting.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/services/inventory_service.h"
#include "domain/services/order_lifecycle_service.h"
#include "infrastructure/bootstrap/error_boundary.h"
#include "infrastructure/printing/printing_application_service.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/errors.h"
#include "presentation/controllers/orders_notification_helpers.h"

namespace korvala {

namespace {

// An unset source and a source that yields null end alike, in a StateError such as
// "inventory_service_unavailable". The caller holds the returned pointer, so the service lives at
// least that long.
template <class T>
std::shared_ptr<T> need(const std::function<std::shared_ptr<T>()>& source, const char* name) {
    std::shared_ptr<T> service = source ? source() : nullptr;
    if (!service) throw StateError(QString::fromLatin1(name) + QStringLiteral("_unavailable"));
    return service;
}

// Always a point and two decimals, without grouping: 1234.5 lira gives "1234.50".
QString pointAmount(MoneyCents amount) { return QString::number(amount.toLira(), 'f', 2); }

// The lira the legacy print payloads carry.
Json breakdownPayload(const MixedPaymentResult& result) {
    return Json{{"cash_applied", result.cashApplied.toLira()}, {"card", result.card.toLira()}, {"debt", result.debt.toLira()}};
}

}  // namespace

OrdersControllerOrderOps::OrdersControllerOrderOps(std::shared_ptr<OrdersController> controller)
    : controller_(std::move(controller)) {}

QCoro::Task<OrderEntity> OrdersControllerOrderOps::recordOrderPayment(QString customerId, std::optional<OrderEntity> revised,
                                                                      bool isRevision, OrderEntity order,
                                                                      std::optional<Json> metadata, MoneyCents paid,
                                                                      MoneyCents total, QString method) {
    // Kept in the coroutine's frame, so the controller outlives the wait below even if its other
    // owners let go.
    const std::shared_ptr<OrdersController> keep = controller_;
    // placeInList rebuilds the list from its latest value, so a load still under way is waited for
    // first.
    co_await controller_->awaitPendingLoad();
    // Only the presence of `revised` counts here; the values written come from `order`. This one
    // flag then steers the write check, the save, the list and the audit alike.
    const bool revises = isRevision && revised.has_value();
    const OrdersController::Services& services = controller_->services_;
    if (services.assertWritable) {
        services.assertWritable(revises ? QStringLiteral("OrdersController.reviseOrder")
                                        : QStringLiteral("OrdersController.createOrder"));
    }
    // Nothing from here to the end awaits, so the id check, the write and the list change run in
    // one go on the main thread.
    IOrderRepository& repository = controller_->requireRepository();
    // Looked up before the branches, so a missing service also fails the retry that would merely
    // read the stored order back.
    const std::shared_ptr<OrderLifecycleService> lifecycle = need(services.lifecycle, "order_lifecycle_service");
    OrderEntity saved;
    if (revises) {
        saved = lifecycle->reviseOrder(order, metadata, method, paid.toLira(), total.toLira());
    } else if (repository.exists(order.id)) {
        // A save the wizard already made: the stored order is the answer.
        std::optional<OrderEntity> stored = repository.findById(order.id);
        if (!stored) throw StateError(QStringLiteral("Sipariş bulunamadı: ") + order.id);
        saved = std::move(*stored);
    } else {
        // Only a creation is given the item texts; a revision goes without them.
        saved = lifecycle->createOrder(OrdersNotificationOps::formatOrderItems(order.items), order, metadata, method,
                                       paid.toLira(), total.toLira());
    }
    placeInList(saved, revises);
    auditSave(saved, customerId, total, revises);
    co_return saved;
}

// Works on a copy of the rows and hands it over whole. With no list yet it starts empty, so the
// list then holds just this order. From A, B, C: revising B gives A, B, C with the new B, creating
// D gives D, A, B, C.
void OrdersControllerOrderOps::placeInList(const OrderEntity& saved, bool isRevision) {
    const std::optional<OrderList> current = controller_->state().latest();
    std::vector<OrderEntity> rows = current ? current->items() : std::vector<OrderEntity>();
    const auto same = [&saved](const OrderEntity& row) { return row.id == saved.id; };
    const auto at = std::find_if(rows.begin(), rows.end(), same);
    // A revised order that is not in the loaded rows has no place to keep and goes to the front
    // like a new one.
    if (isRevision && at != rows.end()) {
        *at = saved;
    } else {
        // A read-back order may already be listed; its old row goes first, so the id never stands
        // twice.
        std::erase_if(rows, same);
        rows.insert(rows.begin(), saved);
    }
    controller_->setOrdersData(std::move(rows));
}

void OrdersControllerOrderOps::auditSave(const OrderEntity& saved, const QString& customerId, MoneyCents total,
                                         bool isRevision) {
    QString name = saved.customerName.value_or(QString());
    // An absent name and an empty one fall back the same way: to the customer id, and without that
    // to the fixed text.
    if (name.isEmpty()) name = customerId;
    if (name.isEmpty()) name = QStringLiteral("Genel Müşteri");
    controller_->auditEvent(isRevision ? QStringLiteral("order_updated") : QStringLiteral("order_created"), saved.id,
                            QStringLiteral("Tutar: ") + NumberFormatting::kurusToTurkishCurrency(total.value()) + QStringLiteral(", Müşteri: ") + name,
                            (isRevision ? QStringLiteral("Sipariş güncellendi: ") : QStringLiteral("Yeni sipariş oluşturuldu: ")) +
                                saved.id,
                            QStringLiteral("orders_controller"));
}

QCoro::Task<AuthorizedCardPayment> OrdersControllerOrderOps::authorizeCardPayment(QString idempotencyKey, MoneyCents amount) {
    const std::shared_ptr<OrdersController> keep = controller_;
    // Held until the charge ends, so the service cannot go away while the terminal is awaited.
    const std::shared_ptr<PhysicalCardPaymentService> cards =
        need(controller_->services_.cards, "physical_card_payment_service");
    QCoro::Task<AuthorizedCardPayment> charge = cards->authorize(std::move(idempotencyKey), amount);
    co_return co_await std::move(charge);
}

// authorizeCardPayment stores nothing here, so the caller must carry its result to this call or to
// markUnreconciled.
void OrdersControllerOrderOps::commitCardPayment(const AuthorizedCardPayment& payment, const QString& orderId) {
    need(controller_->services_.cards, "physical_card_payment_service")->markLocalCommit(payment, orderId);
}

void OrdersControllerOrderOps::markUnreconciled(const AuthorizedCardPayment& payment, const QString& error) {
    need(controller_->services_.cards, "physical_card_payment_service")->markUnreconciled(payment, error);
}

void OrdersControllerOrderOps::verifyStockAvailability(const std::vector<SaleItemInput>& lines,
                                                       const std::optional<OrderEntity>& revised) {
    const std::shared_ptr<InventoryService> inventory = need(controller_->services_.inventory, "inventory_service");
    if (!revised) {
        inventory->verifyStockAvailability(lines);
        return;
    }
    // Read again: the list's copy may be older than what the store holds now.
    std::optional<OrderEntity> stored = controller_->requireRepository().findById(revised->id);
    // When the order is no longer stored, the caller's copy is the base. The reference holds
    // because both sources outlive the check.
    const std::vector<Json>& oldItems = stored ? stored->items : revised->items;
    inventory->verifyStockDeltaAvailability(lines, OrderLifecycleService::toSaleItemInputs(oldItems));
}

// On a total of 100.00, cash of 99.99 still reads "Ödendi", while 99.98 reads "Kısmi Ödeme". With
// "debt" and 70.00 paid, the label names the 30.00 left.
QString OrdersControllerOrderOps::labelPaymentStatus(const QString& method, MoneyCents paid, MoneyCents total,
                                                     MoneyCents debtShare) {
    const MoneyCents oneKurus = MoneyCents::fromLira(0.01);
    // A debt share counts for "karma" alone; without one, "karma" is labelled like cash or card.
    const bool onAccount = isOnAccount(method) || (method == karma && debtShare > MoneyCents::zero);
    if (!onAccount) return paid >= total - oneKurus ? QStringLiteral("Ödendi") : QStringLiteral("Kısmi Ödeme");
    if (paid <= oneKurus) return QStringLiteral("Vadeli");
    MoneyCents owed = debtShare;
    // "karma" states its own debt share; for the other on-account methods the debt is total less
    // paid, held at zero when more was paid.
    if (method != karma) owed = total > paid ? total - paid : MoneyCents::zero;
    return QStringLiteral("Kısmi Ödeme (Borç: ₺") + pointAmount(owed) + QLatin1Char(')');
}

QCoro::Task<std::optional<QString>> OrdersControllerOrderOps::queueOrderPrints(OrderPrintRequest request) {
    const std::shared_ptr<OrdersController> keep = controller_;
    // Answered before settings or service are read, so asking for no print succeeds without
    // either.
    if (!request.printLabel && !request.printReceipt) co_return std::nullopt;
    std::optional<Settings> settings = request.settings ? request.settings : controller_->getSettings();
    if (!settings) co_return QStringLiteral("Ayarlar okunamadı.");
    QStringList failures;
    std::shared_ptr<PrintingApplicationService> printing;
    try {
        printing = need(controller_->services_.printing, "printing_application_service");
    } catch (...) {
        // Both prints need this service, so its absence ends the call, as text rather than a
        // throw.
        co_return ErrorBoundary::errorText(std::current_exception());
    }
    const std::optional<Json> breakdown =
        request.breakdown ? std::optional<Json>(breakdownPayload(*request.breakdown)) : std::nullopt;
    if (request.printLabel) {
        // Each print has its own try: a refused label is noted and the receipt is still attempted.
        try {
            OrderLabelOptions options;
            options.copies = request.labelCopies;
            options.previousDebt = request.previousDebt.toLira();
            options.paymentStatusOverride = labelPaymentStatus(
                request.method, request.paid, request.total, request.breakdown ? request.breakdown->debt : MoneyCents::zero);
            QCoro::Task<PrintJobRecord> job = printing->queueOrderLabel(request.order, request.items, *settings,
                                                                        request.customer, request.paid.toLira(), options);
            // Awaited to its end before the receipt starts, which keeps the two in order.
            co_await std::move(job);
        } catch (...) {
            const QString text = ErrorBoundary::errorText(std::current_exception());
            qDebug().noquote() << "[OrdersController] Sipariş etiketi hatası: " + text;
            failures << text;
        }
    }
    if (request.printReceipt) {
        try {
            OrderReceiptOptions options;
            options.copies = request.receiptCopies;
            options.notes = request.note;
            options.paidAmount = request.paid.toLira();
            options.paymentMethod = request.method;
            options.paymentBreakdown = breakdown;
            QCoro::Task<PrintJobRecord> job =
                printing->queueOrderReceipt(request.order, request.items, request.customer, *settings, options);
            co_await std::move(job);
        } catch (...) {
            const QString text = ErrorBoundary::errorText(std::current_exception());
            qDebug().noquote() << "[OrdersController] Fiş kuyruğa alma hatası: " + text;
            failures << text;
        }
    }
    if (failures.isEmpty()) co_return std::nullopt;
    // Both prints often fail for one reason, which is then told once; two different reasons are
    // joined with the label's first.
    failures.removeDuplicates();
    co_return failures.join(QStringLiteral("; "));
}

}  // namespace korvala
