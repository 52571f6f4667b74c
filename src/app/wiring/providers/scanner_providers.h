#pragma once

#include "domain/services/unified_scanner_service.h"
#include "platform/state/provider.h"

namespace korvala {

// One scanner service for the whole application.
inline const Provider<IScannerService> scannerServiceProvider{
    QStringLiteral("scannerServiceProvider"), [](Ref&) -> std::shared_ptr<IScannerService> {
        return std::make_shared<UnifiedScannerService>();
    }};

}  // namespace korvala
