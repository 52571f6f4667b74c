/*
 * Plays a fixed series of local and pulled changes on one database and, after each, compares the
 * report repository's figures with figures summed from all rows. Local sales and refunds go
 * through the checkout and refund use cases, and pulled ones through ingestion, so both ways of
 * writing must keep the stored day rows right. A second table of checks proves that a pulled
 * change was really written, since two unchanged reports would agree as well. The steps build on
 * each other and must run in the order given.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app/core_sync/ingestion_test_support.h"
#include "app/reports/report_days_oracle.h"
#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "platform/uuid.h"

namespace korvala::testing {
namespace {

using namespace core_next;

// Pulled sales, orders and products in turn with the counter's own sales and refunds: the stored
// day rows must give what every row sums to after each.
class ReportDaysPullTest : public IngestionTest {
protected:
    void SetUp() override {
        IngestionTest::SetUp();
        addProduct(QStringLiteral("p1"), QStringLiteral("869-1"), 100);
        addProduct(QStringLiteral("p2"), QStringLiteral("869-2"), 100);
        // Both products get the same price and VAT rate, so two pieces sold at the counter come to
        // 2500 cents.
        db().execute(QStringLiteral("UPDATE products SET price_cents = 1250, vat_rate = 20"));
        gateway = std::make_unique<DbGatewayImpl>(db(), events);
        reports = std::make_unique<SqliteReportRepository>(*gateway, clock);
    }
    void TearDown() override {
        // The repository is built over the gateway and the gateway over the database, so they are
        // released in that order before the base class tears down.
        reports.reset();
        gateway.reset();
        IngestionTest::TearDown();
    }

    // Sells one product at the counter through the real checkout. The product is read from the
    // table at the time of the call, so the cart carries its current name and price, and the
    // single payment covers price times quantity exactly: three pieces at 1250 need 3750 cents.
    SaleOrderEntity sell(const char* receipt, const QString& productId, std::int64_t quantity, PaymentType paidBy) {
        const auto product = core_next::ProductEntity::fromMap(*db().queryOne(QStringLiteral("SELECT * FROM products WHERE id = ?"), {productId}));
        CheckoutRequest request;
        request.cart.items = {{product, quantity, product.price, MoneyCents::zero, product.isWeighed()}};
        request.cart.paymentSplits = {{paidBy, MoneyCents(product.price.value() * quantity), {}}};
        request.receiptNo = QString::fromLatin1(receipt);
        request.actor = {QStringLiteral("user-1"), AppRole::manager, QStringLiteral("Ayşe Kasa")};
        return CoreCheckoutUseCase(database, uuids, clock).execute(request);
    }
    // Builds a sale that is paid in full, with amounts in whole currency units and not in cents.
    // Receipt number and idempotency key are fixed, so a second sale in the same test has to set
    // its own.
    static Json pulledSale(const char* createdAt, double total, Json items) {
        return Json{{"receipt_no", "R-900"}, {"idempotency_key", "key-900"}, {"items", std::move(items)}, {"created_at", createdAt},
                    {"total_amount", total}, {"paid_amount", total}, {"payment_method", "cash"}};
    }
    static Json pulledLine(const char* product, double quantity, double unitPrice) {
        return Json{{"product_id", product}, {"quantity", quantity}, {"unit_price", unitPrice}, {"subtotal", quantity * unitPrice}};
    }
    // A pull once this computer's own changes went up, so none of it waits behind them.
    void pullAfterPush(std::vector<SyncPullChange> changes) {
        // Changes to records with unsent local edits are parked in the inbox. Marking the whole
        // outbox as sent, right in the table, stands for the push.
        db().execute(QStringLiteral("UPDATE sync_events SET sync_state = 'SYNCED'"));
        pull(std::move(changes));
        // An empty inbox shows that the change was applied now and not put aside for later, which
        // would leave the reports nothing new to show.
        EXPECT_EQ(inboxRows(), QStringList());
    }
    // Compares three lengths of period, because they take in different sets of day rows: one day,
    // the current month, and the 365 days that end on the clock's day.
    void expectTheFullSums() {
        const std::vector<std::pair<const char*, DateRange>> periods{{"the day", DateRange::custom(QDate(2025, 3, 10), QDate(2025, 3, 10))},
                                                                     {"month", DateRange::thisMonth(clock)},
                                                                     {"year", DateRange::custom(QDate(2024, 3, 11), QDate(2025, 3, 10))}};
        for (const auto& [name, range] : periods) {
            SCOPED_TRACE(name);
            EXPECT_EQ(reportFiguresOf(*reports, range), reportFiguresSummedInFull(db(), file(QStringLiteral("full.db")), range, clock));
        }
    }

    // The clock stands at 15:00 local time on 10 March 2025, which is what "this month" and the
    // time of the counter sales are taken from.
    ManualClock clock{Timestamp::fromLocal(2025, 3, 10, 15)};
    std::shared_ptr<RandomUuidSource> uuids = std::make_shared<RandomUuidSource>();
    EventPublisher events;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::unique_ptr<SqliteReportRepository> reports;
};

TEST_F(ReportDaysPullTest, PulledAndLocalSalesInTurnKeepTheDayRowsAtTheFullSums) {
    // Set by the first step and read by the refund step, so the refund cannot move ahead of the
    // first sale.
    QString counterSale;
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"a counter sale in cash", [&] { counterSale = sell("RCP-1", QStringLiteral("p1"), 2, PaymentType::cash).id; }},
        {"a pulled sale of two lines",
         [&] { pullAfterPush({change(10, QStringLiteral("sale"), QStringLiteral("pulled-1"),
                            pulledSale("2025-03-10T08:30:00Z", 40.0, Json::array({pulledLine("p1", 2, 12.5), pulledLine("p2", 1, 15.0)})))}); }},
        {"a counter sale by card", [&] { sell("RCP-2", QStringLiteral("p2"), 3, PaymentType::creditCard); }},
        {"a second pulled sale, of the evening before, by card",
         [&] {
             // Dated the evening before, this sale belongs to another day than the rest, so a pull
             // must bring a day other than the clock's up to date. Its receipt number and key are
             // changed to keep it apart from the first pulled sale.
             Json byCard = pulledSale("2025-03-09T20:00:00Z", 25.0, Json::array({pulledLine("p1", 2, 12.5)}));
             byCard["receipt_no"] = "R-901";
             byCard["idempotency_key"] = "key-901";
             byCard["payment_method"] = "kart";
             pullAfterPush({change(11, QStringLiteral("sale"), QStringLiteral("pulled-2"), byCard)});
         }},
        {"the counter's first sale refunded",
         [&] {
             RefundRequest request;
             request.saleId = counterSale;
             request.reason = QStringLiteral("Bozuk");
             request.actor = {QStringLiteral("user-1"), AppRole::manager, QStringLiteral("Ayşe Kasa")};
             // The refund goes through the local use case and changes the figures of a sale
             // already counted in the earlier comparisons.
             CoreRefundUseCase(database, uuids, clock).execute(request);
         }},
        {"a pulled product renamed", [&] { pullAfterPush({change(12, QStringLiteral("product"), QStringLiteral("p1"), {{"name", "Siyah Çay"}, {"barcode", "869-1"}, {"price", 12.5}})}); }},
        {"a pulled order delivered",
         [&] {
             // The order date, 1 March, and the delivery date, 10 March, lie in the same month but
             // on different days, so the one-day period tells the two apart. The line of 2 at 15.0
             // matches the total of 30.0.
             pullAfterPush({change(13, QStringLiteral("order"), QStringLiteral("order-1"),
                          {{"order_number", "S-1"}, {"status", "delivered"}, {"total_amount", 30.0}, {"order_date", "2025-03-01T09:00:00Z"},
                           {"actual_delivery_date", "2025-03-10T09:00:00Z"},
                           {"items", Json::array({{{"product_id", "p2"}, {"product_name", "p2"}, {"quantity", 2}, {"unit_price", 15.0}, {"total_price", 30.0}}})}})});
         }},
        {"the pulled order deleted",
         [&] { pullAfterPush({change(15, QStringLiteral("order"), QStringLiteral("order-1"), Json::object(), kOtherDevice, QStringLiteral("DELETE"))}); }},
    };
    // A query without a value gives -1, which cannot pass for the 0 that the check on the deleted
    // order expects.
    const auto rows = [&](const char* sql) { return db().queryInt64(QString::fromUtf8(sql)).value_or(-1); };
    // What each pull must have written, so no step compares two unchanged files.
    const std::map<std::string, std::function<bool()>> landed{
        {"a pulled sale of two lines", [&] { return rows("SELECT COUNT(*) FROM sale_items si JOIN sales s ON s.id = si.sale_id WHERE s.id = 'pulled-1'") == 2; }},
        {"a pulled product renamed", [&] { return rows("SELECT COUNT(*) FROM products WHERE name = 'Siyah Çay'") == 1; }},
        {"a pulled order delivered", [&] { return rows("SELECT COUNT(*) FROM order_items WHERE order_id = 'order-1'") == 1; }},
        {"a second pulled sale, of the evening before, by card", [&] { return rows("SELECT COUNT(*) FROM sales WHERE id = 'pulled-2'") == 1; }},
        {"the pulled order deleted",
         [&] { return rows("SELECT COUNT(*) FROM orders WHERE id = 'order-1' AND COALESCE(is_deleted, 0) = 0") == 0; }},
    };
    for (const auto& [name, run] : steps) {
        SCOPED_TRACE(name);
        run();
        if (const auto check = landed.find(name); check != landed.end()) {
            EXPECT_TRUE(check->second());
        }
        // Comparing after every step, and not once at the end, keeps a later step from covering up
        // a day row that an earlier one left stale.
        expectTheFullSums();
    }
    // Two reports full of zeros would also be equal, so the month must hold some revenue, which it
    // does because only one of the sales was refunded.
    EXPECT_GT(reports->getSummary(DateRange::thisMonth(clock)).totalRevenue, MoneyCents::zero);
    EXPECT_GT(db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM report_days")).value_or(0), 0) << "the periods were read from the day rows";
}

}  // namespace
}  // namespace korvala::testing
