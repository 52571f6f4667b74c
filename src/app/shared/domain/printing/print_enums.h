#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace korvala {

// Stored by member name in the print tables; never by number.
enum class PrintDocumentKind { receipt, productLabel, orderLabel };
enum class PrinterLanguage { escPos, tspl };
enum class PrinterTransportKind { tcp, windowsSpooler, usb, bluetooth, embedded, cloudRelay };
enum class PrintJobState {
    created,
    queued,
    rendering,
    sending,
    delivered,
    retryWait,
    awaitingUserCheck,
    confirmed,
    rejected,
    failed,
    cancelled
};
enum class PrintCoordinatorEventType { claimed, rendered, delivered, failed, retryScheduled, awaitingUserCheck };

// Members in declaration order.
const std::vector<PrintDocumentKind>& allPrintDocumentKinds();
const std::vector<PrinterTransportKind>& allPrinterTransportKinds();
const std::vector<PrintJobState>& allPrintJobStates();

// The stored member name ("receipt", "windowsSpooler").
QString printingName(PrintDocumentKind value);
QString printingName(PrinterLanguage value);
QString printingName(PrinterTransportKind value);
QString printingName(PrintJobState value);
QString printingName(PrintCoordinatorEventType value);

// The form used in messages and logs: "PrintJobState.queued".
QString printingText(PrintDocumentKind value);
QString printingText(PrinterLanguage value);
QString printingText(PrinterTransportKind value);
QString printingText(PrintJobState value);
QString printingText(PrintCoordinatorEventType value);

// Exact member names; anything else is none.
std::optional<PrintDocumentKind> printDocumentKindFromName(const QString& name);
std::optional<PrinterLanguage> printerLanguageFromName(const QString& name);
std::optional<PrinterTransportKind> printerTransportKindFromName(const QString& name);
std::optional<PrintJobState> printJobStateFromName(const QString& name);

// The same for stored rows: a name outside the enumeration throws ArgumentError, so a bad
// row is never skipped silently.
PrintDocumentKind parsePrintDocumentKind(const QString& name);
PrinterLanguage parsePrinterLanguage(const QString& name);
PrinterTransportKind parsePrinterTransportKind(const QString& name);
PrintJobState parsePrintJobState(const QString& name);

// Receipts speak ESC/POS, both label kinds TSPL; every device check against a kind uses this.
PrinterLanguage requiredLanguage(PrintDocumentKind kind);

}  // namespace korvala
