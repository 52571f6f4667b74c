#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

#include "domain/hardware/hardware_status.h"
#include "domain/services/payment_fsm.h"

namespace korvala {

struct TerminalCapabilities {
    QString vendor;
    QString model;
    bool paired = false;
    bool saleSupported = false;

    bool operator==(const TerminalCapabilities&) const = default;
};

enum class TerminalDecision { approved, declined, cancelled, unknown };

// "declined".
QString memberName(TerminalDecision decision);
// "TerminalDecision.declined".
QString enumText(TerminalDecision decision);

struct TerminalPaymentResult {
    TerminalDecision decision = TerminalDecision::unknown;
    QString transactionId;
    QString authorizationCode;
    std::optional<QString> errorMessage;

    bool operator==(const TerminalPaymentResult&) const = default;
};

// A sale whose request reached the terminal, or may have, but whose answer was lost or
// unreadable: the card may be charged. Same code and message as the plain failure.
class TerminalOutcomeUnknown : public HardwareFailure {
public:
    using HardwareFailure::HardwareFailure;
};

// How long a terminal exchange may take; tests shorten them.
struct PaymentTerminalLimits {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds probeAnswer{10000};
    std::chrono::milliseconds saleAnswer{90000};
};

// One card payment terminal. Each call opens its own connection or port and closes it on
// every path; failures are HardwareFailure (the serial lookup's own SerialPortError aside).
// A running call does not touch the adapter after its first wait, so the adapter may go away.
class IPaymentTerminalAdapter {
public:
    virtual ~IPaymentTerminalAdapter() = default;
    virtual QCoro::Task<TerminalCapabilities> probe() = 0;
    virtual QCoro::Task<TerminalPaymentResult> sale(PaymentRequest request) = 0;
};

// Stands in while no terminal is configured: every call fails with POS_NOT_CONFIGURED.
class UnconfiguredPaymentTerminal final : public IPaymentTerminalAdapter {
public:
    QCoro::Task<TerminalCapabilities> probe() override;
    QCoro::Task<TerminalPaymentResult> sale(PaymentRequest request) override;
};

}  // namespace korvala
