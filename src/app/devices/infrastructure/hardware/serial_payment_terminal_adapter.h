#pragma once

#include <QByteArray>
#include <memory>

#include "domain/hardware/payment_terminal_service.h"

namespace korvala {

class SerialPortProvider;

// STX, the JSON text, ETX and an XOR check byte over the JSON and the ETX.
QByteArray frameSerialMessage(const QByteArray& json);
// The payload of the first whole frame with a correct check byte, dropping everything up to
// and including that frame's check byte; frames with a wrong check byte are dropped on the
// way. None when no whole frame is buffered yet (an unfinished frame stays).
std::optional<QByteArray> takeSerialFrame(QByteArray& buffer);

// A terminal on a serial port, one port open per call, 8N1 without flow control. The port's
// input is emptied before the request is written, so only an answer to this request counts;
// unreadable frames and answers to another sale are skipped while waiting.
class SerialPaymentTerminalAdapter final : public IPaymentTerminalAdapter {
public:
    struct Settings {
        QString serialPort;
        int baudRate = 9600;
        int dataBits = 8;
        int stopBits = 1;
        QString parity = QStringLiteral("none");
        QString vendor;
        QString protocol;
    };

    SerialPaymentTerminalAdapter(Settings settings, std::shared_ptr<const SerialPortProvider> ports,
                                 PaymentTerminalLimits limits = {})
        : settings_(std::move(settings)), ports_(std::move(ports)), limits_(limits) {}

    const Settings& settings() const { return settings_; }

    // Opens and configures the port and writes nothing.
    QCoro::Task<TerminalCapabilities> probe() override;
    QCoro::Task<TerminalPaymentResult> sale(PaymentRequest request) override;

private:
    const Settings settings_;
    const std::shared_ptr<const SerialPortProvider> ports_;
    const PaymentTerminalLimits limits_;
};

}  // namespace korvala
