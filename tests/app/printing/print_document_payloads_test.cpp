/*
 * Checks the JSON payloads that the printing service stores for sales, orders, collections,
 * instalments, reports, hazelnut documents and e-archive invoices. The golden tests fill an
 * entity, call a queue method, run its task to the end and compare the returned job's payload with
 * a fixed text, key order included; three others also render the job to ESC/POS and read the
 * printed lines. The fixture supplies the settings, the customer lookup and a fixed clock, so
 * dates and numbers made from the time are repeatable. The last test adds a runtime and a printer
 * and follows a receipt to the wire.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>

#include "infrastructure/printing/escpos_receipt_renderer.h"
#include "infrastructure/printing/print_asset_encoder.h"
#include "document_records.h"
#include "infrastructure/printing/printing_application_service.h"
#include "queue_fixture.h"
#include "support/escpos_text.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// Documents are queued on a real legacy file; the runtime is left out unless a test needs it.
class PrintDocumentTest : public PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        settings_.businessName = QStringLiteral("Yıldız Kuruyemiş");
        // The spaces are part of the test: the payload must carry this as a trimmed subtitle, and
        // the blank e-mail below as null rather than as an empty text.
        settings_.businessType = QStringLiteral("  Kuruyemiş & Kahve  ");
        settings_.businessAddress = QStringLiteral("Çarşı Cd. 5, Giresun");
        settings_.businessPhone = QStringLiteral("0454 000 00 00");
        settings_.businessTaxId = QStringLiteral("1234567890");
        settings_.businessEmail = QStringLiteral(" ");
        // A logo would add a long Base64 raster to the payload, so it is off here;
        // EnvelopeFollowsTheReceiptDevice turns it on.
        settings_.printLogo = false;
    }

    // With no runtime nothing takes the stored jobs, so a test reads them at rest. With no cashier
    // lookup a sale's cashier is null.
    SqlitePrintingApplicationService service(std::shared_ptr<PrintingRuntime> runtime = nullptr,
                                             SqlitePrintingApplicationService::CashierLookup cashier = {}) {
        return SqlitePrintingApplicationService(
            repository_, std::move(runtime),
            [this](QString id) -> QCoro::Task<std::optional<CustomerEntity>> {
                // Recorded before the lookup can fail, so lookedUp_ shows attempts and not just
                // hits. The id bozuk plays a database error, raised when the task is awaited; an
                // id missing from customers_ gives nullopt, as for a deleted customer.
                lookedUp_ << id;
                if (id == QLatin1String("bozuk")) throw StateError(QStringLiteral("db_closed"));
                const auto found = customers_.find(id);
                co_return found == customers_.end() ? std::nullopt : std::optional(found->second);
            },
            clock_, std::move(cashier));
    }

    static CustomerEntity customer(const QString& id, const QString& name, double balance = 0.0) {
        return documentCustomer(id, name, balance);
    }

    // 150 due after a discount of 10 makes a subtotal of 160, and 100 paid leaves 50 open. The
    // 123000 microseconds appear in the payload's date as .123.
    SaleEntity sale() const {
        SaleEntity entity;
        entity.id = QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001");
        entity.customerId = QStringLiteral("musteri-1");
        entity.totalAmount = 150.0;
        entity.paidAmount = 100.0;
        entity.discountAmount = 10.0;
        entity.paymentMethod = QStringLiteral("karma");
        entity.createdAt = Timestamp::fromLocal(2025, 3, 10, 14, 30, 5).plusMicroseconds(123000);
        entity.createdBy = QStringLiteral("kasiyer");
        return entity;
    }

    // Covers two spellings of a line. The first has no total, which becomes 2 × 60 = 120. The
    // second has no name and prints its product id, takes its unit price from price, and keeps its
    // own total of 40 although 1 × 40.5 would give 40.5.
    static std::vector<Json> items() {
        return {Json{{"product_id", "p-1"}, {"product_name", "Fındık İçi"}, {"quantity", 2}, {"unit_price", 60},
                     {"unit", "kg"}},
                Json{{"product_id", "p-2"}, {"quantity", 1}, {"price", 40.5}, {"total", 40}}};
    }

    Json payloadOf(const PrintJobRecord& job) { return parseJson(job.payloadJson); }

    Settings settings_;
    std::map<QString, CustomerEntity> customers_;
    QStringList lookedUp_;
};

// A sale's receipt is queued once: the same sale again, even after many other receipts, gets
// its first job back; only a reprint queues another copy.
TEST_F(PrintDocumentTest, ASaleGetsOneReceiptJobUnlessReprinted) {
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    auto printing = service();
    // Recorded just now: its receipt cannot be older than the sale.
    SaleEntity sold = sale();
    sold.createdAt = clock_.now();
    const PrintJobRecord first = runTask(printing.queueSaleReceipt(sold, items(), std::nullopt, settings_));
    // Each of the 70 sales gets an id of its own: the index is padded to eleven digits behind a 1,
    // so index 5 ends in 100000000005. Together with the first sale they make 71 jobs.
    for (int index = 0; index < 70; ++index) {
        SaleEntity other = sold;
        other.id = QStringLiteral("a1b2c3d4-0000-4000-8000-1%1").arg(index, 11, 10, QLatin1Char('0'));
        runTask(printing.queueSaleReceipt(other, {}, std::nullopt, settings_));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 71);
    // Same id and no reprint flag: the first job comes back and the count stands still. The true
    // at the end of the next call asks for another copy, which makes 72.
    EXPECT_EQ(runTask(printing.queueSaleReceipt(sold, items(), std::nullopt, settings_)).id, first.id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 71);
    const PrintJobRecord reprint =
        runTask(printing.queueSaleReceipt(sold, items(), std::nullopt, settings_, std::nullopt, true));
    EXPECT_NE(reprint.id, first.id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 72);
}

TEST_F(PrintDocumentTest, SaleReceiptGolden) {
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    customers_[QStringLiteral("musteri-1")] = customer(QStringLiteral("musteri-1"), QStringLiteral("Ayşe Şahin"), -25.5);
    auto printing = service();
    // The customer handed in is the walk-in without an id, while the sale names musteri-1, so the
    // service looks that one up once and prints its name and balance. The drawer opens because the
    // mixed payment holds cash. The breakdown's whole numbers stay as they came, whereas item
    // values turn into decimals: 20 against 2.0.
    const PrintJobRecord job =
        runTask(printing.queueSaleReceipt(sale(), items(), customer(QString(), QStringLiteral("Genel Müşteri")), settings_,
                                          Json{{"cash", 20}, {"card", 80}}));
    EXPECT_EQ(job.kind, PrintDocumentKind::receipt);
    EXPECT_EQ(job.copies, 1);
    EXPECT_EQ(lookedUp_, QStringList{"musteri-1"});
    EXPECT_EQ(job.payloadJson,
              QStringLiteral(
                  R"({"business":{"name":"Yıldız Kuruyemiş","subtitle":"Kuruyemiş & Kahve","address":"Çarşı Cd. 5, Giresun",)"
                  R"("phone":"0454 000 00 00","taxId":"1234567890","email":null,)"
                  R"("receiptFooterText":"Bizi tercih ettiğiniz için teşekkür ederiz!"},)"
                  R"("document":{"kind":"sale","number":"a1b2c3d4","date":"2025-03-10T14:30:05.123","payment":"Karma",)"
                  R"("paymentBreakdown":{"cash":20,"card":80},"cashier":null,"customerName":"Ayşe Şahin",)"
                  R"("customerPhone":"0532 111 22 33","customerBalance":-25.5,"subtotal":160.0,"discount":10.0,)"
                  R"("total":150.0,"paid":100.0,"remaining":50.0,"openDrawer":true,)"
                  R"("qrData":"sale|a1b2c3d4-0000-4000-8000-000000000001|150.0"},)"
                  R"("items":[{"name":"Fındık İçi","quantity":2.0,"unitPrice":60.0,"total":120.0},)"
                  R"({"name":"p-2","quantity":1.0,"unitPrice":40.5,"total":40.0}],"currency":"TL"})"));
}

TEST_F(PrintDocumentTest, OrderReceiptGolden) {
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    OrderEntity order;
    order.id = QStringLiteral("ord-42");
    order.orderNumber = QStringLiteral("SP-1042");
    // An empty customer id means no lookup, so name and phone come from the order itself, the name
    // trimmed.
    order.customerId = QString();
    order.customerName = QStringLiteral("  Mehmet Öz ");
    order.customerPhone = QStringLiteral("0555 000 11 22");
    order.orderDate = Timestamp::fromLocal(2025, 3, 9, 8, 0, 0);
    // The order's own lines give the subtotal, 3 × 20 = 60, while the printed items come from the
    // list passed to the call, which is empty here. The discount of 80 is larger than the
    // subtotal, and the total stops at 0 instead of turning negative.
    order.items = {Json{{"quantity", 3}, {"unit_price", 20}}};
    order.notes = QStringLiteral("Kapıda ödeme");
    order.discountAmount = 80.0;
    auto printing = service();
    OrderReceiptOptions options;
    options.copies = 2;
    const PrintJobRecord job = runTask(printing.queueOrderReceipt(order, {}, std::nullopt, settings_, options));
    EXPECT_EQ(job.copies, 2);
    EXPECT_TRUE(lookedUp_.isEmpty());
    EXPECT_EQ(dumpJson(payloadOf(job)["document"]),
              QStringLiteral(R"({"kind":"order","number":"SP-1042","date":"2025-03-09T08:00:00.000","payment":"Sipariş",)"
                             R"("paymentBreakdown":null,"cashier":null,"customerName":"Mehmet Öz",)"
                             R"("customerPhone":"0555 000 11 22","customerBalance":null,"subtotal":60.0,"discount":80.0,)"
                             R"("total":0.0,"paid":null,"notes":"Kapıda ödeme","openDrawer":false,)"
                             R"("qrData":"order|ord-42|0.0","barcode":"SP-1042"})"));
    EXPECT_EQ(payloadOf(job)["items"], Json::array());
}

// On 58 mm paper the collection's long number does not fit beside the date: it keeps its own
// line, whole, and the date goes below it.
TEST_F(PrintDocumentTest, ACollectionsNumberIsPrintedWholeOnNarrowPaper) {
    auto printer = device(QStringLiteral("kasa"), PrinterLanguage::escPos, Json::object());
    printer.capabilities = Json{{"paperWidthMm", 58}};
    repository_->saveDevice(printer);
    repository_->saveRoute({PrintDocumentKind::receipt, QStringLiteral("kasa"), QStringLiteral("receipt-default-v1"), clock_.now()});
    auto printing = service();
    const PrintJobRecord job = runTask(printing.queueCollectionReceipt(
        customer(QStringLiteral("cust-9"), QStringLiteral("cust-9"), 12.0), QStringLiteral("Nakit"), std::nullopt,
        settings_, 250.0));
    // Rendered from the snapshots stored in the job and not from the device, so this also needs
    // the 58 mm width to have reached capabilitySnapshotJson.
    const QString printed =
        escPosText(EscPosReceiptRenderer::renderBytes(job.payloadJson, job.designSnapshotJson, job.capabilitySnapshotJson));
    const QString number = QStringLiteral("TAH-") + QString::number(clock_.now().epochMilliseconds());
    // Comparing a whole line makes the check strict: the number must end its line, with nothing
    // cut off and no date behind it. The search for dots rules out a shortened text elsewhere on
    // the receipt.
    EXPECT_TRUE(printed.split(u'\n').contains(QStringLiteral("S.No: #") + number)) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("..."))) << printed.toStdString();
}

TEST_F(PrintDocumentTest, CollectionReceiptGolden) {
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    auto printing = service();
    // The number is TAH- followed by the clock's milliseconds, so the expected text is built from
    // the same clock. A collection has no lines to add up: the 250 given as the amount serves as
    // subtotal, total and paid.
    const PrintJobRecord job = runTask(printing.queueCollectionReceipt(
        customer(QStringLiteral("cust-9"), QStringLiteral("cust-9"), 12.0), QStringLiteral("Nakit"), std::nullopt,
        settings_, 250.0));
    EXPECT_EQ(dumpJson(payloadOf(job)["document"]),
              QStringLiteral(R"({"kind":"collection","number":"TAH-%1","date":"2025-03-10 09:00","payment":"Nakit",)"
                             R"("customerName":"cust-9","customerBalance":12.0,"subtotal":250.0,"total":250.0,)"
                             R"("paid":250.0,"notes":null,"openDrawer":true})")
                  .arg(clock_.now().epochMilliseconds()));
}

TEST_F(PrintDocumentTest, InstalmentAndReportReceiptsGolden) {
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    auto printing = service();
    CustomerEntity payer = customer(QStringLiteral("musteri-1"), QStringLiteral("Ayşe Şahin"), -900);
    CustomerInstallmentPlanEntity plan;
    plan.id = QStringLiteral("plan-0000-abcdef");
    plan.totalAmount = 1200;
    plan.downPayment = 300;
    plan.installmentCount = 2;
    plan.description = QStringLiteral("Buzdolabı");
    plan.createdAt = Timestamp::fromLocal(2025, 3, 1, 10, 5, 59);
    CustomerInstallmentEntity first;
    first.installmentNo = 1;
    first.amount = 450;
    first.dueDate = QStringLiteral("2025-04-01");
    CustomerInstallmentEntity second = first;
    second.installmentNo = 2;
    second.dueDate = QStringLiteral("2025-05-01");
    // The plan number is TK- and the last six characters of the id in capitals, here ABCDEF; the
    // six characters of plan-1 further down are kept as written. 1200 less the 300 paid down
    // leaves 900 financed. Seconds are dropped from the plan's time, and due dates change from
    // 2025-04-01 to 01.04.2025.
    EXPECT_EQ(dumpJson(payloadOf(runTask(printing.queueInstallmentPlanReceipt(payer, {first, second}, plan, settings_)))
                           ["document"]),
              QStringLiteral(R"({"kind":"installment_plan","number":"TK-ABCDEF","date":"2025-03-01 10:05",)"
                             R"("customerName":"Ayşe Şahin","customerPhone":"0532 111 22 33","customerBalance":-900.0,)"
                             R"("description":"Buzdolabı","total":1200.0,"downPayment":300.0,"financedAmount":900.0,)"
                             R"("installmentCount":2,"openDrawer":true,"installments":[{"no":1,"date":"01.04.2025",)"
                             R"("amount":450.0},{"no":2,"date":"01.05.2025","amount":450.0}]})"));
    // A customer read before the plan was booked owes its 900,00 on the receipt all the same.
    CustomerEntity unbooked = payer;
    unbooked.balance = 0;
    // A balance of 0 less the financed 900 gives -900, while the payer above, already at -900, is
    // not charged a second time.
    EXPECT_EQ(payloadOf(runTask(printing.queueInstallmentPlanReceipt(unbooked, {first}, plan, settings_)))["document"]
                  ["customerBalance"],
              -900.0);
    plan.id = QStringLiteral("plan-1");
    EXPECT_EQ(payloadOf(runTask(printing.queueInstallmentPlanReceipt(payer, {}, plan, settings_)))["document"]["number"],
              "TK-plan-1");

    // The millisecond count has 13 digits at this date, so mid(7) keeps the last six, which form
    // the TT- number.
    const QString millis = QString::number(clock_.now().epochMilliseconds());
    EXPECT_EQ(dumpJson(payloadOf(runTask(printing.queueInstallmentPaymentReceipt(payer, first, std::nullopt,
                                                                                 QStringLiteral("Nakit"), 1, 450, 450,
                                                                                 settings_)))["document"]),
              QStringLiteral(R"({"kind":"installment_collection","number":"TT-%1","date":"2025-03-10 09:00",)"
                             R"("payment":"Nakit","customerName":"Ayşe Şahin","customerPhone":"0532 111 22 33",)"
                             R"("customerBalance":-900.0,"installmentNo":1,"paid":450.0,"total":450.0,)"
                             R"("remainingCount":1,"remainingDebt":450.0,"nextDueDate":null,"openDrawer":true})")
                  .arg(millis.mid(7)));

    ReportSummary summary;
    // Money is held in cents and written as a decimal amount: 12346 becomes 123.46 in the notes,
    // and 87650 becomes 876.5 in paid.
    summary.totalRevenue = MoneyCents(100000);
    summary.totalSales = 12;
    summary.totalDebt = MoneyCents(12346);
    summary.totalCollected = MoneyCents(87650);
    summary.range.preset = DateRangePreset::last3Months;
    // The unit price of a category is its total divided by its quantity, 900 / 4 = 225. The second
    // category has quantity 0 and must give 0.0 instead of a division by zero.
    const Json report = payloadOf(runTask(printing.queueReport(
        QStringLiteral("X"), summary, {{QStringLiteral("Kuruyemiş"), MoneyCents(90000), 4, 90}, {QStringLiteral("Boş"), MoneyCents(), 0, 0}},
        settings_)));
    EXPECT_EQ(dumpJson(report["document"]),
              QStringLiteral(R"({"kind":"report","number":"X RAPORU","date":"2025-03-10 09:00","payment":"Son 3 Ay",)"
                             R"("subtotal":1000.0,"total":1000.0,"paid":876.5,"notes":"12 satış · Borç 123.46"})"));
    EXPECT_EQ(dumpJson(report["items"]),
              QStringLiteral(R"([{"name":"Kuruyemiş","quantity":4.0,"unitPrice":225.0,"total":900.0},)"
                             R"({"name":"Boş","quantity":0.0,"unitPrice":0.0,"total":0.0}])"));
}

TEST_F(PrintDocumentTest, HazelnutReceiptsGolden) {
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    auto printing = service();
    CustomerEntity producer = customer(QStringLiteral("uretici-1"), QStringLiteral("Hasan Çelik"), -500);
    const QString millis = QString::number(clock_.now().epochMilliseconds());

    HazelnutAdvance advance;
    advance.advanceType = HazelnutAdvanceType::freeTl;
    advance.amount = 1234.5;
    // The word is compared as written: Cash is not cash, so it is labelled as a bank payment and
    // leaves the drawer shut. The lower-case word further down gives Nakit and opens it.
    advance.paymentMethod = QStringLiteral("Cash");
    // One raw string uses the delimiter x, because the label's text has a closing bracket followed
    // by a quote, which would end a plain raw string early. %1 is filled in twice, for number and
    // barcode; the QR text carries the full milliseconds as %2 and the amount with two decimals,
    // 1234.50.
    EXPECT_EQ(dumpJson(payloadOf(runTask(printing.queueHazelnutAdvanceReceipt(advance, producer, settings_)))["document"]),
              QStringLiteral(R"({"kind":"hazelnut_advance","number":"AV-%1","date":"2025-03-10 09:00",)"
                             R"("customerName":"Hasan Çelik","customerPhone":"0532 111 22 33","customerBalance":-500.0,)"
                             R"("total":1234.5,"payment":"Banka / Havale","advanceType":"free_tl",)"
                             R"x("advanceTypeLabel":"Serbest TL (Cari Borç)","commitmentKg":null,)x"
                             R"("seasonYear":"2025 Hasat Sezonu","notes":null,"openDrawer":false,"barcode":"AV-%1",)"
                             R"("qrData":"advance|uretici-1|1234.50|%2"})")
                  .arg(millis.mid(7), millis));
    advance.advanceType = HazelnutAdvanceType::fixedKg;
    advance.paymentMethod = QStringLiteral("cash");
    // With a fixed price the document gains fixedPricePerKg, while discountPerKg is left out
    // altogether rather than written as null. A season on the record replaces the default text
    // 2025 Hasat Sezonu.
    advance.fixedPricePerKg = 140;
    advance.commitmentKg = 10;
    advance.seasonYear = QStringLiteral("2024-2025");
    const Json fixed = payloadOf(runTask(printing.queueHazelnutAdvanceReceipt(advance, producer, settings_)))["document"];
    EXPECT_EQ(fixed["payment"], "Nakit");
    EXPECT_EQ(fixed["openDrawer"], true);
    EXPECT_EQ(fixed["fixedPricePerKg"], 140.0);
    EXPECT_FALSE(fixed.contains("discountPerKg"));
    EXPECT_EQ(fixed["seasonYear"], "2024-2025");

    CustomerHazelnutEscrowEntity escrow;
    escrow.id = QStringLiteral("e5f6a7b8-0000-4000-8000-000000000009");
    // A receipt number of blanks counts as none, so the number is EM- and the first eight
    // characters of the id in capitals. The price cut below copies the same field unchanged into
    // escrowReceiptNo.
    escrow.receiptNo = QStringLiteral("  ");
    escrow.warehouseName = QStringLiteral("Silo 2");
    escrow.sackCount = 4;
    escrow.grossKg = 210;
    escrow.tareKg = 10;
    escrow.netKg = 200;
    escrow.remainingKg = 150;
    escrow.rendiment = 52.25;
    escrow.createdAt = Timestamp::fromLocal(2025, 8, 20, 7, 15);
    escrow.updatedAt = Timestamp::fromLocal(2025, 9, 1, 16, 40);
    // With 50 kg handed back the receipt is dated by updatedAt and shows returnKg; the call with
    // nullopt below is the intake, dated by createdAt and without that key. The rendiment stays
    // 52.25 in the document but is rounded to 52.3 in the QR text.
    EXPECT_EQ(dumpJson(payloadOf(runTask(printing.queueHazelnutEscrowReceipt(producer, escrow, 50.0, settings_, 300)))
                           ["document"]),
              QStringLiteral(R"({"kind":"hazelnut_escrow","number":"EM-E5F6A7B8","date":"2025-09-01 16:40",)"
                             R"("customerName":"Hasan Çelik","customerPhone":"0532 111 22 33","customerBalance":-500.0,)"
                             R"("warehouseName":"Silo 2","sackCount":4,"tareKg":10.0,"grossKg":210.0,"netKg":200.0,)"
                             R"("remainingBatchKg":150.0,"returnKg":50.0,"rendiment":52.25,"totalRemainingKg":300.0,)"
                             R"("notes":null,"barcode":"EM-E5F6A7B8","qrData":"escrow|EM-E5F6A7B8|200.0|52.3"})"));
    const Json intake =
        payloadOf(runTask(printing.queueHazelnutEscrowReceipt(producer, escrow, std::nullopt, settings_, 300)))["document"];
    EXPECT_EQ(intake["date"], "2025-08-20 07:15");
    EXPECT_FALSE(intake.contains("returnKg"));

    HazelnutPriceCutEntity cut;
    cut.id = QStringLiteral("pc-9f8e7d6c");
    cut.cutKg = 100;
    cut.rendiment = 51;
    cut.basePrice50 = 140;
    // The figures hang together: 140 × 51 / 50 = 142.8 per kilo, and 100 kg make 14280. Of that, 2
    // % is 285.6 and 0.2 % is 28.56, so 14280 − 285.6 − 28.56 = 13965.84 remains. The payload
    // carries these amounts as the record has them.
    cut.effectivePrice = 142.8;
    cut.grossAmount = 14280;
    cut.stopajRate = 2;
    cut.stopajAmount = 285.6;
    cut.borsaRate = 0.2;
    cut.borsaAmount = 28.56;
    cut.totalAmount = 13965.84;
    cut.createdAt = Timestamp::fromLocal(2025, 9, 2, 11, 0);
    producer.taxNumber = QStringLiteral("12345678901");
    // The number is the first eight characters of the id in capitals, so pc-9f8e7d6c gives
    // PC-9F8E7: the prefix is the id's own and is not added.
    EXPECT_EQ(dumpJson(payloadOf(runTask(printing.queueHazelnutPriceCutReceipt(std::nullopt, producer, 500.0, escrow, cut,
                                                                               50, settings_)))["document"]),
              QStringLiteral(R"({"kind":"hazelnut_price_cut","number":"PC-9F8E7","date":"2025-09-02 11:00",)"
                             R"("customerName":"Hasan Çelik","customerPhone":"0532 111 22 33",)"
                             R"("customerTaxNumber":"12345678901","customerTaxOffice":null,"customerBalance":-500.0,)"
                             R"("escrowReceiptNo":"  ","warehouseName":"Silo 2","isDirectPurchase":false,"cutKg":100.0,)"
                             R"("rendiment":51.0,"basePrice50":140.0,"effectivePrice":142.8,"grossAmount":14280.0,)"
                             R"("stopajRate":2.0,"stopajAmount":285.6,"borsaRate":0.2,"borsaAmount":28.56,)"
                             R"("total":13965.84,"settlementType":"ACCOUNT_CREDIT","debtOffsetAmount":500.0,)"
                             R"("remainingEscrowKg":50.0,"notes":null,"barcode":"PC-9F8E7",)"
                             R"("qrData":"pricecut|pc-9f8e7d6c|100.0|13965.84"})"));
}

TEST_F(PrintDocumentTest, EArchiveReceiptGolden) {
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    auto printing = service();
    GibInvoiceRecord record;
    record.id = QStringLiteral("inv-1a2b3c4d");
    record.recipient = Json{{"identifier", "11111111111"}, {"titleOrName", "Ayşe Şahin"}, {"city", "Giresun"}};
    // The printed line total includes discount and VAT: 2 × 50 − 10 = 90, plus 20 % = 108.
    record.items = {Json{{"name", "Fındık"}, {"quantity", 2}, {"unit", "KGM"}, {"unitPrice", 50}, {"vatRate", 20},
                         {"discountAmount", 10}}};
    record.totalWithoutVat = 90;
    record.totalVat = 18;
    record.totalAmount = 108;
    record.createdAt = Timestamp::fromLocal(2025, 3, 10, 8, 30);
    const Json payload = payloadOf(runTask(printing.queueGibInvoiceReceipt(record, settings_)));
    EXPECT_EQ(dumpJson(payload["document"]),
              QStringLiteral(R"({"kind":"gib_invoice","number":"INV-1A2B","date":"2025-03-10T08:30:00.000",)"
                             R"("invoiceStatus":"draft","invoiceType":"Satış","isMustahsil":false,"ettn":"",)"
                             R"("invoiceNumber":"","customerName":"Ayşe Şahin","recipientIdentifier":"11111111111",)"
                             R"("recipientTaxOffice":null,"recipientAddress":null,"recipientCity":"Giresun",)"
                             R"("customerPhone":null,"subtotal":90.0,"vat":18.0,"total":108.0,"notes":null,)"
                             R"("qrData":"inv-1a2b3c4d"})"));
    EXPECT_EQ(dumpJson(payload["items"]),
              QStringLiteral(R"([{"name":"Fındık","quantity":2.0,"unitPrice":50.0,"total":108.0,"vat_rate":20.0}])"));

    // Number, date and QR text follow the invoice's progress. The draft above uses the first eight
    // characters of its own id and createdAt. With a gibUuid the number comes from that and the QR
    // text is the whole uuid; with signedAt the date is that of the signing. An invoice number,
    // trimmed, then wins over both ids.
    record.gibUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    record.invoiceType = QStringLiteral("MUSTAHSIL");
    record.signedAt = Timestamp::fromLocal(2025, 3, 11, 9, 0);
    const Json signedDocument = payloadOf(runTask(printing.queueGibInvoiceReceipt(record, settings_)))["document"];
    EXPECT_EQ(signedDocument["number"], "0F8FAD5B");
    EXPECT_EQ(signedDocument["date"], "2025-03-11T09:00:00.000");
    EXPECT_EQ(signedDocument["invoiceType"], "e-Müstahsil Makbuzu");
    EXPECT_EQ(signedDocument["isMustahsil"], true);
    EXPECT_EQ(signedDocument["qrData"], "0f8fad5b-d9cb-469f-a165-70867728950e");
    record.invoiceNumber = QStringLiteral(" GIB2025000000001 ");
    EXPECT_EQ(payloadOf(runTask(printing.queueGibInvoiceReceipt(record, settings_)))["document"]["number"],
              "GIB2025000000001");
}

// The printed line carries the invoice line's own rate, VAT on an invoice and withholding on a
// producer receipt, never a zero the queue made up.
TEST_F(PrintDocumentTest, EArchiveReceiptPrintsEachLinesRate) {
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    auto printing = service();
    GibInvoiceRecord record;
    record.id = QStringLiteral("inv-5e6f7a8b");
    record.recipient = Json{{"identifier", "11111111111"}, {"titleOrName", "Nihai Tüketici"}};
    record.items = {Json{{"name", "İç Fındık"}, {"quantity", 0.75}, {"unit", "KGM"}, {"unitPrice", 445.55}, {"vatRate", 1}}};
    // 0.75 at 445.55 makes 334.16, and 1 % of that is 3.34, together 337.50.
    record.totalWithoutVat = 334.16;
    record.totalVat = 3.34;
    record.totalAmount = 337.5;
    record.createdAt = Timestamp::fromLocal(2026, 12, 30, 19, 42);
    const struct {
        const char* type;
        const char* rateHead;
    } cases[] = {{"SATIS", "KDV"}, {"MUSTAHSIL", "STOP."}};
    for (const auto& c : cases) {
        record.invoiceType = QString::fromLatin1(c.type);
        const PrintJobRecord job = runTask(printing.queueGibInvoiceReceipt(record, settings_));
        const QString printed = escPosText(
            EscPosReceiptRenderer::renderBytes(job.payloadJson, job.designSnapshotJson, job.capabilitySnapshotJson));
        const QStringList lines = printed.split(u'\n');
        const auto head = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(QLatin1String("MAL/HIZMET"));
        });
        // The text read back has plain letters in place of the Turkish ones, so İç Fındık is
        // looked for as Ic Findik.
        const auto row = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(QLatin1String("Ic Findik"));
        });
        // ASSERT rather than EXPECT, because both iterators are dereferenced next and end() must
        // not be.
        ASSERT_NE(head, lines.end()) << c.type << "\n" << printed.toStdString();
        ASSERT_NE(row, lines.end()) << c.type << "\n" << printed.toStdString();
        EXPECT_TRUE(head->contains(QLatin1String(c.rateHead))) << c.type << "\n" << printed.toStdString();
        // Here %1 is printed text, a percent sign and the line's rate of 1, and not a placeholder
        // for arg(). The blanks around it keep a rate such as %10 from matching.
        EXPECT_TRUE(row->contains(QStringLiteral(" %1 "))) << c.type << "\n" << printed.toStdString();
    }
}

// Builds a black PNG, 16 pixels high and as wide as asked, in the data URI form that
// settings_.businessLogo is given.
QString pngDataUri(int width) {
    QImage image(width, 16, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Every receipt kind names the signed-in user at "Kas.:", never the user id a record keeps;
// the hazelnut documents print no cashier.
TEST_F(PrintDocumentTest, EveryReceiptNamesTheSignedInCashier) {
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    QString signedIn = QStringLiteral("Şükrü Öğüt");
    // Captured by reference, so a change of signedIn reaches the next receipt without a new
    // service; the end of this test relies on it.
    auto printing = service(nullptr, [&signedIn] { return signedIn; });
    const CustomerEntity payer = customer(QStringLiteral("musteri-1"), QStringLiteral("Ayşe Şahin"), -900);
    SaleEntity sold = sale();
    sold.createdBy = QStringLiteral("owner-1");
    OrderEntity order;
    order.id = QStringLiteral("ord-42");
    order.orderNumber = QStringLiteral("SP-1042");
    order.createdBy = QStringLiteral("owner-1");
    CustomerInstallmentPlanEntity plan;
    plan.id = QStringLiteral("plan-1");
    plan.totalAmount = 100;
    plan.installmentCount = 1;
    CustomerInstallmentEntity instalment;
    instalment.installmentNo = 1;
    instalment.amount = 100;
    CustomerHazelnutEscrowEntity escrow;
    escrow.id = QStringLiteral("em-1");
    struct Case {
        const char* kind;
        std::function<PrintJobRecord()> queue;
        bool namesCashier;
    };
    const std::vector<Case> cases{
        {"sale", [&] { return runTask(printing.queueSaleReceipt(sold, items(), payer, settings_)); }, true},
        {"sale reprint",
         [&] { return runTask(printing.queueSaleReceipt(sold, items(), payer, settings_, std::nullopt, true)); }, true},
        {"order", [&] { return runTask(printing.queueOrderReceipt(order, {}, payer, settings_)); }, true},
        {"collection",
         [&] { return runTask(printing.queueCollectionReceipt(payer, QStringLiteral("cash"), std::nullopt, settings_, 50)); },
         true},
        {"instalment plan", [&] { return runTask(printing.queueInstallmentPlanReceipt(payer, {instalment}, plan, settings_)); },
         true},
        {"instalment payment",
         [&] {
             return runTask(printing.queueInstallmentPaymentReceipt(payer, instalment, std::nullopt, QStringLiteral("cash"), 0,
                                                                    100, 0, settings_));
         },
         true},
        {"report", [&] { return runTask(printing.queueReport(QStringLiteral("X"), ReportSummary{}, {}, settings_)); }, true},
        {"hazelnut escrow",
         [&] { return runTask(printing.queueHazelnutEscrowReceipt(payer, escrow, std::nullopt, settings_, 0)); }, false},
    };
    for (const Case& c : cases) {
        const PrintJobRecord job = c.queue();
        const Json document = payloadOf(job)["document"];
        // Rendered as well, because the name has to reach the paper and not just the payload, and
        // the record's user id must not turn up there.
        const QString printed = escPosText(
            EscPosReceiptRenderer::renderBytes(job.payloadJson, job.designSnapshotJson, job.capabilitySnapshotJson));
        EXPECT_FALSE(printed.contains(QStringLiteral("owner-1"))) << c.kind << "\n" << printed.toStdString();
        if (c.namesCashier) {
            EXPECT_EQ(jsonString(document, "cashier"), signedIn) << c.kind;
            // The printer's code page may lack the Turkish letters; the name is there either way.
            EXPECT_TRUE(printed.contains(QStringLiteral("Kas.: Şükrü Öğüt")) || printed.contains(QStringLiteral("Kas.: Sukru Ogut")))
                << c.kind << "\n" << printed.toStdString();
        } else {
            EXPECT_FALSE(document.contains("cashier")) << c.kind;
            EXPECT_FALSE(printed.contains(QStringLiteral("Kas.:"))) << c.kind;
        }
    }
    // Nobody signed in: the line stays empty rather than showing the record's user id.
    signedIn = QStringLiteral("  ");
    // A name of blanks counts as nobody signed in and gives null. The reprint flag forces a new
    // job, since the receipt queued for this sale in the first case could otherwise come back with
    // the old name.
    const PrintJobRecord job = runTask(printing.queueSaleReceipt(sold, items(), payer, settings_, std::nullopt, true));
    EXPECT_TRUE(payloadOf(job)["document"]["cashier"].is_null());
}

TEST_F(PrintDocumentTest, EnvelopeFollowsTheReceiptDevice) {
    struct Case {
        const char* label;
        std::optional<Json> capabilities;  // none: no receipt route at all
        Json config;
        std::optional<int> requested;
        QString currency;
        int copies;
        int logoBytesPerRow;
    };
    // The case without a route must stay first, because the loop saves a device and a route and
    // does not remove them. Copies from the configuration are held within 1 to 20, so 0 gives 1
    // and 50 gives 20, and fractions are cut, 2.9 to 2; a count asked for by the caller wins, 3
    // over 5. The papers above 58 mm get the wide logo; 58, 57 and no route get the narrow one.
    const std::vector<Case> cases = {
        {"no route", std::nullopt, Json::object(), std::nullopt, QStringLiteral("₺"), 1, 40},
        {"80 mm, copies 0", Json{{"paperWidthMm", 80}}, Json{{"copies", 0}}, std::nullopt, QStringLiteral("TL"), 1, 56},
        {"59 mm, copies 50", Json{{"paperWidthMm", 59.9}}, Json{{"copies", 50}}, std::nullopt, QStringLiteral("TRY"), 20,
         56},
        {"58 mm, copies 2.9", Json{{"paperWidthMm", 58}}, Json{{"copies", 2.9}}, std::nullopt, QStringLiteral("$"), 2, 40},
        {"57 mm, requested 3", Json{{"paperWidthMm", 57}}, Json{{"copies", 5}}, 3, QStringLiteral("₺"), 3, 40},
    };
    settings_.printLogo = true;
    // At eight dots a byte, 600 pixels would need 75 bytes a row, more than the 56 or 40 expected,
    // so the row width seen below is set by the paper and not by the image.
    settings_.businessLogo = pngDataUri(600);
    defaultPrinter_ = QStringLiteral("Varsayılan");
    int jobs = 0;
    // The same sale queued again and again: as reprints, since its own receipt is queued once.
    for (const Case& c : cases) {
        if (c.capabilities) {
            auto printer = device(QStringLiteral("kasa"), PrinterLanguage::escPos, c.config);
            printer.capabilities = *c.capabilities;
            repository_->saveDevice(printer);
            repository_->saveRoute({PrintDocumentKind::receipt, QStringLiteral("kasa"),
                                    QStringLiteral("receipt-default-v1"), clock_.now()});
        }
        settings_.currency = c.currency;
        auto printing = service();
        OrderEntity order;
        order.id = QStringLiteral("o");
        OrderReceiptOptions options;
        // The comma operator sets the copies first and then queues. The count travels in the
        // order's options, so a case that requests one goes through an order receipt and the
        // others through a sale.
        const PrintJobRecord job =
            c.requested ? (options.copies = *c.requested,
                           runTask(printing.queueOrderReceipt(order, {}, std::nullopt, settings_, options)))
                        : runTask(printing.queueSaleReceipt(sale(), {}, std::nullopt, settings_, std::nullopt, true));
        ++jobs;
        const Json payload = payloadOf(job);
        EXPECT_EQ(job.copies, c.copies) << c.label;
        EXPECT_EQ(fromStd(payload["currency"].get<std::string>()), c.currency == QStringLiteral("₺") ? "TL" : c.currency)
            << c.label;
        const QByteArray raster = QByteArray::fromBase64(QByteArray::fromStdString(payload["logoEscPosBase64"].get<std::string>()));
        ASSERT_GE(raster.size(), 8) << c.label;
        // The length is given because the text holds a zero byte, at which a plain C string would
        // end.
        EXPECT_EQ(raster.left(4), QByteArray("\x1d\x76\x30\x00", 4)) << c.label;
        // Bytes 4 and 5 hold the row width in bytes, low byte first: 56 bytes are 448 dots, 40
        // bytes are 320.
        EXPECT_EQ(quint8(raster[4]) + 256 * quint8(raster[5]), c.logoBytesPerRow) << c.label;
    }
    settings_.printLogo = false;
    auto printing = service();
    EXPECT_FALSE(payloadOf(runTask(printing.queueSaleReceipt(sale(), {}, std::nullopt, settings_, std::nullopt, true))).contains("logoEscPosBase64"));
    EXPECT_EQ(jobs, int(cases.size()));
}

TEST_F(PrintDocumentTest, ValuesOfTheWrongKindStoreNothing) {
    auto printing = service();
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    // Gives the error's message, or an empty string if the receipt was queued, so a wrongly
    // accepted value shows up as an empty result.
    const auto fails = [&](std::vector<Json> items, std::optional<Json> breakdown = std::nullopt) {
        try {
            runTask(printing.queueSaleReceipt(sale(), std::move(items), std::nullopt, settings_, breakdown, true));
        } catch (const AppError& error) {
            return error.message();
        }
        return QString();
    };
    for (const char* key : {"quantity", "unit_price", "price", "total"}) {
        EXPECT_FALSE(fails({Json{{key, "2"}}}).isEmpty()) << key;
    }
    EXPECT_FALSE(fails({}, Json{{"cash", "20"}}).isEmpty());
    auto printer = *repository_->getDevice(QStringLiteral("kasa"));
    printer.capabilities = Json{{"paperWidthMm", "80"}};
    repository_->saveDevice(printer);
    EXPECT_FALSE(fails({}).isEmpty());
    // The width is put right before the copies are spoiled, so that the refusal comes from the
    // copies alone.
    printer.capabilities = Json{{"paperWidthMm", 80}};
    printer.transportConfig["copies"] = "2";
    repository_->saveDevice(printer);
    EXPECT_FALSE(fails({}).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 0);

    printer.transportConfig.erase("copies");
    repository_->saveDevice(printer);
    OrderReceiptOptions options;
    // A count asked for by the caller is refused outside 1 to 20, unlike one from the device's
    // configuration, which EnvelopeFollowsTheReceiptDevice shows being pulled into that range.
    for (const int copies : {0, 21}) {
        options.copies = copies;
        try {
            runTask(printing.queueOrderReceipt(OrderEntity{}, {}, std::nullopt, settings_, options));
            ADD_FAILURE() << copies;
        } catch (const PrintingConfigurationException& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Kopya sayısı 1 ile 20 arasında olmalıdır."));
        }
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_jobs")), 0);
}

TEST_F(PrintDocumentTest, CustomersAreCompletedAndNamedForPrint) {
    routeReceiptsTo(QStringLiteral("kasa"), 9100);
    customers_[QStringLiteral("musteri-1")] = customer(QStringLiteral("musteri-1"), QStringLiteral("Ayşe Şahin"), 5.0);
    struct Case {
        const char* label;
        std::optional<CustomerEntity> given;
        QString customerId;
        QString lookedUp;
        QString name;
        Json phone;
    };
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    // An id is looked up when no customer is given, or when the given name is blank or the walk-in
    // name; a real name, a uuid or a cust- name leads to no lookup. Where the lookup finds nobody,
    // the given customer's phone goes too, but where it throws, the given customer is kept. A name
    // that looks like a raw id is not printed: a readable id takes its place, otherwise Genel
    // Müşteri does.
    const std::vector<Case> cases = {
        {"walk-in", customer({}, QStringLiteral("Genel Müşteri")), QString(), QString(), QStringLiteral("Genel Müşteri"),
         "0532 111 22 33"},
        {"walk-in name, known id", customer({}, QStringLiteral("Genel Müşteri")), QStringLiteral("musteri-1"),
         QStringLiteral("musteri-1"), QStringLiteral("Ayşe Şahin"), "0532 111 22 33"},
        {"blank name, vanished customer", customer({}, QStringLiteral("  ")), QStringLiteral("silinmis"),
         QStringLiteral("silinmis"), QStringLiteral("silinmis"), nullptr},
        {"lookup fails", customer({}, QString()), QStringLiteral("bozuk"), QStringLiteral("bozuk"),
         QStringLiteral("bozuk"), "0532 111 22 33"},
        {"named customer", customer({}, QStringLiteral(" Ali Veli ")), QStringLiteral("musteri-1"), QString(),
         QStringLiteral("Ali Veli"), "0532 111 22 33"},
        {"raw id as name", customer({}, uuid), uuid, QString(), QStringLiteral("Genel Müşteri"), "0532 111 22 33"},
        {"cust- name, readable id", customer({}, QStringLiteral("cust-77")), QStringLiteral("Bakkal Hasan"), QString(),
         QStringLiteral("Bakkal Hasan"), "0532 111 22 33"},
        {"no customer, cust- id", std::nullopt, QStringLiteral("cust-77"), QStringLiteral("cust-77"),
         QStringLiteral("Genel Müşteri"), nullptr},
    };
    for (const Case& c : cases) {
        lookedUp_.clear();
        SaleEntity entity = sale();
        entity.customerId = c.customerId;
        auto printing = service();
        const Json document = payloadOf(runTask(printing.queueSaleReceipt(entity, {}, c.given, settings_, std::nullopt, true)))["document"];
        // The list is cleared for each case, so this pins the number of lookups as well as the id:
        // one or none, without a repeat.
        EXPECT_EQ(lookedUp_, c.lookedUp.isEmpty() ? QStringList() : QStringList{c.lookedUp}) << c.label;
        EXPECT_EQ(fromStd(document["customerName"].get<std::string>()), c.name) << c.label;
        EXPECT_EQ(document["customerPhone"], c.phone) << c.label;
    }
    // Twenty hexadecimal characters are taken for a raw id and replaced by the walk-in name;
    // nineteen still pass as a name.
    EXPECT_EQ(SqlitePrintingApplicationService::displayName(QStringLiteral("0123456789abcdef0123"), QString()),
              QStringLiteral("Genel Müşteri"));
    EXPECT_EQ(SqlitePrintingApplicationService::displayName(QStringLiteral("0123456789abcdef012"), QString()),
              QStringLiteral("0123456789abcdef012"));
}

TEST(PrintDocumentText, PaymentLabelsDrawerAndNumbers) {
    using S = SqlitePrintingApplicationService;
    // Upper and lower case lead to the same label, as CASH and VADELI show. A word without a label
    // of its own, such as çek, is printed as it came.
    const std::vector<std::pair<QString, QString>> labels = {
        {"CASH", "Nakit"}, {"nakit", "Nakit"}, {"Kart", "Kart"},   {"card", "Kart"},
        {"debt", "Vadeli"}, {"VADELI", "Vadeli"}, {"karma", "Karma"}, {"Havale", "Havale"},
        // The core engine's stored types.
        {"creditCard", "Kart"}, {"credit_card", "Kart"}, {"onAccount", "Vadeli"}, {"bankTransfer", "Havale"},
        {"mixed", "Karma"}, {"çek", "çek"}};
    for (const auto& [word, label] : labels) EXPECT_EQ(S::paymentLabel(word), label) << word.toStdString();

    // Unlike the label, the drawer goes by the exact word, so Cash leaves it shut. A mixed payment
    // opens it when the breakdown has a cash amount above zero; cash_applied does not count, and
    // an amount given as text throws instead of being read as a number.
    EXPECT_TRUE(S::opensDrawer(QStringLiteral("cash"), std::nullopt));
    EXPECT_FALSE(S::opensDrawer(QStringLiteral("Cash"), std::nullopt));
    EXPECT_TRUE(S::opensDrawer(QStringLiteral("karma"), Json{{"cash", 20}}));
    EXPECT_FALSE(S::opensDrawer(QStringLiteral("karma"), Json{{"cash", 0}}));
    EXPECT_FALSE(S::opensDrawer(QStringLiteral("karma"), Json{{"cash_applied", 50}}));
    EXPECT_THROW(S::opensDrawer(QStringLiteral("karma"), Json{{"cash", "20"}}), ArgumentError);

    // Eight characters fit whole; from the ninth on the text is cut, and its case is left alone.
    EXPECT_EQ(S::shortNumber(QStringLiteral("12345678")), QStringLiteral("12345678"));
    EXPECT_EQ(S::shortNumber(QStringLiteral("123456789")), QStringLiteral("12345678"));
    // decimalText does not round to money: a whole number gains .0, and 0.1 + 0.2 shows the
    // remainder of binary arithmetic. fixedText below is the one that takes a number of decimals.
    EXPECT_EQ(S::decimalText(150), QStringLiteral("150.0"));
    EXPECT_EQ(S::decimalText(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(S::decimalText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    // Halves are rounded away from zero, but on the stored binary value: 52.25 and 0.125 are exact
    // and go up to 52.3 and 0.13, while 2.675 and 9.995 are stored slightly lower and go down to
    // 2.67 and 9.99. A result of zero loses its minus sign, so -0.001 gives 0.00.
    const std::vector<std::tuple<double, int, QString>> fixed = {
        {52.25, 1, "52.3"}, {1500, 2, "1500.00"}, {1234.5, 2, "1234.50"}, {0.125, 2, "0.13"},
        {2.675, 2, "2.67"},  {9.995, 2, "9.99"},   {99.96, 1, "100.0"},   {-1.25, 1, "-1.3"},
        {-0.001, 2, "0.00"}, {7, 0, "7"}};
    for (const auto& [value, decimals, text] : fixed) EXPECT_EQ(S::fixedText(value, decimals), text) << value;
    // A blank name becomes Ürün, while a real one keeps its spaces. Missing numbers count as 0,
    // and a missing total is quantity times unit price, 1.5 × 3 = 4.5 in the second item.
    EXPECT_EQ(dumpJson(S::normalisedItem(Json{{"product_name", "  "}})),
              QStringLiteral(R"({"name":"Ürün","quantity":0.0,"unitPrice":0.0,"total":0.0})"));
    EXPECT_EQ(dumpJson(S::normalisedItem(Json{{"product_name", " Çay "}, {"quantity", 1.5}, {"unit_price", 3}})),
              QStringLiteral(R"({"name":" Çay ","quantity":1.5,"unitPrice":3.0,"total":4.5})"));
}

// Based on QueueTest, which brings the coordinator and the runtime that the tests above do
// without.
class PrintDocumentRuntimeTest : public QueueTest {};

TEST_F(PrintDocumentRuntimeTest, QueueingWakesTheRuntimeWhichPrintsTheReceipt) {
    FakeTcpPrinter printer;
    ASSERT_TRUE(printer.listen());
    routeReceiptsTo(QStringLiteral("kasa"), printer.port());
    makeTcpCoordinator();
    makeRuntime({std::chrono::milliseconds(60'000)});
    SqlitePrintingApplicationService printing(repository_, runtime_, nullptr, clock_);
    Settings settings;
    settings.printLogo = false;
    CustomerEntity payer;
    payer.name = QStringLiteral("Ayşe");
    const PrintJobRecord job =
        runTask(printing.queueCollectionReceipt(payer, QStringLiteral("card"), QStringLiteral("Sipariş SP-1"), settings, 5));
    // The test itself does not start the runtime, so queueing the receipt must have done it.
    EXPECT_TRUE(runtime_->isStarted());
    // Counted in UTF-8 bytes: Turkish letters such as ş take two, so a count of characters would
    // end the wait before the whole payload had arrived.
    ASSERT_TRUE(printer.waitForBytes(job.payloadJson.toUtf8().size()));
    EXPECT_EQ(printer.allReceived(), job.payloadJson.toUtf8());
}

}  // namespace
}  // namespace korvala::testing
