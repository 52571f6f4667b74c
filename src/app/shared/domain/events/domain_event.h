#pragma once

#include "domain/events/event_type.h"
#include "platform/timestamp.h"

namespace korvala {

// Base of every domain event. Events are immutable once published: the publisher shares one
// instance between its history, held lists and every listener.
//
// Each concrete event class provides `static const char* staticTypeName()` (its class name),
// which the publisher uses to route listeners by declared type.
class DomainEvent {
public:
    virtual ~DomainEvent() = default;

    EventType type() const { return type_; }
    // Set at construction from the system clock; publishers with an injected clock overwrite it.
    Timestamp createdAt;

    // The class name of the run-time type ("SaleCreatedEvent").
    virtual const char* typeName() const = 0;
    static const char* staticTypeName() { return "DomainEvent"; }

protected:
    explicit DomainEvent(EventType type) : createdAt(SystemClock::instance().now()), type_(type) {}
    DomainEvent(const DomainEvent&) = default;
    DomainEvent& operator=(const DomainEvent&) = default;

private:
    EventType type_;
};

}  // namespace korvala
