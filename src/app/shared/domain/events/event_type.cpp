/*
 * Turns an event type into the text of its own enumerator through a switch, with a fixed word for
 * a value that has no enumerator.
 */
#include "domain/events/event_type.h"

namespace korvala {

QString eventTypeName(EventType type) {
    // There is no default case, so a compiler that checks switches over enums can warn when a new
    // enumerator is not handled here. A default would silence that warning and let the new type
    // come out as the fallback text.
    switch (type) {
        case EventType::saleCreated: return QStringLiteral("saleCreated");
        case EventType::saleCancelled: return QStringLiteral("saleCancelled");
        case EventType::paymentAdded: return QStringLiteral("paymentAdded");
        case EventType::stockChanged: return QStringLiteral("stockChanged");
        case EventType::debtCreated: return QStringLiteral("debtCreated");
        case EventType::collectionRecorded: return QStringLiteral("collectionRecorded");
        case EventType::orderCreated: return QStringLiteral("orderCreated");
        case EventType::orderPreparing: return QStringLiteral("orderPreparing");
        case EventType::orderReady: return QStringLiteral("orderReady");
        case EventType::orderShipped: return QStringLiteral("orderShipped");
        case EventType::orderDelivered: return QStringLiteral("orderDelivered");
        case EventType::orderCancelled: return QStringLiteral("orderCancelled");
        case EventType::hazelnutEscrowCreated: return QStringLiteral("hazelnutEscrowCreated");
        case EventType::hazelnutPriceCut: return QStringLiteral("hazelnutPriceCut");
        case EventType::saleChanged: return QStringLiteral("saleChanged");
        case EventType::productChanged: return QStringLiteral("productChanged");
        case EventType::customerChanged: return QStringLiteral("customerChanged");
        case EventType::cashDrawerChanged: return QStringLiteral("cashDrawerChanged");
    }
    // Reached only when no case matches, for example for an EventType cast from 18, as the
    // enumerators run from 0 to 17.
    return QStringLiteral("unknown");
}

}  // namespace korvala
