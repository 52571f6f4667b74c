#pragma once

#include <chrono>
#include <vector>

namespace korvala {

// A pause inside a local operation; tests swap in the recording sleeper.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class RealSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds duration) override;
    static RealSleeper& instance();
};

// Returns at once and remembers every requested pause.
class RecordingSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds duration) override { pauses_.push_back(duration); }
    const std::vector<std::chrono::milliseconds>& pauses() const { return pauses_; }
    void clear() { pauses_.clear(); }

private:
    std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace korvala
