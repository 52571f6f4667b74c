#include "infrastructure/migration/cutoff_maintenance_state.h"

#include <cmath>

#include "platform/errors.h"

namespace korvala {
namespace {

struct PhaseName {
    CutoffMaintenancePhase phase;
    const char* name;
};

constexpr PhaseName kPhaseNames[] = {
    {CutoffMaintenancePhase::idle, "idle"},
    {CutoffMaintenancePhase::lockingRequested, "lockingRequested"},
    {CutoffMaintenancePhase::draining, "draining"},
    {CutoffMaintenancePhase::locked, "locked"},
    {CutoffMaintenancePhase::releasing, "releasing"},
    {CutoffMaintenancePhase::error, "error"},
};

std::optional<QString> optionalText(const Json& json, const char* key) {
    if (!json.contains(key) || json[key].is_null()) return std::nullopt;
    if (!json[key].is_string()) throw ArgumentError(QStringLiteral("invalid_maintenance_state:%1").arg(key));
    return fromStd(json[key].get<std::string>());
}

Json textOrNull(const std::optional<QString>& value) { return value ? Json(toStd(*value)) : Json(nullptr); }

}  // namespace

QString cutoffMaintenancePhaseName(CutoffMaintenancePhase phase) {
    for (const auto& entry : kPhaseNames) {
        if (entry.phase == phase) return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("idle");
}

CutoffMaintenancePhase cutoffMaintenancePhaseFromName(const QString& name) {
    for (const auto& entry : kPhaseNames) {
        if (name == QLatin1String(entry.name)) return entry.phase;
    }
    return CutoffMaintenancePhase::idle;
}

QString cutoffMaintenancePhaseMessageForm(CutoffMaintenancePhase phase) {
    return QStringLiteral("CutoffMaintenancePhase.") + cutoffMaintenancePhaseName(phase);
}

const CutoffMaintenanceState& CutoffMaintenanceState::idleState() {
    static const CutoffMaintenanceState state;
    return state;
}

CutoffMaintenanceState CutoffMaintenanceState::copyWith(std::optional<CutoffMaintenancePhase> newPhase,
                                                        std::optional<int> newActiveWriteCount,
                                                        std::optional<QString> newErrorMessage) const {
    CutoffMaintenanceState copy = *this;
    if (newPhase) copy.phase = *newPhase;
    if (newActiveWriteCount) copy.activeWriteCount = *newActiveWriteCount;
    if (newErrorMessage) copy.errorMessage = std::move(newErrorMessage);
    return copy;
}

Json CutoffMaintenanceState::toJson() const {
    Json json = Json::object();
    json["phase"] = toStd(cutoffMaintenancePhaseName(phase));
    json["activeWriteCount"] = activeWriteCount;
    json["tenantId"] = textOrNull(tenantId);
    json["reason"] = textOrNull(reason);
    json["lockAcquiredAt"] = lockAcquiredAt ? Json(toStd(lockAcquiredAt->toLocalIso())) : Json(nullptr);
    json["errorMessage"] = textOrNull(errorMessage);
    return json;
}

CutoffMaintenanceState CutoffMaintenanceState::fromJson(const Json& json) {
    if (!json.is_object()) throw ArgumentError(QStringLiteral("invalid_maintenance_state"));
    CutoffMaintenanceState state;
    if (const auto phase = optionalText(json, "phase")) state.phase = cutoffMaintenancePhaseFromName(*phase);
    if (json.contains("activeWriteCount") && !json["activeWriteCount"].is_null()) {
        const Json& count = json["activeWriteCount"];
        if (!count.is_number()) throw ArgumentError(QStringLiteral("invalid_maintenance_state:activeWriteCount"));
        state.activeWriteCount = static_cast<int>(std::trunc(count.get<double>()));
    }
    state.tenantId = optionalText(json, "tenantId");
    state.reason = optionalText(json, "reason");
    if (const auto acquiredAt = optionalText(json, "lockAcquiredAt")) state.lockAcquiredAt = Timestamp::parse(*acquiredAt);
    state.errorMessage = optionalText(json, "errorMessage");
    return state;
}

}  // namespace korvala
