#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "domain/events/domain_event.h"

class QObject;

namespace korvala {

class SqliteConnection;
class SqliteTransaction;

// Delivers domain events to their listeners after the publisher's own work has finished.
//
// publish() never delivers synchronously: the event is queued and delivered from the Qt event
// loop (a zero-time timer), so a listener never runs in the middle of the code that published.
// Listeners subscribed for the event's declared type (the T of publish<T>) run first, then
// those of its run-time type when it differs, then the all-event listeners. A listener that
// throws is logged as "Error in event listener for <type>: <error>" and the others still run.
// No publish call ever throws.
//
// Holding events until a transaction ends: every transaction runner calls holdUntilEnd with
// the guard it opens. Until that guard ends, every publish() appends to its held list and does
// nothing else. A nested guard that commits hands its events to the enclosing one; a guard that
// rolls back drops its own events only; after the outermost commit the held events are published
// in order (history, then deferred delivery). A guard opened inside a held one on the same
// connection is held as well, whoever opened it, so its rollback drops its events too.
//
// Main thread only. The publisher must outlive its listeners' subscriptions; a transaction
// that outlives the publisher ends without touching it.
class EventPublisher {
public:
    using SubscriptionId = std::uint64_t;
    static constexpr int historyLimit = 400;

    EventPublisher();
    ~EventPublisher();
    EventPublisher(const EventPublisher&) = delete;
    EventPublisher& operator=(const EventPublisher&) = delete;

    template <typename T>
    void publish(T event) {
        static_assert(std::is_base_of_v<DomainEvent, T>, "publish a DomainEvent");
        publishShared(std::type_index(typeid(T)), QString::fromLatin1(T::staticTypeName()),
                      std::make_shared<const T>(std::move(event)));
    }

    // Declared type T, run-time type that of *event (it may be a subclass of T).
    template <typename T>
    void publish(std::shared_ptr<T> event) {
        static_assert(std::is_base_of_v<DomainEvent, T>, "publish a DomainEvent");
        if (!event) return;
        publishShared(std::type_index(typeid(T)), QString::fromLatin1(T::staticTypeName()),
                      std::shared_ptr<const DomainEvent>(std::move(event)));
    }

    // Listeners of T; subscribing the same function twice calls it twice.
    template <typename T>
    SubscriptionId subscribe(std::function<void(const T&)> listener) {
        static_assert(std::is_base_of_v<DomainEvent, T>, "subscribe to a DomainEvent type");
        return addListener(std::type_index(typeid(T)), [listener = std::move(listener)](const DomainEvent& event) {
            listener(static_cast<const T&>(event));
        });
    }
    // Every published event, after its typed listeners.
    SubscriptionId subscribeAll(std::function<void(const DomainEvent&)> listener);
    // Unknown or already removed ids are ignored.
    void unsubscribe(SubscriptionId id);

    // See the class comment. Holds `transaction` and every open guard enclosing it; a guard
    // already held, or one that is no longer open, is left as it is.
    void holdUntilEnd(SqliteTransaction& transaction);
    bool isHolding() const { return !holds_.empty(); }

    // The newest published events, oldest first (held events join after their commit).
    std::vector<std::shared_ptr<const DomainEvent>> recentEvents() const;

    // Delivers every queued event now, including events queued by listeners meanwhile. The
    // event loop does this by itself; tests call it to drain without spinning the loop.
    void deliverPending();
    bool hasPending() const { return !pending_.empty(); }

private:
    using Listener = std::function<void(const DomainEvent&)>;
    struct ListenerEntry {
        SubscriptionId id;
        Listener listener;
    };
    struct QueuedEvent {
        std::type_index declaredType;
        QString declaredName;
        std::shared_ptr<const DomainEvent> event;
    };
    struct Hold {
        const SqliteTransaction* guard;
        const SqliteConnection* connection;
        std::vector<QueuedEvent> events;
    };

    void publishShared(std::type_index declaredType, QString declaredName, std::shared_ptr<const DomainEvent> event);
    SubscriptionId addListener(std::type_index type, Listener listener);
    void scheduleDelivery();
    void deliver(const QueuedEvent& queued);
    void runListeners(std::vector<ListenerEntry> listeners, const QString& typeName, const DomainEvent& event) const;
    void hold(SqliteTransaction& guard);
    void holdOpenedInside();
    void endHold(const SqliteTransaction* guard, bool committed);

    std::map<std::type_index, std::vector<ListenerEntry>> listeners_;
    std::vector<ListenerEntry> allListeners_;
    SubscriptionId nextId_ = 1;
    std::deque<std::shared_ptr<const DomainEvent>> history_;
    std::deque<QueuedEvent> pending_;
    std::vector<Hold> holds_;
    bool deliveryScheduled_ = false;
    bool delivering_ = false;
    // Timers are parented to it, so a destroyed publisher receives no late delivery.
    std::unique_ptr<QObject> timerContext_;
    // Transaction callbacks check it before touching the publisher.
    std::shared_ptr<int> lifetime_;
};

}  // namespace korvala
