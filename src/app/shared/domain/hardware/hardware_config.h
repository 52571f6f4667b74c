#pragma once

#include <QString>
#include <cstdint>

namespace korvala {

class SharedPreferences;

// The one scale and the one payment terminal the drivers are made from, kept under sixteen
// flat shared-preferences keys.
struct HardwareConfig {
    QString scaleConnection = QStringLiteral("tcp");
    QString scaleHost;
    std::int64_t scalePort = 4001;
    QString scaleSerialPort;
    std::int64_t scaleBaudRate = 9600;
    std::int64_t scaleDataBits = 8;
    std::int64_t scaleStopBits = 1;
    QString scaleParity = QStringLiteral("none");
    QString scaleDefaultUnit = QStringLiteral("kg");
    QString posConnection = QStringLiteral("tcp");
    QString posSerialPort;
    std::int64_t posBaudRate = 9600;
    QString posHost;
    std::int64_t posPort = 4100;
    QString posVendor = QStringLiteral("generic");
    QString posProtocol = QStringLiteral("vendor_sdk");

    bool hasScale() const;
    bool hasPosBridge() const;

    // Each missing key gives its default.
    static HardwareConfig fromPreferences(const SharedPreferences& preferences);

    bool operator==(const HardwareConfig&) const = default;
};

// All sixteen keys in one rewrite of the file; the four addresses are trimmed. Throws
// StateError when the file cannot be written (nothing of the new values is kept then).
void saveHardwareConfig(SharedPreferences& preferences, const HardwareConfig& config);

}  // namespace korvala
