#pragma once

#include <cstdint>

namespace korvala {

// The resident memory of this process. Safe on any thread.
class ProcessMemory {
public:
    ProcessMemory() = delete;

    // Bytes resident now. Throws UnsupportedError where the platform cannot say, AppError (io)
    // when its answer cannot be read.
    static std::int64_t residentBytes();
    // Bytes as MiB rounded to two decimals, the figure telemetry records carry.
    static double toMegabytes(std::int64_t bytes);
};

}  // namespace korvala
