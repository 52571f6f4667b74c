#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <vector>

namespace korvala {

class NativePrinterBridge;

enum class DiscoveredPrinterKind { windows, network };

// "DiscoveredPrinterKind.windows".
QString discoveredPrinterKindText(DiscoveredPrinterKind kind);

struct DiscoveredPrinter {
    QString id;
    QString name;
    DiscoveredPrinterKind kind = DiscoveredPrinterKind::windows;
    // The host address of a network candidate; none for a spooler queue.
    std::optional<QString> port;
    std::optional<int> tcpPort;
    bool isDefault = false;
    bool operator==(const DiscoveredPrinter&) const = default;
};

struct DiscoveredSerialDevice {
    QString port;
    QString name;
    bool operator==(const DiscoveredSerialDevice&) const = default;
};

// Printers a shop can pick while setting up a device: the spooler's queues, named serial
// ports and network printers answering in a local /24. Stateless; UI thread only.
class PrinterDiscoveryService {
public:
    // Whether a TCP connection to host:port opens within the limit; the connector closes it.
    using Connector = std::function<QCoro::Task<bool>(QString host, quint16 port, std::chrono::milliseconds limit)>;
    // Upper-cased port name → the device name the system gives it.
    using SerialDescriber = std::function<std::map<QString, QString>()>;

    static constexpr int scanWorkers = 32;
    static constexpr std::chrono::milliseconds connectLimit{220};

    explicit PrinterDiscoveryService(std::shared_ptr<NativePrinterBridge> bridge, Connector connector = tcpConnector(),
                                     SerialDescriber describer = libSerialPortDescriber());

    // The spooler's queues in its order, the default one marked. Errors and an empty spooler
    // give an empty list: the PowerShell fallback exists only on Windows.
    QCoro::Task<std::vector<DiscoveredPrinter>> listWindowsPrinters();
    // One entry per given port in its order; never fails.
    QCoro::Task<std::vector<DiscoveredSerialDevice>> listSerialDevices(QStringList ports);
    // Hosts .1 to .254 of the prefix, each once; sorted by host address as text. Throws
    // ArgumentError "Geçersiz /24 ağ öneki" for a prefix not of three digit groups.
    QCoro::Task<std::vector<DiscoveredPrinter>> scanSubnet(QString prefix, std::vector<quint16> ports);
    // The distinct IPv4 /24 prefixes of this computer's interfaces, sorted.
    QCoro::Task<QStringList> localIpv4Subnets();

    static Connector tcpConnector();
    static SerialDescriber libSerialPortDescriber();

private:
    const std::shared_ptr<NativePrinterBridge> bridge_;
    const Connector connector_;
    const SerialDescriber describer_;
};

}  // namespace korvala
