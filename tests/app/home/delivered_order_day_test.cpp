/*
 * Plays one shop day with a cash sale and a customer order, then checks that the home's metric
 * cards show the same figures as the end of day report. Each case starts from an empty shop, sells
 * tea, takes the order, moves it to yesterday if needed and only then delivers it. The expected
 * values are computed from the report and not written as literals, so the test guards the
 * agreement of the two readers. Both the legacy and the core engine go through the same steps.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>

#include "config/number_formatting.h"
#include "core_next/domain/auth/actor_context.h"
#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "core_next/infrastructure/repositories/i_dashboard_repository.h"
#include "core_next/infrastructure/sales/core_sale_recorder.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/order_lifecycle_service.h"
#include "infrastructure/database/db_gateway.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "infrastructure/sales/legacy_sale_recorder.h"
#include "presentation/controllers/home_view_model.h"
#include "providers/dashboard_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/database_providers.h"
#include "providers/end_of_day_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sale_repository_providers.h"
#include "providers/sales_providers.h"
#include "support/list_container_fixture.h"

namespace korvala::testing {
namespace {

// The core checkout and refund need to know who is acting. This source answers with one fixed
// manager, the same user-1 that sellTeaInCash() passes as the cashier.
class DeliveredOrderCashier final : public ActorContextSource {
public:
    std::optional<ActorContext> currentActor() const override {
        return ActorContext{QStringLiteral("user-1"), AppRole::manager, QStringLiteral("Ayşe Kasa")};
    }
};

// One case of the table. The two flags are independent, so an order can be taken and delivered on
// the same day or on different ones.
struct DeliveredOrderDay {
    const char* name;
    bool isCreatedYesterday;
    // When false, the order is simply left undelivered; no later delivery is recorded.
    bool isDeliveredToday;
    double downPayment;  // lira, in cash when the order is taken
};

// The home's money cards and the end of day must tell one day alike when an order is taken on
// one day and handed over on another: the turnover counts the order on its delivery day.
class DeliveredOrderDayTest : public ListContainerTest {
protected:
    // Each case on a shop of its own.
    void freshShop() {
        // gtest has already called SetUp() for this test, so the shop is closed first, its folder
        // is emptied, and a new one is opened. That leaves one open shop for gtest's own
        // TearDown() at the end. Closing has to come before the removal, since the database files
        // are in use until then.
        TearDown();
        QDir(path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path()));
        SetUp();
    }

    SqliteConnection& connection() {
        // The database of the engine under test. Ask for it again after freshShop() instead of
        // keeping the reference, because the shop behind it is replaced.
        return isCore() ? *core_->targetDb() : container().read(dbGatewayProvider)->sqliteConnection();
    }

    void sellTeaInCash() {
        std::shared_ptr<SaleRecorder> recorder;
        if (isCore()) {
            // The core recorder is put together by hand from its use cases on the fixture's core_,
            // while the legacy one takes its service and gateway from the container.
            recorder = std::make_shared<CoreSaleRecorder>(core_, std::make_shared<const CoreCheckoutUseCase>(core_),
                                                          std::make_shared<const CoreRefundUseCase>(core_),
                                                          std::make_shared<const DeliveredOrderCashier>());
        } else {
            recorder = std::make_shared<LegacySaleRecorder>(container().read(salesServiceProvider), container().read(dbGatewayProvider));
        }
        SaleCart cart;
        // Two at 1250 kuruş make 2500, which is the cash amount paid below.
        cart.lines = {{QStringLiteral("8690001"), QStringLiteral("Çay"), 2, MoneyCents(1250), false}};
        // A fixed key is enough because each case sells once in a shop of its own, so it is not
        // met there a second time.
        cart.idempotencyKey = QStringLiteral("delivered-order-day-tea");
        recorder->record(cart, {QStringLiteral("cash"), MoneyCents(2500), std::nullopt},
                         {QStringLiteral("user-1"), QStringLiteral("Ayşe Kasa"), QStringLiteral("manager")});
    }

    // An order of 2 × 250.00 for a customer.
    void takeOrder(double downPayment) {
        OrderEntity order;
        order.id = QStringLiteral("o-zeynep");
        order.customerId = QStringLiteral("c-zeynep");
        order.customerName = QStringLiteral("Zeynep Arslan");
        order.status = QStringLiteral("created");
        // Taken now in all cases; moveOrderToYesterday() changes the stored times afterwards.
        order.orderDate = SystemClock::instance().now();
        order.items = {Json{{"product_id", "8690003"}, {"product_name", "Kavurma"}, {"quantity", 2}, {"unit_price", 250.0},
                            {"total_price", 500.0}}};
        // The last figure is the order's total in lira, 2 × 250. With 200 down, 300 is still open;
        // with 0 down, the whole 500.
        container().read(orderLifecycleServiceProvider)->createOrder({}, order, std::nullopt, QStringLiteral("cash"), downPayment, 500);
    }

    // The order and its down payment as if taken a day earlier, whichever form the times are kept in.
    void moveOrderToYesterday() {
        const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
        // Moves one time column back by a day for the rows that belong to the order. An integer is
        // taken as milliseconds, and 86400000 of them are one day. In a text, the ten characters
        // of yyyy-MM-dd are replaced by yesterday's date and substr from position 11 keeps the
        // time of day. Table and column names cannot be bound as parameters, so they are put in
        // with arg().
        const auto shift = [&](const QString& table, const QString& column, const QString& key) {
            connection().execute(QStringLiteral("UPDATE %1 SET %2 = CASE WHEN typeof(%2) = 'integer' THEN %2 - 86400000 "
                                                "WHEN %2 IS NULL THEN NULL ELSE ? || substr(%2, 11) END WHERE %3 = ?")
                                     .arg(table, column, key),
                                 {yesterday, QStringLiteral("o-zeynep")});
        };
        shift(QStringLiteral("orders"), QStringLiteral("created_at"), QStringLiteral("id"));
        shift(QStringLiteral("orders"), QStringLiteral("order_date"), QStringLiteral("id"));
        if (isCore()) {
            // The money rows carry the order's id in a reference column, named differently in the
            // two engines. They have to move with the order, or yesterday's down payment would
            // still count among today's takings.
            shift(QStringLiteral("ledger_entries"), QStringLiteral("created_at"), QStringLiteral("reference_sale_id"));
        } else {
            // The ledger refuses edits of its rows; the backdating is the test's alone.
            connection().execute(QStringLiteral("DROP TRIGGER IF EXISTS trg_ft_block_update"));
            shift(QStringLiteral("financial_transactions"), QStringLiteral("created_at"), QStringLiteral("reference_id"));
        }
    }
};

TEST_P(DeliveredOrderDayTest, TheHomeCountsTheDayAsTheEndOfDayDoes) {
    // By the rule above, today's turnover is the tea's 25.00 plus the order's 500.00 where it is
    // delivered today, and 25.00 alone in the third case. There the 200.00 down still came in
    // today, so turnover and takings part ways.
    const DeliveredOrderDay days[] = {
        {"taken yesterday with 200.00 down, delivered today", true, true, 200},
        {"taken yesterday without a down payment, delivered today", true, true, 0},
        {"taken today with 200.00 down, delivered tomorrow", false, false, 200},
        {"taken and delivered today with 200.00 down", false, true, 200},
    };
    for (const DeliveredOrderDay& day : days) {
        SCOPED_TRACE(day.name);
        freshShop();
        ProductEntity tea;
        tea.id = QStringLiteral("8690001");
        tea.name = QStringLiteral("Çay");
        tea.price = 12.50;
        tea.quantity = 50;
        container().read(productRepositoryProvider)->create(tea);
        // Copies the tea, so the stock of 50 carries over and covers the two ordered.
        ProductEntity meat = tea;
        meat.id = QStringLiteral("8690003");
        meat.name = QStringLiteral("Kavurma");
        meat.price = 250.0;
        container().read(productRepositoryProvider)->create(meat);
        container().read(customerRepositoryProvider)->create(customer(QStringLiteral("c-zeynep"), QStringLiteral("Zeynep Arslan")));

        sellTeaInCash();
        takeOrder(day.downPayment);
        // The backdating has to come before the delivery. It shifts the money rows that refer to
        // the order, and would also pull back to yesterday what the delivery writes today.
        if (day.isCreatedYesterday) moveOrderToYesterday();
        if (day.isDeliveredToday) container().read(orderRepositoryProvider)->updateStatus(QStringLiteral("o-zeynep"), QStringLiteral("delivered"));

        IDashboardRepository& dashboard = *container().read(dashboardRepositoryProvider);
        const auto cards = home_view::metricCards(dashboard.getTodaySummary(), dashboard.getOrderSummary(), true);
        const EndOfDayReport report = container().read(endOfDayRepositoryProvider)->getReport(QDate::currentDate());
        const CashFlowSummary& drawer = report.cashFlow;
        // Money that came in today, cash and card alike: sales, order deposits, and collections on
        // orders and accounts, less refunds. A deposit counts here even if the order is not yet
        // delivered.
        const MoneyCents takings = drawer.cashSales + drawer.cardSales + drawer.orderDepositCash + drawer.orderDepositCard +
                                   drawer.orderCollectionCash + drawer.orderCollectionCard + drawer.accountCollectionCash +
                                   drawer.accountCollectionCard - drawer.cashRefunds - drawer.cardRefunds;
        // The cards hold finished text, so the report's kuruş amounts go through the Turkish
        // currency formatter before they are compared.
        const auto shown = [](MoneyCents amount) { return NumberFormatting::kurusToTurkishCurrency(amount.value()).toStdString(); };
        // The report lists counter sales and delivered orders apart, while the card shows one
        // count for both. An order that is still open adds nothing.
        const std::int64_t operations = static_cast<std::int64_t>(report.saleLines.size()) + report.orderBreakdown.deliveredCount;

        // The cards are picked by position: 0 is the turnover, 1 the takings and 3 the
        // receivables. A change in the order of metricCards() has to be followed here.
        EXPECT_EQ(cards[0].value.toStdString(), shown(report.netRevenue()));
        EXPECT_EQ(cards[0].subLine.toStdString(), std::to_string(operations) + " İşlem (Kasa + Sipariş)");
        EXPECT_EQ(cards[1].value.toStdString(), shown(takings));
        EXPECT_EQ(cards[3].value.toStdString(), shown(report.receivables.totalReceivables));
    }
}

// Runs the four cases once per engine; listBackendName puts the engine into the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, DeliveredOrderDayTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
