/*
 * Diverts published events into held lists while a transaction guard is open, and otherwise queues
 * them for delivery. A publish goes to the newest hold, or to the history and the pending queue,
 * which a zero-time timer empties into the listener lists. Holds are stored outer guard before
 * inner, and the end of a guard relies on that order to hand its events outwards. The outermost
 * commit sends its events through the publish path a second time.
 */
#include "domain/events/event_publisher.h"

#include <QDebug>
#include <QObject>
#include <QTimer>
#include <algorithm>

#include "platform/sqlite.h"

namespace korvala {

EventPublisher::EventPublisher() : timerContext_(std::make_unique<QObject>()), lifetime_(std::make_shared<int>(0)) {}

EventPublisher::~EventPublisher() = default;

void EventPublisher::publishShared(std::type_index declaredType, QString declaredName,
                                   std::shared_ptr<const DomainEvent> event) {
    try {
        QueuedEvent queued{declaredType, std::move(declaredName), std::move(event)};
        // Has to come before the check of holds_: a guard opened since the last publish gets its
        // own entry here, so this event lands in that entry and not in the enclosing one, where it
        // would survive the inner rollback.
        holdOpenedInside();
        if (!holds_.empty()) {
            holds_.back().events.push_back(std::move(queued));
            return;
        }
        // Only events that are not held get this far, so a rolled back event never enters the
        // history. Adding the 401st drops the oldest.
        history_.push_back(queued.event);
        while (history_.size() > static_cast<size_t>(historyLimit)) history_.pop_front();
        pending_.push_back(std::move(queued));
        scheduleDelivery();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[EventPublisher] publish failed:" << error.what();
    }
}

EventPublisher::SubscriptionId EventPublisher::addListener(std::type_index type, Listener listener) {
    // Typed and all-event listeners draw from one counter, which lets unsubscribe() search both
    // lists by id alone.
    const SubscriptionId id = nextId_++;
    listeners_[type].push_back({id, std::move(listener)});
    return id;
}

EventPublisher::SubscriptionId EventPublisher::subscribeAll(std::function<void(const DomainEvent&)> listener) {
    const SubscriptionId id = nextId_++;
    allListeners_.push_back({id, std::move(listener)});
    return id;
}

void EventPublisher::unsubscribe(SubscriptionId id) {
    const auto matches = [id](const ListenerEntry& entry) { return entry.id == id; };
    for (auto& [type, entries] : listeners_) std::erase_if(entries, matches);
    std::erase_if(allListeners_, matches);
}

void EventPublisher::holdUntilEnd(SqliteTransaction& transaction) {
    // A finished guard would never call back, and its events would be held for ever.
    std::vector<SqliteTransaction*> chain;
    bool open = false;
    // Walks from the innermost guard outwards and collects from the requested one on. With A
    // enclosing B enclosing C, a call for B visits C, B, A and collects B, A.
    for (SqliteTransaction* guard = transaction.connection().currentTransaction(); guard; guard = guard->outer()) {
        open = open || guard == &transaction;
        if (open) chain.push_back(guard);
    }
    if (!open) {
        qWarning().noquote() << "[EventPublisher] holdUntilEnd on a finished transaction ignored";
        return;
    }
    // Reversed so that the outer guard is held first; endHold() takes the preceding entry as the
    // enclosing one.
    for (auto guard = chain.rbegin(); guard != chain.rend(); ++guard) hold(**guard);
}

void EventPublisher::hold(SqliteTransaction& guard) {
    const bool alreadyHeld =
        std::any_of(holds_.begin(), holds_.end(), [&guard](const Hold& hold) { return hold.guard == &guard; });
    if (alreadyHeld) return;
    holds_.push_back({&guard, &guard.connection(), {}});
    const std::weak_ptr<int> alive = lifetime_;
    const SqliteTransaction* key = &guard;
    guard.onEnd([this, alive, key](bool committed) {
        if (!alive.expired()) endHold(key, committed);
    });
}

void EventPublisher::holdOpenedInside() {
    if (holds_.empty()) return;
    SqliteTransaction* current = holds_.back().connection->currentTransaction();
    if (current && current != holds_.back().guard) holdUntilEnd(*current);
}

void EventPublisher::endHold(const SqliteTransaction* guard, bool committed) {
    const auto found =
        std::find_if(holds_.begin(), holds_.end(), [guard](const Hold& hold) { return hold.guard == guard; });
    if (found == holds_.end()) return;
    // Moved out first, because erasing the entry would destroy the list. The erase in turn
    // precedes the publishing below, which would otherwise append to this same hold again.
    std::vector<QueuedEvent> events = std::move(found->events);
    const bool isEnclosed = found != holds_.begin();
    if (committed && isEnclosed) {
        auto& enclosing = (found - 1)->events;
        // Appended behind what the enclosing guard already holds: e1 there and e2, e3 here become
        // e1, e2, e3.
        for (auto& queued : events) enclosing.push_back(std::move(queued));
    }
    holds_.erase(found);
    if (!committed || isEnclosed) return;
    for (auto& queued : events) publishShared(queued.declaredType, std::move(queued.declaredName), std::move(queued.event));
}

std::vector<std::shared_ptr<const DomainEvent>> EventPublisher::recentEvents() const {
    return {history_.begin(), history_.end()};
}

void EventPublisher::scheduleDelivery() {
    if (deliveryScheduled_) return;
    deliveryScheduled_ = true;
    QTimer::singleShot(0, timerContext_.get(), [this] {
        // Cleared before delivery so that an event published by a listener can schedule a timer of
        // its own.
        deliveryScheduled_ = false;
        deliverPending();
    });
}

void EventPublisher::deliverPending() {
    // A listener that spins the event loop must not start a second, interleaved delivery.
    if (delivering_) return;
    delivering_ = true;
    while (!pending_.empty()) {
        // Taken off the queue before its listeners run, since they may publish more; the loop
        // delivers those in the same run.
        QueuedEvent queued = std::move(pending_.front());
        pending_.pop_front();
        deliver(queued);
    }
    delivering_ = false;
}

void EventPublisher::deliver(const QueuedEvent& queued) {
    const DomainEvent& event = *queued.event;
    // Copies: a listener may subscribe or unsubscribe while the list runs.
    if (const auto found = listeners_.find(queued.declaredType); found != listeners_.end()) {
        runListeners(found->second, queued.declaredName, event);
    }
    // A PaymentRecordedEvent published through a pointer to PaymentAddedEvent reaches the
    // listeners of both classes. Published by value the two types are equal, and only listeners of
    // PaymentRecordedEvent are looked up.
    const std::type_index runtimeType(typeid(event));
    if (runtimeType != queued.declaredType) {
        if (const auto found = listeners_.find(runtimeType); found != listeners_.end()) {
            runListeners(found->second, QString::fromLatin1(event.typeName()), event);
        }
    }
    runListeners(allListeners_, QString::fromLatin1(event.typeName()), event);
}

void EventPublisher::runListeners(std::vector<ListenerEntry> listeners, const QString& typeName,
                                  const DomainEvent& event) const {
    for (const auto& entry : listeners) {
        try {
            entry.listener(event);
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("Error in event listener for %1: %2").arg(typeName, QString::fromUtf8(error.what()));
        } catch (...) {
            qWarning().noquote() << QStringLiteral("Error in event listener for %1: unknown error").arg(typeName);
        }
    }
}

}  // namespace korvala
