#pragma once

#include <functional>
#include <memory>

#include "domain/hardware/payment_terminal_service.h"
#include "domain/services/payment_fsm.h"

namespace korvala {

// Runs one sale on the adapter while a fresh PaymentFSM guards the order of the steps. It sets
// no time limit of its own: the adapter's limits decide. One object per authorisation; it must
// outlive the awaited call.
class PaymentTerminalOrchestrator {
public:
    // Sees each state the machine enters (logs, tests).
    using StepObserver = std::function<void(PaymentState)>;

    explicit PaymentTerminalOrchestrator(std::shared_ptr<IPaymentTerminalAdapter> adapter, StepObserver observer = {})
        : adapter_(std::move(adapter)), observer_(std::move(observer)) {}

    // The terminal's result whatever its decision; a failed sale passes its error on unchanged.
    QCoro::Task<TerminalPaymentResult> authorize(PaymentRequest request);

private:
    void step(void (PaymentFSM::*transition)());

    const std::shared_ptr<IPaymentTerminalAdapter> adapter_;
    const StepObserver observer_;
    PaymentFSM fsm_;
};

}  // namespace korvala
