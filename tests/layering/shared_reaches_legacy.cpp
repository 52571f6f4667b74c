// Must not build: the shared domain cannot see the legacy engine.
#include "infrastructure/database/db_gateway.h"

int layerProbeSharedReachesLegacy() { return 0; }
