#include <gtest/gtest.h>

#include <QTest>

#include "app/checkout/sales_page_fixture.h"
#include "domain/repositories/i_product_repository.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_repository_providers.h"

namespace korvala::testing {
namespace {

// A paid sale whose application died before its receipt reached the queue, met by the next
// start: the counter's own queue step is left out (the fixture's default) and the print queue
// below it is the real one, routed to a printer on 127.0.0.1.
class SaleReceiptRestartTest : public SalesPageControllerTest {
protected:
    void SetUp() override {
        SalesPageControllerTest::SetUp();
        ASSERT_TRUE(printer_.listen());
        withoutTerminal();
        withPrintQueue();
    }

    // A cash tea paid with 100 lira, committed with the shop's printing as `isPrinting` says.
    QString payForTeaWithPrinting(bool isPrinting) {
        const std::shared_ptr<SettingsNotifier> settings = container().read(settingsNotifierProvider.notifier);
        EXPECT_TRUE(settings->state().value());
        Settings counter = *settings->state().value();
        counter.printReceipt = isPrinting;
        EXPECT_TRUE(runTask(settings->updateSettings(counter)));
        cartOfOneTea(QStringLiteral("cash"), 100.0);
        routeReceiptsTo(printer_.port());
        pay();
        return engineDb().queryText(QStringLiteral("SELECT id FROM sales ORDER BY rowid DESC LIMIT 1")).value_or(QString());
    }

    // The start's step on the files as the dead application left them.
    int startAgain(bool isPrinting) {
        page_.reset();
        restartWithoutFlush();
        Settings settings = container().read(settingsRepositoryProvider)->getSettings();
        settings.printReceipt = isPrinting;
        const std::shared_ptr<IProductRepository> products = container().read(productRepositoryProvider);
        return runTask(sales().queuePendingReceipts(
            settings, [products](const QString& productId) { return products->findById(productId); }));
    }

    std::int64_t receiptJobsOf(const QString& saleId) {
        return countOf(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE kind = 'receipt' AND instr(payload_json, ?) > 0"),
                       {QStringLiteral("\"qrData\":\"sale|") + saleId + QLatin1Char('|')});
    }
    std::int64_t pendingReceipts() {
        return engineDb().queryInt64(QStringLiteral("SELECT COUNT(*) FROM pending_sale_receipts")).value_or(-1);
    }
    // The queue's work ends before the files go.
    void waitForDeliveries(std::int64_t count) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return countOf(QStringLiteral("SELECT COUNT(*) FROM print_jobs WHERE state = 'delivered'")) == count; },
            10000));
    }

    FakeTcpPrinter printer_;
};

// Printing at the sale and at the start each decide: only a sale committed to print, in a shop
// that still prints, gets its receipt, and once only, however often the application starts.
TEST_P(SaleReceiptRestartTest, AStartQueuesTheReceiptOfASaleThatDiedBeforeItsQueueOnce) {
    struct Case {
        bool isPrintingAtTheSale;
        bool isPrintingAtTheStart;
        std::int64_t jobs;
    };
    for (const Case c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}}) {
        SCOPED_TRACE(::testing::Message() << "sale " << c.isPrintingAtTheSale << " start " << c.isPrintingAtTheStart);
        const QString saleId = payForTeaWithPrinting(c.isPrintingAtTheSale);
        ASSERT_FALSE(saleId.isEmpty());
        ASSERT_EQ(receiptJobsOf(saleId), 0);

        EXPECT_EQ(startAgain(c.isPrintingAtTheStart), c.jobs);
        EXPECT_EQ(receiptJobsOf(saleId), c.jobs);
        EXPECT_EQ(pendingReceipts(), 0);
        EXPECT_EQ(startAgain(true), 0);
        EXPECT_EQ(receiptJobsOf(saleId), c.jobs);
        if (c.jobs == 0) continue;
        waitForDeliveries(1);
        // The paper is the one the counter would have printed: its cash and change included.
        const Json document = lastReceiptDocument();
        EXPECT_DOUBLE_EQ(document["paymentBreakdown"]["cash_tendered"].get<double>(), 100.0);
        EXPECT_NEAR(document["paymentBreakdown"]["change"].get<double>(), 12.6, 1e-9);
        EXPECT_EQ(jsonString(document, "customerName"), QStringLiteral("Genel Müşteri"));
    }
}

// The counter queued the receipt, and the application died before the sale's row went: the
// start finds the job by its sale and adds none. The counter's own queue settles the row.
TEST_P(SaleReceiptRestartTest, AReceiptAlreadyQueuedIsNotQueuedAgain) {
    const QString saleId = payForTeaWithPrinting(true);
    const std::optional<SaleEntity> sale = sales().findSaleById(saleId);
    ASSERT_TRUE(sale);
    const Settings settings = container().read(settingsRepositoryProvider)->getSettings();
    runTask(container().read(printingApplicationServiceProvider)->queueSaleReceipt(*sale, {}, std::nullopt, settings));
    ASSERT_EQ(receiptJobsOf(saleId), 1);
    ASSERT_EQ(pendingReceipts(), 1);

    startAgain(true);
    EXPECT_EQ(receiptJobsOf(saleId), 1);
    EXPECT_EQ(pendingReceipts(), 0);

    const QString next = payForTeaWithPrinting(true);
    ASSERT_EQ(pendingReceipts(), 1);
    runTask(sales().queueSaleReceipt(*sales().findSaleById(next), {}, std::nullopt, settings));
    EXPECT_EQ(pendingReceipts(), 0);
    EXPECT_EQ(startAgain(true), 0);
    EXPECT_EQ(receiptJobsOf(next), 1);
    waitForDeliveries(2);
}

// A receipt the queue refuses (the shop's only printer is switched off) is reported where it
// is refused and forgotten: a later start with the printer back prints no stale paper.
TEST_P(SaleReceiptRestartTest, AReceiptTheQueueRefusesIsNotPrintedAtALaterStart) {
    const QString saleId = payForTeaWithPrinting(true);
    ASSERT_EQ(pendingReceipts(), 1);
    db().execute(QStringLiteral("UPDATE printer_devices SET enabled = 0"));
    EXPECT_EQ(startAgain(true), 0);
    EXPECT_EQ(pendingReceipts(), 0);

    db().execute(QStringLiteral("UPDATE printer_devices SET enabled = 1"));
    EXPECT_EQ(startAgain(true), 0);
    EXPECT_EQ(receiptJobsOf(saleId), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, SaleReceiptRestartTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
