/*
 * Presents devices from two stores as one list: printers are printing profiles with a route per
 * document kind, while other devices sit in the device store with an isActive flag in their
 * configuration. Saving, removing, activating and restoring therefore branch on isPrinterType
 * first. The active scale or payment terminal is also copied into the HardwareConfig kept in the
 * preferences, and a callback reports the change. Older settings enter through migrate, which
 * writes to the device store; moveStrayPrinters carries the printers found there over to the
 * printing store.
 */
#include "providers/hardware_device_operations.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "domain/hardware/device_configuration.h"
#include "domain/hardware/hardware_config.h"
#include "domain/hardware/hardware_device_repository.h"
#include "domain/models/settings.h"
#include "domain/printing/printing_repository.h"
#include "infrastructure/services/shared_hardware_service.h"
#include "platform/errors.h"
#include "platform/shared_preferences.h"
#include "providers/hardware_printer_rows.h"

namespace korvala {

namespace {

HardwareDevice withConfiguration(const HardwareDevice& device, Json configuration) {
    HardwareDevice::Changes changes;
    changes.configuration = std::move(configuration);
    return device.copyWith(changes);
}

HardwareDevice enabledCopy(const HardwareDevice& device) {
    HardwareDevice::Changes changes;
    changes.enabled = true;
    return device.copyWith(changes);
}

// Works on a copy of the device. A configuration that is not a JSON object is replaced by an empty
// one, so the key can be set.
HardwareDevice withConfigFlag(const HardwareDevice& device, const char* key, bool value) {
    Json config = device.configuration.is_object() ? device.configuration : Json::object();
    config[key] = value;
    return withConfiguration(device, std::move(config));
}

QString orEmpty(const std::optional<QString>& text) { return text.value_or(QString()); }

// Fields not set here, enabled among them, keep the defaults of HardwareDevice.
HardwareDevice legacyDevice(QString id, QString name, HardwareDeviceType type, HardwareConnectionType connection,
                            Json config) {
    HardwareDevice device;
    device.id = std::move(id);
    device.name = std::move(name);
    device.type = type;
    device.connectionType = connection;
    device.configuration = std::move(config);
    return device;
}

}  // namespace

HardwareDeviceOperations::HardwareDeviceOperations(HardwareRegistryStores stores) : stores_(std::move(stores)) {}

// A missing flag counts as active. Devices made by migrate carry no flag and so start out active.
bool HardwareDeviceOperations::isActiveNonPrinter(const HardwareDevice& device) {
    return readConfigBool(device.configuration, "isActive", true);
}

// The tests run in order, and the exact name has to match for embedded. A colon is taken as the
// sign of a Bluetooth address: "AA:BB:CC:DD:EE:FF" gives bluetooth, while "Kasa 1" or no name at
// all gives windows.
HardwareConnectionType HardwareDeviceOperations::printerConnection(const std::optional<QString>& printerName) {
    if (!printerName) return HardwareConnectionType::windows;
    if (*printerName == QLatin1String("sunmi")) return HardwareConnectionType::embedded;
    if (printerName->contains(QLatin1Char(':'))) return HardwareConnectionType::bluetooth;
    return HardwareConnectionType::windows;
}

std::vector<HardwareDevice> HardwareDeviceOperations::loadAll() const {
    // Routes are read once and matched in memory for each printer below. A kind without a route is
    // left out, so it shows up as active on no printer.
    std::vector<std::pair<PrintDocumentKind, QString>> routes;
    for (const PrintDocumentKind kind : allPrintDocumentKinds()) {
        if (const auto route = stores_.printing->getRoute(kind)) routes.emplace_back(kind, route->deviceId);
    }
    std::vector<HardwareDevice> devices;
    for (const PrinterDeviceProfile& row : stores_.printing->getDevices()) {
        std::vector<PrintDocumentKind> activeFor;
        for (const auto& [kind, deviceId] : routes) {
            if (deviceId == row.id) activeFor.push_back(kind);
        }
        devices.push_back(fromPrinterProfile(row, activeFor));
    }
    for (HardwareDevice& device : stores_.store->getAll()) {
        // Printers still lying in the device store are skipped here, so they stay out of the list
        // until moveStrayPrinters has moved them.
        if (!isPrinterType(device.type)) devices.push_back(std::move(device));
    }
    return devices;
}

void HardwareDeviceOperations::moveStrayPrinters() {
    for (const HardwareDevice& device : stores_.store->getAll()) {
        if (!isPrinterType(device.type)) continue;
        // Saved in the printing store before it is removed from the device store. If the save
        // throws, for example because a document kind has no design profile, the old entry remains
        // and the move can be repeated.
        savePrinter(device, true);
        stores_.store->remove(device.id);
    }
}

bool HardwareDeviceOperations::isMigrated() const {
    // A preference that was never written reads as not migrated.
    return stores_.preferences->getBool(QString::fromLatin1(kMigratedKey)).value_or(false);
}

// Does not look at isMigrated itself, so the caller has to ask first. A second run would write the
// fixed ids again from the old settings, over later edits stored under them.
std::vector<HardwareDevice> HardwareDeviceOperations::migrate() {
    const Settings settings = stores_.settings();
    const HardwareConfig hardware = currentHardwareConfig();
    std::vector<HardwareDevice> made;
    const QString printerName = orEmpty(settings.printerName);
    const QString printerIp = orEmpty(settings.printerIp);
    // A name or an address alone is enough to make the device. Unset and empty texts count the
    // same because orEmpty has already joined them.
    if (!printerName.isEmpty() || !printerIp.isEmpty()) {
        Json config = Json::object();
        config["printerName"] = toStd(printerName);
        config["host"] = toStd(printerIp);
        config["port"] = settings.printerPort;
        config["paperWidth"] = settings.paperWidth;
        made.push_back(legacyDevice(QStringLiteral("receipt-printer-primary"),
                                    printerName.isEmpty() ? QStringLiteral("Fiş Yazıcısı") : printerName,
                                    HardwareDeviceType::receiptPrinter, printerConnection(settings.printerName),
                                    std::move(config)));
    }
    if (settings.labelPrinterEnabled) {
        const QString name = orEmpty(settings.labelPrinterName);
        const QString ip = orEmpty(settings.labelPrinterIp);
        Json config = Json::object();
        config["printerName"] = toStd(name);
        config["host"] = toStd(ip);
        config["port"] = settings.labelPrinterPort;
        config["language"] = toStd(settings.labelPrinterLanguage);
        config["labelWidthMm"] = settings.labelWidthMm;
        config["labelHeightMm"] = settings.labelHeightMm;
        config["labelGapMm"] = settings.labelGapMm;
        config["autoDetectLabelGap"] = settings.labelAutoDetectGap;
        config["dpi"] = settings.labelDpi;
        config["copies"] = settings.labelPrinterCopies;
        config["printableWidthDots"] = labelDots(settings.labelWidthMm, settings.labelDpi);
        // An address decides the connection before the name does: a label printer with an IP is
        // tcp even if its name contains a colon. Only without one does printerConnection choose.
        made.push_back(legacyDevice(QStringLiteral("label-printer-primary"),
                                    name.isEmpty() ? QStringLiteral("Etiket Yazıcısı") : name,
                                    HardwareDeviceType::labelPrinter,
                                    ip.isEmpty() ? printerConnection(settings.labelPrinterName) : HardwareConnectionType::tcp,
                                    std::move(config)));
    }
    if (hardware.hasScale()) {
        Json config = Json::object();
        config["host"] = toStd(hardware.scaleHost);
        config["port"] = hardware.scalePort;
        config["serialPort"] = toStd(hardware.scaleSerialPort);
        config["baudRate"] = hardware.scaleBaudRate;
        config["dataBits"] = hardware.scaleDataBits;
        config["stopBits"] = hardware.scaleStopBits;
        config["parity"] = toStd(hardware.scaleParity);
        config["defaultUnit"] = toStd(hardware.scaleDefaultUnit);
        // Only the exact text "serial" gives a serial connection; other values, an empty one
        // included, become tcp. The payment terminal below follows the same rule.
        made.push_back(legacyDevice(QStringLiteral("scale-primary"), QStringLiteral("Terazi"), HardwareDeviceType::scale,
                                    hardware.scaleConnection == QLatin1String("serial") ? HardwareConnectionType::serial
                                                                                        : HardwareConnectionType::tcp,
                                    std::move(config)));
    }
    if (hardware.hasPosBridge()) {
        Json config = Json::object();
        config["serialPort"] = toStd(hardware.posSerialPort);
        config["baudRate"] = hardware.posBaudRate;
        config["host"] = toStd(hardware.posHost);
        config["port"] = hardware.posPort;
        config["vendor"] = toStd(hardware.posVendor);
        config["protocol"] = toStd(hardware.posProtocol);
        made.push_back(legacyDevice(QStringLiteral("payment-terminal-primary"), QStringLiteral("Fiziksel POS"),
                                    HardwareDeviceType::paymentTerminal,
                                    hardware.posConnection == QLatin1String("serial") ? HardwareConnectionType::serial
                                                                                      : HardwareConnectionType::tcp,
                                    std::move(config)));
    }
    // The devices are written before the flag. If a write throws, the flag stays unset and the
    // migration can run again under the same ids. Printers land in the device store here too,
    // where loadAll does not show them.
    for (const HardwareDevice& device : made) stores_.store->save(device);
    if (!stores_.preferences->setBool(QString::fromLatin1(kMigratedKey), true)) {
        throw StateError(QStringLiteral("Cihaz aktarım bilgisi kaydedilemedi: ") + stores_.preferences->lastError());
    }
    return made;
}

// Writes the given devices back but removes none that are absent from the list. Printers get
// routes only for kinds that have none, so existing routes stay. Other devices are stored exactly
// as given, flag included, whereas saveOther works the flag out anew.
void HardwareDeviceOperations::restore(const std::vector<HardwareDevice>& devices) {
    for (const HardwareDevice& device : devices) {
        if (isPrinterType(device.type)) {
            savePrinter(device, true);
        } else {
            stores_.store->save(device);
            syncLegacy(device);
        }
    }
}

// An enabled printer takes over the routes of all kinds its type can print, even those that
// pointed at another printer. A disabled one is only stored and gains no route.
void HardwareDeviceOperations::save(const HardwareDevice& device) {
    if (!isPrinterType(device.type)) {
        saveOther(device);
        return;
    }
    savePrinter(device, true);
    if (!device.enabled) return;
    for (const PrintDocumentKind kind : documentKindsOf(device.type)) savePrinterRoute(kind, device.id);
}

// The first device of a type becomes active and later ones start inactive. With scale A stored,
// saving a new scale B finds another of its type, so B gets isActive false and the hardware config
// keeps A's values until B is activated.
void HardwareDeviceOperations::saveOther(const HardwareDevice& device) {
    const std::vector<HardwareDevice> stored = stores_.store->getAll();
    const auto same = std::find_if(stored.begin(), stored.end(), [&](const HardwareDevice& d) { return d.id == device.id; });
    const bool hasOthers = std::any_of(stored.begin(), stored.end(), [&](const HardwareDevice& d) {
        return d.type == device.type && d.id != device.id;
    });
    // A stored device keeps its own flag whatever the editor sent.
    const bool isActive = same != stored.end() ? isActiveNonPrinter(*same) : !hasOthers;
    const HardwareDevice flagged = withConfigFlag(device, "isActive", isActive);
    stores_.store->save(flagged);
    if (isActive) syncLegacy(flagged);
}

void HardwareDeviceOperations::remove(const HardwareDevice& device) {
    if (isPrinterType(device.type)) {
        removePrinter(device);
    } else {
        removeOther(device);
    }
}

// The routes pass to the first other printer that is enabled and has the same language. Without
// such a candidate they are not touched here and only the device is deleted.
void HardwareDeviceOperations::removePrinter(const HardwareDevice& device) {
    const PrinterLanguage language = printerLanguageOf(device.type);
    std::optional<QString> candidate;
    for (const PrinterDeviceProfile& row : stores_.printing->getDevices()) {
        if (row.enabled && row.id != device.id && row.language == language) {
            candidate = row.id;
            break;
        }
    }
    if (candidate) {
        for (const PrintDocumentKind kind : documentKindsOf(device.type)) {
            const auto route = stores_.printing->getRoute(kind);
            // Only routes that point at the printer being removed are moved; a kind already served
            // by another printer keeps its choice.
            if (route && route->deviceId == device.id) savePrinterRoute(kind, *candidate);
        }
    }
    stores_.printing->deleteDevice(device.id);
}

// Whether a successor is needed is read from the device passed in, not from its stored copy, so
// callers should pass one that was just loaded. Removing an inactive device leaves the others and
// the hardware config unchanged.
void HardwareDeviceOperations::removeOther(const HardwareDevice& device) {
    const std::vector<HardwareDevice> stored = stores_.store->getAll();
    const auto other = std::find_if(stored.begin(), stored.end(), [&](const HardwareDevice& d) {
        return d.type == device.type && d.id != device.id;
    });
    if (isActiveNonPrinter(device)) {
        if (other != stored.end()) {
            // The first other device of the type takes over, and it is saved as active before the
            // old one is removed.
            const HardwareDevice promoted = withConfigFlag(*other, "isActive", true);
            stores_.store->save(promoted);
            syncLegacy(promoted);
        } else {
            // With no successor the hardware config would go on naming the removed device, so its
            // address fields are cleared.
            disableLegacy(device);
        }
    }
    stores_.store->remove(device.id);
}

// A printer becomes active by owning the routes of its kinds; other printers stay enabled. For
// other types the isActive flag decides, and one device per type holds it.
void HardwareDeviceOperations::activate(const HardwareDevice& device) {
    if (isPrinterType(device.type)) {
        savePrinter(enabledCopy(device));
        for (const PrintDocumentKind kind : documentKindsOf(device.type)) savePrinterRoute(kind, device.id);
        return;
    }
    // The flag is cleared on the others before it is set on this device. A failure in between can
    // leave the type with no active device, but does not make two of them active.
    for (const HardwareDevice& stored : stores_.store->getAll()) {
        if (stored.type == device.type && stored.id != device.id) {
            stores_.store->save(withConfigFlag(stored, "isActive", false));
        }
    }
    const HardwareDevice active = withConfigFlag(enabledCopy(device), "isActive", true);
    syncLegacy(active);
    stores_.store->save(active);
}

// Gives the printer one document kind, whereas activate gives it all the kinds of its type. The
// kind is checked before anything is written, so a refusal changes nothing; otherwise the printer
// is enabled along the way.
void HardwareDeviceOperations::setPrinterRoute(const HardwareDevice& device, PrintDocumentKind kind) {
    const std::vector<PrintDocumentKind>& kinds = documentKindsOf(device.type);
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
        throw StateError(QStringLiteral("Bu yazıcı bu belge türü için kullanılamaz."));
    }
    savePrinter(enabledCopy(device));
    savePrinterRoute(kind, device.id);
}

// Adds another computer's printer as a local profile that prints through the cloud relay, then
// points all document kinds of its type at it. Both checks come before the first write, so a
// refused device leaves no trace.
void HardwareDeviceOperations::activateSharedPrinter(const SharedHardwareDevice& shared) {
    if (!isPrinterType(shared.type)) throw StateError(QStringLiteral("Bu ortak donanım henüz uzaktan kullanılamaz."));
    if (!shared.online) throw StateError(QStringLiteral("Ortak yazıcının sahibi olan cihaz çevrimdışı."));
    const Timestamp now = clock().now();
    PrinterDeviceProfile row;
    // The prefix sets these ids apart from the ids of local devices. Shared id "42" gives
    // "shared:42" each time, so activating it again updates the same row.
    row.id = QStringLiteral("shared:") + shared.id;
    row.name = shared.name;
    row.language = printerLanguageOf(shared.type);
    row.transport = PrinterTransportKind::cloudRelay;
    row.transportConfig = Json{{"hardwareId", toStd(shared.id)}, {"ownerConnection", toStd(shared.connectionType)}};
    // Reported capabilities are taken whole and not merged with defaults, so a partial object
    // stays partial. The defaults apply only when nothing was reported: a 58 mm receipt or a 50 x
    // 30 mm label at 203 dpi.
    if (shared.capabilities.is_object() && !shared.capabilities.empty()) {
        row.capabilities = shared.capabilities;
    } else if (shared.type == HardwareDeviceType::receiptPrinter) {
        row.capabilities = Json{{"paperWidthMm", 58}, {"printableWidthDots", 384}};
    } else {
        row.capabilities = Json{{"dpi", 203}, {"mediaWidthMm", 50}, {"mediaHeightMm", 30}, {"gapMm", 2},
                                {"printableWidthDots", 384}};
    }
    row.enabled = true;
    // No test print is made here. The time the owner was last seen stands in as the test time, and
    // the online check above as its success.
    row.lastTestedAt = shared.lastSeenAt;
    row.lastTestSucceeded = true;
    row.lastTestMessage = QStringLiteral("Sahip cihaz üzerinden ortak kullanılıyor.");
    const auto existing = stores_.printing->getDevice(row.id);
    // Activating the printer again keeps the first creation time; only updatedAt moves.
    row.createdAt = existing ? existing->createdAt : now;
    row.updatedAt = now;
    stores_.printing->saveDevice(row);
    for (const PrintDocumentKind kind : documentKindsOf(shared.type)) savePrinterRoute(kind, row.id);
}

// Applies one label size to every label printer that is not cloud-connected and returns whether
// there was one. Sizes out of range are clamped, not refused: 120 x 10 mm is stored as 100 x 20
// mm.
bool HardwareDeviceOperations::updateLabelPrinterDimensions(int widthMm, int heightMm) {
    const int width = std::clamp(widthMm, 30, 100);
    const int height = std::clamp(heightMm, 20, 100);
    bool isWritten = false;
    for (const HardwareDevice& device : loadAll()) {
        if (device.type != HardwareDeviceType::labelPrinter || device.connectionType == HardwareConnectionType::cloud) {
            continue;
        }
        bool isNumber = false;
        int dpi = readConfigTextForm(device.configuration, "dpi").toInt(&isNumber);
        // A dpi that is missing or not a whole number falls back to 203, since both widths below
        // depend on it.
        if (!isNumber) dpi = 203;
        const int fullWidth = labelDots(width, dpi);
        const int narrowWidth = labelDots(48, dpi);
        Json config = device.configuration;
        config["labelWidthMm"] = width;
        config["labelHeightMm"] = height;
        // Labels up to 54 mm wide are limited to the dots of 48 mm. At 50 mm the smaller of the 50
        // mm and 48 mm values is stored; at 60 mm the full width is used.
        config["printableWidthDots"] = width > 54 ? fullWidth : std::min(fullWidth, narrowWidth);
        savePrinter(withConfiguration(device, std::move(config)));
        isWritten = true;
    }
    return isWritten;
}

// Shared write path for local printers. Existing routes are never redirected here; with
// createRouteWhenMissing an enabled printer only fills the kinds that have no route, so a first
// printer works at once and a second one takes nothing over.
void HardwareDeviceOperations::savePrinter(const HardwareDevice& device, bool createRouteWhenMissing) {
    PrinterDeviceProfile row = toPrinterProfile(device, clock().now());
    // The profile is built with the current time, so the creation time of a row already stored has
    // to be copied back.
    if (const auto existing = stores_.printing->getDevice(row.id)) row.createdAt = existing->createdAt;
    stores_.printing->saveDevice(row);
    if (!createRouteWhenMissing || !device.enabled) return;
    for (const PrintDocumentKind kind : documentKindsOf(device.type)) {
        if (!stores_.printing->getRoute(kind)) savePrinterRoute(kind, device.id);
    }
}

// A route ties a kind to both a printer and a design profile. The default profile is used, or the
// first in the list when none is marked as default.
void HardwareDeviceOperations::savePrinterRoute(PrintDocumentKind kind, const QString& printerId) {
    const std::vector<PrintDesignProfile> profiles = stores_.printing->getDesignProfiles(kind);
    const auto chosen = std::find_if(profiles.begin(), profiles.end(), [](const PrintDesignProfile& p) { return p.isDefault; });
    // Must stand before front(), which is undefined on an empty vector. A kind without profiles
    // cannot get a route, so the caller receives an error.
    if (profiles.empty()) throw StateError(printingName(kind) + QStringLiteral(" için tasarım profili bulunamadı."));
    const PrintDesignProfile& profile = chosen != profiles.end() ? *chosen : profiles.front();
    stores_.printing->saveRoute({kind, printerId, profile.id, clock().now()});
}

// Writes to the device store alone: no isActive flag is worked out and neither routes nor the
// hardware config follow.
void HardwareDeviceOperations::saveInStore(const HardwareDevice& device) { stores_.store->save(device); }

HardwareConfig HardwareDeviceOperations::currentHardwareConfig() const {
    return HardwareConfig::fromPreferences(*stores_.preferences);
}

void HardwareDeviceOperations::writeHardwareConfig(const HardwareConfig& config) {
    saveHardwareConfig(*stores_.preferences, config);
    // Called after the save, so a listener that reads the preferences again finds the new values.
    // The callback is optional.
    if (stores_.hardwareConfigChanged) stores_.hardwareConfigChanged();
}

// Copies a scale or payment terminal into the hardware config. It starts from the stored config,
// so writing a scale leaves the terminal's fields alone and the reverse. Keys the device lacks get
// defaults: a scale without a port is written with 4001, a terminal with 4100.
void HardwareDeviceOperations::syncLegacy(const HardwareDevice& device) {
    const Json& c = device.configuration;
    HardwareConfig config = currentHardwareConfig();
    if (device.type == HardwareDeviceType::scale) {
        config.scaleConnection =
            device.connectionType == HardwareConnectionType::serial ? QStringLiteral("serial") : QStringLiteral("tcp");
        config.scaleHost = readConfigText(c, "host");
        config.scalePort = readConfigInt(c, "port", 4001);
        config.scaleSerialPort = readConfigText(c, "serialPort");
        config.scaleBaudRate = readConfigInt(c, "baudRate", 9600);
        config.scaleDataBits = readConfigInt(c, "dataBits", 8);
        config.scaleStopBits = readConfigInt(c, "stopBits", 1);
        config.scaleParity = readConfigText(c, "parity", QStringLiteral("none"));
        config.scaleDefaultUnit = readConfigText(c, "defaultUnit", QStringLiteral("kg"));
    } else if (device.type == HardwareDeviceType::paymentTerminal) {
        config.posConnection =
            device.connectionType == HardwareConnectionType::serial ? QStringLiteral("serial") : QStringLiteral("tcp");
        config.posSerialPort = readConfigText(c, "serialPort");
        config.posBaudRate = readConfigInt(c, "baudRate", 9600);
        config.posHost = readConfigText(c, "host");
        config.posPort = readConfigInt(c, "port", 4100);
        config.posVendor = readConfigText(c, "vendor", QStringLiteral("pax"));
        config.posProtocol = readConfigText(c, "protocol", QStringLiteral("pax_d230"));
    } else {
        // Other types have no place in the hardware config, so nothing is saved and the change
        // callback stays silent.
        return;
    }
    writeHardwareConfig(config);
}

// Counterpart of syncLegacy for a type left without an active device. A scale loses only its host
// and serial port, while its connection kind and line settings stay. A terminal also goes back to
// tcp and 9600 baud but keeps its network port, vendor and protocol.
void HardwareDeviceOperations::disableLegacy(const HardwareDevice& device) {
    HardwareConfig config = currentHardwareConfig();
    if (device.type == HardwareDeviceType::scale) {
        config.scaleHost.clear();
        config.scaleSerialPort.clear();
    } else if (device.type == HardwareDeviceType::paymentTerminal) {
        config.posConnection = QStringLiteral("tcp");
        config.posSerialPort.clear();
        config.posBaudRate = 9600;
        config.posHost.clear();
    } else {
        return;
    }
    writeHardwareConfig(config);
}

}  // namespace korvala
