#pragma once

#include <QObject>
#include <memory>

#include "infrastructure/migration/cutoff_maintenance_state.h"
#include "platform/state/state_notifier.h"
#include "platform/state/state_notifier_provider.h"

namespace korvala {

class CutoffMaintenanceLock;

// The published maintenance lock's state: first its current state (idle when none is
// published), then every announcement, delivered on the event loop.
class CutoffMaintenanceStateNotifier final : public StateNotifier<CutoffMaintenanceState> {
public:
    explicit CutoffMaintenanceStateNotifier(std::shared_ptr<CutoffMaintenanceLock> lock);
    void dispose() override;

private:
    void apply(const CutoffMaintenanceState& next) { setState(next); }

    const std::shared_ptr<CutoffMaintenanceLock> lock_;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

namespace maintenance_provider_detail {
std::shared_ptr<CutoffMaintenanceStateNotifier> createStateNotifier(Ref& ref);
}  // namespace maintenance_provider_detail

inline const StateNotifierProvider<CutoffMaintenanceStateNotifier> cutoffMaintenanceStateProvider{
    QStringLiteral("cutoffMaintenanceStateProvider"), maintenance_provider_detail::createStateNotifier};

}  // namespace korvala
