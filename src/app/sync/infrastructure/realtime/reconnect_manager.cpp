/*
 * Computes the wait before a reconnect from the attempt counter, which getNextDelay reads but does
 * not advance.
 */
#include "infrastructure/realtime/reconnect_manager.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace korvala {

ReconnectManager::ReconnectManager(Constants constants, RandomSource random)
    : constants_(constants), random_(random ? std::move(random) : RandomSource([] {
          return QRandomGenerator::securelySeeded().generateDouble();
      })) {}

std::optional<std::chrono::milliseconds> ReconnectManager::getNextDelay() const {
    if (attempt_ <= 0) return std::nullopt;
    const double base = static_cast<double>(constants_.baseDelay.count());
    double delay = base * std::pow(constants_.multiplier, attempt_ - 1);
    delay = std::min(delay, static_cast<double>(constants_.maxDelay.count()));
    // Jitter comes after the cap, so it can exceed it. With the defaults, attempt 3 gives 8000 ms,
    // spread over 6400 to 9600, and attempt 6 is capped at 60000 but may reach 72000.
    delay += delay * constants_.jitter * (2.0 * random_() - 1.0);
    delay = std::max(delay, base);
    return std::chrono::milliseconds(std::llround(delay));
}

}  // namespace korvala
