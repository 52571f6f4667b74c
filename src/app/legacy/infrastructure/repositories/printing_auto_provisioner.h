#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "domain/printing/print_design_profile.h"
#include "domain/printing/print_job_record.h"
#include "domain/printing/printer_device_profile.h"
#include "infrastructure/database/db_gateway.h"
#include "platform/timestamp.h"

namespace korvala {

// What a new job of a kind takes, read from the chosen rows.
struct PrintRouteResolution {
    QString capabilitySnapshotJson;
    QString designSnapshotJson;
    PrinterDeviceProfile device;
    PrintDesignProfile profile;
};

// Picks a new job's device and design, repairing or creating the kind's route from the
// shop's printer settings when needed. It runs inside the caller's enqueue transaction, so
// whatever it creates is committed with the job or not at all.
class PrintingAutoProvisioner {
public:
    // `defaultPrinterName` answers from what the spooler last reported; it must not block.
    PrintingAutoProvisioner(const Clock& clock, std::function<std::optional<QString>()> defaultPrinterName);

    // "host:port" of a raw TCP printer a fresh home's receipts go to when the shop's settings
    // name no printer address; development set-ups only.
    void setFallbackReceiptPrinter(const QString& address) { fallbackReceiptPrinter_ = address.trimmed(); }
    // The same for labels: a fresh home's label jobs go to this TSPL printer.
    void setFallbackLabelPrinter(const QString& address) { fallbackLabelPrinter_ = address.trimmed(); }

    // Throws PrintingConfigurationException when the kind cannot be routed.
    PrintRouteResolution resolveRouteAndProfiles(DbGateway& db, PrintDocumentKind kind) const;

    // A `queued` job with its snapshots; writes nothing.
    static PrintJobRecord createJobRecord(const QString& capabilitySnapshotJson, int copies,
                                          const QString& designSnapshotJson, const PrinterDeviceProfile& device,
                                          const QString& jobId, PrintDocumentKind kind, Timestamp now,
                                          const QString& payloadJson, const PrintDesignProfile& profile);

private:
    void createRouteFromSettings(DbGateway& db, PrintDocumentKind kind, Timestamp now) const;
    std::optional<Json> deviceFromSettings(DbGateway& db, PrintDocumentKind kind, Timestamp now) const;

    const Clock& clock_;
    const std::function<std::optional<QString>()> defaultPrinterName_;
    QString fallbackReceiptPrinter_;
    QString fallbackLabelPrinter_;
};

// The renderer version a created default profile of the kind takes.
QString seededRendererVersion(PrintDocumentKind kind);

}  // namespace korvala
