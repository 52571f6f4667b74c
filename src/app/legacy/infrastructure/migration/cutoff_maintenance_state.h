#pragma once

#include <QString>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// Stored by member name; never renumber.
enum class CutoffMaintenancePhase { idle, lockingRequested, draining, locked, releasing, error };

QString cutoffMaintenancePhaseName(CutoffMaintenancePhase phase);
// The member of that name; any other text gives idle.
CutoffMaintenancePhase cutoffMaintenancePhaseFromName(const QString& name);
// "CutoffMaintenancePhase.locked", as messages show it.
QString cutoffMaintenancePhaseMessageForm(CutoffMaintenancePhase phase);

struct CutoffMaintenanceState {
    CutoffMaintenancePhase phase = CutoffMaintenancePhase::idle;
    int activeWriteCount = 0;
    std::optional<QString> tenantId;
    std::optional<QString> reason;
    std::optional<Timestamp> lockAcquiredAt;
    std::optional<QString> errorMessage;

    // The neutral state: idle, no writes, nothing else.
    static const CutoffMaintenanceState& idleState();

    [[nodiscard]] CutoffMaintenanceState copyWith(std::optional<CutoffMaintenancePhase> newPhase = std::nullopt,
                                                  std::optional<int> newActiveWriteCount = std::nullopt,
                                                  std::optional<QString> newErrorMessage = std::nullopt) const;

    Json toJson() const;
    // Throws ArgumentError when a field has the wrong kind of value.
    static CutoffMaintenanceState fromJson(const Json& json);

    bool operator==(const CutoffMaintenanceState&) const = default;
};

}  // namespace korvala
