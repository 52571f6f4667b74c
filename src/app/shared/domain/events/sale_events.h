#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "domain/events/domain_event.h"

namespace korvala {

// A counter sale was committed. Amounts are lira.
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
    double totalAmount = 0;
    double paidAmount = 0;
    double discountAmount = 0;
};

// Writing a validated sale failed; published outside any transaction.
class SaleFailedEvent final : public DomainEvent {
public:
    SaleFailedEvent() : DomainEvent(EventType::saleCancelled) {}
    static const char* staticTypeName() { return "SaleFailedEvent"; }
    const char* typeName() const override { return staticTypeName(); }
};

}  // namespace korvala
