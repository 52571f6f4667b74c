/*
 * Maps the scale and payment terminal settings to and from flat preference keys. A single table
 * pairs each key with a member pointer, and both the loader and the saver walk it, so a row added
 * there is read and written without further code. Loading starts from a default-built config and
 * overwrites what the store holds; saving collects all values first and hands them over in one
 * update. The two presence checks work on the loaded struct alone.
 */
#include "domain/hardware/hardware_config.h"

#include <vector>

#include "platform/errors.h"
#include "platform/shared_preferences.h"

namespace korvala {

namespace {

// One table for the key order, the reads and the writes: each key names a text or an
// integer field.
struct KeySlot {
    // Exactly one of the two member pointers is set in a row. Both loops test text first and
    // otherwise dereference integer unchecked, so a row with neither would dereference a null
    // member pointer.
    const char* key;
    QString HardwareConfig::*text = nullptr;
    std::int64_t HardwareConfig::*integer = nullptr;
    bool isTrimmed = false;
};

const std::vector<KeySlot>& keySlots() {
    static const std::vector<KeySlot> table{
        {"hardware_scale_connection", &HardwareConfig::scaleConnection},
        {"hardware_scale_host", &HardwareConfig::scaleHost, nullptr, true},
        {"hardware_scale_port", nullptr, &HardwareConfig::scalePort},
        {"hardware_scale_serial_port", &HardwareConfig::scaleSerialPort, nullptr, true},
        {"hardware_scale_baud_rate", nullptr, &HardwareConfig::scaleBaudRate},
        {"hardware_scale_data_bits", nullptr, &HardwareConfig::scaleDataBits},
        {"hardware_scale_stop_bits", nullptr, &HardwareConfig::scaleStopBits},
        {"hardware_scale_parity", &HardwareConfig::scaleParity},
        {"hardware_scale_default_unit", &HardwareConfig::scaleDefaultUnit},
        {"hardware_pos_connection", &HardwareConfig::posConnection},
        {"hardware_pos_serial_port", &HardwareConfig::posSerialPort, nullptr, true},
        {"hardware_pos_baud_rate", nullptr, &HardwareConfig::posBaudRate},
        {"hardware_pos_host", &HardwareConfig::posHost, nullptr, true},
        {"hardware_pos_port", nullptr, &HardwareConfig::posPort},
        {"hardware_pos_vendor", &HardwareConfig::posVendor},
        {"hardware_pos_protocol", &HardwareConfig::posProtocol},
    };
    return table;
}

// Only the exact text "serial" selects the port name; any other connection value is judged by its
// host. Blanks are trimmed here as well, because loading does not trim: a stored host of two
// spaces counts as not set.
bool isAddressSet(const QString& connection, const QString& serialPort, const QString& host) {
    return connection == QLatin1String("serial") ? !serialPort.trimmed().isEmpty() : !host.trimmed().isEmpty();
}

}  // namespace

bool HardwareConfig::hasScale() const { return isAddressSet(scaleConnection, scaleSerialPort, scaleHost); }

bool HardwareConfig::hasPosBridge() const { return isAddressSet(posConnection, posSerialPort, posHost); }

HardwareConfig HardwareConfig::fromPreferences(const SharedPreferences& preferences) {
    HardwareConfig config;
    for (const KeySlot& slot : keySlots()) {
        const QString key = QString::fromLatin1(slot.key);
        if (slot.text != nullptr) {
            // A key without a value leaves the member initializer in place, so scalePort stays
            // 4001 when its key is absent.
            if (auto value = preferences.getString(key)) config.*(slot.text) = *value;
        } else if (auto value = preferences.getInt(key)) {
            config.*(slot.integer) = *value;
        }
    }
    return config;
}

void saveHardwareConfig(SharedPreferences& preferences, const HardwareConfig& config) {
    Json values = Json::object();
    for (const KeySlot& slot : keySlots()) {
        if (slot.text != nullptr) {
            const QString& text = config.*(slot.text);
            // Trimming happens on the way out and leaves the caller's config untouched: " COM3 "
            // is stored as "COM3", so a reloaded config can differ from the one saved.
            values[slot.key] = toStd(slot.isTrimmed ? text.trimmed() : text);
        } else {
            values[slot.key] = config.*(slot.integer);
        }
    }
    if (!preferences.update(values)) {
        throw StateError(QStringLiteral("Donanım ayarları kaydedilemedi: ") + preferences.lastError());
    }
}

}  // namespace korvala
