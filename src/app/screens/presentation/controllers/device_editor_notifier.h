#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/hardware/hardware_device.h"
#include "domain/hardware/hardware_status.h"
#include "infrastructure/printing/printer_discovery_service.h"
#include "infrastructure/services/shared_hardware_service.h"
#include "platform/state/state_notifier.h"

namespace korvala {

class Clock;

// The draft an editor fills; each value becomes one configuration key.
struct DeviceEditorDraft {
    HardwareDeviceType type = HardwareDeviceType::receiptPrinter;
    HardwareConnectionType connection = HardwareConnectionType::windows;
    QString name;
    QString host;
    QString port;
    QString serialPort;
    QString baudRate = QStringLiteral("9600");
    QString printerName;
    QString labelWidth = QStringLiteral("50");
    QString labelHeight = QStringLiteral("30");
    QString labelGap = QStringLiteral("2");
    QString labelCopies = QStringLiteral("1");
    QString vendor = QStringLiteral("generic");
    QString protocol = QStringLiteral("vendor_sdk");
    int dataBits = 8;
    int stopBits = 1;
    QString parity = QStringLiteral("none");
    QString defaultUnit = QStringLiteral("kg");
    int paperWidth = 58;
    QString language = QStringLiteral("tspl");
    int dpi = 203;
    int printDirection = 0;
    bool autoDetectLabelGap = false;
    bool autoCut = true;
    bool openDrawer = true;

    bool operator==(const DeviceEditorDraft&) const = default;
};

struct DeviceEditorState {
    DeviceEditorDraft draft;
    int step = 0;
    bool busy = false;
    bool scanningWindows = false;
    bool scanningNetwork = false;
    bool scanningSerial = false;
    bool loadingShared = false;
    std::vector<DiscoveredPrinter> discoveredPrinters;
    std::vector<DiscoveredSerialDevice> serialDevices;
    std::vector<SharedHardwareDevice> sharedDevices;
    std::optional<SharedHardwareDevice> selectedShared;
    std::optional<QString> message;
    std::optional<HardwareTestResult> lastTest;
    std::optional<QString> lastTestFingerprint;
    // Set once a save or an adoption went through: the editor closes with true.
    bool saved = false;

    bool operator==(const DeviceEditorState&) const = default;
};

// The connections offered per type, the default first.
std::vector<HardwareConnectionType> deviceEditorConnectionsFor(HardwareDeviceType type);
int deviceEditorDefaultPort(HardwareDeviceType type);
// Nouns of the network scan button ("yazıcıları") and of its results ("Yazıcı adayı").
QString networkDeviceLabel(HardwareDeviceType type);
QString networkCandidateLabel(HardwareDeviceType type);
// Dots the printer may use across a label of this width.
int printableWidthDots(int widthMm, int dpi);
// Name, type, connection and configuration as one JSON text; equal texts are the same draft.
QString deviceFingerprint(const HardwareDevice& device);

struct DeviceEditorChoice {
    QString key;
    QString label;
};
const std::vector<DeviceEditorChoice>& paymentTerminalVendors();
const std::vector<DeviceEditorChoice>& paymentTerminalProtocols();

// The device editor's draft and rules without widgets: opening, the three steps, validation,
// the device it builds, save or adoption, the draft test and the four discoveries. Every
// action catches its own failures into the message line. Main thread; hold it in a shared_ptr.
class DeviceEditorNotifier final : public StateNotifier<DeviceEditorState>,
                                   public std::enable_shared_from_this<DeviceEditorNotifier> {
public:
    struct Services {
        std::function<QCoro::Task<void>(HardwareDevice)> save;
        std::function<QCoro::Task<void>(SharedHardwareDevice)> activateSharedPrinter;
        // Reports failures in its result.
        std::function<QCoro::Task<HardwareTestResult>(HardwareDevice)> verify;
        std::function<QCoro::Task<std::vector<DiscoveredPrinter>>()> listWindowsPrinters;
        std::function<QStringList()> serialPortNames;
        std::function<QCoro::Task<std::vector<DiscoveredSerialDevice>>(QStringList)> listSerialDevices;
        std::function<QCoro::Task<QStringList>()> localIpv4Subnets;
        std::function<QCoro::Task<std::vector<DiscoveredPrinter>>(QString, std::vector<quint16>)> scanSubnet;
        // Asks the server anew each time.
        std::function<QCoro::Task<std::vector<SharedHardwareDevice>>()> sharedDevices;
        // A green banner after a passed draft test.
        std::function<void(QString text, QString colorHex)> notify;
        // The port the network scan knocks on; the type's default port when unset.
        std::function<quint16(HardwareDeviceType)> scanPort;
        const Clock* clock = nullptr;
    };

    DeviceEditorNotifier(Services services, std::optional<HardwareDevice> device,
                         std::optional<HardwareDeviceType> initialType);

    bool isEditing() const { return original_.has_value(); }
    const std::optional<HardwareDevice>& original() const { return original_; }
    // True once for an edited cloud device: the screen runs the shared discovery after showing.
    bool wantsSharedDiscoveryOnOpen() const;

    // Text fields and switches; any change of the draft goes through here.
    void edit(const std::function<void(DeviceEditorDraft&)>& change);
    void selectType(HardwareDeviceType type);
    void selectConnection(HardwareConnectionType connection);
    void selectShared(const SharedHardwareDevice& device);
    void chooseWindowsPrinter(const DiscoveredPrinter& printer);
    void chooseNetworkCandidate(const DiscoveredPrinter& candidate);
    void chooseSerialDevice(const DiscoveredSerialDevice& device);
    bool canGoBack() const;
    void back();
    // Steps 1 and 2 move on; step 3 saves.
    QCoro::Task<void> continueStep();

    std::optional<QString> validate() const;
    HardwareDevice buildDevice() const;

    QCoro::Task<void> saveDevice();
    QCoro::Task<void> testDraft();
    QCoro::Task<void> discoverWindowsPrinters();
    QCoro::Task<void> discoverSerialPorts();
    QCoro::Task<void> discoverNetworkPrinters();
    QCoro::Task<void> discoverSharedDevices();

    // The screen is gone: results that arrive later are dropped.
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

private:
    void update(const std::function<void(DeviceEditorState&)>& change);

    const Services services_;
    const std::optional<HardwareDevice> original_;
    bool closed_ = false;
};

}  // namespace korvala
