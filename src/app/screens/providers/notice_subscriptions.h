#pragma once

#include <functional>
#include <memory>

#include "domain/events/event_publisher.h"
#include "platform/state/provider_container.h"
#include "providers/event_providers.h"

namespace korvala {

// Hears every committed notice of type Event for as long as the value being built lives. Only
// inside a provider's factory.
template <class Event>
void listenWhileBuilt(Ref& ref, std::function<void(const Event&)> listener) {
    const std::shared_ptr<EventPublisher> events = ref.read(eventPublisherProvider);
    if (!events) return;
    const EventPublisher::SubscriptionId id = events->subscribe<Event>(std::move(listener));
    ref.onDispose([publisher = std::weak_ptr<EventPublisher>(events), id] {
        if (const std::shared_ptr<EventPublisher> alive = publisher.lock()) alive->unsubscribe(id);
    });
}

// The value being built is read again after each notice of type Event that concerns it.
template <class Event>
void refreshOnNotice(Ref& ref, std::function<bool(const Event&)> concerns) {
    ProviderContainer& container = ref.container();
    const ProviderBase* self = &ref.provider();
    listenWhileBuilt<Event>(ref, [&container, self, concerns = std::move(concerns)](const Event& event) {
        if (concerns(event) && container.exists(*self)) container.invalidate(*self);
    });
}

}  // namespace korvala
