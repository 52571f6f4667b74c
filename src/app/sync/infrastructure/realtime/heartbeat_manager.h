#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace korvala {

// Pings at an interval and reports a connection dead when a pong does not come in time, or
// when the previous ping is still unanswered at the next tick. Main thread only.
class HeartbeatManager {
public:
    HeartbeatManager(std::function<void()> ping, std::function<void()> onTimeout,
                     std::chrono::milliseconds interval = std::chrono::seconds(30),
                     std::chrono::milliseconds pongLimit = std::chrono::seconds(10));
    ~HeartbeatManager() { stop(); }
    HeartbeatManager(const HeartbeatManager&) = delete;
    HeartbeatManager& operator=(const HeartbeatManager&) = delete;

    void start();
    void stop();
    void receivedPong();
    // A ping now, unless one already waits for its pong.
    void sendPingNow();
    bool isRunning() const { return isRunning_; }
    bool isWaitingForPong() const { return pongTimer_ != nullptr; }
    // From the next ping on; a test of a missing pong shortens it once the in-time ones are seen.
    void setPongLimit(std::chrono::milliseconds limit) { pongLimit_ = limit; }

private:
    void pingStep();

    const std::function<void()> ping_;
    const std::function<void()> onTimeout_;
    const std::chrono::milliseconds interval_;
    std::chrono::milliseconds pongLimit_;
    std::unique_ptr<QTimer> pingTimer_;
    std::unique_ptr<QTimer> pongTimer_;
    bool isPongReceived_ = true;
    bool isRunning_ = false;
};

}  // namespace korvala
