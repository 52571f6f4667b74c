#pragma once

#include "platform/state/provider.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {

class DeviceManager;
class HardwareDeviceRepository;
class IPaymentTerminalAdapter;
class PhysicalCardPaymentService;
class SerialPortProvider;
class TerminalPaymentJournal;
struct HardwareConfig;

namespace hardware_provider_detail {
std::shared_ptr<HardwareDeviceRepository> makeHardwareDeviceRepository(Ref& ref);
std::shared_ptr<HardwareConfig> makeHardwareConfig(Ref& ref);
// The configuration watched, or none (logged under `who`) while it cannot be read.
std::shared_ptr<HardwareConfig> watchReadableHardwareConfig(Ref& ref, const char* who);
std::shared_ptr<DeviceManager> makeDeviceManager(Ref& ref);
std::shared_ptr<SerialPortProvider> makeSerialPorts(Ref& ref);
std::shared_ptr<IPaymentTerminalAdapter> makePaymentTerminalAdapter(Ref& ref);
std::shared_ptr<TerminalPaymentJournal> makeTerminalPaymentJournal(Ref& ref);
std::shared_ptr<PhysicalCardPaymentService> makePhysicalCardPaymentService(Ref& ref);
}  // namespace hardware_provider_detail

inline const Provider<HardwareDeviceRepository> hardwareDeviceRepositoryProvider{
    QStringLiteral("hardwareDeviceRepositoryProvider"), hardware_provider_detail::makeHardwareDeviceRepository};

// Read once; whoever saves the configuration invalidates this provider.
inline const Provider<HardwareConfig> hardwareConfigProvider{QStringLiteral("hardwareConfigProvider"),
                                                             hardware_provider_detail::makeHardwareConfig};

inline const Provider<DeviceManager> deviceManagerProvider{QStringLiteral("deviceManagerProvider"),
                                                           hardware_provider_detail::makeDeviceManager};

// The system's serial ports; tests put pseudo-terminals here.
inline const Provider<SerialPortProvider> serialPortsProvider{QStringLiteral("serialPortsProvider"),
                                                              hardware_provider_detail::makeSerialPorts};

// Made anew whenever the hardware configuration changes; the unconfigured stand-in while it
// cannot be read or names no terminal.
inline const Provider<IPaymentTerminalAdapter> paymentTerminalAdapterProvider{
    QStringLiteral("paymentTerminalAdapterProvider"), hardware_provider_detail::makePaymentTerminalAdapter};

// On the process-wide legacy database manager.
inline const Provider<TerminalPaymentJournal> terminalPaymentJournalProvider{
    QStringLiteral("terminalPaymentJournalProvider"), hardware_provider_detail::makeTerminalPaymentJournal};

inline const Provider<PhysicalCardPaymentService> physicalCardPaymentServiceProvider{
    QStringLiteral("physicalCardPaymentServiceProvider"), hardware_provider_detail::makePhysicalCardPaymentService};

}  // namespace korvala
