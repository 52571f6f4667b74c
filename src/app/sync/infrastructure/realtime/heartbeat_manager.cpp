/*
 * Watches a connection with two timers and one flag. The repeating ping timer runs pingStep, which
 * clears isPongReceived_, pings and arms a one-shot pong timer; receivedPong sets the flag again
 * and retires that timer. Neither timeout path stops the heartbeat, so ticks go on until stop is
 * called.
 */
#include "infrastructure/realtime/heartbeat_manager.h"

namespace korvala {

namespace {

// Stopped at once, deleted later: the caller may be inside one of the timer's own signals.
void retire(std::unique_ptr<QTimer>& timer) {
    if (!timer) return;
    QTimer* retired = timer.release();
    retired->stop();
    retired->deleteLater();
}

}  // namespace

HeartbeatManager::HeartbeatManager(std::function<void()> ping, std::function<void()> onTimeout,
                                   std::chrono::milliseconds interval, std::chrono::milliseconds pongLimit)
    : ping_(std::move(ping)), onTimeout_(std::move(onTimeout)), interval_(interval), pongLimit_(pongLimit) {}

void HeartbeatManager::start() {
    stop();
    isRunning_ = true;
    // Otherwise a ping left unanswered before a restart would count as a timeout at the first
    // tick.
    isPongReceived_ = true;
    pingTimer_ = std::make_unique<QTimer>();
    QObject::connect(pingTimer_.get(), &QTimer::timeout, pingTimer_.get(), [this] { pingStep(); });
    pingTimer_->start(interval_);
}

void HeartbeatManager::stop() {
    isRunning_ = false;
    retire(pingTimer_);
    retire(pongTimer_);
}

void HeartbeatManager::pingStep() {
    // Matters when the pong limit exceeds the interval: with 30 s and 40 s, a ping sent at 30 s is
    // caught here at 60 s, not at 70 s.
    if (!isPongReceived_) {
        onTimeout_();
        return;
    }
    // Cleared before the ping, so a pong reported from within ping_ is not lost.
    isPongReceived_ = false;
    ping_();
    retire(pongTimer_);
    pongTimer_ = std::make_unique<QTimer>();
    pongTimer_->setSingleShot(true);
    QObject::connect(pongTimer_.get(), &QTimer::timeout, pongTimer_.get(), [this] {
        if (!isPongReceived_) onTimeout_();
    });
    pongTimer_->start(pongLimit_);
}

void HeartbeatManager::receivedPong() {
    isPongReceived_ = true;
    retire(pongTimer_);
}

void HeartbeatManager::sendPingNow() {
    if (isRunning_ && !pongTimer_) pingStep();
}

}  // namespace korvala
