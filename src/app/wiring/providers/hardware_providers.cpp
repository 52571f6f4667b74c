/*
 * Builds the hardware side of the provider graph: stored device list, configuration, serial ports
 * and the chain that takes card payments. Preferences feed the configuration, the configuration
 * picks the terminal adapter, and the payment service gets that adapter together with the journal.
 * Since the factories watch what they use, saving and invalidating the configuration remakes the
 * adapter and then the payment service.
 */
#include "providers/hardware_providers.h"

#include <QDebug>

#include "domain/hardware/hardware_config.h"
#include "domain/services/device_manager.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/hardware/serial_payment_terminal_adapter.h"
#include "infrastructure/hardware/tcp_payment_terminal_adapter.h"
#include "infrastructure/repositories/shared_preferences_hardware_device_repository.h"
#include "infrastructure/services/physical_card_payment_service.h"
#include "infrastructure/services/terminal_payment_journal.h"
#include "platform/serial_port.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"

namespace korvala::hardware_provider_detail {

std::shared_ptr<HardwareDeviceRepository> makeHardwareDeviceRepository(Ref& ref) {
    return std::make_shared<SharedPreferencesHardwareDeviceRepository>(ref.watch(sharedPreferencesProvider));
}

// Parses a snapshot out of the preferences. An exception from the parsing is not caught here; it
// goes on to whoever asks for the configuration.
std::shared_ptr<HardwareConfig> makeHardwareConfig(Ref& ref) {
    return std::make_shared<HardwareConfig>(HardwareConfig::fromPreferences(*ref.watch(sharedPreferencesProvider)));
}

// Turns an unreadable configuration into a null pointer, so callers must test the result. Only
// std::exception and its subclasses are caught.
std::shared_ptr<HardwareConfig> watchReadableHardwareConfig(Ref& ref, const char* who) {
    try {
        return ref.watch(hardwareConfigProvider);
    } catch (const std::exception& error) {
        qWarning().noquote() << who << "hardware configuration unreadable:" << error.what();
        return nullptr;
    }
}

std::shared_ptr<DeviceManager> makeDeviceManager(Ref& ref) {
    return std::make_shared<DeviceManager>(ref.watch(sharedPreferencesProvider));
}

std::shared_ptr<SerialPortProvider> makeSerialPorts(Ref&) { return std::make_shared<LibSerialPortProvider>(); }

std::shared_ptr<IPaymentTerminalAdapter> makePaymentTerminalAdapter(Ref& ref) {
    const std::shared_ptr<HardwareConfig> config = watchReadableHardwareConfig(ref, "[paymentTerminalAdapterProvider]");
    // The null test must come first, since an unreadable configuration arrives here as null.
    if (!config || !config->hasPosBridge()) return std::make_shared<UnconfiguredPaymentTerminal>();
    if (config->posConnection == QLatin1String("serial")) {
        SerialPaymentTerminalAdapter::Settings settings;
        settings.serialPort = config->posSerialPort;
        settings.baudRate = int(config->posBaudRate);
        // Only the serial branch fills in a blank vendor or protocol; the TCP branch below passes
        // both on as stored, even when empty.
        settings.vendor = config->posVendor.isEmpty() ? QStringLiteral("pax") : config->posVendor;
        settings.protocol = config->posProtocol.isEmpty() ? QStringLiteral("pax_d230") : config->posProtocol;
        // The port provider is watched only on this path, so a TCP terminal does not depend on it.
        return std::make_shared<SerialPaymentTerminalAdapter>(settings, ref.watch(serialPortsProvider));
    }
    // Taken for every connection value other than exactly "serial", an empty one included.
    return std::make_shared<TcpPaymentTerminalAdapter>(TcpPaymentTerminalAdapter::Settings{
        config->posHost, int(config->posPort), config->posVendor, config->posProtocol});
}

std::shared_ptr<TerminalPaymentJournal> makeTerminalPaymentJournal(Ref&) {
    return std::make_shared<TerminalPaymentJournal>(DatabaseManager::instance());
}

std::shared_ptr<PhysicalCardPaymentService> makePhysicalCardPaymentService(Ref& ref) {
    return std::make_shared<PhysicalCardPaymentService>(ref.watch(paymentTerminalAdapterProvider),
                                                        ref.watch(terminalPaymentJournalProvider));
}

}  // namespace korvala::hardware_provider_detail
