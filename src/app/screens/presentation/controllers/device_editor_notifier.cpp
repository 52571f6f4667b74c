/*
 * Holds the state of the device editor: a draft moves through steps 0 to 2 and is then checked,
 * tested, saved or, for a shared device, activated. Synchronous edits go through update(), which
 * publishes a changed copy of the state. The coroutines raise a busy or scanning flag, await an
 * injected service and publish the outcome unless the notifier was closed meanwhile. A successful
 * test is remembered with a fingerprint of the device it probed, and saveDevice marks a device
 * ready on that test only while the fingerprint still matches.
 */
#include "presentation/controllers/device_editor_notifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "domain/utils/turkish_text.h"

#include "platform/timestamp.h"
#include "presentation/pages/settings/widgets/hardware_formatters.h"
#include "providers/hardware_devices_connectivity.h"

namespace korvala {

using Type = HardwareDeviceType;
using Connection = HardwareConnectionType;

// The order matters: openingState and selectType take the first entry as the default, so a new
// receipt printer starts on windows and a new scale on serial.
std::vector<HardwareConnectionType> deviceEditorConnectionsFor(HardwareDeviceType type) {
    switch (type) {
        case Type::receiptPrinter:
        case Type::labelPrinter: return {Connection::windows, Connection::bluetooth, Connection::tcp, Connection::cloud};
        case Type::scale:
        case Type::paymentTerminal: return {Connection::serial, Connection::tcp};
        case Type::barcodeScanner: break;
    }
    return {Connection::keyboard, Connection::embedded};
}

// Fills the port field of a new draft, and stands in when buildDevice cannot read the port text. A
// scanner has no network connection in the list above and gets 0.
int deviceEditorDefaultPort(HardwareDeviceType type) {
    switch (type) {
        case Type::receiptPrinter:
        case Type::labelPrinter: return 9100;
        case Type::scale: return 4001;
        case Type::paymentTerminal: return 4100;
        case Type::barcodeScanner: break;
    }
    return 0;
}

QString networkDeviceLabel(HardwareDeviceType type) {
    switch (type) {
        case Type::receiptPrinter:
        case Type::labelPrinter: return QStringLiteral("yazıcıları");
        case Type::scale: return QStringLiteral("terazileri");
        case Type::paymentTerminal: return QStringLiteral("POS Bridge’leri");
        case Type::barcodeScanner: break;
    }
    return QStringLiteral("okuyucuları");
}

// discoverNetworkPrinters puts this, in lower case, into its message when a scan finds nothing.
QString networkCandidateLabel(HardwareDeviceType type) {
    switch (type) {
        case Type::receiptPrinter:
        case Type::labelPrinter: return QStringLiteral("Yazıcı adayı");
        case Type::scale: return QStringLiteral("Terazi adayı");
        case Type::paymentTerminal: return QStringLiteral("POS Bridge adayı");
        case Type::barcodeScanner: break;
    }
    return QStringLiteral("Okuyucu adayı");
}

// Converts millimetres to printer dots at 25.4 mm to the inch. Widths up to 54 mm are capped at 48
// mm worth of dots: at 203 dpi a 50 mm label gives 400, cut to 384, while 40 mm stays at 320 and
// 100 mm gives 799.
int printableWidthDots(int widthMm, int dpi) {
    // std::lround rounds halves away from zero.
    const long full = std::lround(widthMm * dpi / 25.4);
    if (widthMm > 54) return int(full);
    return int(std::min(full, std::lround(dpi * 48 / 25.4)));
}

// Leaves out the id, the status and the test results, so it tells whether two devices have the
// same settings. The name is part of it: renaming a device makes it differ from the one that was
// tested.
QString deviceFingerprint(const HardwareDevice& device) {
    Json object = Json::object();
    object["name"] = toStd(device.name);
    object["type"] = toStd(memberName(device.type));
    object["connection"] = toStd(memberName(device.connectionType));
    object["configuration"] = device.configuration;
    return dumpJson(object);
}

// The first field is what gets stored, the second what is shown. openingState names "pax" and
// "generic" as defaults, so those two ids have to stay in step with it.
const std::vector<DeviceEditorChoice>& paymentTerminalVendors() {
    static const std::vector<DeviceEditorChoice> vendors{
        {QStringLiteral("pax"), QStringLiteral("PAX (D230 vb.)")},
        {QStringLiteral("generic"), QStringLiteral("Genel POS")},
        {QStringLiteral("beko_token"), QStringLiteral("Beko / Token")},
        {QStringLiteral("ingenico"), QStringLiteral("Ingenico")},
        {QStringLiteral("verifone_profilo"), QStringLiteral("Verifone / Profilo")},
        {QStringLiteral("hugin"), QStringLiteral("Hugin")},
        {QStringLiteral("vera"), QStringLiteral("Vera")},
    };
    return vendors;
}

// "pax_d230" and "vendor_sdk" are likewise the defaults openingState uses, the first for payment
// terminals and the second for other types.
const std::vector<DeviceEditorChoice>& paymentTerminalProtocols() {
    static const std::vector<DeviceEditorChoice> protocols{
        {QStringLiteral("pax_d230"), QStringLiteral("PAX POSLink / ECR")},
        {QStringLiteral("ecr"), QStringLiteral("BKM TechPOS / ECR")},
        {QStringLiteral("gmp3"), QStringLiteral("GMP-3")},
        {QStringLiteral("vendor_sdk"), QStringLiteral("Üretici SDK")},
    };
    return protocols;
}

namespace {

// Outer blanks are allowed, but the rest must be a whole number that fits an int: " 42 " gives 42,
// while "42 mm", empty text and an overflowing number give none.
std::optional<int> parseInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Both ends are included, and text that is not a number counts as out of range.
bool inRange(const QString& text, int low, int high) {
    const auto value = parseInt(text);
    return value && *value >= low && *value <= high;
}

QString portText(HardwareDeviceType type) { return QString::number(deviceEditorDefaultPort(type)); }

// Stored switches may be booleans or their text.
bool configFlag(const Json& configuration, const char* key, bool fallback) {
    const auto text = hardwareConfigText(configuration, key);
    // The fallback serves a missing value only; a stored text other than exactly "true" reads as
    // false.
    if (!text) return fallback;
    return *text == QLatin1String("true");
}

// Builds the first state from a stored device, a given type or neither. A stored device opens on
// the last step, a given type skips the type step, and otherwise the editor starts at step 0 with
// a receipt printer.
DeviceEditorState openingState(const std::optional<HardwareDevice>& device, std::optional<HardwareDeviceType> initialType) {
    DeviceEditorState state;
    state.step = device ? 2 : initialType ? 1 : 0;
    DeviceEditorDraft& d = state.draft;
    d.type = device ? device->type : initialType.value_or(Type::receiptPrinter);
    d.connection = device ? device->connectionType : deviceEditorConnectionsFor(d.type).front();
    const Json config = device ? device->configuration : Json::object();
    const auto text = [&config](const char* key, const QString& fallback) {
        return hardwareConfigText(config, key).value_or(fallback);
    };
    // A missing value and an unreadable one both give none, so each caller below supplies its own
    // default.
    const auto number = [&config](const char* key) -> std::optional<int> {
        const auto value = hardwareConfigText(config, key);
        return value ? parseInt(*value) : std::nullopt;
    };
    d.name = device ? device->name : hardwareTypeTitle(d.type);
    d.host = text("host", {});
    d.port = text("port", portText(d.type));
    d.serialPort = text("serialPort", {});
    // The draft's own initial value is the fallback, here and in the similar lines below, so those
    // defaults are set in one place.
    d.baudRate = text("baudRate", d.baudRate);
    d.printerName = text("printerName", {});
    d.labelWidth = text("labelWidthMm", d.labelWidth);
    d.labelHeight = text("labelHeightMm", d.labelHeight);
    d.labelGap = text("labelGapMm", d.labelGap);
    d.labelCopies = text("copies", d.labelCopies);
    const bool terminal = d.type == Type::paymentTerminal;
    d.vendor = text("vendor", terminal ? QStringLiteral("pax") : QStringLiteral("generic"));
    d.protocol = text("protocol", terminal ? QStringLiteral("pax_d230") : QStringLiteral("vendor_sdk"));
    d.dataBits = number("dataBits").value_or(8);
    d.stopBits = number("stopBits").value_or(1);
    d.parity = text("parity", d.parity);
    d.defaultUnit = text("defaultUnit", d.defaultUnit);
    // Only two widths are offered, so a stored one is snapped: 76 becomes 80, while 57 or a
    // missing value becomes 58.
    d.paperWidth = number("paperWidth").value_or(0) >= 72 ? 80 : 58;
    d.language = text("language", d.language);
    // Anything but a stored 300, a missing value included, becomes 203.
    d.dpi = number("dpi") == 300 ? 300 : 203;
    d.printDirection = number("printDirection") == 1 ? 1 : 0;
    d.autoDetectLabelGap = configFlag(config, "autoDetectLabelGap", false);
    d.autoCut = configFlag(config, "autoCut", true);
    // On for a new device, but off for a stored one without the setting, so opening an old device
    // does not switch the drawer on.
    d.openDrawer = configFlag(config, "openDrawer", !device.has_value());
    return state;
}

}  // namespace

// The base class is initialised before the members, so openingState reads `device` before it is
// moved into original_.
DeviceEditorNotifier::DeviceEditorNotifier(Services services, std::optional<HardwareDevice> device,
                                           std::optional<HardwareDeviceType> initialType)
    : StateNotifier(openingState(device, initialType)), services_(std::move(services)), original_(std::move(device)) {}

bool DeviceEditorNotifier::wantsSharedDiscoveryOnOpen() const {
    return original_ && original_->connectionType == Connection::cloud;
}

// `change` runs on a copy before this returns, so callers may capture locals by reference. Several
// edits made in one call are published together, and no listener sees a half-changed state.
void DeviceEditorNotifier::update(const std::function<void(DeviceEditorState&)>& change) {
    DeviceEditorState next = state();
    change(next);
    setState(std::move(next));
}

void DeviceEditorNotifier::edit(const std::function<void(DeviceEditorDraft&)>& change) {
    update([&](DeviceEditorState& s) { change(s.draft); });
}

// The connection goes back to the new type's first one, since the old choice may not be offered
// for it. The found printers and shared devices belonged to the old type and are dropped; the name
// and port are overwritten even if the user had typed them.
void DeviceEditorNotifier::selectType(HardwareDeviceType type) {
    update([type](DeviceEditorState& s) {
        s.draft.type = type;
        s.draft.connection = deviceEditorConnectionsFor(type).front();
        s.selectedShared.reset();
        s.sharedDevices.clear();
        s.discoveredPrinters.clear();
        s.draft.name = hardwareTypeTitle(type);
        s.draft.port = portText(type);
    });
}

void DeviceEditorNotifier::selectConnection(HardwareConnectionType connection) {
    // Choosing the current connection again must not wipe the typed address or the search results.
    if (state().draft.connection == connection) return;
    update([connection](DeviceEditorState& s) {
        s.draft.connection = connection;
        s.message.reset();
        // A test made over the former connection says nothing about the new one, so its result and
        // fingerprint go together.
        s.lastTest.reset();
        s.lastTestFingerprint.reset();
        s.selectedShared.reset();
        s.discoveredPrinters.clear();
        s.serialDevices.clear();
        s.sharedDevices.clear();
        // Only the fields of the connection just chosen are emptied. Windows and Bluetooth share
        // printerName, so without this a Windows queue name would be taken for a Bluetooth id.
        switch (connection) {
            case Connection::tcp:
                s.draft.host.clear();
                s.draft.port = portText(s.draft.type);
                break;
            case Connection::serial: s.draft.serialPort.clear(); break;
            case Connection::windows:
            case Connection::bluetooth: s.draft.printerName.clear(); break;
            default: break;
        }
    });
}

void DeviceEditorNotifier::selectShared(const SharedHardwareDevice& device) {
    // An offline device cannot be chosen; the earlier selection stays.
    if (!device.online) return;
    update([&device](DeviceEditorState& s) {
        s.selectedShared = device;
        s.draft.name = device.name;
    });
}

void DeviceEditorNotifier::chooseWindowsPrinter(const DiscoveredPrinter& printer) {
    update([&printer](DeviceEditorState& s) {
        // The queue's name replaces the device name only while that is still the type's standard
        // title; a name the user gave is kept.
        if (s.draft.name == hardwareTypeTitle(s.draft.type)) s.draft.name = printer.name;
        s.draft.printerName = printer.name;
    });
}

void DeviceEditorNotifier::chooseNetworkCandidate(const DiscoveredPrinter& candidate) {
    update([&candidate](DeviceEditorState& s) {
        // The candidate's `port` text is used as the host address, and the number is in `tcpPort`.
        // Without an address the host is emptied; without a number the port field keeps its text.
        s.draft.host = candidate.port.value_or(QString());
        if (candidate.tcpPort) s.draft.port = QString::number(*candidate.tcpPort);
    });
}

void DeviceEditorNotifier::chooseSerialDevice(const DiscoveredSerialDevice& device) {
    edit([&device](DeviceEditorDraft& d) { d.serialPort = device.port; });
}

// Editing stops at step 1, so the type step is out of reach for a stored device, while a new one
// can go back to step 0.
bool DeviceEditorNotifier::canGoBack() const { return state().step > (isEditing() ? 1 : 0); }

void DeviceEditorNotifier::back() {
    if (!canGoBack()) return;
    update([](DeviceEditorState& s) { --s.step; });
}

// Steps 0 and 1 advance without any check; on the last step the same call saves, and validation
// happens there.
QCoro::Task<void> DeviceEditorNotifier::continueStep() {
    // Keeps the notifier alive while the coroutine is suspended, as in the other coroutines below.
    // It requires the notifier to be owned by a shared_ptr; otherwise shared_from_this throws.
    auto self = shared_from_this();
    update([](DeviceEditorState& s) { s.message.reset(); });
    if (state().step < 2) {
        update([](DeviceEditorState& s) { ++s.step; });
        co_return;
    }
    co_await saveDevice();
}

// Returns the first problem found as the text to show, or none. Only the fields of the chosen
// connection and type are checked, so leftovers in hidden fields do not block a save.
std::optional<QString> DeviceEditorNotifier::validate() const {
    const DeviceEditorDraft& d = state().draft;
    const bool cloud = d.connection == Connection::cloud;
    if (!cloud && d.name.trimmed().isEmpty()) return QStringLiteral("Aygıt adı gereklidir.");
    switch (d.connection) {
        case Connection::tcp:
            if (d.host.trimmed().isEmpty()) return QStringLiteral("IP adresi gereklidir.");
            if (!inRange(d.port, 1, 65535)) return QStringLiteral("Port 1-65535 arasında olmalıdır.");
            break;
        case Connection::serial:
            if (d.serialPort.trimmed().isEmpty()) return QStringLiteral("COM portu gereklidir.");
            // The upper bound is the largest int, so in effect this asks for a readable number
            // above zero.
            if (!inRange(d.baudRate, 1, std::numeric_limits<int>::max()))
                return QStringLiteral("Baud değeri sıfırdan büyük olmalıdır.");
            break;
        case Connection::windows:
            if (d.printerName.trimmed().isEmpty()) return QStringLiteral("Windows yazıcı adı gereklidir.");
            break;
        case Connection::bluetooth:
            if (d.printerName.trimmed().isEmpty()) return QStringLiteral("Bluetooth cihaz kimliği gereklidir.");
            break;
        case Connection::cloud:
            if (!state().selectedShared) return QStringLiteral("Kullanılacak ortak cihazı seçin.");
            break;
        default: break;
    }
    // A shared device is activated as its owner set it up, so the draft's copies and label sizes
    // do not matter.
    if (cloud) return std::nullopt;
    // Receipt printers use the same copies field as labels, with the same limits.
    if (d.type == Type::receiptPrinter && !inRange(d.labelCopies, 1, 20))
        return QStringLiteral("Kopya sayısı 1-20 arasında olmalıdır.");
    if (d.type == Type::labelPrinter) {
        if (!inRange(d.labelWidth, 30, 100)) return QStringLiteral("Etiket eni 30-100 mm arasında olmalıdır.");
        if (!inRange(d.labelHeight, 20, 100)) return QStringLiteral("Etiket boyu 20-100 mm arasında olmalıdır.");
        if (!inRange(d.labelGap, 0, 10)) return QStringLiteral("Etiket boşluğu 0-10 mm arasında olmalıdır.");
        if (!inRange(d.labelCopies, 1, 20)) return QStringLiteral("Etiket adedi 1-20 arasında olmalıdır.");
    }
    return std::nullopt;
}

// Turns the draft into a device, writing the fields of every connection and not just the chosen
// one. Callers validate first, but validate skips fields that are not in use, hence the fallbacks:
// a serial scale with an empty port field still gets 4001.
HardwareDevice DeviceEditorNotifier::buildDevice() const {
    const DeviceEditorState& s = state();
    const DeviceEditorDraft& d = s.draft;
    const int labelWidth = parseInt(d.labelWidth).value_or(50);
    Json config = Json::object();
    config["host"] = toStd(d.host.trimmed());
    config["port"] = parseInt(d.port).value_or(deviceEditorDefaultPort(d.type));
    config["serialPort"] = toStd(d.serialPort.trimmed());
    config["baudRate"] = parseInt(d.baudRate).value_or(9600);
    config["dataBits"] = d.dataBits;
    config["stopBits"] = d.stopBits;
    config["parity"] = toStd(d.parity);
    config["defaultUnit"] = toStd(d.defaultUnit);
    // The embedded connection has no name field to fill in and gets this fixed one.
    config["printerName"] = d.connection == Connection::embedded ? std::string("sunmi") : toStd(d.printerName.trimmed());
    config["paperWidth"] = d.paperWidth;
    config["vendor"] = toStd(d.vendor);
    config["protocol"] = toStd(d.protocol);
    config["language"] = toStd(d.language);
    config["labelWidthMm"] = labelWidth;
    config["labelHeightMm"] = parseInt(d.labelHeight).value_or(30);
    config["labelGapMm"] = parseInt(d.labelGap).value_or(2);
    // Stored as on only with the tspl language; a tick left over from another language is saved as
    // off.
    config["autoDetectLabelGap"] = d.language == QLatin1String("tspl") && d.autoDetectLabelGap;
    config["dpi"] = d.dpi;
    // Worked out from the same width and dpi stored above, so the three values agree: 50 mm at 203
    // dpi stores 384.
    config["printableWidthDots"] = printableWidthDots(labelWidth, d.dpi);
    config["printDirection"] = d.printDirection;
    config["copies"] = parseInt(d.labelCopies).value_or(1);
    config["autoCut"] = d.autoCut;
    config["openDrawer"] = d.openDrawer;
    if (s.selectedShared) config["hardwareId"] = toStd(s.selectedShared->id);

    HardwareDevice device;
    // A stored device keeps its id. A new one gets its type and the time in microseconds, so each
    // call builds a different id for the same draft; comparisons go through deviceFingerprint,
    // which ignores it.
    if (original_) {
        device.id = original_->id;
    } else {
        const Timestamp now = services_.clock ? services_.clock->now() : SystemClock::instance().now();
        device.id = memberName(d.type) + QLatin1Char('-') + QString::number(now.microseconds());
    }
    device.name = d.name.trimmed();
    device.type = d.type;
    device.connectionType = d.connection;
    device.configuration = std::move(config);
    return device;
}

// Validates, then activates the selected shared device or saves the built one. Success sets
// `saved`; a failure leaves the draft in place with a message, so the user can try again.
QCoro::Task<void> DeviceEditorNotifier::saveDevice() {
    auto self = shared_from_this();
    if (const auto problem = validate()) {
        update([&](DeviceEditorState& s) { s.message = problem; });
        co_return;
    }
    update([](DeviceEditorState& s) { s.busy = true; });
    std::optional<QString> failure;
    try {
        if (state().draft.connection == Connection::cloud) {
            // Copied out before the await because the state may be replaced while the activation
            // runs. The selection is present, since validate has just required it for this
            // connection.
            SharedHardwareDevice shared = *state().selectedShared;
            co_await services_.activateSharedPrinter(std::move(shared));
        } else {
            HardwareDevice built = buildDevice();
            // Nothing changed only if the device was ready and every setting matches. A stored
            // configuration lacking one of the keys buildDevice writes counts as changed.
            const bool unchanged = original_ && original_->status == HardwareDeviceStatus::ready &&
                                   deviceFingerprint(*original_) == deviceFingerprint(built);
            HardwareDevice::Changes changes;
            changes.clearLastError = true;
            if (unchanged) {
                changes.status = HardwareDeviceStatus::ready;
                changes.lastTestedAt = original_->lastTestedAt;
                changes.lastMessage = original_->lastMessage.value_or(QStringLiteral("Ayarlar korundu; aygıt hazır."));
            } else {
                changes.status = HardwareDeviceStatus::unverified;
                changes.lastMessage = QStringLiteral("Ayarlar kaydedildi; test edilmeyi bekliyor.");
            }
            HardwareDevice device = built.copyWith(changes);
            if (!unchanged) device.lastTestedAt.reset();
            // A successful test in this editor outranks both outcomes above, provided the saved
            // settings are the tested ones. Test with port 9100, change it to 9101 and save: the
            // fingerprints differ and the device stays unverified.
            const auto& test = state().lastTest;
            if (test && test->success && state().lastTestFingerprint == deviceFingerprint(device)) {
                device.status = HardwareDeviceStatus::ready;
                device.lastTestedAt = test->testedAt;
                device.lastMessage = test->message;
                device.lastError.reset();
            }
            co_await services_.save(std::move(device));
        }
    } catch (const std::exception& error) {
        failure = failureText(error);
    } catch (...) {
        failure = QStringLiteral("bilinmeyen hata");
    }
    // The device may have been saved by now, but a closed notifier must not publish state any
    // more.
    if (closed_) co_return;
    update([&](DeviceEditorState& s) {
        s.busy = false;
        if (failure) s.message = QStringLiteral("Cihaz ayarları kaydedilemedi: ") + *failure;
        else s.saved = true;
    });
}

// Probes the draft without saving it. The result goes into lastTest, where saveDevice looks for
// it.
QCoro::Task<void> DeviceEditorNotifier::testDraft() {
    auto self = shared_from_this();
    if (const auto problem = validate()) {
        update([&](DeviceEditorState& s) { s.message = problem; });
        co_return;
    }
    update([](DeviceEditorState& s) { s.busy = true; });
    // Built once before the await. The user may edit the draft during the test, and the
    // fingerprint below has to describe what was probed, not what the fields hold afterwards.
    const HardwareDevice built = buildDevice();
    HardwareTestResult result;
    try {
        HardwareDevice probed = built;
        result = co_await services_.verify(std::move(probed));
    } catch (const std::exception& error) {
        result.success = false;
        result.message = QStringLiteral("Test başarısız");
        result.detail = failureText(error);
    } catch (...) {
        result.success = false;
        result.message = QStringLiteral("Test başarısız");
    }
    if (closed_) co_return;
    update([&](DeviceEditorState& s) {
        s.busy = false;
        s.lastTest = result;
        if (result.success) {
            s.lastTestFingerprint = deviceFingerprint(built);
            s.message.reset();
        } else {
            // A failed test also removes the fingerprint of an earlier success, so that success
            // can no longer mark the device ready.
            s.lastTestFingerprint.reset();
            // Trimming removes the line break left at the end when there is no detail.
            s.message = (result.message + QLatin1Char('\n') + result.detail.value_or(QString())).trimmed();
        }
    });
    // Only success raises a notice; a failure is already in the state's message.
    if (result.success && services_.notify) services_.notify(result.message, hardwareToneHex(HardwareTone::green));
}

QCoro::Task<void> DeviceEditorNotifier::discoverWindowsPrinters() {
    auto self = shared_from_this();
    update([](DeviceEditorState& s) {
        s.scanningWindows = true;
        s.message.reset();
    });
    try {
        const std::vector<DiscoveredPrinter> queues = co_await services_.listWindowsPrinters();
        if (!closed_) {
            update([&](DeviceEditorState& s) {
                // discoveredPrinters is shared with the network search, so only the Windows
                // entries are replaced and network candidates stay listed.
                std::erase_if(s.discoveredPrinters, [](const DiscoveredPrinter& p) { return p.kind == DiscoveredPrinterKind::windows; });
                s.discoveredPrinters.insert(s.discoveredPrinters.end(), queues.begin(), queues.end());
                if (queues.empty()) {
                    s.message = QStringLiteral(
                        "Windows yazıcısı bulunamadı. Yazıcı sürücüsünü ve Print Spooler hizmetini kontrol edin.");
                } else if (s.draft.printerName.isEmpty()) {
                    const auto found = std::find_if(queues.begin(), queues.end(), [](const auto& q) { return q.isDefault; });
                    s.draft.printerName = (found != queues.end() ? *found : queues.front()).name;
                }
            });
        }
    } catch (const std::exception& error) {
        if (!closed_) update([&](DeviceEditorState& s) { s.message = QStringLiteral("Windows yazıcıları okunamadı: ") + failureText(error); });
    }
    // Comes after the catch, so the scanning flag is lowered after a failed listing as well.
    if (!closed_) update([](DeviceEditorState& s) { s.scanningWindows = false; });
}

QCoro::Task<void> DeviceEditorNotifier::discoverSerialPorts() {
    auto self = shared_from_this();
    update([](DeviceEditorState& s) {
        s.scanningSerial = true;
        s.message.reset();
    });
    try {
        // Without a source of port names the listing gets an empty list and still runs.
        const QStringList names = services_.serialPortNames ? services_.serialPortNames() : QStringList();
        const std::vector<DiscoveredSerialDevice> devices = co_await services_.listSerialDevices(names);
        if (!closed_) {
            update([&](DeviceEditorState& s) {
                s.serialDevices = devices;
                if (devices.empty())
                    s.message = QStringLiteral("USB / COM aygıtı bulunamadı. Sürücünün kurulu olduğunu kontrol edin.");
                else
                    s.message.reset();
                // Preselects the first device only while the field is empty, so a stored port is
                // not replaced by a search.
                if (s.draft.serialPort.isEmpty() && !devices.empty()) s.draft.serialPort = devices.front().port;
            });
        }
    } catch (const std::exception& error) {
        if (!closed_) update([&](DeviceEditorState& s) { s.message = QStringLiteral("Seri portlar okunamadı: ") + failureText(error); });
    }
    if (!closed_) update([](DeviceEditorState& s) { s.scanningSerial = false; });
}

QCoro::Task<void> DeviceEditorNotifier::discoverNetworkPrinters() {
    auto self = shared_from_this();
    update([](DeviceEditorState& s) {
        s.scanningNetwork = true;
        s.message.reset();
    });
    // Read once before the awaits, so the scanned port and the message refer to the type the
    // search began with.
    const HardwareDeviceType type = state().draft.type;
    const int defaultPort = deviceEditorDefaultPort(type);
    const quint16 port = services_.scanPort ? services_.scanPort(type) : quint16(defaultPort);
    try {
        const QStringList prefixes = co_await services_.localIpv4Subnets();
        std::vector<DiscoveredPrinter> candidates;
        // At most the first two subnets are scanned, one after the other, which bounds the wait on
        // a machine with many network adapters.
        for (const QString& prefix : prefixes.mid(0, 2)) {
            // Closing the editor prevents the next subnet scan; one already under way is still
            // awaited.
            if (closed_) break;
            std::vector<quint16> ports{port};
            const std::vector<DiscoveredPrinter> found = co_await services_.scanSubnet(prefix, std::move(ports));
            candidates.insert(candidates.end(), found.begin(), found.end());
        }
        if (!closed_) {
            update([&](DeviceEditorState& s) {
                // The counterpart of the Windows search: only network entries are replaced, and
                // only after all scans have finished.
                std::erase_if(s.discoveredPrinters, [](const DiscoveredPrinter& p) { return p.kind == DiscoveredPrinterKind::network; });
                s.discoveredPrinters.insert(s.discoveredPrinters.end(), candidates.begin(), candidates.end());
                if (candidates.empty())
                    s.message = QStringLiteral("Aynı ağda %1 portunu kullanan %2 bulunamadı. Cihaz farklı VLAN üzerindeyse IP adresini manuel girin.")
                                    .arg(defaultPort)
                                    .arg(turkishToLower(networkCandidateLabel(type)));
            });
        }
    } catch (const std::exception& error) {
        if (!closed_) update([&](DeviceEditorState& s) { s.message = QStringLiteral("Ağ taraması tamamlanamadı: ") + failureText(error); });
    }
    if (!closed_) update([](DeviceEditorState& s) { s.scanningNetwork = false; });
}

// Lists the devices other machines share that have the draft's type, and finds again the one a
// stored device refers to.
QCoro::Task<void> DeviceEditorNotifier::discoverSharedDevices() {
    auto self = shared_from_this();
    update([](DeviceEditorState& s) {
        s.loadingShared = true;
        s.message.reset();
    });
    try {
        const std::vector<SharedHardwareDevice> listed = co_await services_.sharedDevices();
        if (closed_) co_return;
        const HardwareDeviceType type = state().draft.type;
        std::vector<SharedHardwareDevice> candidates;
        for (const auto& device : listed)
            if (!device.isLocal && device.type == type) candidates.push_back(device);
        QString sharedId;
        if (original_) {
            // The shared id comes from the configuration, or else from the device's own id:
            // "shared:abc" without its first 7 characters is "abc".
            sharedId = hardwareConfigText(original_->configuration, "hardwareId").value_or(QString());
            if (sharedId.isEmpty() && original_->id.startsWith(QLatin1String("shared:"))) sharedId = original_->id.mid(7);
        }
        std::optional<SharedHardwareDevice> preselected;
        // A choice the user has already made is not overruled by the stored one.
        if (!state().selectedShared && !sharedId.isEmpty()) {
            for (const auto& candidate : candidates) {
                if (candidate.id == sharedId || QStringLiteral("shared:") + candidate.id == original_->id) {
                    preselected = candidate;
                    break;
                }
            }
        }
        update([&](DeviceEditorState& s) {
            s.sharedDevices = candidates;
            // Without a match the current selection is left as it is, not cleared.
            if (preselected) s.selectedShared = preselected;
            if (candidates.empty())
                s.message = QStringLiteral("Başka bir açık cihaz tarafından paylaşılan %1 bulunamadı.")
                                .arg(turkishToLower(hardwareTypeTitle(type)));
        });
    } catch (const std::exception& error) {
        if (!closed_)
            update([&](DeviceEditorState& s) {
                s.message = QStringLiteral("Ortak cihazlar alınamadı. Bağlantınızı kontrol edin: ") + failureText(error);
            });
    }
    if (!closed_) update([](DeviceEditorState& s) { s.loadingShared = false; });
}

}  // namespace korvala
