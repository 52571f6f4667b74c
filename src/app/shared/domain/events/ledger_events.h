/*
 * Defines the ledger's events as plain data carriers: the constructor fixes the event type, and
 * the public fields are filled in before publishing. Only the payment event is open to
 * subclassing, and its subclass shares its type.
 */
#pragma once

#include <QString>

#include "domain/events/domain_event.h"

namespace korvala {

// A payment was added to the ledger.
class PaymentAddedEvent : public DomainEvent {
public:
    explicit PaymentAddedEvent(QString status = {}) : DomainEvent(EventType::paymentAdded), paymentStatus(std::move(status)) {}
    static const char* staticTypeName() { return "PaymentAddedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString paymentStatus;
};

// What the ledger posting service publishes for every recorded payment.
class PaymentRecordedEvent final : public PaymentAddedEvent {
public:
    // type() stays paymentAdded, so code that switches on it sees this class and its base alike;
    // typeName() tells them apart.
    PaymentRecordedEvent() : PaymentAddedEvent(QStringLiteral("recorded")) {}
    // Hides the base's function. publish<T>() reads T::staticTypeName(), so without it the
    // declared name would be the base's.
    static const char* staticTypeName() { return "PaymentRecordedEvent"; }
    const char* typeName() const override { return staticTypeName(); }
};

// Carries the product's id but no quantity, so a listener that needs the stock level must look it
// up.
class StockChangedEvent final : public DomainEvent {
public:
    StockChangedEvent() : DomainEvent(EventType::stockChanged) {}
    static const char* staticTypeName() { return "StockChangedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString productId;
};

class CollectionRecordedEvent final : public DomainEvent {
public:
    CollectionRecordedEvent() : DomainEvent(EventType::collectionRecorded) {}
    static const char* staticTypeName() { return "CollectionRecordedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString transactionId;
    QString customerId;
};

// A debt entered by hand (type debtCreated).
class ManualDebtAddedEvent final : public DomainEvent {
public:
    ManualDebtAddedEvent() : DomainEvent(EventType::debtCreated) {}
    static const char* staticTypeName() { return "ManualDebtAddedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString transactionId;
    QString customerId;
    QString notes;  // trimmed by the publisher
};

}  // namespace korvala
