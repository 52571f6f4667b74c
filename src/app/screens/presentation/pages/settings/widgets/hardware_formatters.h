#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "domain/hardware/hardware_device.h"

namespace korvala {

// A configuration value in its text form (numbers and switches too); absent for a missing
// key or null.
std::optional<QString> hardwareConfigText(const Json& configuration, const char* key);

// Tones that carry meaning on the device screens; muted is the theme's secondary text.
enum class HardwareTone { muted, blue, green, amber, red, teal };
// "#11875D" and the like; empty for muted, which comes from the theme.
QString hardwareToneHex(HardwareTone tone);

// Title on cards and in the empty view ("Fiş yazıcısı").
QString hardwareTypeTitle(HardwareDeviceType type);
// Group title on the devices page ("Fiş yazıcıları").
QString hardwareTypeGroupTitle(HardwareDeviceType type);
// The editor's line under a type ("Fiş, mutfak çıktısı ve kasa çekmecesi").
QString hardwareTypeDescription(HardwareDeviceType type);
// "#2563EB" and the like: the colour of a type in the editor.
QString hardwareTypeColorHex(HardwareDeviceType type);
// "TCP / Ağ" and the like.
QString hardwareConnectionLabel(HardwareConnectionType connection);
QString hardwareConnectionDescription(HardwareConnectionType connection);

QString hardwareStatusText(HardwareDeviceStatus status);
HardwareTone hardwareStatusTone(HardwareDeviceStatus status);

// Type, connection detail, size and last test, joined by " · ".
QString deviceSubtitle(const HardwareDevice& device);
// "Fiş yazıcısı · TCP / Ağ".
QString deviceFriendlyIdentity(const HardwareDevice& device);

struct HardwareHeroSummary {
    HardwareTone tone = HardwareTone::amber;
    QString title;
    // Both absent for an empty registry.
    std::optional<QString> countLine;
    std::optional<QString> badge;
};
HardwareHeroSummary hardwareHeroSummary(int total, int ready, int problems);

bool isDevicePrinter(const HardwareDevice& device);
// The "activeFor" texts, empty when absent.
QStringList deviceRoutes(const HardwareDevice& device);
// A printer by its routes, any other device by "isActive" (true when absent).
bool isDeviceActive(const HardwareDevice& device);
bool deviceHasProblem(const HardwareDevice& device);

struct HardwareBadge {
    QString text;
    HardwareTone tone = HardwareTone::muted;
    // "cloud", "check" or empty.
    QString icon;
    bool operator==(const HardwareBadge&) const = default;
};
std::vector<HardwareBadge> deviceCardBadges(const HardwareDevice& device);
// "Varsayılan: Fiş, Ürün etiketi"; absent without routes.
std::optional<QString> deviceRoutesLine(const HardwareDevice& device);
// The last error (else the last message) of a device with a problem.
std::optional<QString> deviceProblemNote(const HardwareDevice& device);

// Section headers in Turkish capitals: "Fiş" reads "FİŞ".
QString sectionCapitals(const QString& title);

// The three step titles of the editor and the narrow caption "2/3 · Bağlantı yöntemi".
QString editorStepTitle(int step);
QString editorProgressCaption(int step);

enum class DeviceFilter { all, printers, salesHardware };
enum class DeviceMenuAction { edit, activate, routeReceipt, routeProductLabel, routeOrderLabel, routeAllLabels, remove };

bool deviceMatchesFilter(const HardwareDevice& device, DeviceFilter filter);
struct DeviceGroup {
    HardwareDeviceType type;
    std::vector<HardwareDevice> devices;
};
// The groups in their fixed order, only those with devices under the filter, registry order inside.
std::vector<DeviceGroup> deviceGroups(const std::vector<HardwareDevice>& devices, DeviceFilter filter);
struct DeviceCounts {
    int total = 0;
    int ready = 0;
    int problems = 0;
    int printers = 0;
    int sales = 0;
};
DeviceCounts deviceCounts(const std::vector<HardwareDevice>& devices);
// A card's menu items in menu order; edit first, remove last.
std::vector<DeviceMenuAction> deviceMenuActions(const HardwareDevice& device);
QString deviceMenuText(DeviceMenuAction action);
// "Fiş", "Ürün etiketi", "Sipariş etiketi", else the kind name.
QString documentKindLabel(const QString& kind);

}  // namespace korvala
