/*
 * Saves a TCP device profile and then the receipt route that refers to it by id, both under one
 * timestamp.
 */
#pragma once

#include <QString>

#include "domain/printing/printer_device_profile.h"
#include "domain/printing/printer_route.h"
#include "domain/printing/printing_repository.h"
#include "platform/timestamp.h"

namespace korvala::testing {

// Routes receipts to a raw ESC/POS printer on 127.0.0.1 and the given port (a FakeTcpPrinter).
inline void routeReceiptsToLoopback(PrintingRepository& printing, quint16 port) {
    const Timestamp now = SystemClock::instance().now();
    PrinterDeviceProfile device;
    // The id is fixed, so a second call with another port addresses the same device rather than a
    // new one.
    device.id = QStringLiteral("kasa");
    device.name = QStringLiteral("Kasa Yazıcısı");
    device.language = PrinterLanguage::escPos;
    device.transport = PrinterTransportKind::tcp;
    device.transportConfig = Json{{"host", "127.0.0.1"}, {"port", port}};
    device.capabilities = Json{{"paperWidthMm", 80}};
    device.createdAt = now;
    device.updatedAt = now;
    printing.saveDevice(device);
    // The route carries only the device's id; host, port and paper width stay in the profile saved
    // just before.
    printing.saveRoute({PrintDocumentKind::receipt, device.id, QStringLiteral("receipt-default-v1"), now});
}

}  // namespace korvala::testing
