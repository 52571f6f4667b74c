#pragma once

#include <QString>
#include <optional>

#include "domain/printing/print_enums.h"
#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// One printer of the shop (`printer_devices`). Ids beginning "shared:" are printers of
// another device reached through the cloud. A change is a new value saved whole.
struct PrinterDeviceProfile {
    QString id;
    QString name;
    PrinterLanguage language = PrinterLanguage::escPos;
    PrinterTransportKind transport = PrinterTransportKind::tcp;
    // How to reach it: "printerName", "host", "port", "address", "hardwareId", ...
    Json transportConfig = Json::object();
    // What it can do: "paperWidthMm", "dpi", "cashDrawer", ...; read by the renderers.
    Json capabilities = Json::object();
    bool enabled = true;
    std::optional<Timestamp> lastTestedAt;
    std::optional<bool> lastTestSucceeded;
    std::optional<QString> lastTestMessage;
    Timestamp createdAt;
    Timestamp updatedAt;

    // The twelve columns; maps as JSON text, flags as 1/0, absent values as null.
    Json toMap() const;
    // Throws ArgumentError for a missing column or a name outside the enumerations.
    static PrinterDeviceProfile fromMap(const Json& map);

    bool operator==(const PrinterDeviceProfile&) const = default;
};

}  // namespace korvala
