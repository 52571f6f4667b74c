/*
 * Defines the events of an order's life, from creation to delivery or cancellation. Each event
 * class combines the event base with the contact fields, and the ready, shipped and delivered ones
 * add the settlement fields. The two field structs are ordinary bases without virtual functions,
 * so one function taking a reference to such a struct can serve several event classes.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "domain/events/domain_event.h"

namespace korvala {

// Who an order notice goes to; shared by every order event.
struct OrderContactFields {
    QString orderNumber;  // may be empty
    QString customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> notes;
};

// The money of an order at a status change. Amounts are lira.
struct OrderSettlementFields {
    // The amounts start at 0, so one that was not filled in looks the same as a real zero.
    double totalAmount = 0;
    double discountAmount = 0;
    double paidAmount = 0;
    double debtAmount = 0;
    std::optional<QString> paymentStatus;  // "Ödendi", "Kısmi Ödeme" or "Vadeli"
    QStringList itemNames;
    std::optional<QString> paymentMethod;
};

// Declares its own amounts instead of using OrderSettlementFields. Payment method and status are
// plain strings here, so a missing one shows as empty text, where the settlement struct has an
// unset optional.
class OrderCreatedEvent final : public DomainEvent, public OrderContactFields {
public:
    OrderCreatedEvent() : DomainEvent(EventType::orderCreated) {}
    static const char* staticTypeName() { return "OrderCreatedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QStringList items;
    // Nothing in this class computes it from the other amounts; whoever fills in the event must
    // set it.
    double remainingDebt = 0;  // total − paid, never below 0
    double discountAmount = 0;
    double paidAmount = 0;
    double totalAmount = 0;
    QString paymentMethod;
    QString paymentStatus;  // "Ödendi", "Kısmi Ödeme" or "Vadeli"
};

// Carries the contact fields alone, so a listener gets no amounts or item names from it.
class OrderPreparingEvent final : public DomainEvent, public OrderContactFields {
public:
    OrderPreparingEvent() : DomainEvent(EventType::orderPreparing) {}
    static const char* staticTypeName() { return "OrderPreparingEvent"; }
    const char* typeName() const override { return staticTypeName(); }
};

class OrderCancelledEvent final : public DomainEvent, public OrderContactFields {
public:
    OrderCancelledEvent() : DomainEvent(EventType::orderCancelled) {}
    static const char* staticTypeName() { return "OrderCancelledEvent"; }
    const char* typeName() const override { return staticTypeName(); }
};

// The first of the three status events that also carry the order's money and item names.
class OrderReadyEvent final : public DomainEvent, public OrderContactFields, public OrderSettlementFields {
public:
    OrderReadyEvent() : DomainEvent(EventType::orderReady) {}
    static const char* staticTypeName() { return "OrderReadyEvent"; }
    const char* typeName() const override { return staticTypeName(); }
};

class OrderShippedEvent final : public DomainEvent, public OrderContactFields, public OrderSettlementFields {
public:
    OrderShippedEvent() : DomainEvent(EventType::orderShipped) {}
    static const char* staticTypeName() { return "OrderShippedEvent"; }
    const char* typeName() const override { return staticTypeName(); }
};

class OrderDeliveredEvent final : public DomainEvent, public OrderContactFields, public OrderSettlementFields {
public:
    OrderDeliveredEvent() : DomainEvent(EventType::orderDelivered) {}
    static const char* staticTypeName() { return "OrderDeliveredEvent"; }
    const char* typeName() const override { return staticTypeName(); }
};

}  // namespace korvala
