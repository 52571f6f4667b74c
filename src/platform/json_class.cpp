// The one copy of the JSON class that json.h declares; in a file of its own because it takes
// long to compile and rarely changes.
#include "platform/json.h"

template class nlohmann::basic_json<nlohmann::ordered_map>;
