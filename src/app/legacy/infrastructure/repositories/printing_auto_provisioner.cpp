/*
 * Turns a document kind into the device and design a print job needs, working from the kind's row
 * in `printer_routes`. Resolution reads that row first and builds it from the shop's settings when
 * it is absent, then checks that the device and the profile it points at can still be used and
 * rewrites the route when a replacement was picked. Each created or repaired row goes through the
 * database handed in, so later reads in the same call see it. Building the job record is a
 * separate static step that takes the resolved pieces and touches no table.
 */
#include "infrastructure/repositories/printing_auto_provisioner.h"

#include <QDebug>

#include "domain/printing/print_values.h"
#include "domain/printing/printer_route.h"
#include "domain/repositories/base_repository.h"
#include "infrastructure/repositories/repository_sql.h"

namespace korvala {

namespace {

std::optional<Json> firstRow(DbGateway& db, const QString& sql, const std::vector<SqliteValue>& args) {
    auto rows = queryMaps(db, sql, args);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

// The lowest rowid wins, so repeated calls pick the same device as long as the table does not
// change.
std::optional<Json> enabledDeviceOfLanguage(DbGateway& db, PrinterLanguage language) {
    return firstRow(db,
                    QStringLiteral("SELECT * FROM printer_devices WHERE enabled = 1 AND language = ? "
                                   "ORDER BY rowid LIMIT 1"),
                    {printingName(language)});
}

std::optional<Json> defaultProfileRow(DbGateway& db, PrintDocumentKind kind) {
    return firstRow(db, QStringLiteral("SELECT * FROM print_design_profiles WHERE kind = ? AND is_default = 1 LIMIT 1"),
                    {printingName(kind)});
}

// OR REPLACE overwrites an earlier route only through a unique key of the table; without a
// conflict it adds a row.
void saveRoute(DbGateway& db, const PrinterRoute& route) {
    insertMap(db, QStringLiteral("printer_routes"), route.toMap(), QStringLiteral("INSERT OR REPLACE"));
}

// The settings columns a kind's printer is read from. Labels have their own printer; a
// label job must never be routed to the receipt printer, which cannot print TSPL.
struct PrinterSettingsColumns {
    const char* name;
    const char* address;
    const char* port;
    const char* enabledFlag;  // nullptr: always configured
};

PrinterSettingsColumns settingsColumnsFor(PrintDocumentKind kind) {
    switch (kind) {
        case PrintDocumentKind::receipt: return {"printer_name", "printer_ip", "printer_port", nullptr};
        case PrintDocumentKind::productLabel:
        case PrintDocumentKind::orderLabel:
            return {"label_printer_name", "label_printer_ip", "label_printer_port", "label_printer_enabled"};
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can point
    // out a newly added kind that is not handled.
    return {"printer_name", "printer_ip", "printer_port", nullptr};
}

}  // namespace

// The value travels from here into a created profile and from the profile into each job made with
// it, so it must match what the rendering side accepts.
QString seededRendererVersion(PrintDocumentKind kind) {
    switch (kind) {
        case PrintDocumentKind::receipt: return QStringLiteral("escpos-v1");
        case PrintDocumentKind::productLabel: return QStringLiteral("tspl-product-v1");
        case PrintDocumentKind::orderLabel: return QStringLiteral("tspl-order-v1");
    }
    return QStringLiteral("escpos-v1");
}

// The clock is kept as a reference and must outlive this object; the name function is moved in and
// may be empty.
PrintingAutoProvisioner::PrintingAutoProvisioner(const Clock& clock,
                                                 std::function<std::optional<QString>()> defaultPrinterName)
    : clock_(clock), defaultPrinterName_(std::move(defaultPrinterName)) {}

// Settles the route first, then the device, then the profile, because each lookup uses ids from
// the route as it stands by then. A route whose device is disabled but whose profile is fine is
// saved once, with the new device id; a route with both broken is saved twice.
PrintRouteResolution PrintingAutoProvisioner::resolveRouteAndProfiles(DbGateway& db, PrintDocumentKind kind) const {
    // Read once, so that all rows written during this call carry the same time.
    const Timestamp now = clock_.now();
    const QString kindName = printingName(kind);
    const auto readRoute = [&] {
        return firstRow(db, QStringLiteral("SELECT * FROM printer_routes WHERE kind = ? LIMIT 1"), {kindName});
    };
    auto routeRow = readRoute();
    if (!routeRow) {
        createRouteFromSettings(db, kind, now);
        // createRouteFromSettings returns nothing and may have written nothing, so reading again
        // is what tells a new route from a kind without a printer.
        routeRow = readRoute();
    }
    if (!routeRow) throw PrintingConfigurationException(kindName + QStringLiteral(" için yazıcı rotası tanımlanmamış."));
    PrinterRoute route = PrinterRoute::fromMap(*routeRow);

    // The enabled test is part of the lookup, so a disabled device is handled just like a deleted
    // one.
    auto deviceRow = firstRow(db, QStringLiteral("SELECT * FROM printer_devices WHERE id = ? AND enabled = 1 LIMIT 1"),
                              {route.deviceId});
    if (!deviceRow) {
        // A repair takes a device that is already in the table. The settings are consulted only
        // when the route itself was missing.
        deviceRow = enabledDeviceOfLanguage(db, requiredLanguage(kind));
        if (!deviceRow) {
            throw PrintingConfigurationException(QStringLiteral("Yazdırma rotasındaki cihaz bulunamadı veya devre dışı."));
        }
        route = route.copyWith(map_read::text(*deviceRow, "id"), std::nullopt, now);
        saveRoute(db, route);
    }

    // Matching the kind as well makes a route that points at another kind's profile count as
    // broken.
    auto profileRow = firstRow(db, QStringLiteral("SELECT * FROM print_design_profiles WHERE id = ? AND kind = ? LIMIT 1"),
                               {route.designProfileId, kindName});
    if (!profileRow) {
        profileRow = defaultProfileRow(db, kind);
        // A repair creates no profile, unlike the path for a missing route. The device repair
        // above may already be saved when this throws, so undoing it is left to the caller's
        // transaction.
        if (!profileRow) {
            throw PrintingConfigurationException(QStringLiteral("Yazdırma rotasındaki tasarım profili bulunamadı."));
        }
        route = route.copyWith(std::nullopt, map_read::text(*profileRow, "id"), now);
        saveRoute(db, route);
    }

    // The two raw JSON texts are returned beside the parsed objects so that a job can store them
    // exactly as the rows held them.
    return {map_read::text(*deviceRow, "capabilities_json"), map_read::text(*profileRow, "definition_json"),
            PrinterDeviceProfile::fromMap(*deviceRow), PrintDesignProfile::fromMap(*profileRow)};
}

// Looks for the device before the profile, so a kind without a printer leaves no new profile
// behind. An enabled device of the right language is preferred to building one from the settings.
void PrintingAutoProvisioner::createRouteFromSettings(DbGateway& db, PrintDocumentKind kind, Timestamp now) const {
    auto device = enabledDeviceOfLanguage(db, requiredLanguage(kind));
    if (!device) {
        try {
            device = deviceFromSettings(db, kind, now);
        } catch (const std::exception& error) {
            // The kind then simply has no printer; the caller reports the missing route.
            qDebug().noquote() << "[PrintingAutoProvisioner]" << "device from settings failed:" << error.what();
            device.reset();
        }
    }
    if (!device) return;

    auto profile = defaultProfileRow(db, kind);
    if (!profile) {
        PrintDesignProfile created;
        // Built from the kind alone, so creating the profile again gives the same id instead of a
        // new one each time.
        created.id = QStringLiteral("default-") + printingName(kind) + QStringLiteral("-profile");
        created.name = QStringLiteral("Standart ") + printingName(kind);
        created.kind = kind;
        created.schemaVersion = 1;
        created.rendererVersion = seededRendererVersion(kind);
        created.isDefault = true;
        created.createdAt = now;
        created.updatedAt = now;
        profile = created.toMap();
        insertMap(db, QStringLiteral("print_design_profiles"), *profile, QStringLiteral("INSERT OR REPLACE"));
    }
    saveRoute(db, PrinterRoute{kind, map_read::text(*device, "id"), map_read::text(*profile, "id"), now});
}

// Builds and stores a device from the settings row. A label kind that is not configured gives
// nullopt; a receipt always gets a device, through the Windows spooler when no address is known.
std::optional<Json> PrintingAutoProvisioner::deviceFromSettings(DbGateway& db, PrintDocumentKind kind,
                                                                Timestamp now) const {
    // Without a settings row the reads below meet an empty object with missing keys, not a missing
    // value.
    const Json settings = firstRow(db, QStringLiteral("SELECT * FROM settings LIMIT 1"), {}).value_or(Json::object());
    const PrinterSettingsColumns columns = settingsColumnsFor(kind);
    const auto configuredName = map_read::optionalText(settings, columns.name);
    QString address = map_read::text(settings, columns.address).trimmed();
    int port = map_read::integer(settings, columns.port, 9100);
    const QString& fallback = kind == PrintDocumentKind::receipt ? fallbackReceiptPrinter_ : fallbackLabelPrinter_;
    // An address in the settings wins; the set-up's own printer steps in only when that address is
    // blank after trimming.
    const bool isFallback = address.isEmpty() && !fallback.isEmpty();
    if (isFallback) {
        // With "printer:9101" the last colon is at 7, giving host "printer" and port 9101. With
        // plain "printer" there is no colon, so the whole text is the host and the port read above
        // stays.
        const int colon = fallback.lastIndexOf(QLatin1Char(':'));
        address = colon > 0 ? fallback.left(colon) : fallback;
        if (colon > 0) port = fallback.mid(colon + 1).toInt();
    }
    // A label printer the development set-up names needs no switch in a fresh home's settings.
    if (columns.enabledFlag && !isFallback) {
        // The switch alone is not enough: flag 1 with a blank name and no address still counts as
        // not configured.
        const bool configured = map_read::integer(settings, columns.enabledFlag) == 1 &&
                                (!configuredName.value_or(QString()).trimmed().isEmpty() || !address.isEmpty());
        if (!configured) return std::nullopt;
    }

    QString name;
    if (configuredName) {
        // The function is tested before the call because calling an empty std::function throws.
        // This `fallback` is a printer name and hides the address fallback declared above.
        name = configuredName->trimmed();
    } else if (const auto fallback = defaultPrinterName_ ? defaultPrinterName_() : std::nullopt;
               fallback && !fallback->isEmpty()) {
        name = *fallback;
    } else {
        name = QStringLiteral("Varsayılan Windows Yazıcısı");
    }

    PrinterDeviceProfile device;
    device.id = QStringLiteral("auto-device-") + printingName(kind);
    device.name = name;
    device.language = requiredLanguage(kind);
    // The address decides the transport. Host and port are stored only for TCP, while the printer
    // name is stored for both.
    device.transport = address.isEmpty() ? PrinterTransportKind::windowsSpooler : PrinterTransportKind::tcp;
    if (!address.isEmpty()) {
        device.transportConfig["host"] = toStd(address);
        device.transportConfig["port"] = port;
    }
    device.transportConfig["printerName"] = toStd(name);
    device.enabled = true;
    device.createdAt = now;
    device.updatedAt = now;
    Json row = device.toMap();
    insertMap(db, QStringLiteral("printer_devices"), row, QStringLiteral("INSERT OR REPLACE"));
    // The row is returned as it was written, so the caller can take its id without another query.
    return row;
}

PrintJobRecord PrintingAutoProvisioner::createJobRecord(const QString& capabilitySnapshotJson, int copies,
                                                        const QString& designSnapshotJson,
                                                        const PrinterDeviceProfile& device, const QString& jobId,
                                                        PrintDocumentKind kind, Timestamp now,
                                                        const QString& payloadJson, const PrintDesignProfile& profile) {
    // Works on a copy, so the device keeps its own config; anything that is not an object is
    // replaced by an empty one, since keys are added below.
    Json config = device.transportConfig.is_object() ? device.transportConfig : Json::object();
    // A key the device's config already holds is left alone, so a stored "deviceId" wins over the
    // one passed here.
    const auto addMissing = [&config](const char* key, const QString& value) {
        if (!config.contains(key)) config[key] = toStd(value);
    };
    addMissing("jobId", jobId);
    addMissing("deviceId", device.id);
    addMissing("documentKind", printingName(kind));
    static const QString sharedPrefix = QStringLiteral("shared:");
    // An id "shared:ab12" gives hardwareId "ab12"; ids without the prefix get no such key.
    if (device.id.startsWith(sharedPrefix)) addMissing("hardwareId", device.id.mid(sharedPrefix.size()));

    Json snapshot = Json::object();
    snapshot["kind"] = toStd(printingName(device.transport));
    // The config is moved out here, so addMissing, which refers to it, must not be called after
    // this point.
    snapshot["config"] = std::move(config);

    PrintJobRecord job;
    job.id = jobId;
    job.kind = kind;
    job.payloadJson = payloadJson;
    job.copies = copies;
    job.designProfileId = profile.id;
    job.designSnapshotJson = designSnapshotJson;
    job.deviceId = device.id;
    // Stored as text, so later edits to the device row do not reach a job that is already made.
    job.transportSnapshotJson = dumpJson(snapshot);
    job.capabilitySnapshotJson = capabilitySnapshotJson;
    job.rendererVersion = profile.rendererVersion;
    job.state = PrintJobState::queued;
    job.attemptCount = 0;
    job.createdAt = now;
    job.updatedAt = now;
    return job;
}

}  // namespace korvala
