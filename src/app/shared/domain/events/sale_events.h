#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "domain/events/domain_event.h"

namespace korvala {

// A counter sale was committed. It names what changed, never its amounts: a listener that
// needs them reads the sale by id.
class SaleCreatedEvent final : public DomainEvent {
public:
    SaleCreatedEvent() : DomainEvent(EventType::saleCreated) {}
    static const char* staticTypeName() { return "SaleCreatedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString customerId;  // empty for a walk-in sale
    QStringList items;   // display lines of the sold items
    QString paymentMethod;
    QString saleId;
    // Derived from the sale id by the sales service; listeners use it only when saleId is empty.
    std::int64_t saleNumber = 0;
    // The cart's key: the counter that rang the sale up knows it before the id exists.
    QString idempotencyKey;
    // The products whose stock the sale moved.
    QStringList productIds;
};

// A recorded sale changed afterwards: items taken back or a later payment.
class SaleChangedEvent final : public DomainEvent {
public:
    SaleChangedEvent() : DomainEvent(EventType::saleChanged) {}
    static const char* staticTypeName() { return "SaleChangedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString saleId;
    QString customerId;  // empty for a walk-in sale
    // The products taken back into stock; empty for a payment.
    QStringList productIds;
};

// Writing a validated sale failed; published outside any transaction.
class SaleFailedEvent final : public DomainEvent {
public:
    SaleFailedEvent() : DomainEvent(EventType::saleCancelled) {}
    static const char* staticTypeName() { return "SaleFailedEvent"; }
    const char* typeName() const override { return staticTypeName(); }
};

}  // namespace korvala
