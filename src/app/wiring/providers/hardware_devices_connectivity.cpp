#include "providers/hardware_devices_connectivity.h"

#include <QTcpSocket>
#include <algorithm>

#include "domain/hardware/device_configuration.h"
#include "domain/hardware/hardware_status.h"
#include "domain/services/unified_scanner_service.h"
#include "infrastructure/hardware/device_wakeup.h"
#include "infrastructure/hardware/serial_payment_terminal_adapter.h"
#include "infrastructure/hardware/serial_scale_adapter.h"
#include "infrastructure/hardware/tcp_connect.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/hardware/tcp_scale_adapter.h"
#include "platform/guarded_task_runner.h"
#include "platform/timestamp.h"

namespace korvala {

namespace {

bool isTimeout(const AppError& error) { return error.errorCode() == AppErrorCode::timeout; }

// The plain Unicode mapping on purpose: a capital I becomes a dotted i.
bool isDefaultPrinterWord(const QString& lowered) {
    return lowered == QStringLiteral("varsayılan windows yazıcısı") || lowered == QStringLiteral("varsayılan yazıcı") ||
           lowered == QStringLiteral("default");
}

}  // namespace

QString failureText(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const HardwareFailure*>(&error)) return failure->text();
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) return appError->message();
    return QString::fromUtf8(error.what());
}

HardwareDeviceProbe::HardwareDeviceProbe(Services services, HardwareProbeLimits limits)
    : services_(std::move(services)), limits_(limits), context_(std::make_unique<QObject>()) {}

HardwareDeviceProbe::~HardwareDeviceProbe() = default;

QCoro::Task<QString> HardwareDeviceProbe::probe(HardwareDevice device) {
    switch (device.type) {
    case HardwareDeviceType::receiptPrinter:
        co_await probePrinterConnection(device);
        co_return QStringLiteral("Fiş yazıcısı erişilebilir; fiziksel çıktı testi bekleniyor");
    case HardwareDeviceType::labelPrinter:
        co_await probePrinterConnection(device);
        co_return QStringLiteral("Etiket yazıcısı erişilebilir; fiziksel ölçü testi bekleniyor");
    case HardwareDeviceType::scale:
        co_return co_await probeScale(device);
    case HardwareDeviceType::paymentTerminal:
        co_return co_await probeTerminal(device);
    case HardwareDeviceType::barcodeScanner:
        co_return co_await probeScanner();
    }
    throw StateError(QStringLiteral("Bilinmeyen cihaz türü."));
}

QCoro::Task<QString> HardwareDeviceProbe::probeScale(HardwareDevice device) {
    const Json& config = device.configuration;
    const QString unit = readConfigText(config, "defaultUnit", QStringLiteral("kg"));
    std::shared_ptr<IScaleAdapter> scale;
    if (device.connectionType == HardwareConnectionType::serial) {
        SerialScaleAdapter::Settings settings;
        settings.serialPort = readConfigText(config, "serialPort");
        settings.baudRate = int(readConfigInt(config, "baudRate", 9600));
        settings.dataBits = int(readConfigInt(config, "dataBits", 8));
        settings.stopBits = int(readConfigInt(config, "stopBits", 1));
        settings.parity = readConfigText(config, "parity", QStringLiteral("none"));
        settings.defaultUnit = unit;
        scale = std::make_shared<SerialScaleAdapter>(settings, services_.serialPorts, *services_.clock);
    } else {
        TcpScaleAdapter::Settings settings{readConfigText(config, "host"), int(readConfigInt(config, "port", 4001)), unit};
        scale = std::make_shared<TcpScaleAdapter>(settings, *services_.clock, limits_.scaleConnect);
    }
    try {
        QCoro::Task<> connecting = scale->connect();
        co_await GuardedTaskRunner::guarded(context_.get(), std::move(connecting), limits_.scaleConnect);
    } catch (const AppError& error) {
        scale->disconnect();
        if (isTimeout(error)) throw StateError(QStringLiteral("Terazi bağlantısı zaman aşımına uğradı."));
        throw;
    } catch (...) {
        scale->disconnect();
        throw;
    }
    scale->disconnect();
    co_return QStringLiteral("Terazi bağlantısı hazır");
}

QCoro::Task<QString> HardwareDeviceProbe::probeTerminal(HardwareDevice device) {
    const Json& config = device.configuration;
    PaymentTerminalLimits limits;
    limits.connect = std::min(limits.connect, limits_.terminalCapabilities);
    limits.probeAnswer = limits_.terminalCapabilities;
    std::shared_ptr<IPaymentTerminalAdapter> terminal;
    if (device.connectionType == HardwareConnectionType::serial) {
        SerialPaymentTerminalAdapter::Settings settings;
        settings.serialPort = readConfigText(config, "serialPort");
        settings.baudRate = int(readConfigInt(config, "baudRate", 9600));
        settings.vendor = readConfigText(config, "vendor", QStringLiteral("pax"));
        settings.protocol = readConfigText(config, "protocol", QStringLiteral("pax_d230"));
        terminal = std::make_shared<SerialPaymentTerminalAdapter>(settings, services_.serialPorts, limits);
    } else {
        TcpPaymentTerminalAdapter::Settings settings{
            readConfigText(config, "host"), int(readConfigInt(config, "port", 4100)),
            readConfigText(config, "vendor", QStringLiteral("generic")),
            readConfigText(config, "protocol", QStringLiteral("vendor_sdk"))};
        terminal = std::make_shared<TcpPaymentTerminalAdapter>(settings, limits);
    }
    TerminalCapabilities capabilities;
    try {
        QCoro::Task<TerminalCapabilities> asking = terminal->probe();
        capabilities = co_await GuardedTaskRunner::guarded(context_.get(), std::move(asking),
                                                           limits_.terminalCapabilities);
    } catch (const AppError& error) {
        if (isTimeout(error)) throw StateError(QStringLiteral("Terminal yanıtı zaman aşımına uğradı."));
        throw;
    }
    if (!capabilities.paired || !capabilities.saleSupported) {
        throw StateError(QStringLiteral("Terminal yanıt verdi ancak satışa hazır değil."));
    }
    co_return capabilities.vendor + QLatin1Char(' ') + capabilities.model + QStringLiteral(" satışa hazır");
}

QCoro::Task<QString> HardwareDeviceProbe::probeScanner() {
    const std::shared_ptr<IScannerService> scanner = services_.scanner();
    QCoro::Task<ScannerMode> starting = scanner->initialize();
    co_await GuardedTaskRunner::guarded(context_.get(), std::move(starting), limits_.firstScan);
    auto* stream = qobject_cast<ScanStream*>(&scanner->scanStream());
    if (!stream) throw StateError(QStringLiteral("Barkod okuyucu akışı bulunamadı."));
    auto code = std::make_shared<std::optional<QString>>();
    DeviceWakeup wakeup;
    QObject::connect(stream, &ScanStream::scanned, &wakeup, [code](const ScanEvent& event) {
        if (!*code) *code = event.code;
    });
    wakeup.listen(stream, &ScanStream::scanned);
    const DeviceDeadline deadline = deviceDeadlineAfter(limits_.firstScan);
    while (!*code) {
        auto waiting = wakeup.until(deadline);
        if (!co_await waiting) break;
    }
    if (!*code) throw StateError(QStringLiteral("Barkod okuma zaman aşımına uğradı."));
    co_return QStringLiteral("Barkod okundu: ") + **code;
}

QCoro::Task<void> HardwareDeviceProbe::probePrinterConnection(HardwareDevice device) {
    switch (device.connectionType) {
    case HardwareConnectionType::windows:
    // A Bluetooth printer is used through its Windows print queue.
    case HardwareConnectionType::bluetooth:
        co_await verifyWindowsPrinter(device);
        co_return;
    case HardwareConnectionType::tcp:
        co_await probeTcpPrinter(device);
        co_return;
    case HardwareConnectionType::embedded: {
        const bool present = co_await services_.hasEmbeddedPrinter();
        if (!present) throw StateError(QStringLiteral("Gömülü yazıcı bulunamadı."));
        co_return;
    }
    case HardwareConnectionType::serial:
    case HardwareConnectionType::keyboard:
        throw StateError(QStringLiteral("Bu bağlantı türü yazıcı için desteklenmiyor."));
    case HardwareConnectionType::cloud:
        throw StateError(QStringLiteral("Ortak yazıcı sahibi cihaz üzerinden test edilmelidir."));
    }
}

QCoro::Task<void> HardwareDeviceProbe::probeTcpPrinter(HardwareDevice device) {
    const QString host = readConfigTextForm(device.configuration, "host").trimmed();
    if (host.isEmpty()) throw StateError(QStringLiteral("Yazıcı IP adresi boş."));
    const int port = int(readConfigInt(device.configuration, "port", 9100));
    auto socket = std::make_shared<QTcpSocket>();
    QCoro::Task<bool> connecting = connectWithin(*socket, host, port, limits_.printerConnect);
    const bool isConnected = co_await std::move(connecting);
    const QString reason = socket->error() == QAbstractSocket::UnknownSocketError
                               ? QStringLiteral("bağlantı %1 ms içinde kurulamadı").arg(limits_.printerConnect.count())
                               : socket->errorString();
    socket->abort();
    if (!isConnected) {
        throw StateError(QStringLiteral("Yazıcıya bağlanılamadı (%1:%2): %3").arg(host).arg(port).arg(reason));
    }
}

QCoro::Task<void> HardwareDeviceProbe::verifyWindowsPrinter(HardwareDevice device) {
    const QString name = readConfigText(device.configuration, "printerName").trimmed();
    if (name.isEmpty()) throw StateError(QStringLiteral("Windows yazıcı adı boş bırakılamaz."));
    const std::vector<DiscoveredPrinter> printers = co_await services_.windowsPrinters();
    const QString lowered = name.toLower();
    if (isDefaultPrinterWord(lowered) && !printers.empty()) co_return;
    const bool isListed = std::any_of(printers.begin(), printers.end(),
                                      [&](const DiscoveredPrinter& printer) { return printer.name.toLower() == lowered; });
    if (isListed) co_return;
    if (printers.empty()) {
        throw StateError(QStringLiteral(
            "Windows yazıcı listesi okunamadı. Yazıcı sürücüsünü ve Print Spooler hizmetini kontrol edin."));
    }
    QStringList names;
    for (const DiscoveredPrinter& printer : printers) names << printer.name;
    throw StateError(QLatin1Char('"') + name + QStringLiteral("\" Windows yazıcı listesinde bulunamadı. Mevcut yazıcılar: ") +
                     names.join(QStringLiteral(", ")));
}

}  // namespace korvala
