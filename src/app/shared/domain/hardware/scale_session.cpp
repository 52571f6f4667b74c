/*
 * Decides from a stream of readings when a weight may be taken as final. start() opens a weighing,
 * addReading() moves the state with each fresh reading, and accept() hands out the weight once the
 * state is stable. Readings at or above the minimum collect in a sliding window, which must be
 * full and in agreement. accept() also clears zeroSeen_, so the next weighing waits until the pan
 * has been empty.
 */
#include "domain/hardware/scale_session.h"

#include <algorithm>
#include <cstdlib>

#include "domain/hardware/hardware_status.h"
#include "platform/errors.h"

namespace korvala {

QString toString(ScaleSessionState state) {
    const char* name = "";
    switch (state) {
        case ScaleSessionState::idle: name = "idle"; break;
        case ScaleSessionState::waitingForZero: name = "waitingForZero"; break;
        case ScaleSessionState::waitingForWeight: name = "waitingForWeight"; break;
        case ScaleSessionState::measuring: name = "measuring"; break;
        case ScaleSessionState::stable: name = "stable"; break;
        case ScaleSessionState::accepted: name = "accepted"; break;
        case ScaleSessionState::error: name = "error"; break;
    }
    return QStringLiteral("ScaleSessionState.") + QLatin1String(name);
}

namespace {

// The band includes its ends: -5 to 5 grams count as empty.
bool isEmptyPan(const ScaleReading& reading) {
    return std::llabs(reading.grams) <= ScaleSession::zeroToleranceGrams;
}

// -5 grams is still an empty pan, -6 is refused.
bool isRefused(const ScaleReading& reading) {
    return reading.overload || reading.grams < -ScaleSession::zeroToleranceGrams;
}

}  // namespace

ScaleSession::ScaleSession(std::int64_t minimumWeightGrams, const Clock& clock)
    : minimumWeightGrams_(minimumWeightGrams), clock_(clock) {}

ScaleSessionState ScaleSession::waitingState() const {
    return zeroSeen_ ? ScaleSessionState::waitingForWeight : ScaleSessionState::waitingForZero;
}

void ScaleSession::start(const QString& productId) {
    if (productId.trimmed().isEmpty()) {
        throw ArgumentError(QStringLiteral("Geçersiz productId: \"%1\" boş olamaz").arg(productId));
    }
    window_.clear();
    // zeroSeen_ is left as it is: a new session goes straight to waitingForWeight, one started
    // after an acceptance to waitingForZero.
    state_ = waitingState();
}

void ScaleSession::addReading(const ScaleReading& reading) {
    if (state_ == ScaleSessionState::idle || state_ == ScaleSessionState::accepted) return;
    const std::int64_t age = clock_.now().microseconds() - reading.receivedAt.microseconds();
    // The absolute value also drops readings stamped more than two seconds ahead of the clock;
    // exactly two seconds still passes. A dropped reading changes neither state nor window.
    if (std::llabs(age) > maximumReadingAgeMicros) return;
    if (state_ == ScaleSessionState::error) {
        recoverFromError(reading);
        return;
    }
    if (isRefused(reading)) {
        state_ = ScaleSessionState::error;
    } else if (isEmptyPan(reading)) {
        zeroSeen_ = true;
        window_.clear();
        state_ = ScaleSessionState::waitingForWeight;
    } else if (!zeroSeen_) {
        // The goods accepted last may still be on the pan. The window is already empty here, since
        // zeroSeen_ falls only in accept() and start() clears the window before readings count
        // again.
        state_ = ScaleSessionState::waitingForZero;
    } else if (reading.grams < minimumWeightGrams_) {
        // With a minimum of 20, a reading of 6 to 19 grams lands here and the agreement has to
        // begin anew.
        window_.clear();
        state_ = ScaleSessionState::waitingForWeight;
    } else {
        addToWindow(reading);
    }
}

// Leaves the error state on the first reading that is not refused. That reading is used at once,
// but a weight only opens a new window, so two more are needed before it can be stable.
void ScaleSession::recoverFromError(const ScaleReading& reading) {
    if (isRefused(reading)) return;
    window_.clear();
    if (isEmptyPan(reading)) {
        zeroSeen_ = true;
        state_ = ScaleSessionState::waitingForWeight;
    } else if (zeroSeen_ && reading.grams >= minimumWeightGrams_) {
        state_ = ScaleSessionState::measuring;
        window_.push_back(reading);
    } else {
        state_ = waitingState();
    }
}

void ScaleSession::addToWindow(const ScaleReading& reading) {
    // Set first, so a stable weight falls back to measuring when the newest reading breaks the
    // agreement.
    state_ = ScaleSessionState::measuring;
    window_.push_back(reading);
    if (window_.size() > windowSize) window_.erase(window_.begin());
    if (window_.size() < windowSize) return;
    const bool allStable = std::all_of(window_.begin(), window_.end(), [](const ScaleReading& r) { return r.stable; });
    const auto [lightest, heaviest] = std::minmax_element(
        window_.begin(), window_.end(), [](const ScaleReading& a, const ScaleReading& b) { return a.grams < b.grams; });
    // 500, 502 and 504 spread over 4 grams and stay measuring; a following 503 pushes out the 500,
    // the spread becomes 2, and the weight is stable if all three readings are flagged so.
    if (allStable && heaviest->grams - lightest->grams <= stabilityToleranceGrams) state_ = ScaleSessionState::stable;
}

ScaleReading ScaleSession::accept() {
    if (state_ != ScaleSessionState::stable || window_.empty()) {
        throw HardwareFailure(QStringLiteral("SCALE_NOT_STABLE"),
                              QStringLiteral("Ağırlık stabil olmadan tartım kabul edilemez."));
    }
    // The result is the latest reading itself, not an average of the window.
    const ScaleReading newest = window_.back();
    // The number outlives start(), so the reading accepted last is also refused when it turns up
    // again in a later weighing.
    if (lastAcceptedSequence_ == newest.sequence) {
        throw HardwareFailure(QStringLiteral("SCALE_DUPLICATE_READING"),
                              QStringLiteral("Aynı tartım ikinci kez kullanılamaz."));
    }
    lastAcceptedSequence_ = newest.sequence;
    zeroSeen_ = false;
    state_ = ScaleSessionState::accepted;
    return newest;
}

}  // namespace korvala
