#pragma once

#include <vector>

#include "domain/hardware/hardware_device.h"
#include "domain/printing/print_enums.h"
#include "domain/printing/printer_device_profile.h"

namespace korvala {

// How a registry printer lives as a row of the printing tables. Pure functions.

bool isPrinterType(HardwareDeviceType type);
// "receipt" for a receipt printer; "productLabel" then "orderLabel" for a label printer;
// empty for every other type.
const std::vector<PrintDocumentKind>& documentKindsOf(HardwareDeviceType type);
PrinterLanguage printerLanguageOf(HardwareDeviceType type);

// The whole row, created and updated `now`; the caller keeps an existing row's creation time.
// Throws ArgumentError when a configuration flag is not a bool.
PrinterDeviceProfile toPrinterProfile(const HardwareDevice& device, Timestamp now);
// The registry printer of a row, `activeFor` holding the routed kinds in their order.
HardwareDevice fromPrinterProfile(const PrinterDeviceProfile& row, const std::vector<PrintDocumentKind>& activeFor);

// Label width in dots, rounded half away from zero.
int labelDots(double widthMm, std::int64_t dpi);

}  // namespace korvala
