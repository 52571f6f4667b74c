/*
 * Settles on usbKeyboard at the first initialize() call and opens no device itself.
 */
#include "domain/services/unified_scanner_service.h"

namespace korvala {

QCoro::Task<ScannerMode> UnifiedScannerService::initialize() {
    if (!isInitialized_) {
        mode_ = ScannerMode::usbKeyboard;
        isInitialized_ = true;
    }
    co_return mode_;
}

}  // namespace korvala
