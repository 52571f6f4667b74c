#pragma once

#include <memory>

#include "domain/hardware/scale_adapter.h"

class QSocketNotifier;

namespace korvala {

class SerialPort;
class SerialPortProvider;

// A scale on a serial port, opened for reading only.
class SerialScaleAdapter final : public IScaleAdapter {
    Q_OBJECT
public:
    struct Settings {
        QString serialPort;
        int baudRate = 9600;
        int dataBits = 8;
        int stopBits = 1;
        // "odd", "even"; anything else is no parity.
        QString parity = QStringLiteral("none");
        QString defaultUnit = QStringLiteral("kg");
    };

    SerialScaleAdapter(Settings settings, std::shared_ptr<SerialPortProvider> ports, const Clock& clock);
    ~SerialScaleAdapter() override;

    QString deviceId() const override { return QStringLiteral("serial-scale-") + settings_.serialPort; }
    QCoro::Task<> connect() override;
    // Each step runs even when an earlier one failed; failures are logged.
    void disconnect() override;

private:
    void openPort();
    void readChunk();

    const Settings settings_;
    const std::shared_ptr<SerialPortProvider> ports_;
    std::unique_ptr<SerialPort> port_;
    std::unique_ptr<QSocketNotifier> reader_;
    QMetaObject::Connection subscription_;
};

}  // namespace korvala
