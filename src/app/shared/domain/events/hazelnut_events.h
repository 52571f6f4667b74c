#pragma once

#include <QString>
#include <optional>

#include "domain/events/domain_event.h"

namespace korvala {

// A hazelnut lot was taken into escrow. Weights are kilograms.
class HazelnutEscrowCreatedEvent final : public DomainEvent {
public:
    HazelnutEscrowCreatedEvent() : DomainEvent(EventType::hazelnutEscrowCreated) {}
    static const char* staticTypeName() { return "HazelnutEscrowCreatedEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString escrowId;
    QString customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    // The weighing ticket's number; the customer notice shows it as the receipt number.
    std::optional<QString> ticketNumber;
    double grossKg = 0;
    double tareKg = 0;
    double netKg = 0;
    int sackCount = 0;
    double rendiment = 0;
    double remainingKg = 0;               // of this lot
    double customerTotalRemainingKg = 0;  // over all open lots of the customer
    std::optional<QString> warehouseName;
    std::optional<QString> notes;
};

// Escrowed hazelnuts were priced (cut) or bought outright. Amounts are lira.
class HazelnutPriceCutEvent final : public DomainEvent {
public:
    HazelnutPriceCutEvent() : DomainEvent(EventType::hazelnutPriceCut) {}
    static const char* staticTypeName() { return "HazelnutPriceCutEvent"; }
    const char* typeName() const override { return staticTypeName(); }

    QString customerId;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    double cutKg = 0;
    double rendiment = 0;
    double basePriceForRendiment50 = 0;
    double effectivePrice = 0;
    double totalAmount = 0;
    QString settlementType;  // "CASH_PAID", "OFFSET_DEBT" or "ACCOUNT_CREDIT"
    double remainingEscrowKg = 0;
    std::optional<QString> notes;
};

}  // namespace korvala
