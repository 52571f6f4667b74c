/*
 * Translates printers between the registry's device form and the rows of the printing tables.
 * toPrinterProfile splits the configuration into transport settings and capabilities, and
 * fromPrinterProfile merges them back under the registry's key names, adding the active document
 * kinds that the caller passes in. The two mappings must stay in step: a key renamed in one
 * direction only is lost on the way back. Connections are more varied than the transports they map
 * to, so the original one is kept in the transport settings when the transport alone could not
 * restore it.
 */
#include "providers/hardware_printer_rows.h"

#include <cmath>

#include "domain/hardware/device_configuration.h"

namespace korvala {

namespace {

// Several connections end in the same transport: serial and keyboard fall under tcp, just as
// bluetooth falls under windowsSpooler. connectionOf therefore can't undo this mapping by itself.
PrinterTransportKind transportOf(HardwareConnectionType connection) {
    switch (connection) {
    // A Bluetooth printer is printed to through its Windows print queue.
    case HardwareConnectionType::bluetooth:
    case HardwareConnectionType::windows:
        return PrinterTransportKind::windowsSpooler;
    case HardwareConnectionType::embedded:
        return PrinterTransportKind::embedded;
    case HardwareConnectionType::cloud:
        return PrinterTransportKind::cloudRelay;
    case HardwareConnectionType::tcp:
    case HardwareConnectionType::serial:
    case HardwareConnectionType::keyboard:
        return PrinterTransportKind::tcp;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new enumerator is not handled.
    return PrinterTransportKind::tcp;
}

// Gives the plain connection of a transport. A usb row reads as windows, and windowsSpooler also
// gives windows, even for a printer that was registered as bluetooth.
HardwareConnectionType connectionOf(PrinterTransportKind transport) {
    switch (transport) {
    case PrinterTransportKind::tcp:
        return HardwareConnectionType::tcp;
    case PrinterTransportKind::windowsSpooler:
    case PrinterTransportKind::usb:
        return HardwareConnectionType::windows;
    case PrinterTransportKind::bluetooth:
        return HardwareConnectionType::bluetooth;
    case PrinterTransportKind::embedded:
        return HardwareConnectionType::embedded;
    case PrinterTransportKind::cloudRelay:
        return HardwareConnectionType::cloud;
    }
    return HardwareConnectionType::tcp;
}

// Several connections share a transport (a Bluetooth printer prints through its spooler
// queue); the row remembers the registry's own connection so it reads back as itself.
constexpr const char* kRegistryConnectionKey = "registryConnection";

// Missing settings fall back to a 50 x 30 mm label with a 2 mm gap at 203 dpi.
Json labelCapabilities(const Json& config) {
    const std::int64_t dpi = readConfigInt(config, "dpi", 203);
    const std::int64_t width = readConfigInt(config, "labelWidthMm", 50);
    const std::int64_t printable = readConfigInt(config, "printableWidthDots", 0);
    Json capabilities = Json::object();
    capabilities["dpi"] = dpi;
    capabilities["mediaWidthMm"] = width;
    capabilities["mediaHeightMm"] = readConfigInt(config, "labelHeightMm", 30);
    capabilities["gapMm"] = readConfigInt(config, "labelGapMm", 2);
    capabilities["autoDetectGap"] = readConfigBool(config, "autoDetectLabelGap", false);
    // A configured width of at least 1 dot wins; 0 or less means it is derived from the label
    // width. With the defaults, 50 mm at 203 dpi gives 50 * 203 / 25.4 = 399.6, so 400 dots.
    capabilities["printableWidthDots"] = printable >= 1 ? printable : labelDots(double(width), dpi);
    capabilities["direction"] = readConfigInt(config, "printDirection", 0);
    capabilities["raster"] = true;
    return capabilities;
}

Json receiptCapabilities(const Json& config) {
    const std::int64_t paperWidth = readConfigInt(config, "paperWidth", 58);
    Json capabilities = Json::object();
    capabilities["paperWidthMm"] = paperWidth;
    // Only two head widths are told apart: 58 mm or narrower gives 384 dots, anything wider, such
    // as 80 mm, gives 576.
    capabilities["printableWidthDots"] = paperWidth > 58 ? 576 : 384;
    capabilities["raster"] = true;
    capabilities["cutter"] = readConfigBool(config, "autoCut", false);
    capabilities["cashDrawer"] = readConfigBool(config, "openDrawer", false);
    return capabilities;
}

// Yields a JSON null for an absent key or for capabilities that are not an object, so
// fromPrinterProfile can copy values without checking each one.
Json capability(const Json& capabilities, const char* key) {
    if (!capabilities.is_object()) return nullptr;
    const auto found = capabilities.find(key);
    return found == capabilities.end() ? Json(nullptr) : *found;
}

}  // namespace

bool isPrinterType(HardwareDeviceType type) {
    return type == HardwareDeviceType::receiptPrinter || type == HardwareDeviceType::labelPrinter;
}

// The returned reference points to a static vector and stays valid for the whole run. Types that
// are not printers get an empty list, not an error.
const std::vector<PrintDocumentKind>& documentKindsOf(HardwareDeviceType type) {
    static const std::vector<PrintDocumentKind> receipt{PrintDocumentKind::receipt};
    static const std::vector<PrintDocumentKind> labels{PrintDocumentKind::productLabel, PrintDocumentKind::orderLabel};
    static const std::vector<PrintDocumentKind> none;
    switch (type) {
    case HardwareDeviceType::receiptPrinter:
        return receipt;
    case HardwareDeviceType::labelPrinter:
        return labels;
    case HardwareDeviceType::scale:
    case HardwareDeviceType::paymentTerminal:
    case HardwareDeviceType::barcodeScanner:
        return none;
    }
    return none;
}

PrinterLanguage printerLanguageOf(HardwareDeviceType type) {
    return type == HardwareDeviceType::labelPrinter ? PrinterLanguage::tspl : PrinterLanguage::escPos;
}

// Converts millimetres to dots with 25.4 mm to the inch, rounded to the nearest dot: 40 mm at 203
// dpi is 319.7, so 320.
int labelDots(double widthMm, std::int64_t dpi) { return int(std::round(widthMm * double(dpi) / 25.4)); }

// Expects a printer: any type other than labelPrinter is written as a receipt printer, with escPos
// as its language.
PrinterDeviceProfile toPrinterProfile(const HardwareDevice& device, Timestamp now) {
    // The conditional yields a temporary, which this const reference keeps alive to the end of the
    // function. A configuration that is not an object counts as empty.
    const Json& config = device.configuration.is_object() ? device.configuration : Json::object();
    PrinterDeviceProfile row;
    row.id = device.id;
    row.name = device.name;
    row.language = printerLanguageOf(device.type);
    row.transport = transportOf(device.connectionType);
    row.transportConfig = config;
    // Active kinds are not stored in the row; fromPrinterProfile receives them as an argument and
    // writes them anew.
    row.transportConfig.erase("activeFor");
    // Erased before the test below, so a printer switched from bluetooth to windows does not keep
    // the old connection in its row.
    row.transportConfig.erase(kRegistryConnectionKey);
    // Written only when the transport would read back as something else. Bluetooth becomes
    // windowsSpooler, which reads as windows, so "bluetooth" is remembered; a tcp printer needs no
    // entry.
    if (connectionOf(row.transport) != device.connectionType) {
        row.transportConfig[kRegistryConnectionKey] = toStd(memberName(device.connectionType));
    }
    // The prefix is 7 characters long, so "shared:abc" gives the hardwareId "abc". An id already
    // in the configuration is kept.
    if (device.id.startsWith(QLatin1String("shared:")) && !row.transportConfig.contains("hardwareId")) {
        row.transportConfig["hardwareId"] = toStd(device.id.mid(7));
    }
    row.capabilities =
        device.type == HardwareDeviceType::labelPrinter ? labelCapabilities(config) : receiptCapabilities(config);
    row.enabled = device.enabled;
    row.lastTestedAt = device.lastTestedAt;
    // Six statuses shrink to three outcomes, so some do not survive a round trip: offline reads
    // back as error, while testing and disabled read back as unverified. Whether the device is
    // switched on travels separately in enabled.
    switch (device.status) {
    case HardwareDeviceStatus::ready:
        row.lastTestSucceeded = true;
        break;
    case HardwareDeviceStatus::error:
    case HardwareDeviceStatus::offline:
        row.lastTestSucceeded = false;
        break;
    case HardwareDeviceStatus::unverified:
    case HardwareDeviceStatus::testing:
    case HardwareDeviceStatus::disabled:
        row.lastTestSucceeded = std::nullopt;
        break;
    }
    // The row has one message field, and an error takes precedence over an ordinary message.
    row.lastTestMessage = device.lastError ? device.lastError : device.lastMessage;
    row.createdAt = now;
    row.updatedAt = now;
    return row;
}

HardwareDevice fromPrinterProfile(const PrinterDeviceProfile& row, const std::vector<PrintDocumentKind>& activeFor) {
    HardwareDevice device;
    device.id = row.id;
    device.name = row.name;
    device.type = row.language == PrinterLanguage::tspl ? HardwareDeviceType::labelPrinter
                                                        : HardwareDeviceType::receiptPrinter;
    device.connectionType = connectionOf(row.transport);
    device.enabled = row.enabled;
    device.lastTestedAt = row.lastTestedAt;
    Json config = row.transportConfig.is_object() ? row.transportConfig : Json::object();
    // The remembered connection counts only while it still maps to the row's transport. If a row
    // holding "bluetooth" has since been moved to tcp, the entry is ignored and the device reads
    // as tcp.
    if (const auto remembered = hardwareConnectionTypeFromName(jsonString(config, kRegistryConnectionKey));
        remembered && transportOf(*remembered) == row.transport) {
        device.connectionType = *remembered;
    }
    config.erase(kRegistryConnectionKey);
    Json kinds = Json::array();
    for (const PrintDocumentKind kind : activeFor) kinds.push_back(toStd(printingName(kind)));
    config["activeFor"] = std::move(kinds);
    // Capabilities are copied last and replace settings of the same meaning left in the transport
    // configuration: with mediaWidthMm 60 and an older labelWidthMm of 50, the device gets 60. An
    // absent capability replaces the setting with null.
    const Json& capabilities = row.capabilities;
    if (row.language == PrinterLanguage::tspl) {
        config["language"] = "tspl";
        config["dpi"] = capability(capabilities, "dpi");
        config["labelWidthMm"] = capability(capabilities, "mediaWidthMm");
        config["labelHeightMm"] = capability(capabilities, "mediaHeightMm");
        config["labelGapMm"] = capability(capabilities, "gapMm");
        config["autoDetectLabelGap"] = capability(capabilities, "autoDetectGap");
        config["printableWidthDots"] = capability(capabilities, "printableWidthDots");
        config["printDirection"] = capability(capabilities, "direction");
    } else {
        config["paperWidth"] = capability(capabilities, "paperWidthMm");
        config["autoCut"] = capability(capabilities, "cutter");
        config["openDrawer"] = capability(capabilities, "cashDrawer");
    }
    device.configuration = std::move(config);
    // Tests whether an outcome exists at all, not whether it was a success; the next branch looks
    // at the value. The stored message becomes lastError only after a failed test, otherwise
    // lastMessage.
    if (!row.lastTestSucceeded) {
        device.status = HardwareDeviceStatus::unverified;
        device.lastMessage = row.lastTestMessage;
    } else if (*row.lastTestSucceeded) {
        device.status = HardwareDeviceStatus::ready;
        device.lastMessage = row.lastTestMessage;
    } else {
        device.status = HardwareDeviceStatus::error;
        device.lastError = row.lastTestMessage;
    }
    return device;
}

}  // namespace korvala
