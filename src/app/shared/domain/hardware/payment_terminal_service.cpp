#include "domain/hardware/payment_terminal_service.h"

#include "domain/hardware/hardware_status.h"

namespace korvala {

QString memberName(TerminalDecision decision) {
    switch (decision) {
        case TerminalDecision::approved: return QStringLiteral("approved");
        case TerminalDecision::declined: return QStringLiteral("declined");
        case TerminalDecision::cancelled: return QStringLiteral("cancelled");
        case TerminalDecision::unknown: return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators, since each case above returns; such a value
    // reads as unknown, not as a decision.
    return QStringLiteral("unknown");
}

QString enumText(TerminalDecision decision) { return QStringLiteral("TerminalDecision.") + memberName(decision); }

static HardwareFailure notConfigured() {
    return HardwareFailure(QStringLiteral("POS_NOT_CONFIGURED"),
                           QStringLiteral("Fiziksel POS köprüsü IP ve port ayarı yapılmamış."));
}

QCoro::Task<TerminalCapabilities> UnconfiguredPaymentTerminal::probe() {
    throw notConfigured();
    // Never reached, but it makes the function a coroutine: the exception is then held in the task
    // and surfaces at co_await, not at the call itself.
    co_return {};
}

QCoro::Task<TerminalPaymentResult> UnconfiguredPaymentTerminal::sale(PaymentRequest) {
    throw notConfigured();
    co_return {};
}

}  // namespace korvala
