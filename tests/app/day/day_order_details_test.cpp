#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "config/router.h"
#include "day_driver.h"
#include "day_fixture.h"
#include "day_order_details_steps.h"
#include "day_order_steps.h"
#include "domain/repositories/i_order_repository.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/pages/order_details/cash_out_sheet.h"
#include "presentation/pages/order_details/order_details_page.h"
#include "presentation/pages/order_details/status_stepper.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/pages/orders/orders_list_view.h"
#include "presentation/pages/orders_page.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_detail_providers.h"
#include "providers/order_repository_providers.h"

namespace korvala::testing {

using DayOrderDetailsTest = DayTest;

namespace {

// The stored order, or none once it is gone.
std::optional<OrderEntity> storedOrder(DayDriver& app, const QString& id) {
    return app.container().read(orderRepositoryProvider)->findById(id);
}

std::int64_t orderPaidCents(DayDriver& app, const QString& id) {
    orderPaymentInfoProvider.invalidate(app.container(), id);
    return app.container().read(orderPaymentInfoProvider.of(id))->totalPaid.value();
}

std::int64_t orderTotalCents(const OrderEntity& order) { return qRound64(order.totalAmount() * 100); }

// Ayşe's order from the orders tab's wizard: `teas` teas by Space on their tile, `cash` in
// cash and the rest on her account; the order once it is stored.
std::optional<OrderEntity> orderTeasForAyse(DayDriver& app, DayOrderSteps& steps, int teas, const QString& cash) {
    const std::size_t before = app.container().read(orderRepositoryProvider)->findFiltered(OrderListFilter{}).size();
    OrderCreationView* wizard = steps.openNewOrder();
    if (!wizard) return std::nullopt;
    if (!steps.pickCustomer(*wizard, kCustomerName) || steps.pressMain(*wizard) != 1) return std::nullopt;
    if (!steps.tapTile(*wizard, kTeaBarcode, teas) || steps.pressMain(*wizard) != 2 || steps.pressMain(*wizard) != 3) {
        return std::nullopt;
    }
    if (!steps.splitCashAndAccount(*wizard, cash)) return std::nullopt;
    EXPECT_TRUE(wizard->state().printReceipt) << "the new order prints no receipt";
    if (!steps.confirmOrder(*wizard)) return std::nullopt;
    std::vector<OrderEntity> stored;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        stored = app.container().read(orderRepositoryProvider)->findFiltered(OrderListFilter{});
        return stored.size() == before + 1;
    }, 60'000)) << "the order was not stored";
    // The list is newest first.
    return stored.size() == before + 1 ? std::optional<OrderEntity>(stored.front()) : std::nullopt;
}

std::optional<QString> ayseThroughForm(DayDriver& app) {
    if (!app.addCustomerThroughForm(kCustomer)) return std::nullopt;
    std::optional<QString> id;
    (void)QTest::qWaitFor([&] {
        for (const CustomerEntity& known : app.container().read(customerRepositoryProvider)->findAll()) {
            if (known.name == kCustomerName) id = known.id;
        }
        return id.has_value();
    }, 60'000);
    EXPECT_TRUE(id) << "Ayşe was not stored";
    return id;
}

// The road's figures, worked out by hand. Tea 87,40 a piece, 20 in stock; Ayşe owes nothing.
//   The order: 2 tea = 174,80; 50,00 in cash, the rest 124,80 on her account: she owes 124,80,
//   18 teas are left. Its receipt is the first at the printer.
//   Prepared, then revised through the wizard to 3 tea = 262,20: the cash part stays 50,00, the
//   account part grows to 212,20; she owes 212,20, 17 teas are left.
//   Ready; "Ödeme Al / Borç Kapat" takes 112,20 in cash: 162,20 paid, she owes 100,00.
//   Delivered through the cash-out, the rest 100,00 in cash: 262,20 paid, she owes nothing;
//   the delivery receipt is the second at the printer, the title bar's print the third.
//   One tea of the three refunded to her account: 87,40 back, she is 87,40 in credit, 18 teas
//   in stock; the order is partly refunded.
struct DayDetailsRoadFigures {
    std::int64_t firstTotalCents = 17480;
    std::int64_t debtAfterOrderCents = 12480;
    double teaAfterOrder = 18;
    std::int64_t revisedTotalCents = 26220;
    std::int64_t debtAfterRevisionCents = 21220;
    double teaAfterRevision = 17;
    std::int64_t paymentCents = 11220;
    std::int64_t paidAfterPaymentCents = 16220;
    std::int64_t debtAfterPaymentCents = 10000;
    std::int64_t restAtDeliveryCents = 10000;
    std::int64_t paidAfterDeliveryCents = 26220;
    std::int64_t refundCents = 8740;
    std::int64_t debtAfterRefundCents = -8740;
    double teaAfterRefund = 18;
};
const DayDetailsRoadFigures kRoad;

TEST_P(DayOrderDetailsTest, AnOrderIsRevisedPaidDeliveredPrintedAndRefundedFromItsDetailsDialog) {
    ASSERT_TRUE(startShopWithProducts());
    DayDriver& app = *app_;
    const std::optional<QString> ayse = ayseThroughForm(app);
    ASSERT_TRUE(ayse);
    DayOrderSteps steps(app);
    DayOrderDetailsSteps details(app, steps);

    const std::optional<OrderEntity> created = orderTeasForAyse(app, steps, 2, QStringLiteral("50"));
    ASSERT_TRUE(created);
    const QString id = created->id;
    EXPECT_EQ(created->status, QStringLiteral("created"));
    EXPECT_EQ(orderTotalCents(*created), kRoad.firstTotalCents);
    EXPECT_EQ(debtCents(*ayse), kRoad.debtAfterOrderCents);
    EXPECT_DOUBLE_EQ(stockOf(kTeaBarcode), kRoad.teaAfterOrder);
    ASSERT_EQ(receiptTexts(1).size(), 1) << "no order receipt";

    // From 900 px the card opens a dialog over the window: its card never wider than 960.
    ASSERT_GE(app.window()->width(), OrderDetailsPage::dialogBreakpoint);
    OrderDetailsPage* page = steps.openOrder(id);
    ASSERT_NE(page, nullptr);
    auto* dialog = qobject_cast<QDialog*>(page->window());
    ASSERT_NE(dialog, nullptr) << "the details are not in a dialog at " << app.window()->width() << " px";
    EXPECT_NE(page->window(), app.window());
    EXPECT_LE(page->width(), OrderDetailsPage::dialogMaxWidth);
    EXPECT_LE(page->height(), OrderDetailsPage::dialogMaxHeight);
    EXPECT_TRUE(page->isModal());
    EXPECT_NE(page->findChild<QToolButton*>(QStringLiteral("closeButton")), nullptr) << "the dialog has no \"Kapat\"";
    app.shotWithDialog(QStringLiteral("47_details_dialog"));

    ASSERT_TRUE(steps.moveTo(*page, QStringLiteral("preparing")));
    EXPECT_EQ(storedOrder(app, id)->status, QStringLiteral("preparing"));

    ASSERT_TRUE(details.revise(*page, kTeaBarcode, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return page->shownOrder() && orderTotalCents(*page->shownOrder()) == kRoad.revisedTotalCents;
    }, 60'000)) << "the page does not show the revised order";
    std::optional<OrderEntity> stored = storedOrder(app, id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(orderTotalCents(*stored), kRoad.revisedTotalCents);
    EXPECT_EQ(stored->status, QStringLiteral("preparing"));
    EXPECT_EQ(debtCents(*ayse), kRoad.debtAfterRevisionCents);
    EXPECT_DOUBLE_EQ(stockOf(kTeaBarcode), kRoad.teaAfterRevision);

    ASSERT_TRUE(steps.moveTo(*page, QStringLiteral("ready")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->stepper() && page->stepper()->debtBox() && page->stepper()->debtBox()->isVisible(); }, 60'000)) << "no debt box on the ready order";
    app.shotWithDialog(QStringLiteral("47_details_ready"));

    ASSERT_TRUE(details.takePayment(*page, QStringLiteral("112,20")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return orderPaidCents(app, id) == kRoad.paidAfterPaymentCents; }, 60'000))
        << orderPaidCents(app, id) << " paid";
    EXPECT_EQ(debtCents(*ayse), kRoad.debtAfterPaymentCents);
    EXPECT_EQ(storedOrder(app, id)->status, QStringLiteral("ready"));

    CashOutSheet* sheet = steps.deliverThroughCashOut(*page);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->controller().remainingAmount().value(), kRoad.restAtDeliveryCents);
    ASSERT_TRUE(steps.takeRestInCash(*sheet));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownOrder() && page->shownOrder()->status == QStringLiteral("delivered"); }, 60'000));
    EXPECT_EQ(storedOrder(app, id)->status, QStringLiteral("delivered"));
    EXPECT_EQ(orderPaidCents(app, id), kRoad.paidAfterDeliveryCents);
    EXPECT_EQ(debtCents(*ayse), 0);
    EXPECT_DOUBLE_EQ(stockOf(kTeaBarcode), kRoad.teaAfterRevision);
    QStringList printed = receiptTexts(2);
    ASSERT_EQ(printed.size(), 2) << "no delivery receipt";
    const std::vector<const char*> revisedLines{R"(S\.No: #SP-000001 +\d\d\.\d\d\.\d\d)", R"(Mus\.: AYSE YILMAZ)",
                                                R"(3 x 87\.40 +262\.20)", R"(GENEL TOPLAM +262\.20 TL)"};
    expectLines(printed[1], revisedLines, "the delivery receipt");
    EXPECT_FALSE(printed[1].contains(QStringLiteral("Kalan Borc"))) << printed[1].toStdString();

    ASSERT_TRUE(details.printReceipt(*page));
    printed = receiptTexts(3);
    ASSERT_EQ(printed.size(), 3) << "the title bar's print reached no printer";
    expectLines(printed[2], revisedLines, "the title bar's receipt");
    EXPECT_FALSE(printed[2].contains(QStringLiteral("Kalan Borc"))) << printed[2].toStdString();
    app.shotWithDialog(QStringLiteral("47_details_delivered"));
    // The cloud has the delivered order, and what it sends back moves no stock.
    EXPECT_TRUE(app.waitForSyncedOutbox());
    EXPECT_DOUBLE_EQ(stockOf(kTeaBarcode), kRoad.teaAfterRevision);

    ASSERT_TRUE(details.refund(*page, 2, QStringLiteral("Kusurlu ürün"), QStringLiteral("balance")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return debtCents(*ayse) == kRoad.debtAfterRefundCents; }, 60'000))
        << "Ayşe owes " << debtCents(*ayse) << " kuruş after the refund";
    EXPECT_TRUE(QTest::qWaitFor([&] { return stockOf(kTeaBarcode) == kRoad.teaAfterRefund; }, 60'000))
        << stockOf(kTeaBarcode) << " teas in stock after the refund";
    stored = storedOrder(app, id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, QStringLiteral("partially_refunded"));
    EXPECT_EQ(orderTotalCents(*stored), kRoad.revisedTotalCents);
    app.shotWithDialog(QStringLiteral("47_details_refunded"));
    ASSERT_TRUE(steps.closeOrder(*page));
    ASSERT_TRUE(app.backToTab());
}

// A second order's figures: 1 tea = 87,40; 40,00 in cash, 47,40 on Ayşe's account; 19 teas left.
// Its deletion cancels it first: the charge of 87,40 is taken off her account and the 40,00 she
// paid is credited to it, so she is 40,00 in credit; the tea goes back, 20 in stock.
struct DayDeletedOrderFigures {
    std::int64_t totalCents = 8740;
    std::int64_t debtCents = 4740;
    double teaAfterOrder = 19;
    std::int64_t debtAfterDeleteCents = -4000;
    double teaAfterDelete = 20;
};
const DayDeletedOrderFigures kDeleted;

TEST_P(DayOrderDetailsTest, BelowNineHundredPixelsAndByItsRouteTheDetailsArePagesAndANewOrderIsDeleted) {
    ASSERT_TRUE(startShopWithProducts());
    DayDriver& app = *app_;
    const std::optional<QString> ayse = ayseThroughForm(app);
    ASSERT_TRUE(ayse);
    DayOrderSteps steps(app);
    DayOrderDetailsSteps details(app, steps);
    const std::optional<OrderEntity> created = orderTeasForAyse(app, steps, 1, QStringLiteral("40"));
    ASSERT_TRUE(created);
    const QString id = created->id;
    EXPECT_EQ(orderTotalCents(*created), kDeleted.totalCents);
    EXPECT_EQ(debtCents(*ayse), kDeleted.debtCents);
    EXPECT_DOUBLE_EQ(stockOf(kTeaBarcode), kDeleted.teaAfterOrder);
    const QString detailLocation = QStringLiteral("/orders/detail/") + id;

    // One pixel below the breakpoint the card pushes the page over the window, still with "Kapat".
    app.window()->resize(OrderDetailsPage::dialogBreakpoint - 1, RoadDriver::kWindowSize.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.window()->width() == OrderDetailsPage::dialogBreakpoint - 1; }, 60'000));
    OrderDetailsPage* pushed = steps.openOrder(id);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->window(), app.window()) << "below 900 px the details are not a page";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.location() == detailLocation; }, 60'000)) << app.location().toStdString();
    EXPECT_TRUE(pushed->isModal());
    EXPECT_NE(pushed->findChild<QToolButton*>(QStringLiteral("closeButton")), nullptr);
    app.shot(QStringLiteral("48_details_narrow_page"));
    ASSERT_TRUE(steps.closeOrder(*pushed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.location() == QStringLiteral("/orders"); }, 60'000)) << app.location().toStdString();

    // Its route, in the wide window: the page form with the back arrow.
    app.window()->resize(RoadDriver::kWindowSize);
    const std::shared_ptr<Router> router = app.container().read(routerProvider);
    (void)router->push(detailLocation);
    OrderDetailsPage* page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        page = qobject_cast<OrderDetailsPage*>(router->currentPage());
        return page && page->isVisible() && page->shownOrder() && page->stepper();
    }, 60'000)) << "the route opened no order page: " << app.location().toStdString();
    EXPECT_EQ(app.location(), detailLocation);
    EXPECT_EQ(page->orderId(), id);
    EXPECT_FALSE(page->isModal());
    EXPECT_EQ(page->window(), app.window());
    EXPECT_EQ(page->findChild<QToolButton*>(QStringLiteral("closeButton")), nullptr);
    EXPECT_NE(page->findChild<QPushButton*>(QStringLiteral("backButton")), nullptr) << "the routed page has no back arrow";
    app.shot(QStringLiteral("48_details_routed_page"));

    ASSERT_TRUE(details.deleteOrder(*page));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !storedOrder(app, id).has_value(); }, 60'000)) << "the order is still stored";
    EXPECT_TRUE(QTest::qWaitFor([&] { return debtCents(*ayse) == kDeleted.debtAfterDeleteCents; }, 60'000))
        << "Ayşe owes " << debtCents(*ayse) << " kuruş after the deletion";
    EXPECT_DOUBLE_EQ(stockOf(kTeaBarcode), kDeleted.teaAfterDelete);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.location() == QStringLiteral("/orders"); }, 60'000)) << app.location().toStdString();
    OrdersPage* list = steps.openOrdersTab();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->rows()->rowCount() == 0; }, 60'000)) << "the orders tab still lists the order";
    app.shot(QStringLiteral("48_details_deleted"));
}

INSTANTIATE_TEST_SUITE_P(Engines, DayOrderDetailsTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing
