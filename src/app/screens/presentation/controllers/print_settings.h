#pragma once

#include <QString>
#include <optional>

#include "domain/models/settings.h"
#include "platform/state/provider_container.h"

namespace korvala {

// The shop's settings for a printout: the ones on hand, read once more when the notifier holds
// none. None when they cannot be read; the failure goes to the debug log under `tag`.
std::optional<Settings> settingsForPrint(ProviderContainer& container, const QString& tag);

}  // namespace korvala
