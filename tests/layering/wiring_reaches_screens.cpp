// Must not build: the wiring cannot see the screens (the router belongs to them).
#include "config/router.h"

int layerProbeWiringReachesScreens() { return 0; }
