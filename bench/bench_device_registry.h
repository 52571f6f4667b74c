/*
 * Sets up the stores a device registry works on, for benches that need one with many devices. The
 * constructor opens them over a single legacy shop, stores() bundles them for
 * HardwareDeviceOperations, and fill() adds the devices. Printers go in through the operations
 * object and the others straight into the store, so that object should be made from this shop's
 * own stores().
 */
#pragma once
// A device registry over a legacy file: printers in the printing tables, the other devices in
// the shared-preferences store, as the registry keeps them.
#include <QLatin1Char>

#include "bench_shops.h"
#include "infrastructure/repositories/shared_preferences_hardware_device_repository.h"
#include "infrastructure/repositories/sqlite_printing_repository.h"
#include "infrastructure/repositories/sqlite_settings_repository.h"
#include "platform/shared_preferences.h"
#include "providers/hardware_device_operations.h"

namespace korvala::bench {

struct RegistryShop {
    // Comes first, so it is built before the stores that use its gateway and folder, and destroyed
    // after them.
    LegacyShop legacy{nullptr};
    std::shared_ptr<SqlitePrintingRepository> printing;
    std::shared_ptr<SharedPreferences> preferences;
    std::shared_ptr<SharedPreferencesHardwareDeviceRepository> store;

    RegistryShop() {
        printing = std::make_shared<SqlitePrintingRepository>(*legacy.gateway, SystemClock::instance(),
                                                              PrintingAutoProvisioner(SystemClock::instance(), {}));
        preferences = std::make_shared<SharedPreferences>(legacy.dir.path() + QStringLiteral("/shared_preferences.json"));
        store = std::make_shared<SharedPreferencesHardwareDeviceRepository>(preferences);
    }

    // The bundle shares ownership of the stores, but its settings function keeps `this`, so the
    // shop must stay in place while the bundle is used.
    HardwareRegistryStores stores() {
        HardwareRegistryStores stores;
        stores.store = store;
        stores.printing = printing;
        stores.preferences = preferences;
        stores.settings = [this] { return SqliteSettingsRepository(*legacy.gateway).getSettings(); };
        // The clock is a shared instance nobody here owns, hence the empty deleter.
        stores.clock = std::shared_ptr<const Clock>(&SystemClock::instance(), [](const Clock*) {});
        return stores;
    }

    // `printers` printers, the first `labelPrinters` of them label printers and the first two
    // routed, then `others` scales, terminals and scanners.
    void fill(HardwareDeviceOperations& operations, int printers, int labelPrinters, int others) {
        for (int i = 0; i < printers; ++i) {
            HardwareDevice printer;
            printer.id = QStringLiteral("printer-%1").arg(i, 3, 10, QLatin1Char('0'));
            printer.name = QStringLiteral("Yazıcı %1").arg(i);
            printer.type = i < labelPrinters ? HardwareDeviceType::labelPrinter : HardwareDeviceType::receiptPrinter;
            printer.connectionType = HardwareConnectionType::tcp;
            // Ports count up from 9100 and the resolution alternates: printer 0 has 203 dpi,
            // printer 1 has 300.
            printer.configuration = Json{{"host", "10.0.0.1"}, {"port", 9100 + i}, {"dpi", i % 2 ? 300 : 203}};
            operations.savePrinter(printer, i < 2);
        }
        for (int i = 0; i < others; ++i) {
            HardwareDevice device;
            device.id = QStringLiteral("device-%1").arg(i);
            device.name = QStringLiteral("Cihaz %1").arg(i);
            // The types take turns from i = 0, so the three active devices are one scale, one
            // payment terminal and one scanner.
            device.type = i % 3 == 0 ? HardwareDeviceType::scale
                                     : (i % 3 == 1 ? HardwareDeviceType::paymentTerminal : HardwareDeviceType::barcodeScanner);
            device.connectionType = HardwareConnectionType::tcp;
            device.configuration = Json{{"host", "10.0.1.1"}, {"port", 4001}, {"isActive", i < 3}};
            store->save(device);
        }
    }
};

}  // namespace korvala::bench
