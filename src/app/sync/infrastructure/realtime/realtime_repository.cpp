/*
 * Joins both halves of a subscription: the connection gets the tenant's name, such as
 * "tenant/7/orders", while the dispatcher filters on plain "orders". Ending the returned
 * subscription removes only the listener.
 */
#include "infrastructure/realtime/realtime_repository.h"

#include "infrastructure/realtime/connection_manager.h"

namespace korvala {

ListenerSubscription RealtimeRepository::subscribeToTopic(const QString& tenantId, const QString& topic,
                                                          EventDispatcher::Listener listener) {
    connection_->subscribe(QStringLiteral("tenant/") + tenantId + QLatin1Char('/') + topic);
    return dispatcher_->onTopic(topic, std::move(listener));
}

}  // namespace korvala
