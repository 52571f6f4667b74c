/*
 * Queues sends one behind another by linking each call to the one before it. run() puts its own
 * Link at the tail before its first wait, so calls take turns in the order they were made. The
 * limit covers the send alone, not the time spent waiting for a turn.
 */
#include "infrastructure/printing/print_send_chain.h"

#include "infrastructure/printing/print_time_limit.h"

namespace korvala {

struct PrintSendChain::Link {
    bool done = false;
    PrintTaskCompletion completion;
};

std::shared_ptr<PrintSendChain> PrintSendChain::spooler() {
    static const auto chain = std::make_shared<PrintSendChain>();
    return chain;
}

std::shared_ptr<PrintSendChain> PrintSendChain::bluetooth() {
    static const auto chain = std::make_shared<PrintSendChain>();
    return chain;
}

QCoro::Task<PrintTransportObservation> PrintSendChain::run(
    std::shared_ptr<PrintSendChain> chain, std::function<QCoro::Task<PrintTransportObservation>()> send,
    std::chrono::milliseconds limit, PrintTransportException timeoutError) {
    const std::shared_ptr<Link> previous = chain->tail_;
    const auto mine = std::make_shared<Link>();
    chain->tail_ = mine;
    // The earlier link ends within its own limit, so this wait is bounded too.
    if (previous && !previous->done) {
        co_await awaitSignalWithin(&previous->completion, std::chrono::milliseconds::zero(), &PrintTaskCompletion::finished);
    }

    std::optional<PrintTransportObservation> observation;
    std::exception_ptr error;
    try {
        observation = co_await awaitWithin(send(), limit);
    } catch (...) {
        error = std::current_exception();
    }
    // The link ends before any error is rethrown, so a failed send still releases the next one.
    // done covers callers arriving after the signal.
    mine->done = true;
    emit mine->completion.finished();
    if (error) std::rethrow_exception(error);
    if (!observation) throw timeoutError;
    co_return std::move(*observation);
}

}  // namespace korvala
