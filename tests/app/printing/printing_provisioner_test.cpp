#include <gtest/gtest.h>

#include "printing_fixture.h"

namespace korvala::testing {
namespace {

using PrintingProvisionerTest = PrintingTest;

TEST_F(PrintingProvisionerTest, SettingsAndExistingRowsDecideWhatIsCreated) {
    struct Case {
        const char* name;
        QString settings;
        std::optional<QString> defaultPrinter;
        bool existingTsplDevice;
        PrintDocumentKind kind;
        // Expected: device id, transport snapshot, profile id and renderer version; empty
        // device id means the enqueue is refused with `refusal`.
        QString deviceId;
        QString snapshot;
        QString profileId;
        QString rendererVersion;
        QString refusal;
    };
    const std::vector<Case> cases = {
        {"receipt over TCP from settings", "printer_name = ' Kasa ', printer_ip = ' 10.0.0.9 ', printer_port = 9101",
         std::nullopt, false, PrintDocumentKind::receipt, "auto-device-receipt",
         R"({"kind":"tcp","config":{"host":"10.0.0.9","port":9101,"printerName":"Kasa","jobId":"job-1","deviceId":"auto-device-receipt","documentKind":"receipt"}})",
         "receipt-default-v1", "escpos-v1", ""},
        {"receipt to the spooler's default printer", "printer_name = NULL, printer_ip = NULL", QStringLiteral("Ofis"),
         false, PrintDocumentKind::receipt, "auto-device-receipt",
         R"({"kind":"windowsSpooler","config":{"printerName":"Ofis","jobId":"job-1","deviceId":"auto-device-receipt","documentKind":"receipt"}})",
         "receipt-default-v1", "escpos-v1", ""},
        {"receipt with no default printer either", "printer_name = NULL, printer_ip = NULL", std::nullopt, false,
         PrintDocumentKind::receipt, "auto-device-receipt",
         R"({"kind":"windowsSpooler","config":{"printerName":"Varsayılan Windows Yazıcısı","jobId":"job-1","deviceId":"auto-device-receipt","documentKind":"receipt"}})",
         "receipt-default-v1", "escpos-v1", ""},
        {"label from the label printer's own settings",
         "printer_ip = '10.0.0.9', label_printer_enabled = 1, label_printer_ip = '10.0.0.20', label_printer_port = 9200, "
         "label_printer_name = 'Etiket'",
         std::nullopt, false, PrintDocumentKind::productLabel, "auto-device-productLabel",
         R"({"kind":"tcp","config":{"host":"10.0.0.20","port":9200,"printerName":"Etiket","jobId":"job-1","deviceId":"auto-device-productLabel","documentKind":"productLabel"}})",
         "product-label-default-v1", "tspl-product-v1", ""},
        {"label never goes to the receipt printer", "printer_ip = '10.0.0.9', label_printer_enabled = 0", std::nullopt,
         false, PrintDocumentKind::orderLabel, "", "", "", "", "orderLabel için yazıcı rotası tanımlanmamış."},
        {"label takes an existing TSPL device", "label_printer_enabled = 0", std::nullopt, true,
         PrintDocumentKind::orderLabel, "tspl-1",
         R"({"kind":"tcp","config":{"host":"10.0.0.30","deviceId":"own-value","jobId":"job-1","documentKind":"orderLabel"}})",
         "order-label-default-v1", "tspl-order-v1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"print_jobs", "printer_routes", "printer_devices"}) {
            db().execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        }
        jobCounter_ = 0;
        setSettings(QStringLiteral("printer_name = NULL, printer_ip = NULL, label_printer_enabled = 0, "
                                   "label_printer_name = NULL, label_printer_ip = NULL"));
        setSettings(c.settings);
        defaultPrinter_ = c.defaultPrinter;
        if (c.existingTsplDevice) {
            repository_->saveDevice(device(QStringLiteral("tspl-1"), PrinterLanguage::tspl,
                                           Json{{"host", "10.0.0.30"}, {"deviceId", "own-value"}}));
        }
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(refusal([&] { repository_->enqueue(1, c.kind, QStringLiteral("{}")); }), c.refusal);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM printer_devices")), 0);
            continue;
        }
        const PrintJobRecord job = repository_->enqueue(1, c.kind, QStringLiteral("{}"));
        EXPECT_EQ(job.deviceId, c.deviceId);
        EXPECT_EQ(job.transportSnapshotJson, c.snapshot);
        EXPECT_EQ(job.designProfileId, c.profileId);
        EXPECT_EQ(job.rendererVersion, c.rendererVersion);
        EXPECT_EQ(this->job(job.id), job);
        const auto route = repository_->getRoute(c.kind);
        ASSERT_TRUE(route.has_value());
        EXPECT_EQ(route->deviceId, c.deviceId);
        EXPECT_EQ(route->designProfileId, c.profileId);
    }
}

// The development set-up's printers serve a fresh home, each for its own kind, and yield to
// a printer the shop's settings name.
TEST_F(PrintingProvisionerTest, FallbackPrintersServeAFreshHomeAndYieldToSettings) {
    struct Case {
        const char* name;
        QString settings;
        PrintDocumentKind kind;
        QString host;  // empty: refused, no route
        int port;
    };
    const std::vector<Case> cases = {
        {"receipt to the receipt stand-in", "", PrintDocumentKind::receipt, "127.0.0.1", 9155},
        {"shelf label to the label stand-in", "", PrintDocumentKind::productLabel, "127.0.0.1", 9156},
        {"order label to the label stand-in", "", PrintDocumentKind::orderLabel, "127.0.0.1", 9156},
        {"receipt printer of the settings wins", "printer_ip = '10.0.0.9', printer_port = 9101",
         PrintDocumentKind::receipt, "10.0.0.9", 9101},
        {"label printer of the settings wins",
         "label_printer_enabled = 1, label_printer_ip = '10.0.0.20', label_printer_port = 9200",
         PrintDocumentKind::productLabel, "10.0.0.20", 9200},
        {"a receipt printer in the settings leaves labels to the label stand-in", "printer_ip = '10.0.0.9'", PrintDocumentKind::productLabel,
         "127.0.0.1", 9156},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"print_jobs", "printer_routes", "printer_devices"}) {
            db().execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        }
        setSettings(QStringLiteral("printer_name = NULL, printer_ip = NULL, label_printer_enabled = 0, "
                                   "label_printer_name = NULL, label_printer_ip = NULL"));
        if (!c.settings.isEmpty()) setSettings(c.settings);
        PrintingAutoProvisioner provisioner(clock_, [] { return std::optional<QString>(); });
        provisioner.setFallbackReceiptPrinter(QStringLiteral(" 127.0.0.1:9155 "));
        provisioner.setFallbackLabelPrinter(QStringLiteral("127.0.0.1:9156"));
        SqlitePrintingRepository repository(gateway(), clock_, std::move(provisioner),
                                            [this] { return QStringLiteral("job-%1").arg(++jobCounter_); });
        const PrintJobRecord job = repository.enqueue(1, c.kind, QStringLiteral("{}"));
        const PrinterDeviceProfile device = *repository.getDevice(job.deviceId);
        EXPECT_EQ(device.transport, PrinterTransportKind::tcp);
        EXPECT_EQ(device.language, requiredLanguage(c.kind));
        EXPECT_EQ(jsonString(device.transportConfig, "host"), c.host);
        EXPECT_EQ(device.transportConfig.value("port", 0), c.port);
    }
}

// Without a label stand-in a fresh home's label has no printer: the receipt stand-in never
// takes it.
TEST_F(PrintingProvisionerTest, TheReceiptFallbackAloneLeavesLabelsUnrouted) {
    setSettings(QStringLiteral("printer_ip = NULL, label_printer_enabled = 0, label_printer_ip = NULL"));
    PrintingAutoProvisioner provisioner(clock_, [] { return std::optional<QString>(); });
    provisioner.setFallbackReceiptPrinter(QStringLiteral("127.0.0.1:9155"));
    SqlitePrintingRepository repository(gateway(), clock_, std::move(provisioner),
                                        [this] { return QStringLiteral("job-%1").arg(++jobCounter_); });
    EXPECT_EQ(refusal([&] { repository.enqueue(1, PrintDocumentKind::productLabel, QStringLiteral("{}")); }),
              QStringLiteral("productLabel için yazıcı rotası tanımlanmamış."));
}

TEST_F(PrintingProvisionerTest, CreatedDefaultProfileTakesTheSeededRendererVersion) {
    db().execute(QStringLiteral("DELETE FROM print_design_profiles"));
    setSettings(QStringLiteral("printer_ip = '10.0.0.9', label_printer_enabled = 1, label_printer_ip = '10.0.0.20'"));
    const std::vector<std::pair<PrintDocumentKind, QString>> kinds = {
        {PrintDocumentKind::receipt, "escpos-v1"},
        {PrintDocumentKind::productLabel, "tspl-product-v1"},
        {PrintDocumentKind::orderLabel, "tspl-order-v1"}};
    for (const auto& [kind, version] : kinds) {
        SCOPED_TRACE(printingName(kind).toStdString());
        const PrintJobRecord job = repository_->enqueue(1, kind, QStringLiteral("{}"));
        EXPECT_EQ(job.designProfileId, QStringLiteral("default-") + printingName(kind) + QStringLiteral("-profile"));
        EXPECT_EQ(job.rendererVersion, version);
    }
}

TEST_F(PrintingProvisionerTest, RepairsARouteAndSnapshotsSurviveLaterEdits) {
    repository_->saveDevice(device(QStringLiteral("eski"), PrinterLanguage::escPos, Json{{"host", "10.0.0.1"}}));
    repository_->saveDevice(device(QStringLiteral("yeni"), PrinterLanguage::escPos, Json{{"host", "10.0.0.2"}}));
    repository_->saveRoute({PrintDocumentKind::receipt, QStringLiteral("eski"), QStringLiteral("receipt-default-v1"),
                            clock_.now()});
    const PrintJobRecord first = repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));

    auto disabled = *repository_->getDevice(QStringLiteral("eski"));
    disabled.enabled = false;
    repository_->saveDevice(disabled);
    db().execute(QStringLiteral("UPDATE print_design_profiles SET definition_json = '{\"autoCut\":false}' "
                                "WHERE id = 'receipt-default-v1'"));
    clock_.advanceMilliseconds(1000);
    const PrintJobRecord second = repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}"));

    EXPECT_EQ(second.deviceId, QStringLiteral("yeni"));
    EXPECT_EQ(repository_->getRoute(PrintDocumentKind::receipt)->deviceId, QStringLiteral("yeni"));
    EXPECT_EQ(repository_->getRoute(PrintDocumentKind::receipt)->updatedAt, clock_.now());
    EXPECT_EQ(second.designSnapshotJson, QStringLiteral("{\"autoCut\":false}"));
    EXPECT_EQ(job(first.id), first);  // the earlier job keeps its old device and design
    EXPECT_NE(first.designSnapshotJson, second.designSnapshotJson);

    disabled = *repository_->getDevice(QStringLiteral("yeni"));
    disabled.enabled = false;
    repository_->saveDevice(disabled);
    EXPECT_EQ(refusal([&] { repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}")); }),
              QStringLiteral("Yazdırma rotasındaki cihaz bulunamadı veya devre dışı."));
}

TEST_F(PrintingProvisionerTest, EverythingCreatedRollsBackWithAFailedEnqueue) {
    setSettings(QStringLiteral("printer_ip = '10.0.0.9'"));
    // The job insert fails after the device, profile and route were made.
    db().execute(QStringLiteral("CREATE TRIGGER refuse_jobs BEFORE INSERT ON print_jobs BEGIN "
                                "SELECT RAISE(ABORT, 'disk dolu'); END"));
    db().execute(QStringLiteral("DELETE FROM print_design_profiles WHERE kind = 'receipt'"));
    EXPECT_ANY_THROW(repository_->enqueue(1, PrintDocumentKind::receipt, QStringLiteral("{}")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM printer_devices")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM printer_routes")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_design_profiles WHERE kind = 'receipt'")), 0);
}

TEST_F(PrintingProvisionerTest, SharedPrinterGetsItsHardwareId) {
    PrinterDeviceProfile shared = device(QStringLiteral("shared:hw-42"), PrinterLanguage::escPos, Json::object(),
                                         PrinterTransportKind::cloudRelay);
    const PrintJobRecord job = PrintingAutoProvisioner::createJobRecord(
        "{}", 2, "{}", shared, QStringLiteral("j"), PrintDocumentKind::receipt, clock_.now(), "{}",
        repository_->getDesignProfiles(PrintDocumentKind::receipt).front());
    EXPECT_EQ(job.transportSnapshotJson,
              QStringLiteral(R"({"kind":"cloudRelay","config":{"jobId":"j","deviceId":"shared:hw-42","documentKind":"receipt","hardwareId":"hw-42"}})"));
    EXPECT_EQ(job.state, PrintJobState::queued);
    EXPECT_EQ(job.copies, 2);
}

}  // namespace
}  // namespace korvala::testing
