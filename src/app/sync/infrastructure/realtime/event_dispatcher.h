#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "domain/realtime/realtime_message.h"
#include "platform/state/state_notifier.h"

namespace korvala {

// One broadcast of the socket's events, filtered per topic by keywords in the event type.
// Delivery is queued: listeners hear an event on a later turn of the event loop, in arrival
// order, never inside dispatch. Main thread only.
class EventDispatcher {
public:
    using Listener = std::function<void(const RealtimeEvent&)>;

    EventDispatcher();
    ~EventDispatcher();

    void dispatch(const RealtimeEvent& event);
    // Events whose type belongs to `topic`; until the subscription ends.
    [[nodiscard]] ListenerSubscription onTopic(const QString& topic, Listener listener);
    // Ends every subscription and drops queued deliveries.
    void dispose();

    // The topics an event type belongs to: "reset" means general only; otherwise each topic
    // with a keyword in the type, and general when none has one.
    static QStringList topicsOf(const QString& type);
    static bool belongsTo(const QString& type, const QString& topic);

private:
    struct Entry {
        std::uint64_t id;
        QString topic;
        std::shared_ptr<Listener> listener;
    };
    struct Listeners {
        std::vector<Entry> entries;
        std::uint64_t nextId = 0;
    };

    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

}  // namespace korvala
