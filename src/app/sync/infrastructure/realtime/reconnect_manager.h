#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace korvala {

struct ReconnectConstants {
    std::chrono::milliseconds baseDelay{2'000};
    std::chrono::milliseconds maxDelay{60'000};
    double multiplier = 2.0;
    double jitter = 0.2;
};

// The attempt counter and the jittered back-off between attempts.
class ReconnectManager {
public:
    using Constants = ReconnectConstants;
    // Uniform in [0, 1); the default draws from a fresh generator each time.
    using RandomSource = std::function<double()>;

    explicit ReconnectManager(Constants constants = Constants(), RandomSource random = {});

    // None for attempt 0; else base × multiplier^(attempt − 1), capped, then ±jitter, never
    // under the base, in whole milliseconds.
    std::optional<std::chrono::milliseconds> getNextDelay() const;
    void incrementAttempt() { ++attempt_; }
    void reset() { attempt_ = 0; }
    int attempt() const { return attempt_; }

private:
    const Constants constants_;
    const RandomSource random_;
    int attempt_ = 0;
};

}  // namespace korvala
