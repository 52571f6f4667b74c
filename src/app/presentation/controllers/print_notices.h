#pragma once

#include <functional>
#include <optional>

#include "domain/printing/print_values.h"
#include "presentation/widgets/app_notification_host.h"

namespace korvala {

// The notice a print event gives at the counter, or none for the quiet steps. Both notices'
// actions call `openHardware` (the hardware page, where the queue is checked). Pure.
std::optional<AppNotice> printNoticeFor(const PrintCoordinatorEvent& event, std::function<void()> openHardware);

}  // namespace korvala
