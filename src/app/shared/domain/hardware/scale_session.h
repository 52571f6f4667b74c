#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "domain/hardware/scale_reading.h"

namespace korvala {

class Clock;

enum class ScaleSessionState { idle, waitingForZero, waitingForWeight, measuring, stable, accepted, error };

// "ScaleSessionState.measuring"
QString toString(ScaleSessionState state);

// The stable-weight rule for weighing one product: an empty pan between acceptances, stale
// readings ignored, overloads refused, three agreeing readings before a weight counts.
class ScaleSession {
public:
    static constexpr std::int64_t zeroToleranceGrams = 5;
    static constexpr std::int64_t stabilityToleranceGrams = 3;
    static constexpr std::size_t windowSize = 3;
    static constexpr std::int64_t maximumReadingAgeMicros = 2'000'000;

    ScaleSession(std::int64_t minimumWeightGrams, const Clock& clock);

    // Throws ArgumentError for a blank product id, changing nothing.
    void start(const QString& productId);
    void addReading(const ScaleReading& reading);
    // Throws HardwareFailure SCALE_NOT_STABLE or SCALE_DUPLICATE_READING, changing nothing.
    ScaleReading accept();

    ScaleSessionState state() const { return state_; }
    const std::vector<ScaleReading>& window() const { return window_; }

private:
    void addToWindow(const ScaleReading& reading);
    void recoverFromError(const ScaleReading& reading);
    ScaleSessionState waitingState() const;

    const std::int64_t minimumWeightGrams_;
    const Clock& clock_;
    ScaleSessionState state_ = ScaleSessionState::idle;
    std::vector<ScaleReading> window_;
    std::optional<std::int64_t> lastAcceptedSequence_;
    bool zeroSeen_ = true;
};

}  // namespace korvala
