#include "infrastructure/network/serial_action_chain.h"

#include <QCoreApplication>
#include <QTimer>

namespace korvala {

void SerialActionChain::handOver() {
    if (waiting_.empty()) {
        isBusy_ = false;
        return;
    }
    // The chain stays busy: the turn passes straight to the next waiter.
    const std::coroutine_handle<> next = waiting_.front();
    waiting_.pop_front();
    QTimer::singleShot(0, QCoreApplication::instance(), [next] { next.resume(); });
}

}  // namespace korvala
