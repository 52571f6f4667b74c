#pragma once

#include "infrastructure/bootstrap/pilot_cutover_gate.h"

namespace korvala {

// Builds the overrides in a scratch container and reads the sales engine's slots from it.
bool overridesServeSalesEngine(const std::vector<ProviderOverride>& overrides);

PilotCutoverGate makePilotCutoverGate(std::chrono::milliseconds timeLimit = PilotCutoverGate::kDefaultTimeLimit,
                                      QString pilotCompanyId = PilotCutoverGate::kPilotCompanyId);

}  // namespace korvala
