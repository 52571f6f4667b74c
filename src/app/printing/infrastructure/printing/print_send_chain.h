#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <qcorotask.h>

#include "domain/printing/print_transport.h"

namespace korvala {

class PrintTaskCompletion;

// Runs sends one after the other: a send starts once every earlier one has ended or been
// given up at its limit. A failure never breaks the chain. Main thread only.
class PrintSendChain {
public:
    // The process-wide chains every set of transports shares.
    static std::shared_ptr<PrintSendChain> spooler();
    static std::shared_ptr<PrintSendChain> bluetooth();

    // Waits for its turn, then runs `send` for at most `limit`; over the limit it fails with
    // `timeoutError` and the chain moves on while the late send ends on its own.
    static QCoro::Task<PrintTransportObservation> run(std::shared_ptr<PrintSendChain> chain,
                                                      std::function<QCoro::Task<PrintTransportObservation>()> send,
                                                      std::chrono::milliseconds limit,
                                                      PrintTransportException timeoutError);

private:
    struct Link;
    std::shared_ptr<Link> tail_;
};

}  // namespace korvala
