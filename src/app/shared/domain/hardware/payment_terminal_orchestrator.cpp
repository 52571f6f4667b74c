/*
 * Walks the payment state machine alongside one terminal sale, reporting each state to the
 * observer and mapping the terminal's decision to the closing transition.
 */
#include "domain/hardware/payment_terminal_orchestrator.h"

namespace korvala {

void PaymentTerminalOrchestrator::step(void (PaymentFSM::*transition)()) {
    (fsm_.*transition)();
    if (observer_) observer_(fsm_.state());
}

QCoro::Task<TerminalPaymentResult> PaymentTerminalOrchestrator::authorize(PaymentRequest request) {
    // initiate takes arguments and so does not fit step's pointer type; the observer is therefore
    // called by hand.
    fsm_.initiate(request.transactionId, request.idempotencyKey, request.amount);
    if (observer_) observer_(fsm_.state());
    step(&PaymentFSM::sendToTerminal);
    TerminalPaymentResult result;
    try {
        result = co_await adapter_->sale(request);
    } catch (...) {
        // Any exception from the sale takes this transition, not only an expired wait; the bare
        // throw then passes on the same exception object.
        step(&PaymentFSM::triggerTimeout);
        throw;
    }
    switch (result.decision) {
        case TerminalDecision::approved: step(&PaymentFSM::authorize); break;
        case TerminalDecision::declined: step(&PaymentFSM::decline); break;
        case TerminalDecision::cancelled: step(&PaymentFSM::cancel); break;
        case TerminalDecision::unknown: step(&PaymentFSM::markUnreconciled); break;
    }
    co_return result;
}

}  // namespace korvala
