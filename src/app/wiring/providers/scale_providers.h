#pragma once

#include "domain/hardware/scale_hardware_notifier.h"
#include "platform/state/state_notifier_provider.h"

namespace korvala {

class Clock;
class IScaleAdapter;

namespace scale_provider_detail {
std::shared_ptr<const Clock> makeScaleClock(Ref& ref);
std::shared_ptr<IScaleAdapter> makeScaleAdapter(Ref& ref);
std::shared_ptr<ScaleHardwareNotifier> makeScaleHardware(Ref& ref);
}  // namespace scale_provider_detail

// The clock scale readings are stamped with; tests pin it.
inline const Provider<const Clock> scaleClockProvider{QStringLiteral("scaleClockProvider"),
                                                      scale_provider_detail::makeScaleClock};

// Made anew, and the old one disposed, whenever the hardware configuration changes; the
// unconfigured stand-in while it cannot be read or names no scale.
inline const Provider<IScaleAdapter> scaleAdapterProvider{QStringLiteral("scaleAdapterProvider"),
                                                          scale_provider_detail::makeScaleAdapter};

// The application's scale connection, opened on first use and kept; rebuilt with the adapter.
inline const StateNotifierProvider<ScaleHardwareNotifier> scaleHardwareProvider{
    QStringLiteral("scaleHardwareProvider"), scale_provider_detail::makeScaleHardware};

}  // namespace korvala
