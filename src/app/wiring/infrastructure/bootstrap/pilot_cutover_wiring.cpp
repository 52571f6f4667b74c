/*
 * Decides whether a set of provider overrides really serves the sales engine, and hands that test
 * to the gate as its check.
 */
#include "infrastructure/bootstrap/pilot_cutover_wiring.h"

#include "platform/state/provider_container.h"
#include "providers/core_next_providers.h"

namespace korvala {

bool overridesServeSalesEngine(const std::vector<ProviderOverride>& overrides) {
    ProviderContainer probe(overrides);
    const auto enabled = probe.read(coreNextSalesEngineEnabledProvider.state);
    // The switch must be present and true, and both the recorder and the repository must be
    // non-null.
    return enabled && *enabled && probe.read(coreNextSaleRecorderProvider) &&
           probe.read(coreNextSaleRepositoryProvider);
}

PilotCutoverGate makePilotCutoverGate(std::chrono::milliseconds timeLimit, QString pilotCompanyId) {
    return PilotCutoverGate(overridesServeSalesEngine, timeLimit, std::move(pilotCompanyId));
}

}  // namespace korvala
