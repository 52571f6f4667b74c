// Builds: the shared layer sees its own headers and the text layer's.
#include "config/turkish_normalization.h"
#include "domain/models/auth_user.h"

int layerProbeInward() { return 0; }
