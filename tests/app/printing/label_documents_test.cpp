/*
 * Checks the jobs that the printing service writes for product, order and hazelnut sack labels. A
 * test saves a label printer and its routes, builds a service over the fixture's repository, clock
 * and customer map, runs a queue method to its end and looks at the stored jobs. Most payloads are
 * compared as whole text, so key order, nulls and the way numbers are written all count. The
 * remaining tests cover where the label size comes from and what is left after a failure.
 */
#include <gtest/gtest.h>

#include "document_records.h"
#include "domain/repositories/product_entity.h"
#include "infrastructure/printing/printing_application_service.h"
#include "printing_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

class LabelDocumentTest : public PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        settings_.businessName = QStringLiteral("Yıldız Kuruyemiş");
        settings_.printLogo = false;
    }

    // Builds a new service on each call. The customer lookup reads customers_ through the fixture
    // when it runs, so entries changed later are seen, and the service must not outlive the test.
    SqlitePrintingApplicationService service() {
        return SqlitePrintingApplicationService(
            repository_, nullptr,
            [this](QString id) -> QCoro::Task<std::optional<CustomerEntity>> {
                // An id that is not in the map gives an empty optional, not an error.
                const auto found = customers_.find(id);
                co_return found == customers_.end() ? std::nullopt : std::optional(found->second);
            },
            clock_);
    }

    // A TSPL printer routed for both label kinds.
    void routeLabelsTo(Json capabilities, Json config = Json::object()) {
        auto printer = device(QStringLiteral("etiket"), PrinterLanguage::tspl, std::move(config));
        printer.capabilities = std::move(capabilities);
        repository_->saveDevice(printer);
        repository_->saveRoute({PrintDocumentKind::productLabel, QStringLiteral("etiket"),
                                QStringLiteral("product-label-default-v1"), clock_.now()});
        repository_->saveRoute({PrintDocumentKind::orderLabel, QStringLiteral("etiket"),
                                QStringLiteral("order-label-default-v1"), clock_.now()});
    }

    static CustomerEntity customer(const QString& id, const QString& name, double balance = 0.0) {
        return documentCustomer(id, name, balance);
    }

    // The single item has quantity 1, so its unit price is also the order total: order(100) gives
    // a totalAmount of 100.0.
    static OrderEntity order(double itemTotal) {
        OrderEntity entity;
        entity.id = QStringLiteral("ord-7");
        entity.orderNumber = QStringLiteral("SP-7");
        entity.customerId = QStringLiteral("musteri-1");
        // A day before the time printed on the product label, so the order label's timestamp shows
        // that the order's own date was used.
        entity.orderDate = Timestamp::fromLocal(2025, 3, 9, 8, 0, 0);
        entity.items = {Json{{"quantity", 1}, {"unit_price", itemTotal}}};
        return entity;
    }

    static CustomerHazelnutEscrowEntity escrow() {
        CustomerHazelnutEscrowEntity entity;
        // The first 8 characters in capitals, A1B2C3D4, become the receipt number on the sack
        // label.
        entity.id = QStringLiteral("a1b2c3d4-aaaa-4bbb-8ccc-000000000001");
        entity.customerId = QStringLiteral("uretici");
        entity.warehouseId = QStringLiteral("depo-1");
        // Differs from the 3 sacks requested in the sack test, so that test shows that the
        // requested count wins over this one.
        entity.sackCount = 5;
        entity.grossKg = 260.0;
        entity.tareKg = 10.0;
        entity.netKg = 250.0;
        entity.rendiment = 52.5;
        entity.createdAt = Timestamp::fromLocal(2025, 8, 20, 7, 15, 0);
        return entity;
    }

    Settings settings_;
    std::map<QString, CustomerEntity> customers_;
};

// The dot width follows from width and resolution: 58 mm × 203 / 25.4 is 463.5, rounded to 464.
// Fields the product leaves unset, such as unitPrice, are written as null and not left out.
TEST_F(LabelDocumentTest, ProductLabelGolden) {
    routeLabelsTo(Json{{"mediaWidthMm", 58}, {"dpi", 203}});
    ProductEntity product;
    // The id doubles as the barcode when it looks like one, and it also goes into the QR text as
    // "product|8690000000017".
    product.id = QStringLiteral("8690000000017");
    product.name = QStringLiteral("Kavrulmuş Fındık");
    product.price = 450.0;
    product.brand = QStringLiteral("Yıldız");
    product.unit = QStringLiteral("kg");
    product.shelfCode = QStringLiteral("A-3");
    product.vat = 1;
    auto printing = service();
    const auto jobs = runTask(printing.queueProductLabels({product}, settings_));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].kind, PrintDocumentKind::productLabel);
    EXPECT_EQ(jobs[0].payloadJson,
              QStringLiteral(R"({"labels":[{"productName":"Kavrulmuş Fındık","weight":1.0,"price":450.0,)"
                             R"("barcode":"8690000000017","qrData":"product|8690000000017",)"
                             R"("timestamp":"2025-03-10T09:00:00.000","batchNo":null,"brand":"Yıldız","unit":"kg",)"
                             R"("shelfCode":"A-3","businessName":"Yıldız Kuruyemiş","origin":"TÜRKİYE","vat":1,)"
                             R"("unitPrice":null}],"labelWidthMm":58,"labelHeightMm":30,"labelGapMm":2,"labelDpi":203,)"
                             R"("printableWidthDots":464,"autoDetectGap":false})"));
    // An empty list is no error; it simply makes no jobs.
    EXPECT_TRUE(runTask(printing.queueProductLabels({}, settings_)).empty());
}

// A product saved without a barcode is keyed by a generated id: its label carries no code.
TEST_F(LabelDocumentTest, AProductWithoutABarcodeGetsALabelWithoutOne) {
    routeLabelsTo(Json{{"mediaWidthMm", 58}, {"dpi", 203}});
    ProductEntity product;
    // A generated id with letters and dashes must not be printed as a barcode, unlike the 13
    // digits above.
    product.id = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    product.name = QStringLiteral("Paketleme Hizmeti");
    product.price = 10.0;
    auto printing = service();
    const auto jobs = runTask(printing.queueProductLabels({product}, settings_));
    ASSERT_EQ(jobs.size(), 1u);
    const Json label = parseJson(jobs[0].payloadJson)["labels"][0];
    EXPECT_TRUE(label["barcode"].is_null()) << label.dump();
}

TEST_F(LabelDocumentTest, OrderLabelGolden) {
    // The size comes from the configuration here, as the capabilities are empty. The gap key is
    // autoDetectLabelGap in the configuration but autoDetectGap in the capabilities and the
    // payload. The dot width is 40 × 300 / 25.4 = 472.4, cut to 472.
    routeLabelsTo(Json::object(), Json{{"labelWidthMm", 40}, {"dpi", 300}, {"autoDetectLabelGap", true}});
    // A negative balance is money owed. Of the 150 owed, this order accounts for 100 - 30 = 70
    // still unpaid, so the previous debt on the label is 150 - 70 = 80.
    customers_[QStringLiteral("musteri-1")] = customer(QStringLiteral("musteri-1"), QStringLiteral("Ayşe Şahin"), -150);
    OrderEntity entity = order(100);
    // The label's own note is trimmed, while the copy inside items keeps its spaces.
    const std::vector<Json> items = {Json{{"product_name", "Fındık Ezmesi"}, {"note", "  kapakları sıkı  "}}};
    auto printing = service();
    OrderLabelOptions options;
    // Copies are kept on the job and do not appear in the payload.
    options.copies = 2;
    const PrintJobRecord job = runTask(printing.queueOrderLabel(entity, items, settings_, std::nullopt, 30, options));
    EXPECT_EQ(job.copies, 2);
    EXPECT_EQ(job.payloadJson,
              QStringLiteral(R"({"orderNo":"SP-7","customerName":"Ayşe Şahin","customerPhone":"0532 111 22 33",)"
                             R"("customerNo":"MUSTERI-","previousDebt":80.0,"productName":"Fındık Ezmesi","quantity":1,)"
                             R"("items":[{"product_name":"Fındık Ezmesi","note":"  kapakları sıkı  "}],)"
                             R"("note":"kapakları sıkı","timestamp":"2025-03-09T08:00:00.000","totalAmount":100.0,)"
                             R"("subtotalAmount":100.0,"discountAmount":0.0,"paymentStatus":"Kısmi Ödeme","itemsCount":1,)"
                             R"("businessName":"Yıldız Kuruyemiş","labelWidthMm":40,"labelHeightMm":30,"labelGapMm":2,)"
                             R"("labelDpi":300,"printableWidthDots":472,"autoDetectGap":true,"qrData":"order|ord-7|100.0"})"));
}

// Each row gives the customer's balance, the amount paid on an order of 100, two optional
// overrides, and the status and previous debt expected from them.
TEST_F(LabelDocumentTest, OrderLabelPaymentStatusAndPreviousDebt) {
    routeLabelsTo(Json::object());
    struct Case {
        double balance;
        double paid;
        std::optional<QString> override;
        std::optional<double> previousDebt;
        QString status;
        double debt;
    };
    // Small differences do not change the status: 99.995 paid counts as paid in full, and 0.01
    // paid still counts as unpaid. The debt keeps the exact amounts, 150 - 0.005 = 149.995 and 150
    // - 99.99 = 50.01. A customer in credit (balance 50) has a previous debt of 0. In the last row
    // the overrides replace what would have been "Kısmi Ödeme" and 80.
    const std::vector<Case> cases = {
        {-150, 30, std::nullopt, std::nullopt, QStringLiteral("Kısmi Ödeme"), 80},
        {-150, 0, std::nullopt, std::nullopt, QStringLiteral("Vadeli"), 50},
        {-150, 100, std::nullopt, std::nullopt, QStringLiteral("Ödendi"), 150},
        {-150, 99.995, std::nullopt, std::nullopt, QStringLiteral("Ödendi"), 149.995},
        {-150, 0.01, std::nullopt, std::nullopt, QStringLiteral("Vadeli"), 50.01},
        {50, 120, std::nullopt, std::nullopt, QStringLiteral("Ödendi"), 0},
        {-150, 30, QStringLiteral("Vadeli"), 12.5, QStringLiteral("Vadeli"), 12.5},
    };
    for (const Case& c : cases) {
        customers_[QStringLiteral("musteri-1")] = customer(QStringLiteral("musteri-1"), QString(), c.balance);
        auto printing = service();
        OrderLabelOptions options;
        options.paymentStatusOverride = c.override;
        options.previousDebt = c.previousDebt;
        const Json payload =
            parseJson(runTask(printing.queueOrderLabel(order(100), {}, settings_, std::nullopt, c.paid, options)).payloadJson);
        EXPECT_EQ(fromStd(payload["paymentStatus"].get<std::string>()), c.status) << c.paid;
        EXPECT_NEAR(payload["previousDebt"].get<double>(), c.debt, 1e-9) << c.paid;
        // No items are passed in this test, so the product name falls back to a count of 0.
        EXPECT_EQ(payload["productName"], "0 Ürün / Paket");
        // Compared as text, because 1.0 is expected here while the golden order label, which has
        // an item, writes 1.
        EXPECT_EQ(dumpJson(payload["quantity"]), QStringLiteral("1.0"));
    }
}

TEST_F(LabelDocumentTest, GeometryComesFromCapabilitiesThenConfigurationThenSettings) {
    using S = SqlitePrintingApplicationService;
    // Takes an empty optional for no printer at all, or a pair of capabilities and configuration,
    // and returns the resolved size as the text that would go into a payload.
    const auto geometry = [this](std::optional<std::pair<Json, Json>> device) {
        std::optional<PrinterDeviceProfile> profile;
        if (device) {
            profile = PrinterDeviceProfile{};
            profile->capabilities = device->first;
            profile->transportConfig = device->second;
        }
        Json payload = Json::object();
        const LabelGeometry resolved = S::resolveLabelGeometry(profile, settings_);
        resolved.writeTo(payload, resolved.widthMm, resolved.heightMm);
        return dumpJson(payload);
    };
    // These two settings differ from the values in the other rows, so it can be seen when the
    // settings are the source.
    settings_.labelWidthMm = 60;
    settings_.labelAutoDetectGap = true;
    EXPECT_EQ(geometry(std::nullopt),
              QStringLiteral(R"({"labelWidthMm":60,"labelHeightMm":30,"labelGapMm":2,"labelDpi":203,)"
                             R"("printableWidthDots":480,"autoDetectGap":true})"));
    // The capability width 58.9 beats the configured 40 and loses its fraction, giving 58. Height
    // 25 and gap 3 come from the configuration, since the capabilities do not name them. A
    // capability of false still overrides the setting of true.
    EXPECT_EQ(geometry(std::pair{Json{{"mediaWidthMm", 58.9}, {"autoDetectGap", false}},
                                 Json{{"labelWidthMm", 40}, {"labelHeightMm", 25}, {"labelGapMm", 3}}}),
              QStringLiteral(R"({"labelWidthMm":58,"labelHeightMm":25,"labelGapMm":3,"labelDpi":203,)"
                             R"("printableWidthDots":464,"autoDetectGap":false})"));
    // A stated dot width is used as it is; derived from 50 mm it would have been 400.
    EXPECT_EQ(geometry(std::pair{Json{{"printableWidthDots", 384}}, Json{{"labelWidthMm", 50}}}),
              QStringLiteral(R"({"labelWidthMm":50,"labelHeightMm":30,"labelGapMm":2,"labelDpi":203,)"
                             R"("printableWidthDots":384,"autoDetectGap":true})"));
    // Values of the wrong JSON type are refused, not converted: the text "203" is not taken as a
    // number, nor 1 as a boolean.
    EXPECT_THROW(geometry(std::pair{Json{{"dpi", "203"}}, Json::object()}), ArgumentError);
    EXPECT_THROW(geometry(std::pair{Json::object(), Json{{"autoDetectLabelGap", 1}}}), ArgumentError);
}

TEST_F(LabelDocumentTest, SackLabelsOnePerSackNeverZeroDotsWide) {
    // A configured width of 0 must not reach the label. It is passed over, and the payload shows
    // 50 mm and 400 dots instead.
    auto printer = device(QStringLiteral("etiket"), PrinterLanguage::tspl, Json{{"labelWidthMm", 0}});
    printer.capabilities = Json::object();
    repository_->saveDevice(printer);
    // A setting of 0 copies still gives jobs with one copy.
    settings_.labelPrinterCopies = 0;
    CustomerEntity producer = customer(QStringLiteral("uretici"), QStringLiteral("Hasan Çelik"), 0);
    // An empty phone is written as null, not as an empty text.
    producer.phone.clear();
    auto printing = service();
    // Sack labels are queued under the order label kind, so this one route is enough. It is saved
    // after the service is built, which works because routes are read when labels are queued.
    repository_->saveRoute({PrintDocumentKind::orderLabel, QStringLiteral("etiket"),
                            QStringLiteral("order-label-default-v1"), clock_.now()});
    const auto jobs = runTask(printing.queueHazelnutSackLabels(3, producer, escrow(), settings_));
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].copies, 1);
    EXPECT_EQ(jobs[2].kind, PrintDocumentKind::orderLabel);
    EXPECT_EQ(jobs[0].payloadJson,
              QStringLiteral(R"({"isSackLabel":true,"receiptNo":"A1B2C3D4","orderNo":"A1B2C3D4",)"
                             R"("customerName":"Hasan Çelik","customerPhone":null,"sackIndex":1,"totalSacks":3,)"
                             R"("rendiment":52.5,"netKg":250.0,"grossKg":260.0,"tareKg":10.0,"warehouseName":"Ana Depo",)"
                             R"("businessName":"Yıldız Kuruyemiş","timestamp":"2025-08-20T07:15:00.000",)"
                             R"("labelWidthMm":50,"labelHeightMm":30,"labelGapMm":2,"labelDpi":203,)"
                             R"("printableWidthDots":400,"autoDetectGap":false})"));
    // Sacks are numbered from 1, so the third job carries index 3.
    EXPECT_EQ(parseJson(jobs[2].payloadJson)["sackIndex"], 3);

    // A count of 0 or below makes no labels; it does not fall back to the 5 sacks in the escrow
    // record.
    for (const std::optional<int> none : {std::optional<int>(0), std::optional<int>(-2)}) {
        EXPECT_TRUE(runTask(printing.queueHazelnutSackLabels(none, producer, escrow(), settings_)).empty());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 3);
}

TEST_F(LabelDocumentTest, AFailureInsideABatchKeepsTheEarlierJobsAndReportsTheError) {
    routeLabelsTo(Json::object());
    ProductEntity first;
    first.id = QStringLiteral("p-1");
    ProductEntity second;
    second.id = QStringLiteral("p-2");
    // The trigger lets the first row in and aborts later inserts while the table holds at least
    // one, so the batch fails at its second label.
    db().execute(QStringLiteral("CREATE TRIGGER disk_dolu BEFORE INSERT ON print_jobs "
                                "WHEN (SELECT COUNT(*) FROM print_jobs) >= 1 BEGIN SELECT RAISE(ABORT, 'disk dolu'); END"));
    auto printing = service();
    EXPECT_ANY_THROW(runTask(printing.queueProductLabels({first, second, first}, settings_)));
    // One row remains, so the first label was not rolled back with the failed one. The next check
    // shows that it belongs to p-1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE payload_json LIKE '%product|p-1%'")), 1);

    // With the trigger gone, the error expected below can come only from the number of copies.
    db().execute(QStringLiteral("DROP TRIGGER disk_dolu"));
    // 25 is over the upper limit of 20 and is refused, whereas the 0 in the sack test became 1.
    settings_.labelPrinterCopies = 25;
    try {
        runTask(printing.queueHazelnutSackLabels(std::nullopt, CustomerEntity{}, escrow(), settings_));
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE();
    } catch (const PrintingConfigurationException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Kopya sayısı 1 ile 20 arasında olmalıdır."));
    }
    // Still the single row from the first batch: the copies were refused before any sack label was
    // written.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 1);
}

}  // namespace
}  // namespace korvala::testing
