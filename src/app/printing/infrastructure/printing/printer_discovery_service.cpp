/*
 * Gathers printer candidates from the spooler, the system's serial port descriptions and TCP
 * connects across a /24. localIpv4Subnets() yields prefixes in the form scanSubnet() accepts, and
 * a scan spreads its hosts over coroutines that draw from one shared ScanState. The spooler and
 * serial lookups turn a std::exception into an empty or plainer answer, while scanSubnet() throws
 * on a malformed prefix.
 */
#include "infrastructure/printing/printer_discovery_service.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>
#include <libserialport.h>
#include <qcorotimer.h>

#include "infrastructure/printing/tcp_print_transport.h"
#include "infrastructure/services/native_printer_bridge.h"
#include "platform/errors.h"

namespace korvala {

namespace {

// Each worker holds this by shared_ptr, and the connector is a copy, so a running scan reads
// nothing from the service object.
struct ScanState {
    QString prefix;
    std::vector<quint16> ports;
    PrinterDiscoveryService::Connector connector;
    int nextHost = 1;
    std::vector<DiscoveredPrinter> found;
};

// The workers share the counter without a lock: each reads and raises it with no wait between.
QCoro::Task<void> scanWorker(std::shared_ptr<ScanState> state) {
    while (state->nextHost <= 254) {
        const QString address = state->prefix + QLatin1Char('.') + QString::number(state->nextHost++);
        // Ports of one host are tried in turn, so its finds are stored in the order of `ports`.
        for (const quint16 port : state->ports) {
            bool open = false;
            try {
                open = co_await state->connector(address, port, PrinterDiscoveryService::connectLimit);
            } catch (...) {
                // A throwing connector counts as a closed port; otherwise the error would end this
                // worker and surface from the scan.
                open = false;
            }
            if (!open) continue;
            const QString endpoint = address + QLatin1Char(':') + QString::number(port);
            // An open port does not prove a printer, so the name says "adayı" (candidate).
            state->found.push_back({QStringLiteral("network:") + endpoint, QStringLiteral("ESC/POS adayı ") + endpoint,
                                    DiscoveredPrinterKind::network, address, int(port), false});
        }
    }
}

}  // namespace

QString discoveredPrinterKindText(DiscoveredPrinterKind kind) {
    return kind == DiscoveredPrinterKind::windows ? QStringLiteral("DiscoveredPrinterKind.windows")
                                                  : QStringLiteral("DiscoveredPrinterKind.network");
}

PrinterDiscoveryService::PrinterDiscoveryService(std::shared_ptr<NativePrinterBridge> bridge, Connector connector,
                                                 SerialDescriber describer)
    : bridge_(std::move(bridge)), connector_(std::move(connector)), describer_(std::move(describer)) {}

PrinterDiscoveryService::Connector PrinterDiscoveryService::tcpConnector() {
    return [](QString host, quint16 port, std::chrono::milliseconds limit) -> QCoro::Task<bool> {
        QTcpSocket socket;
        const bool open = co_await connectTcpWithin(socket, host, port, limit);
        // Drops the connection at once, or whatever is left of an attempt that did not open; no
        // data is written to the device.
        socket.abort();
        co_return open;
    };
}

PrinterDiscoveryService::SerialDescriber PrinterDiscoveryService::libSerialPortDescriber() {
    return [] {
        std::map<QString, QString> names;
        sp_port** ports = nullptr;
        if (sp_list_ports(&ports) != SP_OK) return names;
        for (sp_port** port = ports; *port != nullptr; ++port) {
            const QString name = QString::fromLocal8Bit(sp_get_port_name(*port));
            const char* description = sp_get_port_description(*port);
            // A port with a null or empty description goes by its own name.
            names[name.toUpper()] = description && *description ? QString::fromLocal8Bit(description) : name;
        }
        // The library owns the list and its strings; the map holds QString copies, so it outlives
        // this call.
        sp_free_port_list(ports);
        return names;
    };
}

QCoro::Task<std::vector<DiscoveredPrinter>> PrinterDiscoveryService::listWindowsPrinters() {
    // The local copy keeps the bridge alive across both waits without going through the service
    // again.
    const std::shared_ptr<NativePrinterBridge> bridge = bridge_;
    std::vector<DiscoveredPrinter> printers;
    try {
        const std::optional<QString> defaultName = co_await bridge->getDefaultWindowsPrinter();
        const QStringList names = co_await bridge->getWindowsPrinters();
        for (const QString& name : names) {
            // With no default reported, no queue is marked.
            const bool isDefault = defaultName && defaultName->compare(name, Qt::CaseInsensitive) == 0;
            printers.push_back({QStringLiteral("windows:") + name, name, DiscoveredPrinterKind::windows, std::nullopt,
                                std::nullopt, isDefault});
        }
    } catch (const std::exception&) {
        printers.clear();
    }
    co_return printers;
}

QCoro::Task<std::vector<DiscoveredSerialDevice>> PrinterDiscoveryService::listSerialDevices(QStringList ports) {
    std::vector<DiscoveredSerialDevice> devices;
    if (ports.isEmpty()) co_return devices;
    std::map<QString, QString> names;
    try {
        names = describer_();
    } catch (const std::exception&) {
        names.clear();
    }
    for (const QString& port : ports) {
        // The map's keys are upper-cased, so "com3" finds "COM3", while the result keeps the
        // caller's spelling.
        const auto found = names.find(port.toUpper());
        devices.push_back({port, found != names.end() ? found->second : port});
    }
    co_return devices;
}

QCoro::Task<std::vector<DiscoveredPrinter>> PrinterDiscoveryService::scanSubnet(QString prefix,
                                                                                 std::vector<quint16> ports) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    if (!pattern.match(prefix).hasMatch()) {
        throw ArgumentError(QStringLiteral("Geçersiz /24 ağ öneki"));
    }
    auto state = std::make_shared<ScanState>(ScanState{prefix, std::move(ports), connector_, 1, {}});
    std::vector<QCoro::Task<void>> workers;
    workers.reserve(scanWorkers);
    // QCoro tasks start when called, so the workers are already under way before the first is
    // awaited below. With one port and no answers, 254 hosts over 32 workers take about 8 rounds
    // of 220 ms, under two seconds.
    for (int i = 0; i < scanWorkers; ++i) workers.push_back(scanWorker(state));
    for (QCoro::Task<void>& worker : workers) co_await std::move(worker);
    // Finds arrive in order of reply. The text order puts host 10 before host 2, and the stable
    // sort keeps one host's ports in the order requested.
    std::stable_sort(state->found.begin(), state->found.end(), [](const DiscoveredPrinter& a, const DiscoveredPrinter& b) {
        return a.port.value_or(QString()) < b.port.value_or(QString());
    });
    co_return std::move(state->found);
}

QCoro::Task<QStringList> PrinterDiscoveryService::localIpv4Subnets() {
    QStringList prefixes;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.isLinkLocal()) continue;
        const QStringList parts = address.toString().split(QLatin1Char('.'));
        // IPv6 text in colon form does not split into four parts and is dropped here.
        if (parts.size() != 4) continue;
        const QString prefix = parts.mid(0, 3).join(QLatin1Char('.'));
        // Two adapters on the same /24 give one prefix, so it is offered for scanning once.
        if (!prefixes.contains(prefix)) prefixes << prefix;
    }
    prefixes.sort();
    co_return prefixes;
}

}  // namespace korvala
