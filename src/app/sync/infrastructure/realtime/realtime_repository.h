#pragma once

#include <QString>
#include <memory>

#include "infrastructure/realtime/event_dispatcher.h"

namespace korvala {

class ConnectionManager;

// Subscribes the shop's topics under its tenant and hands out the matching events.
class RealtimeRepository {
public:
    RealtimeRepository(std::shared_ptr<ConnectionManager> connection, std::shared_ptr<EventDispatcher> dispatcher)
        : connection_(std::move(connection)), dispatcher_(std::move(dispatcher)) {}

    // Subscribes "tenant/<tenant>/<topic>"; the listener hears the plain topic's events.
    [[nodiscard]] ListenerSubscription subscribeToTopic(const QString& tenantId, const QString& topic,
                                                        EventDispatcher::Listener listener);

    ConnectionManager& connection() const { return *connection_; }

private:
    const std::shared_ptr<ConnectionManager> connection_;
    const std::shared_ptr<EventDispatcher> dispatcher_;
};

}  // namespace korvala
