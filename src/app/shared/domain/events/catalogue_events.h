#pragma once

#include <QString>

#include "domain/events/domain_event.h"

namespace korvala {

// A product was added, edited or removed outside a sale.
class ProductChangedEvent final : public DomainEvent {
public:
    ProductChangedEvent() : DomainEvent(EventType::productChanged) {}
    static const char* staticTypeName() { return "ProductChangedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString productId;  // empty when several changed at once
};

// A customer's record was added, edited or removed.
class CustomerChangedEvent final : public DomainEvent {
public:
    CustomerChangedEvent() : DomainEvent(EventType::customerChanged) {}
    static const char* staticTypeName() { return "CustomerChangedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString customerId;  // empty when several changed at once
};

}  // namespace korvala
