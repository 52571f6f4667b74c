#pragma once

#include <QString>

namespace korvala {

// What happened, as listeners and logs name it. Values are never renumbered.
enum class EventType {
    saleCreated = 0,
    saleCancelled = 1,
    paymentAdded = 2,
    stockChanged = 3,
    debtCreated = 4,
    collectionRecorded = 5,
    orderCreated = 6,
    orderPreparing = 7,
    orderReady = 8,
    orderShipped = 9,
    orderDelivered = 10,
    orderCancelled = 11,
    hazelnutEscrowCreated = 12,
    hazelnutPriceCut = 13,
    saleChanged = 14,
    productChanged = 15,
    customerChanged = 16,
    cashDrawerChanged = 17,
};

// The member's own name ("saleCreated").
QString eventTypeName(EventType type);

}  // namespace korvala
