/*
 * Exercises the printing side of the hazelnut controller, from choosing printers to queueing
 * receipts and labels. Devices and routes saved through the printing repository feed
 * resolvePrinterSettings, while the print calls return job records whose payload and copies are
 * inspected. The controller is built on first use over callbacks that read the fixture's fields
 * when they run, so a test can change the stored or held settings between two calls. Warnings and
 * errors go to a telemetry file in the fixture's folder, which the tests read back as text.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "app/printing/printing_fixture.h"
#include "domain/printing/printer_route.h"
#include "infrastructure/printing/printing_application_service.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "presentation/controllers/hazelnut_controller.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// A number anywhere in a JSON document, by key; -1 when absent.
double findNumber(const Json& json, const char* key) {
    // Only objects are searched; a number inside an array is not found.
    if (json.is_object()) {
        const auto found = json.find(key);
        // A key that is present but holds no number does not end the search, which goes on into
        // the nested values.
        if (found != json.end() && found->is_number()) return found->get<double>();
        for (const auto& [name, value] : json.items()) {
            const double inner = findNumber(value, key);
            // Zero or more marks a hit, since -1 means absent. A negative number in a nested
            // object is therefore passed over, which suits the weights looked up here.
            if (inner >= 0) return inner;
        }
    }
    return -1;
}

// Printer settings and print jobs of the hazelnut documents on a real legacy file.
class HazelnutControllerPrintTest : public PrintingTest {
protected:
    void SetUp() override {
        // The base runs first because the folder, gateway, clock and printing repository used
        // below are inherited from it.
        PrintingTest::SetUp();
        TelemetryService::setInstance(std::make_unique<TelemetryService>(file(QStringLiteral("telemetry.jsonl"))));
        hazelnuts_ = std::make_shared<SqliteHazelnutRepository>(gateway(), clock_);
        // The customer lookup finds nobody, so the printed producer cannot come from this
        // callback. It takes the id by value because a coroutine keeps its parameters in its own
        // frame, where a reference could outlive the caller's string.
        service_ = std::make_shared<SqlitePrintingApplicationService>(
            repository_, nullptr, [](QString) -> QCoro::Task<std::optional<CustomerEntity>> { co_return std::nullopt; },
            clock_);
    }
    void TearDown() override {
        // The controller goes first, since its callbacks reach into this fixture; the service and
        // the repository it shares follow, and telemetry is detached before the base takes its
        // folder down.
        controller_.reset();
        service_.reset();
        hazelnuts_.reset();
        TelemetryService::setInstance(nullptr);
        PrintingTest::TearDown();
    }

    // Built once and then kept for the rest of the test. The repository is handed over directly,
    // the other parts as callbacks.
    HazelnutController& controller() {
        if (controller_) return *controller_;
        HazelnutControllerParts parts;
        parts.repository = hazelnuts_;
        parts.storedSettings = [this] {
            // An empty stored_ plays the unreadable database. It is checked on every call, so
            // resetting it also affects a controller that already exists.
            if (!stored_) throw StateError(QStringLiteral("database is locked"));
            return *stored_;
        };
        parts.heldSettings = [this] { return held_; };
        parts.printing = [this] { return repository_; };
        parts.printService = [this] { return service_; };
        controller_ = std::make_unique<HazelnutController>(std::move(parts));
        return *controller_;
    }
    // Saves a device and then the route that refers to it by id, so a route is not stored ahead of
    // its printer. config and capabilities are passed as JSON because the tests vary which entries
    // are missing.
    void routeTo(PrintDocumentKind kind, const QString& id, const QString& name, Json config, Json capabilities) {
        // Receipts go to an ESC/POS device and both label kinds to a TSPL one; a "language" entry
        // in the config can still say otherwise, as the order-label route below does.
        PrinterDeviceProfile profile = device(id, kind == PrintDocumentKind::receipt ? PrinterLanguage::escPos : PrinterLanguage::tspl,
                                              std::move(config));
        profile.name = name;
        profile.capabilities = std::move(capabilities);
        repository_->saveDevice(profile);
        const QString design = kind == PrintDocumentKind::receipt      ? QStringLiteral("receipt-default-v1")
                               : kind == PrintDocumentKind::orderLabel ? QStringLiteral("order-label-default-v1")
                                                                       : QStringLiteral("product-label-default-v1");
        repository_->saveRoute({kind, id, design, clock_.now()});
    }
    QString telemetry() const {
        QFile lines(file(QStringLiteral("telemetry.jsonl")));
        // A file that cannot be opened reads as empty text, so a check for an expected entry fails
        // instead of crashing.
        return lines.open(QIODevice::ReadOnly) ? QString::fromUtf8(lines.readAll()) : QString();
    }
    static CustomerEntity printedProducer() {
        CustomerEntity customer;
        customer.id = QStringLiteral("c1");
        customer.name = QStringLiteral("Hüseyin Çelik");
        customer.phone = QStringLiteral("05321112233");
        return customer;
    }
    // The customer and warehouse ids match the rows the queue test inserts. The lot carries only
    // its own remaining weight, which differs from the producer's total once there is a second
    // lot.
    static CustomerHazelnutEscrowEntity printedLot(const QString& id, double remaining) {
        CustomerHazelnutEscrowEntity escrow;
        escrow.id = id;
        escrow.customerId = QStringLiteral("c1");
        escrow.warehouseId = QStringLiteral("w1");
        escrow.netKg = 1000;
        escrow.remainingKg = remaining;
        escrow.sackCount = 3;
        return escrow;
    }

    // Starts readable with default settings, while held_ starts empty, as if the screens had no
    // copy yet.
    std::optional<Settings> stored_ = Settings();
    std::optional<Settings> held_;
    std::shared_ptr<SqliteHazelnutRepository> hazelnuts_;
    std::shared_ptr<SqlitePrintingApplicationService> service_;
    std::unique_ptr<HazelnutController> controller_;
};

TEST_F(HazelnutControllerPrintTest, PrintersComeFromTheSettingsElseFromTheRoutes) {
    // One value for each printer: a name for the receipt printer and an address for the label
    // printer.
    Settings named;
    named.printerName = QStringLiteral("Tezgah");
    named.labelPrinterIp = QStringLiteral("10.0.0.9");
    // Nothing routed yet: the settings stay without printers.
    const Settings bare = controller().resolvePrinterSettings(Settings());
    EXPECT_EQ(bare.printerName, std::nullopt);
    EXPECT_FALSE(bare.labelPrinterEnabled);

    // The port is written as text here and has to come out as the number 9101 below.
    routeTo(PrintDocumentKind::receipt, QStringLiteral("kasa"), QStringLiteral("Kasa Yazıcısı"),
            Json{{"host", "10.0.0.5"}, {"port", "9101"}}, Json{{"paperWidthMm", 58}});
    routeTo(PrintDocumentKind::productLabel, QStringLiteral("etiket"), QStringLiteral("Etiketçi"),
            Json{{"host", "10.0.0.7"}}, Json::object());

    // A single set value keeps that printer out of the routes' reach. The receipt printer's
    // address stays unset although the routed device has a host, and the label printer is not
    // switched on.
    const Settings kept = controller().resolvePrinterSettings(named);
    EXPECT_EQ(kept.printerName, QStringLiteral("Tezgah"));
    EXPECT_EQ(kept.printerIp, std::nullopt);
    EXPECT_EQ(kept.labelPrinterIp, QStringLiteral("10.0.0.9"));
    EXPECT_FALSE(kept.labelPrinterEnabled);

    const Settings routed = controller().resolvePrinterSettings(Settings());
    EXPECT_EQ(routed.printerName, QStringLiteral("Kasa Yazıcısı"));
    EXPECT_EQ(routed.printerIp, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(routed.printerPort, 9101);
    EXPECT_EQ(routed.paperWidth, 58);
    EXPECT_TRUE(routed.labelPrinterEnabled);
    EXPECT_EQ(routed.labelPrinterName, QStringLiteral("Etiketçi"));
    EXPECT_EQ(routed.labelPrinterIp, QStringLiteral("10.0.0.7"));
    // The label device names no port, language or media size, so port 9100, TSPL and a 50 by 30 mm
    // label are what remains.
    EXPECT_EQ(routed.labelPrinterPort, 9100);
    EXPECT_EQ(routed.labelPrinterLanguage, QStringLiteral("tspl"));
    EXPECT_EQ(routed.labelWidthMm, 50);
    EXPECT_EQ(routed.labelHeightMm, 30);

    // An order-label route wins over the product-label one.
    routeTo(PrintDocumentKind::orderLabel, QStringLiteral("siparis"), QStringLiteral("Sipariş"),
            Json{{"printerName", "ZD220"}, {"language", "zpl"}}, Json{{"mediaWidthMm", 100}, {"mediaHeightMm", 60}});
    const Settings order = controller().resolvePrinterSettings(Settings());
    // The config's printerName goes before the device's own name, and a device without a host
    // gives an empty address, not an unset one. The product-label route is still stored at this
    // point.
    EXPECT_EQ(order.labelPrinterName, QStringLiteral("ZD220"));
    EXPECT_EQ(order.labelPrinterIp, QString());
    EXPECT_EQ(order.labelPrinterLanguage, QStringLiteral("zpl"));
    EXPECT_EQ(order.labelWidthMm, 100);
    EXPECT_EQ(order.labelHeightMm, 60);
}

// Without readable stored settings the screens' copy serves, else the hazelnut defaults.
TEST_F(HazelnutControllerPrintTest, UnreadableSettingsFallBackToTheHeldOnesThenTheDefaults) {
    stored_.reset();
    Settings held;
    held.businessName = QStringLiteral("Yıldız Fındık");
    held_ = held;
    // Called without an argument, the method fetches the stored settings itself; the failure there
    // is logged as a warning and does not reach the caller.
    EXPECT_EQ(controller().resolvePrinterSettings().businessName, QStringLiteral("Yıldız Fındık"));
    EXPECT_TRUE(telemetry().contains(QStringLiteral("\"hazelnut_settings_fetch_warning\"")));
    held_.reset();
    const Settings defaults = controller().resolvePrinterSettings();
    EXPECT_EQ(defaults.businessName, QStringLiteral("Korvala Fındık"));
    EXPECT_EQ(defaults.businessPhone, QString());
    EXPECT_EQ(defaults.businessAddress, QString());
}

// A receipt without the producer's total works it out from the stored escrows; labels queue
// within the queue's copy limit however many copies the settings ask for.
TEST_F(HazelnutControllerPrintTest, ReceiptsAndLabelsReachTheQueue) {
    routeTo(PrintDocumentKind::receipt, QStringLiteral("kasa"), QStringLiteral("Kasa"), Json{{"host", "127.0.0.1"}},
            Json{{"paperWidthMm", 80}});
    routeTo(PrintDocumentKind::orderLabel, QStringLiteral("etiket"), QStringLiteral("Etiket"), Json{{"host", "127.0.0.1"}},
            Json::object());
    // The customer and the warehouse go in before the escrow rows that refer to them.
    db().execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES ('c1', 'Hüseyin', '', '')"));
    db().execute(QStringLiteral("INSERT INTO warehouses (id, name, capacity_kg, current_stock_kg, average_rendiment, is_active, "
                                "created_at, updated_at) VALUES ('w1', 'Silo 1', 1, 0, 50, 1, '', '')"));
    // The two lots hold 600 + 400.5 = 1000.5 kg, while the lot handed to the printer knows only
    // its own 600.
    for (const auto& [id, remaining] : {std::pair{"e1", 600.0}, std::pair{"e2", 400.5}}) {
        db().execute(QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, gross_kg, sack_count, "
                                    "tare_kg, net_kg, rendiment, remaining_kg, status, created_at, updated_at) "
                                    "VALUES (?, 'c1', 'w1', 1000, 3, 0, 1000, 50, ?, 'active', '', '')"),
                     {QString::fromLatin1(id), remaining});
    }
    // A total of 0 counts as not given, so the sum is taken from the stored lots.
    const PrintJobRecord receipt =
        runTask(controller().printEscrow(printedProducer(), printedLot(QStringLiteral("e1"), 600), 0));
    EXPECT_DOUBLE_EQ(findNumber(parseJson(receipt.payloadJson), "totalRemainingKg"), 1000.5);
    const PrintJobRecord given =
        runTask(controller().printEscrow(printedProducer(), printedLot(QStringLiteral("e1"), 600), 750));
    // A given total is printed as it stands, although the stored lots still add up to 1000.5.
    EXPECT_DOUBLE_EQ(findNumber(parseJson(given.payloadJson), "totalRemainingKg"), 750);

    Settings many;
    many.labelPrinterCopies = 50;
    // The argument 2 decides the number of jobs, not the lot's sack count of 3, and the 50 copies
    // asked for are cut to 20 in the job.
    const std::vector<PrintJobRecord> labels =
        runTask(controller().printSackLabels(printedProducer(), printedLot(QStringLiteral("e1"), 600), 2, many));
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels.front().copies, 20);
}

// A job that cannot be queued is logged and reaches the screen.
TEST_F(HazelnutControllerPrintTest, AFailedQueueIsLoggedAndThrown) {
    // Without its table the job cannot be stored, so the failure comes from the queue itself.
    db().execute(QStringLiteral("DROP TABLE print_jobs"));
    HazelnutAdvance advance;
    advance.amount = 5000;
    advance.paymentMethod = QStringLiteral("cash");
    // The exception has to travel out of the coroutine and through runTask to be seen here.
    EXPECT_ANY_THROW(runTask(controller().printAdvance(advance, printedProducer())));
    EXPECT_TRUE(telemetry().contains(QStringLiteral("\"error:hazelnut_print_queue\"")));
}

}  // namespace
}  // namespace korvala::testing
