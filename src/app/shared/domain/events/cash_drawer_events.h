#pragma once

#include <QString>

#include "domain/events/domain_event.h"

namespace korvala {

// The drawer of one shop day changed: its count, its opening cash or its cash expenses.
class CashDrawerChangedEvent final : public DomainEvent {
public:
    CashDrawerChangedEvent() : DomainEvent(EventType::cashDrawerChanged) {}
    static const char* staticTypeName() { return "CashDrawerChangedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString dayKey;  // "yyyy-MM-dd", local
};

}  // namespace korvala
