#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "domain/hardware/hardware_device.h"
#include "domain/printing/print_enums.h"

namespace korvala {

class Clock;
class HardwareDeviceRepository;
class PrintingRepository;
class SharedPreferences;
struct HardwareConfig;
struct Settings;
struct SharedHardwareDevice;

// What the registry reads and writes. `settings` is read only for the legacy take-over;
// `hardwareConfigChanged` runs after each write of the hardware configuration.
struct HardwareRegistryStores {
    std::shared_ptr<HardwareDeviceRepository> store;
    std::shared_ptr<PrintingRepository> printing;
    std::shared_ptr<SharedPreferences> preferences;
    std::function<Settings()> settings;
    std::function<void()> hardwareConfigChanged;
    std::shared_ptr<const Clock> clock;
};

// The registry's local steps: printers as rows of the printing tables with their routes,
// every other device in the registry store, the active scale and terminal mirrored into the
// hardware configuration. Synchronous; failures of the stores and of the route rules reach
// the caller, and writes already done stay done. Main thread only.
class HardwareDeviceOperations {
public:
    static constexpr const char* kMigratedKey = "hardware_device_registry_migrated_v1";

    explicit HardwareDeviceOperations(HardwareRegistryStores stores);

    // Printers in repository order with their routed kinds, then the store's other devices.
    std::vector<HardwareDevice> loadAll() const;

    // Printers found in the store become rows (routes where missing) and leave the store.
    void moveStrayPrinters();
    bool isMigrated() const;
    // The one-time take-over of the legacy settings; sets the flag.
    std::vector<HardwareDevice> migrate();
    // A server profile into an empty registry, in its order; the flag is not touched.
    void restore(const std::vector<HardwareDevice>& devices);

    void save(const HardwareDevice& device);
    void remove(const HardwareDevice& device);
    void activate(const HardwareDevice& device);
    // Throws StateError "Bu yazıcı bu belge türü için kullanılamaz." before writing anything.
    void setPrinterRoute(const HardwareDevice& device, PrintDocumentKind kind);
    void activateSharedPrinter(const SharedHardwareDevice& shared);
    // Whether a printer was written.
    bool updateLabelPrinterDimensions(int widthMm, int heightMm);

    // The row of a printer; an existing row keeps its creation time. Routes are created only
    // for an enabled printer: a disabled one cannot be a route's target.
    void savePrinter(const HardwareDevice& device, bool createRouteWhenMissing = false);
    // Routes the kind to the printer with the kind's default design profile.
    void savePrinterRoute(PrintDocumentKind kind, const QString& printerId);
    void saveInStore(const HardwareDevice& device);
    void syncLegacy(const HardwareDevice& device);
    void disableLegacy(const HardwareDevice& device);

    static bool isActiveNonPrinter(const HardwareDevice& device);
    static HardwareConnectionType printerConnection(const std::optional<QString>& printerName);

    const Clock& clock() const { return *stores_.clock; }

private:
    void saveOther(const HardwareDevice& device);
    void removePrinter(const HardwareDevice& device);
    void removeOther(const HardwareDevice& device);
    void writeHardwareConfig(const HardwareConfig& config);
    HardwareConfig currentHardwareConfig() const;

    const HardwareRegistryStores stores_;
};

}  // namespace korvala
