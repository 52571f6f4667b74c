#pragma once

#include <memory>

#include "domain/events/event_publisher.h"
#include "platform/state/provider.h"

namespace korvala {

// The one domain-event publisher of the application; every transaction runner holds its
// events until the outermost commit.
inline const Provider<EventPublisher> eventPublisherProvider{
    QStringLiteral("eventPublisherProvider"), [](Ref&) { return std::make_shared<EventPublisher>(); }};

}  // namespace korvala
