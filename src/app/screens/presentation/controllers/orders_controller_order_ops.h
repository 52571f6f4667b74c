#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core_next/domain/services/mixed_payment_calculator.h"
#include "domain/models/money_cents.h"
#include "domain/models/settings.h"
#include "domain/repositories/customer_entity.h"
#include "domain/repositories/order_entity.h"
#include "domain/repositories/sale_entity.h"
#include "platform/json.h"
#include "presentation/controllers/orders_controller.h"

namespace korvala {

struct AuthorizedCardPayment;

// What the order's label and receipt are printed from.
struct OrderPrintRequest {
    std::optional<CustomerEntity> customer;
    OrderEntity order;
    // The print lines ("product_name", "product_id", "barcode", "quantity", "unit_price").
    std::vector<Json> items;
    QString note;
    QString method;
    // Only for "karma": its cash applied, card and debt go on the receipt and the label.
    std::optional<MixedPaymentResult> breakdown;
    MoneyCents paid;
    MoneyCents total;
    // What the customer owed before this order.
    MoneyCents previousDebt;
    bool printLabel = false;
    int labelCopies = 1;
    bool printReceipt = false;
    int receiptCopies = 1;
    // None: the controller's own are read.
    std::optional<Settings> settings;
};

// The saving of one order from the wizard: the stock check, the order with its sale record,
// the card on the terminal and the prints. Only recordOrderPayment changes the list, and only
// after the order's transaction committed. Main thread; the controller is kept alive by each call.
class OrdersControllerOrderOps {
public:
    static inline const QString cash = QStringLiteral("cash");
    static inline const QString card = QStringLiteral("card");
    static inline const QString debt = QStringLiteral("debt");
    static inline const QString vadeli = QStringLiteral("vadeli");
    static inline const QString karma = QStringLiteral("karma");

    explicit OrdersControllerOrderOps(std::shared_ptr<OrdersController> controller);

    // Creates `order` (a new one, or a revision flag without `revised`) or revises it, with its
    // stock moves and sale record in one transaction; the saved order is then listed first (a
    // revision keeps its place). A new order whose id is already stored is read back and
    // nothing more is written: a retried save never takes the stock twice. Refusals are
    // rethrown and leave the list as it was; the audit's failure is only logged.
    QCoro::Task<OrderEntity> recordOrderPayment(QString customerId, std::optional<OrderEntity> revised, bool isRevision,
                                                OrderEntity order, std::optional<Json> metadata, MoneyCents paid,
                                                MoneyCents total, QString method);
    // The terminal's refusals pass on unchanged.
    QCoro::Task<AuthorizedCardPayment> authorizeCardPayment(QString idempotencyKey, MoneyCents amount);
    // Throws what the journal refused.
    void commitCardPayment(const AuthorizedCardPayment& payment, const QString& orderId);
    void markUnreconciled(const AuthorizedCardPayment& payment, const QString& error);
    // A new order line by line; a revision only for what it adds beyond the stored lines.
    // Throws the refusal; writes nothing.
    void verifyStockAvailability(const std::vector<SaleItemInput>& lines, const std::optional<OrderEntity>& revised);
    // The label before the receipt, each one job; never throws. Why a print asked for was not
    // queued (no settings, a refused job), or none when every one asked for was.
    QCoro::Task<std::optional<QString>> queueOrderPrints(OrderPrintRequest request);

    // The label's "Ödendi", "Kısmi Ödeme", "Kısmi Ödeme (Borç: ₺30.00)" or "Vadeli".
    static QString labelPaymentStatus(const QString& method, MoneyCents paid, MoneyCents total, MoneyCents debtShare);
    static bool isOnAccount(const QString& method) { return method == debt || method == vadeli; }

private:
    void placeInList(const OrderEntity& saved, bool isRevision);
    void auditSave(const OrderEntity& saved, const QString& customerId, MoneyCents total, bool isRevision);

    const std::shared_ptr<OrdersController> controller_;
};

}  // namespace korvala
