#include "providers/scale_providers.h"

#include "domain/hardware/hardware_config.h"
#include "domain/hardware/scale_hardware_notifier.h"
#include "infrastructure/hardware/serial_scale_adapter.h"
#include "infrastructure/hardware/tcp_scale_adapter.h"
#include "platform/timestamp.h"
#include "providers/hardware_providers.h"

namespace korvala::scale_provider_detail {

std::shared_ptr<const Clock> makeScaleClock(Ref&) {
    // The process-wide clock is not owned by the container.
    return std::shared_ptr<const Clock>(&SystemClock::instance(), [](const Clock*) {});
}

std::shared_ptr<IScaleAdapter> makeScaleAdapter(Ref& ref) {
    const std::shared_ptr<HardwareConfig> config =
        hardware_provider_detail::watchReadableHardwareConfig(ref, "[scaleAdapterProvider]");
    if (!config || !config->hasScale()) return std::make_shared<UnconfiguredScaleAdapter>();
    const std::shared_ptr<const Clock> clock = ref.watch(scaleClockProvider);
    std::shared_ptr<IScaleAdapter> adapter;
    if (config->scaleConnection == QLatin1String("serial")) {
        SerialScaleAdapter::Settings settings;
        settings.serialPort = config->scaleSerialPort;
        settings.baudRate = int(config->scaleBaudRate);
        settings.dataBits = int(config->scaleDataBits);
        settings.stopBits = int(config->scaleStopBits);
        settings.parity = config->scaleParity;
        settings.defaultUnit = config->scaleDefaultUnit;
        adapter = std::make_shared<SerialScaleAdapter>(settings, ref.watch(serialPortsProvider), *clock);
    } else {
        adapter = std::make_shared<TcpScaleAdapter>(
            TcpScaleAdapter::Settings{config->scaleHost, int(config->scalePort), config->scaleDefaultUnit}, *clock);
    }
    // The clock outlives the adapter through this capture.
    ref.onDispose([adapter, clock] { adapter->dispose(); });
    return adapter;
}

std::shared_ptr<ScaleHardwareNotifier> makeScaleHardware(Ref& ref) {
    auto notifier = std::make_shared<ScaleHardwareNotifier>(ref.watch(scaleAdapterProvider));
    notifier->startConnect();
    return notifier;
}

}  // namespace korvala::scale_provider_detail
