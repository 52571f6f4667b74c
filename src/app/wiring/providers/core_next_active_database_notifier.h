#pragma once

#include <memory>

#include "platform/state/state_notifier.h"

namespace korvala {

class CoreAppDatabase;

// Holds the core database that serves the shop, or none while the legacy one does. A restored
// backup sets a newly opened handle, a data reset sets none; whatever watches it is rebuilt.
class CoreNextActiveDatabaseNotifier final : public StateNotifier<std::shared_ptr<CoreAppDatabase>> {
public:
    explicit CoreNextActiveDatabaseNotifier(std::shared_ptr<CoreAppDatabase> initial = nullptr)
        : StateNotifier(std::move(initial)) {}
    void set(std::shared_ptr<CoreAppDatabase> database) { setState(std::move(database)); }
};

// A truth value that screens and services watch.
class BoolStateNotifier final : public StateNotifier<bool> {
public:
    explicit BoolStateNotifier(bool initial) : StateNotifier(initial) {}
    void set(bool value) { setState(value); }
};

}  // namespace korvala
