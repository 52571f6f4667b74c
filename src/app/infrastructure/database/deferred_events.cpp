/*
 * Keeps one process-wide pointer to the active event list, which nested scopes set and then put
 * back in reverse order, and runs the deliveries handed to it.
 */
#include "infrastructure/database/deferred_events.h"

#include <QDebug>

namespace korvala {
namespace {

DeferredEvents*& currentList() {
    static DeferredEvents* list = nullptr;
    return list;
}

}  // namespace

DeferredEvents* DeferredEvents::current() { return currentList(); }

DeferredEvents::Scope::Scope(DeferredEvents& events) : previous_(currentList()) { currentList() = &events; }

DeferredEvents::Scope::~Scope() { currentList() = previous_; }

// Taken by value, so a delivery that publishes more events cannot change the vector being walked.
void DeferredEvents::deliver(std::vector<Delivery> deliveries) {
    for (auto& delivery : deliveries) {
        try {
            if (delivery) delivery();
        } catch (const std::exception& error) {
            qWarning().noquote() << "[DbGateway] event delivery failed:" << error.what();
        }
    }
}

}  // namespace korvala
