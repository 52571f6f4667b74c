#pragma once

#include <QString>
#include <optional>

#include "platform/json.h"
#include "platform/timestamp.h"

namespace korvala {

// Stored by member name in the registry and the server backup: never rename a member.
enum class HardwareDeviceType { receiptPrinter, labelPrinter, scale, paymentTerminal, barcodeScanner };
enum class HardwareConnectionType { embedded, windows, bluetooth, serial, tcp, keyboard, cloud };
enum class HardwareDeviceStatus { unverified, testing, ready, offline, error, disabled };

QString memberName(HardwareDeviceType value);
QString memberName(HardwareConnectionType value);
QString memberName(HardwareDeviceStatus value);
// "HardwareDeviceStatus.ready".
QString enumText(HardwareDeviceType value);
QString enumText(HardwareConnectionType value);
QString enumText(HardwareDeviceStatus value);
std::optional<HardwareDeviceType> hardwareDeviceTypeFromName(const QString& name);
std::optional<HardwareConnectionType> hardwareConnectionTypeFromName(const QString& name);
std::optional<HardwareDeviceStatus> hardwareDeviceStatusFromName(const QString& name);

// One registry entry. Entries are told apart by id only.
struct HardwareDevice {
    QString id;
    QString name;
    HardwareDeviceType type = HardwareDeviceType::receiptPrinter;
    HardwareConnectionType connectionType = HardwareConnectionType::tcp;
    Json configuration = Json::object();
    bool enabled = true;
    HardwareDeviceStatus status = HardwareDeviceStatus::unverified;
    std::optional<Timestamp> lastTestedAt;
    std::optional<QString> lastMessage;
    std::optional<QString> lastError;

    // Ten keys in a fixed order; absent optionals are written as null.
    Json toJson() const;
    // Throws ArgumentError naming the field that breaks the reading rules.
    static HardwareDevice fromJson(const Json& object);

    struct Changes {
        std::optional<Json> configuration;
        std::optional<bool> enabled;
        std::optional<HardwareDeviceStatus> status;
        std::optional<Timestamp> lastTestedAt;
        std::optional<QString> lastMessage;
        std::optional<QString> lastError;
        // Wins over a given lastError.
        bool clearLastError = false;
    };
    [[nodiscard]] HardwareDevice copyWith(const Changes& changes) const;

    // Field by field, so a reload that changed nothing notifies no screen.
    bool operator==(const HardwareDevice&) const = default;
};

}  // namespace korvala
