/*
 * Turns one settings row and an old job queue into design profiles, printer devices, routes and
 * print jobs. Small readers take typed values from the settings row, builders shape them into
 * JSON, and insert helpers store the result. The order is fixed: tables, then profiles, then
 * devices, routes and jobs, because routes refer to profiles and devices, and each copied job
 * takes a snapshot of both. The inserts ignore rows that clash with existing ones, so what is
 * already stored wins over what is built here.
 */
#include "infrastructure/database/schema/migrations/printing_data_migration.h"

#include <algorithm>
#include <optional>

#include "platform/errors.h"
#include "platform/json.h"
#include "platform/sqlite.h"
#include "platform/timestamp.h"

namespace korvala {

namespace {

// These ids tie the seeded profiles to the routes and the copied jobs, and they are stored in the
// database. Changing one would seed a second id beside rows that still use the old one.
const QString kReceiptProfile = QStringLiteral("receipt-default-v1");
const QString kProductLabelProfile = QStringLiteral("product-label-default-v1");
const QString kOrderLabelProfile = QStringLiteral("order-label-default-v1");

// An empty result means there is nothing to build from, and both callers then return early. SELECT
// * lets the readers below find out for themselves which columns exist.
std::optional<SqliteRow> firstSettingsRow(SqliteConnection& db) {
    return db.queryOne(QStringLiteral("SELECT * FROM settings LIMIT 1"));
}

// A missing column and a stored NULL look the same to the callers, so a settings table without a
// given column falls back to the defaults. The null value is static because a reference to it is
// returned; the row must likewise outlive the result.
const SqliteValue& valueOf(const SqliteRow& row, const char* column) {
    static const SqliteValue null;
    const QString name = QLatin1String(column);
    return row.contains(name) ? row.value(name) : null;
}

// 1 (also as 1.0 or "1") and NULL are on; anything else is off.
bool switchOf(const SqliteRow& row, const char* column) {
    // Fractions are cut before the comparison, so 1.5 counts as on, while 0 and 2 are off. Text
    // that is not a number converts to 0 and is off. Unlike the two readers below, this one does
    // not throw on an unexpected type.
    const SqliteValue& value = valueOf(row, column);
    if (isNull(value)) return true;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer == 1;
    if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real) == 1;
    if (const auto* text = std::get_if<QString>(&value)) return static_cast<std::int64_t>(text->toDouble()) == 1;
    return false;
}

// Ports, sizes and counts are stored as integers; another kind of value is a damaged row.
std::int64_t integerOf(const SqliteRow& row, const char* column, std::int64_t fallback) {
    // The fallback is for NULL or a missing column only: a stored 0 stays 0. A real number loses
    // its fraction, so 58.9 gives 58, but text throws even when it holds digits.
    const SqliteValue& value = valueOf(row, column);
    if (isNull(value)) return fallback;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    throw StateError(QStringLiteral("invalid_printing_setting:") + QLatin1String(column));
}

// An empty string is a value, not a gap, so it is returned as it is and the fallback is not used.
// Callers that need to treat empty text as unset test for that themselves. Numbers are not
// converted to text but throw.
QString textOf(const SqliteRow& row, const char* column, const QString& fallback = {}) {
    const SqliteValue& value = valueOf(row, column);
    if (isNull(value)) return fallback;
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    throw StateError(QStringLiteral("invalid_printing_setting:") + QLatin1String(column));
}

// The keys become part of the stored profile, so renaming one changes the format of
// definition_json. A NULL switch comes out as true, the paper feed as 2 and the footer as empty
// text.
Json receiptDefinition(const SqliteRow& s) {
    Json d = Json::object();
    d["showLogo"] = switchOf(s, "print_logo");
    d["showBarcode"] = switchOf(s, "print_barcode");
    d["showProductDetails"] = switchOf(s, "print_product_details");
    d["showCustomerBalance"] = switchOf(s, "print_customer_balance");
    d["font"] = toStd(textOf(s, "receipt_font", QStringLiteral("a")));
    d["textSize"] = toStd(textOf(s, "receipt_text_size", QStringLiteral("normal")));
    d["itemLayout"] = toStd(textOf(s, "receipt_item_layout", QStringLiteral("auto")));
    d["footerText"] = toStd(textOf(s, "receipt_footer_text"));
    d["feedLines"] = integerOf(s, "receipt_feed_lines", 2);
    d["autoCut"] = switchOf(s, "auto_cut_receipt");
    d["openCashDrawer"] = switchOf(s, "open_cash_drawer");
    return d;
}

// Holds only what is shown on the label. Its width, height and gap are stored with the device, in
// labelDevice.
Json productLabelDefinition(const SqliteRow& s) {
    Json d = Json::object();
    d["showBusinessName"] = switchOf(s, "label_show_business_name");
    d["showBrand"] = switchOf(s, "label_show_brand");
    d["showBarcode"] = switchOf(s, "label_show_barcode");
    d["showPrice"] = switchOf(s, "label_show_price");
    d["showVat"] = switchOf(s, "label_show_vat");
    d["fontSize"] = toStd(textOf(s, "label_font_size", QStringLiteral("Orta")));
    return d;
}

Json orderLabelDefinition(const SqliteRow& s) {
    Json d = Json::object();
    // These two entries are fixed and do not come from settings. The others read the label_order_
    // columns, so order labels are set up separately from product labels.
    d["useCanvas"] = true;
    d["engine"] = "canvas";
    d["showBusinessName"] = switchOf(s, "label_order_show_business_name");
    d["showCustomerName"] = switchOf(s, "label_order_show_customer_name");
    d["showOrderNo"] = switchOf(s, "label_order_show_order_no");
    d["showDate"] = switchOf(s, "label_order_show_date");
    d["showTotalAmount"] = switchOf(s, "label_order_show_total_amount");
    d["showItemsCount"] = switchOf(s, "label_order_show_items_count");
    d["fontSize"] = toStd(textOf(s, "label_order_font_size", QStringLiteral("Orta")));
    return d;
}

// One printer_devices row before it is stored. The two JSON parts stay as objects so that the
// device builders can add to them, and insertDevice turns them into text.
struct DeviceRow {
    QString id;
    QString name;
    QString language;
    QString transport;
    Json config;
    Json capabilities;
};

// Which settings columns describe one printer, and what it is called when they are empty.
struct DeviceColumns {
    // The callers fill this struct by position and each member is a const char*, so a changed
    // order would still compile and read the wrong columns. Keep it in step with the lists in
    // receiptDevice and labelDevice.
    const char* idColumn;
    const char* defaultId;
    const char* nameColumn;
    const char* defaultName;
    const char* hostColumn;
    const char* portColumn;
    const char* language;
};

// The parts every printer shares: id, name, language, and a spooler or TCP transport.
DeviceRow baseDevice(const SqliteRow& s, const DeviceColumns& columns) {
    DeviceRow device;
    const QString printerName = textOf(s, columns.nameColumn);
    const QString host = textOf(s, columns.hostColumn);
    // The default id applies only to NULL, whereas the default name on the next line also replaces
    // an empty string.
    device.id = textOf(s, columns.idColumn, QString::fromUtf8(columns.defaultId));
    device.name = printerName.isEmpty() ? QString::fromUtf8(columns.defaultName) : printerName;
    device.language = QString::fromUtf8(columns.language);
    // The host alone decides: with an address the printer is reached over TCP, without one through
    // the Windows spooler. The port is stored in both cases, 9100 when unset.
    device.transport = host.isEmpty() ? QStringLiteral("windowsSpooler") : QStringLiteral("tcp");
    device.config = Json::object();
    device.config["printerName"] = toStd(printerName);
    device.config["host"] = toStd(host);
    device.config["port"] = integerOf(s, columns.portColumn, 9100);
    return device;
}

DeviceRow receiptDevice(const SqliteRow& s) {
    DeviceRow device = baseDevice(s, {"active_receipt_printer_id", "receipt-printer-primary", "printer_name",
                                      "Fiş Yazıcısı", "printer_ip", "printer_port", "escPos"});
    device.config["paperWidth"] = integerOf(s, "paper_width", 58);
    // Cutting and the drawer belong to the receipt design, not to the device.
    device.capabilities = Json::object();
    // Copied from the config entry instead of being read again, so the two stored widths agree: an
    // unset column gives 58 in both.
    device.capabilities["paperWidthMm"] = device.config["paperWidth"];
    device.capabilities["raster"] = true;
    device.capabilities["cutter"] = false;
    device.capabilities["cashDrawer"] = false;
    return device;
}

// Builds the single device that serves product labels and order labels. Unset columns give a 50 by
// 30 mm label with a 2 mm gap at 203 dpi. The capabilities repeat these numbers from the config
// under partly different keys, such as labelWidthMm becoming mediaWidthMm, so a new size has to be
// added in both places.
DeviceRow labelDevice(const SqliteRow& s) {
    DeviceRow device = baseDevice(s, {"active_label_printer_id", "label-printer-primary", "label_printer_name",
                                      "Etiket Yazıcısı", "label_printer_ip", "label_printer_port", "tspl"});
    device.config["labelWidthMm"] = integerOf(s, "label_width_mm", 50);
    device.config["labelHeightMm"] = integerOf(s, "label_height_mm", 30);
    device.config["labelGapMm"] = integerOf(s, "label_gap_mm", 2);
    device.config["dpi"] = integerOf(s, "label_dpi", 203);
    device.capabilities = Json::object();
    device.capabilities["dpi"] = device.config["dpi"];
    device.capabilities["mediaWidthMm"] = device.config["labelWidthMm"];
    device.capabilities["mediaHeightMm"] = device.config["labelHeightMm"];
    device.capabilities["gapMm"] = device.config["labelGapMm"];
    device.capabilities["raster"] = true;
    return device;
}

// A device already stored under this id is kept unchanged, and later snapshots then show the
// stored row, not the one built here.
void insertDevice(SqliteConnection& db, const DeviceRow& device, const QString& time) {
    db.execute(QStringLiteral("INSERT OR IGNORE INTO printer_devices (id, name, language, transport, "
                              "transport_config_json, capabilities_json, enabled, created_at, updated_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?)"),
               {device.id, device.name, device.language, device.transport, dumpJson(device.config),
                dumpJson(device.capabilities), time, time});
}

// The kind is the primary key, so there is one route per kind and an existing one stays. Device
// and profile must be stored first: both columns are foreign keys, and OR IGNORE does not excuse a
// foreign key error where SQLite enforces them.
void insertRoute(SqliteConnection& db, const char* kind, const QString& deviceId, const QString& profileId,
                 const QString& time) {
    db.execute(QStringLiteral("INSERT OR IGNORE INTO printer_routes (kind, device_id, design_profile_id, updated_at) "
                              "VALUES (?, ?, ?, ?)"),
               {QString::fromLatin1(kind), deviceId, profileId, time});
}

// A failed job with 4 retries becomes retryWait, and with 5 it becomes failed for good. Pending,
// printing and any unknown status fall through to queued, so a job caught in the middle of
// printing is queued again.
QString jobState(const QString& status, std::int64_t retryCount) {
    if (status == QLatin1String("success")) return QStringLiteral("delivered");
    if (status == QLatin1String("abandoned")) return QStringLiteral("failed");
    if (status == QLatin1String("failed")) return retryCount >= 5 ? QStringLiteral("failed") : QStringLiteral("retryWait");
    return QStringLiteral("queued");
}

void copyJob(SqliteConnection& db, const SqliteRow& old, const Clock& clock) {
    const QString purpose = textOf(old, "purpose");
    // Only the two label purposes are kept by name. A missing or unknown purpose becomes a
    // receipt, which also selects the receipt profile and the receipt printer below.
    const bool isLabel = purpose == QLatin1String("productLabel") || purpose == QLatin1String("orderLabel");
    const QString kind = isLabel ? purpose : QStringLiteral("receipt");
    const QString profileId = kind == QLatin1String("receipt")       ? kReceiptProfile
                              : kind == QLatin1String("productLabel") ? kProductLabelProfile
                                                                      : kOrderLabelProfile;
    // The design comes from the stored profile, so a profile that was there before seeding is the
    // one captured. Without a profile the snapshot is an empty object.
    const std::optional<QString> design =
        db.queryText(QStringLiteral("SELECT definition_json FROM print_design_profiles WHERE id = ? LIMIT 1"), {profileId});
    // The fallback ids must match the default ids in receiptDevice and labelDevice, or a job
    // without a device id would not find its printer.
    const QString deviceId = textOf(old, "device_id", isLabel ? QStringLiteral("label-printer-primary")
                                                              : QStringLiteral("receipt-printer-primary"));
    QString transportSnapshot = QStringLiteral("{}");
    QString capabilitySnapshot = QStringLiteral("{}");
    // A job whose device is not stored is still copied, with both snapshots left as {}. That works
    // because print_jobs has no foreign key on device_id.
    if (const auto device = db.queryOne(QStringLiteral("SELECT transport, transport_config_json, capabilities_json "
                                                       "FROM printer_devices WHERE id = ? LIMIT 1"),
                                        {deviceId})) {
        Json snapshot = Json::object();
        snapshot["kind"] = toStd(device->textOr(QStringLiteral("transport")));
        // Parsed first so that the config is nested as an object; the raw text would end up as a
        // quoted string inside the snapshot.
        snapshot["config"] = parseJson(device->textOr(QStringLiteral("transport_config_json")));
        transportSnapshot = dumpJson(snapshot);
        capabilitySnapshot = device->textOr(QStringLiteral("capabilities_json"));
    }
    const std::int64_t attempts = integerOf(old, "retry_count", 0);
    const QString state = jobState(textOf(old, "status", QStringLiteral("pending")), attempts);
    const QString now = clock.now().toLocalIso();
    // The prefix gives each old job the same new id every time, so a repeated copy is ignored. A
    // failed job with 3 retries is stored as retryWait with next_attempt_at set to now and no
    // error code; with 5 retries it is failed, has no next attempt and gets legacy_abandoned. The
    // old error text is carried over in either case, and an old id that is not text throws.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO print_jobs (id, kind, payload_json, copies, design_profile_id, "
                              "design_snapshot_json, device_id, transport_snapshot_json, capability_snapshot_json, "
                              "renderer_version, state, attempt_count, created_at, updated_at, next_attempt_at, "
                              "error_code, error_message) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 'legacy-raw-v1', ?, ?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("legacy-") + textOf(old, "id"), kind, textOf(old, "receipt_json", QStringLiteral("{}")),
                profileId, design.value_or(QStringLiteral("{}")), deviceId, transportSnapshot, capabilitySnapshot, state,
                attempts, textOf(old, "created_at", now), now,
                state == QLatin1String("retryWait") ? SqliteValue{now} : SqliteValue{},
                state == QLatin1String("failed") ? SqliteValue{QStringLiteral("legacy_abandoned")} : SqliteValue{},
                valueOf(old, "last_error")});
}

}  // namespace

// The partial unique index allows one default profile per kind and any number of others. Routes
// declare foreign keys to device and profile, but print_jobs does not: a job relies on its own
// snapshots and can name a device that is not stored. An attempt number can occur only once per
// job.
void createPrintingV2Tables(SqliteConnection& db) {
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS print_design_profiles (id TEXT PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL, "
        "schema_version INTEGER NOT NULL, renderer_version TEXT NOT NULL, definition_json TEXT NOT NULL, "
        "is_default INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_print_design_default ON print_design_profiles(kind) WHERE is_default = 1;"
        "CREATE TABLE IF NOT EXISTS printer_devices (id TEXT PRIMARY KEY, name TEXT NOT NULL, language TEXT NOT NULL, "
        "transport TEXT NOT NULL, transport_config_json TEXT NOT NULL, capabilities_json TEXT NOT NULL, "
        "enabled INTEGER NOT NULL DEFAULT 1, last_tested_at TEXT, last_test_succeeded INTEGER, last_test_message TEXT, "
        "created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS printer_routes (kind TEXT PRIMARY KEY, "
        "device_id TEXT NOT NULL REFERENCES printer_devices(id), "
        "design_profile_id TEXT NOT NULL REFERENCES print_design_profiles(id), updated_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS print_jobs (id TEXT PRIMARY KEY, kind TEXT NOT NULL, payload_json TEXT NOT NULL, "
        "copies INTEGER NOT NULL DEFAULT 1 CHECK (copies > 0), design_profile_id TEXT NOT NULL, "
        "design_snapshot_json TEXT NOT NULL, device_id TEXT NOT NULL, transport_snapshot_json TEXT NOT NULL, "
        "capability_snapshot_json TEXT NOT NULL, renderer_version TEXT NOT NULL, state TEXT NOT NULL, "
        "attempt_count INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
        "next_attempt_at TEXT, error_code TEXT, error_message TEXT, rendered_checksum TEXT, "
        "delivery_observation_json TEXT);"
        "CREATE INDEX IF NOT EXISTS idx_print_jobs_claim ON print_jobs(state, next_attempt_at, created_at);"
        "CREATE INDEX IF NOT EXISTS idx_print_jobs_device_state ON print_jobs(device_id, state);"
        "CREATE TABLE IF NOT EXISTS print_job_attempts (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "job_id TEXT NOT NULL REFERENCES print_jobs(id), attempt_no INTEGER NOT NULL, started_at TEXT NOT NULL, "
        "completed_at TEXT, outcome TEXT, error_code TEXT, error_message TEXT, transport_observation_json TEXT, "
        "UNIQUE (job_id, attempt_no));"));
}

void seedLegacyPrintingProfiles(SqliteConnection& db, const Clock& clock) {
    const std::optional<SqliteRow> settings = firstSettingsRow(db);
    if (!settings) return;
    const QString time = clock.now().toLocalIso();
    // All three definitions are built before the first insert, so a damaged settings value throws
    // before any profile is written.
    const struct {
        const QString& id;
        const char* name;
        const char* kind;
        const char* renderer;
        Json definition;
    } profiles[] = {
        {kReceiptProfile, "Varsayılan Fiş", "receipt", "escpos-v1", receiptDefinition(*settings)},
        {kProductLabelProfile, "Varsayılan Ürün Etiketi", "productLabel", "tspl-product-v1",
         productLabelDefinition(*settings)},
        {kOrderLabelProfile, "Varsayılan Sipariş Etiketi", "orderLabel", "tspl-order-v1", orderLabelDefinition(*settings)},
    };
    // Two clashes are ignored here: the same id, and another default of the same kind, which
    // idx_print_design_default refuses. In both cases the stored profile stays as it is.
    for (const auto& profile : profiles) {
        db.execute(QStringLiteral("INSERT OR IGNORE INTO print_design_profiles (id, name, kind, schema_version, "
                                  "renderer_version, definition_json, is_default, created_at, updated_at) "
                                  "VALUES (?, ?, ?, 1, ?, ?, 1, ?, ?)"),
                   {profile.id, QString::fromUtf8(profile.name), QString::fromLatin1(profile.kind),
                    QString::fromLatin1(profile.renderer), dumpJson(profile.definition), time, time});
    }
}

void migratePrintingDevicesAndRoutes(SqliteConnection& db, const Clock& clock) {
    const std::optional<SqliteRow> settings = firstSettingsRow(db);
    // Returning here also skips the job copy at the end, so without a settings row the old queue
    // is left untouched.
    if (!settings) return;
    const QString time = clock.now().toLocalIso();
    std::vector<DeviceRow> devices;
    // A name or an address is enough to build the receipt printer; a port alone is not. The label
    // printer depends on its enabled flag instead, where NULL counts as off.
    if (!textOf(*settings, "printer_name").isEmpty() || !textOf(*settings, "printer_ip").isEmpty()) {
        devices.push_back(receiptDevice(*settings));
    }
    if (integerOf(*settings, "label_printer_enabled", 0) == 1) devices.push_back(labelDevice(*settings));

    std::vector<QString> builtIds;
    for (const DeviceRow& device : devices) {
        insertDevice(db, device, time);
        builtIds.push_back(device.id);
    }
    // A route is written only when settings names a device built in this run. If the active id is
    // NULL, the device is stored under its default id but gets no route. The check for text also
    // ensures that std::get below cannot throw.
    const auto built = [&](const SqliteValue& id) {
        const auto* text = std::get_if<QString>(&id);
        return text && std::find(builtIds.begin(), builtIds.end(), *text) != builtIds.end();
    };
    const SqliteValue& receiptId = valueOf(*settings, "active_receipt_printer_id");
    const SqliteValue& labelId = valueOf(*settings, "active_label_printer_id");
    if (built(receiptId)) insertRoute(db, "receipt", std::get<QString>(receiptId), kReceiptProfile, time);
    if (built(labelId)) {
        insertRoute(db, "productLabel", std::get<QString>(labelId), kProductLabelProfile, time);
        insertRoute(db, "orderLabel", std::get<QString>(labelId), kOrderLabelProfile, time);
    }
    // Must come last, since copyJob reads the device rows inserted above for its snapshots.
    migrateLegacyPrintJobs(db, clock);
}

void migrateLegacyPrintJobs(SqliteConnection& db, const Clock& clock) {
    if (!db.tableExists(QStringLiteral("print_queue"))) return;
    // Rows of every status are loaded, finished ones too, so the printing history moves along with
    // the open jobs. The oldest comes first.
    const std::vector<SqliteRow> jobs = db.query(QStringLiteral("SELECT * FROM print_queue ORDER BY created_at ASC"));
    if (jobs.empty()) return;
    for (const SqliteRow& job : jobs) copyJob(db, job, clock);
    // Runs after the rows have been read, because copyJob derives the new state from the old
    // status: read after this update, a pending job would become failed instead of queued. Rows
    // marked success or abandoned keep their status and error text.
    db.execute(QStringLiteral("UPDATE print_queue SET status = 'abandoned', "
                              "last_error = 'Yeni yazdırma kuyruğuna taşındı (v47).' "
                              "WHERE status IN ('pending', 'printing', 'failed')"));
}

}  // namespace korvala
