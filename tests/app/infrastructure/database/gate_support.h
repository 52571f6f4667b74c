/*
 * Test doubles for code that pauses or depends on a cutoff lock: a sleeper that returns without
 * waiting, and a lock whose stored state is fixed by the test.
 */
#pragma once

#include <functional>
#include <memory>

#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "platform/sleeper.h"

namespace korvala::testing {

// Records pauses and lets a test act during them (release a lock, end a backup).
class CallbackSleeper final : public Sleeper {
public:
    // The pause is counted before the callback runs, so the first call passes 1.
    void sleep(std::chrono::milliseconds duration) override {
        pauses.push_back(duration);
        if (onSleep) onSleep(static_cast<int>(pauses.size()));
    }
    std::vector<std::chrono::milliseconds> pauses;
    std::function<void(int pauseNumber)> onSleep;
};

class FixedMaintenanceStorage final : public IMaintenancePersistenceStorage {
public:
    explicit FixedMaintenanceStorage(std::optional<CutoffMaintenanceState> state) : state_(std::move(state)) {}
    std::optional<CutoffMaintenanceState> loadState() override { return state_; }

private:
    std::optional<CutoffMaintenanceState> state_;
};

// With no phase the storage reports no state at all, which differs from a default state; a given
// phase is loaded before the lock is returned.
inline std::shared_ptr<CutoffMaintenanceLock> makeLock(std::optional<CutoffMaintenancePhase> storedPhase) {
    std::optional<CutoffMaintenanceState> stored;
    if (storedPhase) {
        stored = CutoffMaintenanceState{};
        stored->phase = *storedPhase;
    }
    auto lock = std::make_shared<CutoffMaintenanceLock>(std::make_shared<FixedMaintenanceStorage>(stored));
    lock->initializeFromStorage();
    return lock;
}

}  // namespace korvala::testing
