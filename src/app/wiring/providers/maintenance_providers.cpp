/*
 * Mirrors the maintenance lock into a state notifier, starting from the lock's current state and
 * applying its announcements until disposal.
 */
#include "providers/maintenance_providers.h"

#include "infrastructure/migration/cutoff_maintenance_lock.h"
#include "providers/database_providers.h"

namespace korvala {

// The base class is initialised first, so `lock` is still set when its state is read; after the
// move only lock_ may be used, as in the body.
CutoffMaintenanceStateNotifier::CutoffMaintenanceStateNotifier(std::shared_ptr<CutoffMaintenanceLock> lock)
    : StateNotifier(lock ? lock->state() : CutoffMaintenanceState{}), lock_(std::move(lock)) {
    if (lock_) lock_->listen(context_.get(), [this](const CutoffMaintenanceState& next) { apply(next); });
}

void CutoffMaintenanceStateNotifier::dispose() {
    // Ends the lock's deliveries before the notifier goes.
    context_.reset();
    StateNotifier::dispose();
}

namespace maintenance_provider_detail {

std::shared_ptr<CutoffMaintenanceStateNotifier> createStateNotifier(Ref& ref) {
    return std::make_shared<CutoffMaintenanceStateNotifier>(ref.watch(cutoffMaintenanceLockProvider));
}

}  // namespace maintenance_provider_detail

}  // namespace korvala
