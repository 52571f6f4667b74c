/*
 * Drives the shop application through its own widgets in two order scenarios, run against both
 * engines named at the end. A test starts a shop with products and a customer, walks the order
 * wizard step by step through DayOrderSteps, and compares what the screens show with figures
 * worked out by hand. The same figures are then looked for in the saved order, the customer's debt
 * and, in the first scenario, the stock, the slips, the cloud's changes and the day's cash page.
 * The order of the steps matters, since later checks build on what earlier ones left behind.
 * Results that arrive late are polled with qWaitFor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <iostream>

#include "config/number_formatting.h"
#include "day_closing_steps.h"
#include "day_driver.h"
#include "day_fixture.h"
#include "day_order_steps.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/cash_out_controller.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/pages/end_of_day_cash_panel.h"
#include "presentation/pages/end_of_day_orders_and_receivables.h"
#include "presentation/pages/end_of_day_page.h"
#include "presentation/pages/order_details/cash_out_sheet.h"
#include "presentation/pages/order_details/order_details_page.h"
#include "presentation/pages/order_details/status_stepper.h"
#include "presentation/pages/orders/order_creation_cart_step.h"
#include "presentation/pages/orders/order_creation_checkout_step.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/pages/orders/order_creation_product_step.h"
#include "presentation/pages/orders/order_product_grid.h"
#include "presentation/pages/orders/orders_list_view.h"
#include "presentation/widgets/product_filter_summary.h"
#include "presentation/pages/orders_page.h"
#include "providers/order_detail_providers.h"
#include "providers/printing_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "support/test_paths.h"
#include "support/tspl_lines.h"
#include "infrastructure/repositories/repository_sql.h"

namespace korvala::testing {

// Reads the orders through the running app's container afresh on each call, so a poll sees an
// order as soon as it is stored. The list comes back by value and does not change under a caller
// who keeps it.
class DayOrderTest : public DayTest {
protected:
    std::vector<OrderEntity> orders() const {
        return app_->container().read(orderRepositoryProvider)->findFiltered(OrderListFilter{});
    }
};

namespace {

// The order's figures, worked out by hand.
//   Tea 87,40 a piece, 20 in stock; hazelnut 240,00 a kilo, 50 kg in stock; Ayşe owes nothing.
//   The order for Ayşe: 3 tea = 262,20; 1,25 kg hazelnut = 300,00; total 562,20.
//   Down payment in the wizard's mixed split: 200,00 in cash, the rest 362,20 on her account:
//   the order is saved "Kısmi Ödeme" and her debt is 362,20 at once.
//   Stock moves when the order is saved, on both engines: tea 17, hazelnut 48,75; the
//   delivery moves none.
//   Delivered through the cash-out: the rest 362,20 in cash; her debt back to 0, the order
//   paid 562,20 in all.
//   Slips: the order's receipt (the split, the debt left) and its package label at the label
//   printer; the delivery receipt (paid in full in cash).
//   The day's cash page: 200,00 + 362,20 = 562,20 expected in the drawer ("Sipariş Kaporası"
//   200,00 and "Sipariş Tahsilatı" 362,20), all of it under "Teslimat Nakit"; no receivable is
//   left open and nothing was collected on an account.
struct DayOrderFigures {
    // Amounts are whole cents, so sums and comparisons are exact: 3 x 8740 + 1.25 x 24000 = 26220
    // + 30000 = 56220.
    std::int64_t totalCents = 56220;
    std::int64_t downPaymentCents = 20000;
    std::int64_t restCents = 36220;
    std::int64_t debtAfterOrderCents = 36220;
    std::int64_t debtAfterDeliveryCents = 0;
    // Stock is a double because the hazelnut is sold by weight: 20 - 3 = 17 and 50 - 1.25 = 48.75.
    double teaStock = 17;
    double hazelnutStock = 48.75;
    // The sum of both payments once the order is delivered, 20000 + 36220, and not just the part
    // taken at the door.
    std::int64_t paidAtDeliveryCents = 56220;
    std::int64_t drawerCents = 56220;
};
const DayOrderFigures kOrder;

// Expected texts come from the app's own formatter, so a comparison with a label checks the amount
// and leaves the way money is written out of it.
QString dayOrderMoney(std::int64_t cents) { return NumberFormatting::kurusToTurkishCurrency(cents); }

// ASSERT stops the test where later lines need the result, such as a pointer they follow or a
// wizard step they stand on. EXPECT records a wrong figure and lets the day go on, so one run can
// report several.
TEST_P(DayOrderTest, AnOrderWithADownPaymentDeliveredAndPaidInFull) {
    ASSERT_TRUE(startShopWithProducts());
    DayDriver& app = *app_;
    ASSERT_TRUE(app.addCustomerThroughForm(kCustomer));
    std::optional<CustomerEntity> customer;
    // The lambda fills customer while it polls. Once the wait succeeds the optional is known to
    // hold a value, which the later customer->id relies on.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const CustomerEntity& known : app.container().read(customerRepositoryProvider)->findAll()) {
            if (known.name == kCustomerName) customer = known;
        }
        return customer.has_value();
    }, 60'000));
    // The starting point for the debt checks: from 0, the 36220 found after the order can come
    // from that order alone.
    EXPECT_EQ(debtCents(customer->id), 0);
    DayOrderSteps steps(app);

    // The wizard from the orders tab: Ayşe, two teas by Space on their tile and one scanned, the hazelnut
    // through the weight dialog, a note, then the down payment in the mixed split.
    OrderCreationView* wizard = steps.openNewOrder();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(steps.pickCustomer(*wizard, kCustomerName));
    // The result of pressMain is compared with the step the wizard should now stand on: 1 for the
    // products, 2 for the cart, 3 for the checkout. A press that does not move on ends the test
    // here, before the next step's widgets are used.
    ASSERT_EQ(steps.pressMain(*wizard), 1);
    ASSERT_TRUE(steps.tapTile(*wizard, kTeaBarcode, 2));
    // The third tea by the hand scanner.
    ASSERT_TRUE(steps.scanIntoWizard(*wizard, kTeaBarcode));
    // The scan has to raise the tea's existing line from 2 to 3, not start a second line. The
    // empty check comes first because front() on an empty container is undefined.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !wizard->state().cart().empty() && wizard->state().cart().front().second == 3;
    }, 60'000)) << "the scanned tea did not join the cart";
    // The weight is typed with a decimal comma, as a Turkish user would, and has to reach the cart
    // as the number 1.25.
    ASSERT_TRUE(steps.addWeighed(*wizard, kHazelnutBarcode, QStringLiteral("1,25")));
    // The bar's button takes its new width on the next turn.
    QTest::qWait(100);
    app.shotWithDialog(QStringLiteral("45_order_02_products"));
    QStringList cart;
    // Joining each line as id=quantity puts the products, their quantities and their order into
    // one comparison. QString::number writes a whole 3 as "3" and the weight as "1.25", with a
    // point whatever the language.
    for (const auto& line : wizard->state().cart()) cart << line.first.id + u'=' + QString::number(line.second);
    EXPECT_EQ(cart, (QStringList{kTeaBarcode + QStringLiteral("=3"), kHazelnutBarcode + QStringLiteral("=1.25")}));
    ASSERT_EQ(steps.pressMain(*wizard), 2);
    ASSERT_TRUE(steps.typeNote(*wizard, QStringLiteral("Akşam 18'de gelecek")));
    EXPECT_EQ(wizard->cartStep()->totalValue()->text(), dayOrderMoney(kOrder.totalCents));
    app.shotWithDialog(QStringLiteral("45_order_04_cart"));
    ASSERT_EQ(steps.pressMain(*wizard), 3);
    EXPECT_EQ(wizard->checkoutStep()->totalValue()->text(), dayOrderMoney(kOrder.totalCents));
    // Only the cash part is typed. The wizard has to work out the rest itself: 562,20 - 200,00 =
    // 362,20 goes on the account.
    ASSERT_TRUE(steps.splitCashAndAccount(*wizard, QStringLiteral("200")));
    EXPECT_EQ(wizard->state().karmaDebtText, QStringLiteral("362,20"));
    EXPECT_EQ(wizard->checkoutStep()->model().paidAmount().value(), kOrder.downPaymentCents);
    // A fresh shop has the package label off; the order asks for one.
    EXPECT_TRUE(wizard->state().printReceipt);
    // The click flips the toggle, so it is made only while the label is off; on a label already
    // chosen it would switch it off. The check after it holds for both starting points.
    if (!wizard->state().printLabel) QTest::mouseClick(wizard->checkoutStep()->labelChoice()->toggle(), Qt::LeftButton);
    EXPECT_TRUE(wizard->state().printLabel);
    ASSERT_TRUE(steps.confirmOrder(*wizard));
    app.shot(QStringLiteral("45_order_06_saved"));

    // The wait asks for exactly one order, so a confirmation that stored two would time out here
    // as surely as one that stored none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders().size() == 1; }, 60'000));
    // A copy, because the list returned by orders() is gone at the end of this line. It keeps the
    // order as first saved; the later delivered status is therefore read from the page, the cloud
    // and the list, not from here.
    const OrderEntity order = orders().front();
    EXPECT_EQ(order.customerId, customer->id);
    EXPECT_EQ(order.status, QStringLiteral("created"));
    EXPECT_EQ(order.notes.value_or(QString()), QStringLiteral("Akşam 18'de gelecek"));
    // The total is scaled to cents and rounded, since a decimal such as 562.20 has no exact binary
    // form and the product may land a hair beside 56220.
    EXPECT_EQ(qRound64(order.totalAmount() * 100), kOrder.totalCents);
    EXPECT_EQ(debtCents(customer->id), kOrder.debtAfterOrderCents);
    EXPECT_DOUBLE_EQ(stockOf(kTeaBarcode), kOrder.teaStock);
    EXPECT_DOUBLE_EQ(stockOf(kHazelnutBarcode), kOrder.hazelnutStock);

    // The order's receipt at the receipt printer, its package label at the label printer.
    QStringList printed;
    // The assignment inside the check keeps the texts for the lines below. At least one is asked
    // for first and exactly one next, so a missing receipt and a surplus one fail with different
    // messages.
    ASSERT_GE((printed = receiptTexts(1)).size(), 1) << "no order receipt printed";
    ASSERT_EQ(printed.size(), 1);
    // The patterns are regular expressions: " +" takes up the padding between name and amount, and
    // the digits after the order number match whatever day the test runs. On paper the text is
    // plain ASCII with decimal points, so Ayşe is looked for as AYSE and 562,20 as 562\.20.
    expectLines(printed[0],
                {R"(S\.No: #SP-000001 +\d\d\.\d\d\.\d\d)", R"(Mus\.: AYSE YILMAZ)", R"(Not\.: Aksam 18'de gelecek)",
                 R"(3 x 87\.40 +262\.20)", R"(1\.25 x 240\.00 +300\.00)", R"(GENEL TOPLAM +562\.20 TL)",
                 R"(Odenen \(Karma\): +200\.00 TL)", R"(- Nakit: +200\.00 TL)", R"(- Vadeli \(Borc\): +362\.20 TL)",
                 R"(Kalan Borc: +362\.20 TL)"},
                "the order's receipt");
    QStringList labels;
    // The poll leaves the files it found in labels. The printer's errors are added to the message
    // only when the wait fails.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(labels = jobFiles(QStringLiteral("label-jobs"), QStringLiteral(".bin"))).isEmpty(); }, 60'000))
        << "no package label printed\n" << labels_->errors().toStdString();
    ASSERT_EQ(labels.size(), 1);
    QFile labelFile(labels[0]);
    ASSERT_TRUE(labelFile.open(QIODevice::ReadOnly));
    const QStringList commands = tsplCommands(labelFile.readAll());
    // In TSPL the label is set up and drawn first and PRINT sends it out, so PRINT has to be the
    // last command, here for a single label. The size may stand anywhere before it.
    EXPECT_TRUE(commands.contains(QStringLiteral("SIZE 50 mm,30 mm")) && commands.endsWith(QStringLiteral("PRINT 1,1")))
        << commands.join(u'|').toStdString();
    // Cutting four characters takes off ".bin", so "x.bin" leads to the picture "x-1.png" beside
    // it. The copy is there to be looked at with the screenshots; no check depends on it.
    QFile::copy(labels[0].chopped(4) + QStringLiteral("-1.png"), buildPath(QStringLiteral("screens/day/45_order_06_label.png")));
    // The stored job is read as well, because its payload gives the label's content as named
    // fields, which the printer commands above are not searched for.
    const std::vector<Json> labelJobs = queryMaps(*app.container().read(printingDbGatewayProvider),
                                                  QStringLiteral("SELECT payload_json FROM print_jobs WHERE kind = 'orderLabel'"));
    ASSERT_EQ(labelJobs.size(), 1u);
    const Json label = parseJson(jsonString(labelJobs[0], "payload_json"));
    EXPECT_EQ(jsonString(label, "orderNo"), QStringLiteral("SP-000001"));
    EXPECT_EQ(jsonString(label, "customerName"), kCustomerName);
    // A payload without items falls back to an empty array and fails as 0 against 2. The count is
    // of cart lines, tea and hazelnut, not of pieces.
    EXPECT_EQ(label.value("items", Json::array()).size(), 2u);

    // Its page from the card on the orders tab: prepared, ready with the debt box, then the
    // delivery through the cash-out, the rest in cash.
    OrderDetailsPage* details = steps.openOrder(order.id);
    ASSERT_NE(details, nullptr);
    app.shotWithDialog(QStringLiteral("45_order_08_details"));
    // The order passes through both states in turn, since the debt box is expected once it is
    // ready.
    ASSERT_TRUE(steps.moveTo(*details, QStringLiteral("preparing")));
    ASSERT_TRUE(steps.moveTo(*details, QStringLiteral("ready")));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return details->stepper() && details->stepper()->debtBox() && details->stepper()->debtBox()->isVisible();
    }, 60'000)) << "no debt box on the ready order";
    const auto shownValue = [&](const QString& name) {
        auto* label = details->findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(shownValue(QStringLiteral("value:Ödeme Yöntemi")), QStringLiteral("Kısmi Ödeme"));
    EXPECT_EQ(shownValue(QStringLiteral("value:Ödenen Miktar")), dayOrderMoney(kOrder.downPaymentCents));
    EXPECT_EQ(shownValue(QStringLiteral("value:Kalan Borç")), dayOrderMoney(kOrder.restCents));
    EXPECT_EQ(shownValue(QStringLiteral("total:Toplam")), dayOrderMoney(kOrder.totalCents));
    app.shotWithDialog(QStringLiteral("45_order_09_ready"));
    // This opens the sheet without settling anything. What is left to pay is checked on the
    // controller and on the label before takeRestInCash settles it.
    CashOutSheet* sheet = steps.deliverThroughCashOut(*details);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->controller().remainingAmount().value(), kOrder.restCents);
    auto* remaining = sheet->findChild<QLabel*>(QStringLiteral("remainingAmount"));
    EXPECT_EQ(remaining ? remaining->text() : QString(), dayOrderMoney(kOrder.restCents));
    app.shotWithDialog(QStringLiteral("45_order_10_cash_out"));
    ASSERT_TRUE(steps.takeRestInCash(*sheet));
    // The open page is polled rather than the repository, so the wait also shows that the page
    // follows the change. It may have no order to show for a moment, hence the null check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return details->shownOrder() && details->shownOrder()->status == QStringLiteral("delivered"); }, 60'000));
    app.shotWithDialog(QStringLiteral("45_order_11_delivered"));
    EXPECT_EQ(debtCents(customer->id), kOrder.debtAfterDeliveryCents);
    EXPECT_EQ(app.container().read(orderPaymentInfoProvider.of(order.id))->totalPaid.value(), kOrder.paidAtDeliveryCents);
    // The same figures as after saving. Had the delivery taken the goods a second time, the stock
    // would read 14 and 47.5.
    EXPECT_DOUBLE_EQ(stockOf(kTeaBarcode), kOrder.teaStock);
    EXPECT_DOUBLE_EQ(stockOf(kHazelnutBarcode), kOrder.hazelnutStock);

    // The delivery receipt: the whole order, paid in full.
    ASSERT_GE((printed = receiptTexts(2)).size(), 2) << "no delivery receipt printed";
    ASSERT_EQ(printed.size(), 2);
    expectLines(printed[1],
                {R"(S\.No: #SP-000001 +\d\d\.\d\d\.\d\d)", R"(Mus\.: AYSE YILMAZ)", R"(3 x 87\.40 +262\.20)",
                 R"(1\.25 x 240\.00 +300\.00)", R"(GENEL TOPLAM +562\.20 TL)", R"(Odenen \(Nakit\): +562\.20 TL)"},
                "the delivery receipt");
    // The first receipt did carry this line with 362.20, so its absence shows that the delivery
    // receipt was made from the settled debt.
    EXPECT_FALSE(printed[1].contains(QStringLiteral("Kalan Borc"))) << printed[1].toStdString();
    ASSERT_TRUE(steps.closeOrder(*details));

    // The cloud holds the one order, delivered.
    ASSERT_TRUE(app.waitForSyncedOutbox());
    QStringList held;
    std::optional<StoredChange> lastOrderChange;
    // An order may have several changes, one after another, and the loop keeps the last of them.
    // All must carry the same id, so a second order would show up here. The entity types gathered
    // in held serve the failure message.
    for (const StoredChange& change : standinChanges(dataPath(QStringLiteral("cloud.sqlite")), app.companyId())) {
        held << change.entityType;
        if (change.entityType == QStringLiteral("order")) {
            EXPECT_EQ(change.entityId, order.id);
            lastOrderChange = change;
        }
    }
    ASSERT_TRUE(lastOrderChange) << "the cloud holds no order: " << held.join(u' ').toStdString();
    EXPECT_EQ(jsonString(lastOrderChange->payload, "status"), QStringLiteral("delivered"));

    // The orders tab shows it delivered; the day's cash page counts its cash.
    OrdersPage* list = steps.openOrdersTab();
    ASSERT_NE(list, nullptr);
    // The list may be filled or refreshed late, so the row is looked up again at each poll. Until
    // the order is in it, the answer is no and the wait goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int row = 0; row < list->rows()->rowCount(); ++row) {
            const OrderEntity* shown = list->rows()->orderAt(row);
            if (shown && shown->id == order.id) return shown->status == QStringLiteral("delivered");
        }
        return false;
    }, 60'000)) << "the orders tab does not show the order delivered";
    app.shot(QStringLiteral("45_order_12_orders_delivered"));
    EndOfDayPage* endOfDay = app.openEndOfDay();
    ASSERT_NE(endOfDay, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return endOfDay->cashPanel()->expectedLabel()->text() == dayOrderMoney(kOrder.drawerCents); }, 60'000));
    app.shot(QStringLiteral("45_order_13_end_of_day"));
    // Read once more after the picture is taken: the wait above can only say that the amount never
    // came, while this comparison prints what the label shows instead.
    EXPECT_EQ(endOfDay->cashPanel()->expectedLabel()->text(), dayOrderMoney(kOrder.drawerCents));
    // The drawer's summary names the down payment and the rest taken at delivery.
    const QStringList cashRows = closingShownTexts(endOfDay->cashPanel());
    for (const QString& shown : {QStringLiteral("Sipariş Kaporası"), dayOrderMoney(kOrder.downPaymentCents),
                                 QStringLiteral("Sipariş Tahsilatı"), dayOrderMoney(kOrder.restCents)}) {
        EXPECT_TRUE(cashRows.contains(shown)) << shown.toStdString() << " not in " << cashRows.join(u'|').toStdString();
    }
    const QStringList lines = endOfDay->operations()->shownLines();
    // Name and amount are one text here, so the pair is checked together. The down payment counts
    // as delivery cash too, which makes it 200,00 + 362,20. The zero lines show that nothing was
    // put down to card, cancellation or receivables.
    for (const QString& line : {QStringLiteral("Teslimat Nakit=") + dayOrderMoney(kOrder.drawerCents),
                                QStringLiteral("Teslimat Kart=") + dayOrderMoney(0), QStringLiteral("İptal Sipariş=0"),
                                QStringLiteral("Yeni Alacak=") + dayOrderMoney(0), QStringLiteral("Tahsil Edilen=") + dayOrderMoney(0)}) {
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " not in " << lines.join(u'|').toStdString();
    }
    ASSERT_TRUE(app.backToTab());
}

// A second order's figures, worked out by hand: 2 tea = 174,80, less 14,80 of discount = 160,00;
// 100,00 in cash, the rest 60,00 on Ayşe's account. The product step is filtered to the
// category, the products in stock, the dearest first: the hazelnut's tile leads.
struct DayFilteredOrderFigures {
    // In cents: 2 x 8740 = 17480, less 1480 leaves 16000, and 10000 in cash leaves 6000 as debt.
    std::int64_t subtotalCents = 17480;
    std::int64_t discountCents = 1480;
    std::int64_t totalCents = 16000;
    std::int64_t debtCents = 6000;
    // Counted from the day the wizard suggests, not from today.
    int deliveryDaysLater = 3;
};
const DayFilteredOrderFigures kFiltered;
// The same texts choose the filter before the restart and, for the sorting, are searched for on
// the button after it.
const QString kSortDearestFirst = QStringLiteral("Fiyat: Yüksekten Düşüğe");
const QString kInStock = QStringLiteral("Stokta");

TEST_P(DayOrderTest, ADiscountAndADeliveryDayAreSavedAndTheFiltersComeBackAfterARestart) {
    ASSERT_TRUE(startShopWithProducts());
    ASSERT_TRUE(app_->addCustomerThroughForm(kCustomer));
    {
        // These steps and the wizard's pointers belong to the first run of the app. The inner
        // scope ends them before startApp brings up the next one.
        DayOrderSteps steps(*app_);
        OrderCreationView* wizard = steps.openNewOrder();
        ASSERT_NE(wizard, nullptr);
        ASSERT_TRUE(steps.pickCustomer(*wizard, kCustomerName));
        ASSERT_EQ(steps.pressMain(*wizard), 1);
        ASSERT_TRUE(steps.filterProducts(*wizard, kCategory, kSortDearestFirst, kInStock));
        OrderCreationProductStep* products = wizard->productStep();
        // The grid may still show its earlier order right after the filter is set, so its first
        // row is polled. Dearest first puts the hazelnut at 240,00 before the tea at 87,40.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const ProductEntity* first = products->model()->rowCount() > 0 ? products->model()->productAt(0) : nullptr;
            return first && first->id == kHazelnutBarcode;
        }, 60'000)) << "the dearest product does not lead the filtered grid";
        // Three choices are in force: the category, the sorting and the stock.
        EXPECT_EQ(products->filterBadge()->text(), QStringLiteral("3"));
        app_->shotWithDialog(QStringLiteral("46_order_filtered"));
        ASSERT_TRUE(steps.tapTile(*wizard, kTeaBarcode, 2));
        ASSERT_EQ(steps.pressMain(*wizard), 2);
        // Noted before the day is moved, as the base for the comparison. The moment is cut down to
        // a local calendar day, so its time of day plays no part, here or when the saved order is
        // checked.
        const QDate suggested = QDateTime::fromMSecsSinceEpoch(wizard->state().deliveryDate.epochMilliseconds()).date();
        const std::optional<QDate> chosen = steps.moveDeliveryDay(*wizard, kFiltered.deliveryDaysLater);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, suggested.addDays(kFiltered.deliveryDaysLater));
        EXPECT_EQ(wizard->cartStep()->deliveryDate()->text(), chosen->toString(QStringLiteral("dd.MM.yyyy")));
        ASSERT_TRUE(steps.discountCart(*wizard, QStringLiteral("14,80")));
        // The subtotal stays as it was before the discount, and the discount is shown with a minus
        // sign: 174,80, -14,80 and 160,00.
        EXPECT_EQ(wizard->cartStep()->subtotalValue()->text(), dayOrderMoney(kFiltered.subtotalCents));
        EXPECT_EQ(wizard->cartStep()->discountValue()->text(), QStringLiteral("-") + dayOrderMoney(kFiltered.discountCents));
        EXPECT_EQ(wizard->cartStep()->totalValue()->text(), dayOrderMoney(kFiltered.totalCents));
        app_->shotWithDialog(QStringLiteral("46_order_cart_discounted"));
        ASSERT_EQ(steps.pressMain(*wizard), 3);
        EXPECT_EQ(wizard->checkoutStep()->totalValue()->text(), dayOrderMoney(kFiltered.totalCents));
        ASSERT_TRUE(steps.splitCashAndAccount(*wizard, QStringLiteral("100")));
        ASSERT_TRUE(steps.confirmOrder(*wizard));

        ASSERT_TRUE(QTest::qWaitFor([&] { return orders().size() == 1; }, 60'000));
        const OrderEntity order = orders().front();
        EXPECT_EQ(qRound64(order.discountAmount * 100), kFiltered.discountCents);
        EXPECT_EQ(qRound64(order.totalAmount() * 100), kFiltered.totalCents);
        // An order may have no delivery day, so its presence is settled before the value is read.
        ASSERT_TRUE(order.expectedDeliveryDate);
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(order.expectedDeliveryDate->epochMilliseconds()).date(), *chosen);
        EXPECT_EQ(debtCents(order.customerId), kFiltered.debtCents);
        ASSERT_TRUE(app_->backToTab());
        // Everything should have left the outbox and the notices should have gone before the app
        // quits. A failed sync is recorded but does not stop the part about the restart.
        EXPECT_TRUE(app_->waitForSyncedOutbox());
        app_->settleNotices();
    }

    // The shop quits and starts again on the same files: the product step opens filtered as it
    // was left.
    DayDriver& again = startApp();
    QString shown;
    // The app may come back signed in on the home page or ask for the password again; both are
    // accepted. The poll leaves the location in shown, which decides the sign-in below.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        shown = again.location();
        return shown == QStringLiteral("/") || shown == QStringLiteral("/login");
    }, 60'000)) << "the restart shows " << shown.toStdString();
    if (shown == QStringLiteral("/login")) {
        ASSERT_TRUE(again.signIn(kShop.email, kShop.password));
    }
    DayOrderSteps steps(again);
    OrderCreationView* wizard = steps.openNewOrder();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(steps.pickCustomer(*wizard, kCustomerName));
    ASSERT_EQ(steps.pressMain(*wizard), 1);
    // No filter is set in this second wizard, so the leading hazelnut, the badge and the chips can
    // come only from what was kept across the restart.
    OrderCreationProductStep* products = wizard->productStep();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const ProductEntity* first = products->model()->rowCount() > 0 ? products->model()->productAt(0) : nullptr;
        return first && first->id == kHazelnutBarcode;
    }, 60'000)) << "the grid lost its order after the restart";
    EXPECT_EQ(products->filterBadge()->text(), QStringLiteral("3"));
    ProductFilterSummary* summary = products->summary();
    // A chip can exist and still be hidden, so presence and visibility are checked apart, the
    // pointer first.
    ASSERT_NE(summary->categoryChip(), nullptr);
    EXPECT_TRUE(summary->categoryChip()->isVisible());
    ASSERT_NE(summary->stockChip(), nullptr);
    EXPECT_TRUE(summary->stockChip()->isVisible());
    EXPECT_TRUE(summary->sortButton()->text().contains(kSortDearestFirst)) << summary->sortButton()->text().toStdString();
    again.shotWithDialog(QStringLiteral("46_order_filters_after_restart"));
    // The wizard is left without confirming, so this second visit places no order.
    ASSERT_TRUE(steps.leaveWizard(*wizard));
}

// Two tests with two engines make four runs, and engineName supplies the ending that tells them
// apart in the report. The figures are shared, so both engines have to arrive at the same amounts.
INSTANTIATE_TEST_SUITE_P(Engines, DayOrderTest, ::testing::Values(Engine::legacy, Engine::core), engineName);

}  // namespace
}  // namespace korvala::testing
