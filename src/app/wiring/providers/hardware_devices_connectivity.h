#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcorotask.h>
#include <vector>

#include "domain/hardware/hardware_device.h"
#include "infrastructure/printing/printer_discovery_service.h"

namespace korvala {

class Clock;
class IScannerService;
class SerialPortProvider;

// How long each probe may wait; tests shorten them.
struct HardwareProbeLimits {
    std::chrono::milliseconds scaleConnect{5000};
    std::chrono::milliseconds terminalCapabilities{8000};
    std::chrono::milliseconds firstScan{10000};
    std::chrono::milliseconds printerConnect{5000};
};

// Opens a device's connection briefly to tell whether it can be reached. Every wait is
// bounded; nothing blocks the UI thread. Failures are thrown with a text meant for the
// result's detail (a HardwareFailure as "CODE: message"). Main thread only.
class HardwareDeviceProbe {
public:
    using PrinterLister = std::function<QCoro::Task<std::vector<DiscoveredPrinter>>()>;
    using EmbeddedPrinterCheck = std::function<QCoro::Task<bool>()>;
    using ScannerSource = std::function<std::shared_ptr<IScannerService>()>;

    struct Services {
        std::shared_ptr<SerialPortProvider> serialPorts;
        std::shared_ptr<const Clock> clock;
        ScannerSource scanner;
        PrinterLister windowsPrinters;
        EmbeddedPrinterCheck hasEmbeddedPrinter;
    };

    explicit HardwareDeviceProbe(Services services, HardwareProbeLimits limits = {});
    ~HardwareDeviceProbe();

    // The user's message when the device answered.
    QCoro::Task<QString> probe(HardwareDevice device);
    QCoro::Task<void> probePrinterConnection(HardwareDevice device);
    // The named spooler queue exists (or a default word names the default of a non-empty list).
    QCoro::Task<void> verifyWindowsPrinter(HardwareDevice device);

    const HardwareProbeLimits& limits() const { return limits_; }

private:
    QCoro::Task<QString> probeScale(HardwareDevice device);
    QCoro::Task<QString> probeTerminal(HardwareDevice device);
    QCoro::Task<QString> probeScanner();
    QCoro::Task<void> probeTcpPrinter(HardwareDevice device);

    const Services services_;
    const HardwareProbeLimits limits_;
    // Bounds every await: once the probe goes, a pending wait ends cancelled.
    const std::unique_ptr<QObject> context_;
};

// The text a probe failure leaves in a result's detail.
QString failureText(const std::exception& error);

}  // namespace korvala
