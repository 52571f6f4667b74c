#pragma once

#include "domain/hardware/payment_terminal_service.h"
#include "platform/json.h"

namespace korvala {

// A terminal behind the bridge program: one compact JSON line each way over a fresh TCP
// connection per call.
class TcpPaymentTerminalAdapter final : public IPaymentTerminalAdapter {
public:
    struct Settings {
        QString host;
        int port = 4100;
        QString vendor;
        QString protocol;
    };

    explicit TcpPaymentTerminalAdapter(Settings settings, PaymentTerminalLimits limits = {})
        : settings_(std::move(settings)), limits_(limits) {}

    const Settings& settings() const { return settings_; }

    // POS_PROBE_FAILED on any failure.
    QCoro::Task<TerminalCapabilities> probe() override;
    // POS_INVALID_RESPONSE for an approval without a code; POS_BRIDGE_FAILED otherwise. Once
    // the request is written a failure is TerminalOutcomeUnknown.
    QCoro::Task<TerminalPaymentResult> sale(PaymentRequest request) override;

private:
    const Settings settings_;
    const PaymentTerminalLimits limits_;
};

}  // namespace korvala
