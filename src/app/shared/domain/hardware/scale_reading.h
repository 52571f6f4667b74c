#pragma once

#include <cstdint>

#include "platform/timestamp.h"

namespace korvala {

// One weight line of a scale. `sequence` counts every line the adapter received, also those
// without a weight, and goes on across reconnections.
struct ScaleReading {
    std::int64_t sequence = 0;
    std::int64_t grams = 0;
    std::int64_t tareGrams = 0;
    bool stable = true;
    bool overload = false;
    Timestamp receivedAt;

    bool operator==(const ScaleReading&) const = default;
};

}  // namespace korvala
