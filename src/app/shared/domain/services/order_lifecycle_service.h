#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "domain/repositories/order_entity.h"
#include "domain/repositories/sale_entity.h"
#include "platform/json.h"

namespace korvala {

class EventPublisher;
class IDbTransactionRunner;
class IOrderRepository;
class InventoryService;
class PaymentService;
class TelemetrySink;

// Creates and revises orders together with their stock moves and ledger rows, each in one
// transaction of the runner. Works through interfaces only, so it runs on either database.
class OrderLifecycleService {
public:
    struct Dependencies {
        IDbTransactionRunner& transactions;
        IOrderRepository& orders;
        InventoryService& inventory;
        PaymentService& payments;
        EventPublisher& events;
        TelemetrySink& telemetry;
    };
    // Everything referenced must outlive the service.
    explicit OrderLifecycleService(Dependencies dependencies) : deps_(dependencies) {}

    // The stored order as read back, with its number. `itemLines` only go into the event.
    OrderEntity createOrder(const QStringList& itemLines, const OrderEntity& order, const std::optional<Json>& metadata,
                            const QString& paymentMethod, double paidAmount, double totalAmount);
    OrderEntity reviseOrder(const OrderEntity& order, const std::optional<Json>& metadata,
                            const QString& paymentMethod, double paidAmount, double totalAmount);

    // Stock lines of an order's item maps; lines without a product or quantity are left out.
    // Throws ArgumentError for a quantity or price that is neither a number nor missing.
    static std::vector<SaleItemInput> toSaleItemInputs(const std::vector<Json>& items);
    // "Ödendi", "Kısmi Ödeme" or "Vadeli".
    static QString paymentStatusLabel(double paidAmount, double totalAmount);

private:
    Dependencies deps_;
};

}  // namespace korvala
