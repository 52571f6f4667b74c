#pragma once

#include <QString>

#include "infrastructure/migration/cutoff_maintenance_state.h"

namespace korvala {

// Checks of the global cut-over lock for screens and controllers; an absent lock counts as idle.
void assertCutoffMaintenanceWritePermitted(const QString& operation);
// Looks at the lock only, not at a running backup.
bool isCutoffMaintenanceWritePermitted();
CutoffMaintenanceState currentCutoffMaintenanceState();

}  // namespace korvala
