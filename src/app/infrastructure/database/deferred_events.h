#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace korvala {

// Domain events published inside a legacy gateway transaction wait here until the outermost
// commit. The event publisher asks `current()`: when a list is active it appends the delivery
// instead of delivering. Main thread only.
class DeferredEvents {
public:
    using Delivery = std::function<void()>;

    // The list of the running gateway transaction, or nullptr outside one.
    static DeferredEvents* current();

    void append(Delivery delivery) { deliveries_.push_back(std::move(delivery)); }
    bool isEmpty() const { return deliveries_.empty(); }
    std::vector<Delivery> take() { return std::exchange(deliveries_, {}); }

    // Makes `events` the current list for its lifetime, restoring the previous one after.
    class Scope {
    public:
        explicit Scope(DeferredEvents& events);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DeferredEvents* previous_;
    };

    // Runs each delivery in order; a failing one does not stop the rest.
    static void deliver(std::vector<Delivery> deliveries);

private:
    std::vector<Delivery> deliveries_;
};

}  // namespace korvala
