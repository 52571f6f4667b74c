/*
 * Pauses the calling thread for positive durations and offers one sleeper shared by the whole
 * process.
 */
#include "platform/sleeper.h"

#include <thread>

namespace korvala {

void RealSleeper::sleep(std::chrono::milliseconds duration) {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

RealSleeper& RealSleeper::instance() {
    static RealSleeper sleeper;
    return sleeper;
}

}  // namespace korvala
