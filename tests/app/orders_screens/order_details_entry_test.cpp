/*
 * Exercises the ways into an order's details, the delivery receipt and the code scanner with real
 * widgets, a signed-in user and the till's print queue. Dialogs run as coroutines or by signals,
 * so a test starts one, lets the event loop turn with settle(), finds the dialog by its object
 * name and acts on it with mouse and keys. signIn() replaces the container, so whatever was read
 * from the old one, such as the router, must be read again afterwards. Stored orders outlive that
 * change because they are in the database.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/orders/order_till_fixture.h"
#include "config/router.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "domain/models/user_role.h"
#include "presentation/pages/order_details/order_details_entry.h"
#include "presentation/pages/order_details/order_details_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/card_over_backdrop_frame.h"
#include "presentation/widgets/home/qr_order_scanner_dialog.h"
#include "providers/auth_providers.h"
#include "providers/order_providers.h"
#include "platform/guarded_task_runner.h"
#include "support/list_container_products.h"
#include "support/run_task.h"
#include "providers/product_repository_providers.h"

namespace korvala::testing {
namespace {

class OrderDetailsEntryTest : public OrderTillTest {
protected:
    void SetUp() override {
        OrderTillTest::SetUp();
        signIn(UserRole::owner, {});
    }
    // Dialogs left open are ended while the container they work with still exists; the base tears
    // it down afterwards. The events are run in between so that coroutines waiting for a dialog
    // can finish.
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->done(0);
        }
        settle();
        OrderTillTest::TearDown();
    }
    // The user is fixed by an override, so changing roles means building the till's container
    // again.
    void signIn(UserRole role, QStringList permissions) {
        AuthUser user;
        user.id = QStringLiteral("u-1");
        user.name = QStringLiteral("Gülşen Öztürk");
        user.role = role;
        user.permissions = std::move(permissions);
        rebuildTill({currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user))});
    }
    // Several rounds, because work done in one round may post events that the next has to deliver.
    static void settle() {
        for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    }
    // Hidden dialogs are passed over, so one that was closed but not yet deleted does not count as
    // shown.
    static QDialog* shownDialog(const QString& name) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog && dialog->isVisible() && dialog->objectName() == name) return dialog;
        }
        return nullptr;
    }
    // The newest print job by row id, whether or not it has been printed yet; an empty value when
    // there is none.
    Json lastReceipt() {
        const auto row = db().queryOne(QStringLiteral("SELECT payload_json FROM print_jobs ORDER BY rowid DESC LIMIT 1"));
        return row ? parseJson(row->textOr(QStringLiteral("payload_json"))) : Json();
    }
};

// The width of the window decides the form: from 900 pixels a dialog, at 899 a page pushed on the
// router. The right to see orders is checked before either.
TEST_P(OrderDetailsEntryTest, TheDetailsOpenAsADialogFrom900PixelsAndOnlyForWhoMaySeeOrders) {
    seeded(QStringLiteral("e1"), QStringLiteral("ready"), 0);
    QWidget window;
    window.resize(900, 700);
    window.show();
    bool isEnded = false;
    // A coroutine lambda's captures stay in the lambda object, while its parameters are copied
    // into the coroutine frame. Everything it needs is therefore passed in, and isEnded turns true
    // only once show() has returned.
    auto run = [](QWidget* context, ProviderContainer* container, bool* ended) -> QCoro::Task<> {
        co_await OrderDetailsPage::show(context, *container, QStringLiteral("e1"));
        *ended = true;
    };
    GuardedTaskRunner::start(&window, run(&window, &container(), &isEnded), QStringLiteral("test"));
    settle();
    QDialog* dialog = shownDialog(QStringLiteral("orderDetailsDialog"));
    ASSERT_NE(dialog, nullptr);
    auto* page = dialog->findChild<OrderDetailsPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isModal());
    // At 900 pixels the card may be narrower than its maximum; at 1280 below it must reach it
    // exactly.
    EXPECT_LE(page->width(), OrderDetailsPage::dialogMaxWidth);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("closeButton")), nullptr);
    // The dialog is left by its close button, so a back button would be a second way out.
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("backButton")), nullptr);
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isEnded; }, 60'000));

    // Wider, a click beside the card closes it.
    window.resize(1280, 900);
    // The style sheet belongs to the whole application, so the old one is kept and put back after
    // the picture is taken.
    const QString previousSheet = qApp->styleSheet();
    qApp->setStyleSheet(AppStyleSheet::build(PosColorPalette::light(), 1.0));
    isEnded = false;
    GuardedTaskRunner::start(&window, run(&window, &container(), &isEnded), QStringLiteral("test"));
    settle();
    dialog = shownDialog(QStringLiteral("orderDetailsDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<OrderDetailsPage*>()->width(), OrderDetailsPage::dialogMaxWidth);
    {
        // The card paints its own ground: its title row must not stand on the backdrop.
        auto* frame = dialog->findChild<CardOverBackdropFrame*>();
        const QImage shown = frame->grab().toImage();
        // A point just inside the card, 24 right and 6 down from its corner, above the title text.
        const QPoint aboveTheTitle = frame->card()->geometry().topLeft() + QPoint(24, 6);
        EXPECT_EQ(shown.pixelColor(aboveTheTitle).alpha(), 255);
        // The pixel at (3, 3) lies on the backdrop. Equal colours would mean that the card had not
        // painted its ground.
        EXPECT_NE(shown.pixelColor(aboveTheTitle), shown.pixelColor(3, 3));
    }
    qApp->setStyleSheet(previousSheet);
    // The same backdrop point as above, so this click falls on the frame beside the card.
    QTest::mouseClick(dialog->findChild<CardOverBackdropFrame*>(), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isEnded; }, 60'000));

    // At 899 the page is pushed instead, in its modal form.
    const std::shared_ptr<Router> router = container().read(routerProvider);
    // The route has to be registered and the router started before show() can push the page onto
    // it.
    registerOrderDetailsPage(*router, container());
    router->start();
    settle();
    window.resize(899, 700);
    isEnded = false;
    GuardedTaskRunner::start(&window, run(&window, &container(), &isEnded), QStringLiteral("test"));
    settle();
    EXPECT_EQ(shownDialog(QStringLiteral("orderDetailsDialog")), nullptr);
    EXPECT_EQ(router->location(), QStringLiteral("/orders/detail/e1"));
    auto* pushed = router->widget()->findChild<OrderDetailsPage*>();
    ASSERT_NE(pushed, nullptr);
    EXPECT_TRUE(pushed->isModal());
    // Closing the pushed page must also end the awaited show(), just as closing the dialog does.
    pushed->requestClose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isEnded; }, 60'000));

    // Without the right to see orders: the refusal, no details.
    signIn(UserRole::cashier, {QStringLiteral("sales:create")});
    window.resize(1280, 720);
    isEnded = false;
    GuardedTaskRunner::start(&window, run(&window, &container(), &isEnded), QStringLiteral("test"));
    settle();
    // The call returns at once while the refusal is still on screen, so the caller does not wait
    // for it; TearDown ends that dialog.
    EXPECT_TRUE(isEnded);
    EXPECT_EQ(shownDialog(QStringLiteral("orderDetailsDialog")), nullptr);
    EXPECT_NE(shownDialog(QStringLiteral("accessDeniedDialog")), nullptr);
}

// An item whose name equals its product id counts as unnamed and is looked up: "p1" is printed as
// "Fındık". If the product is gone, the id "gone" is printed, and with no name at all the word
// "Ürün".
TEST_P(OrderDetailsEntryTest, TheDeliveryReceiptNamesItsItemsAndItsCustomer) {
    OrderEntity order = seeded(QStringLiteral("r1"), QStringLiteral("delivered"), 100);
    struct Case {
        const char* name;
        Json item;
        const char* printed;
    };
    const Case cases[] = {
        {"named by its id, product known", Json{{"product_id", "p1"}, {"product_name", "p1"}, {"quantity", 1}, {"unit_price", 50.0}}, "Fındık"},
        {"named by its id, product gone", Json{{"product_id", "gone"}, {"product_name", "gone"}, {"quantity", 1}, {"unit_price", 5.0}}, "gone"},
        {"no name, product gone", Json{{"product_id", "gone"}, {"quantity", 1}, {"unit_price", 5.0}}, "Ürün"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changes the entity in memory only; the receipt is made from what is passed in, not from
        // the stored order.
        order.items = {c.item};
        ASSERT_TRUE(runTask(triggerOrderDeliveryPrint(&container(), order, MoneyCents(10000))));
        const std::string dumped = lastReceipt().dump();
        // The quotes are part of the search, so the name must be a complete JSON string and not a
        // piece of a longer one.
        EXPECT_NE(dumped.find(std::string("\"") + c.printed + "\""), std::string::npos) << dumped;
    }

    // A walk-in order: its own name on the receipt; without a name, no customer.
    OrderEntity walkIn = order;
    // Without a customer id there is no record to look up, so the name has to come from the order
    // itself.
    walkIn.customerId.clear();
    walkIn.customerName = QStringLiteral("Kapıdan Gelen Ali");
    walkIn.customerPhone = QStringLiteral("05551112233");
    ASSERT_TRUE(runTask(triggerOrderDeliveryPrint(&container(), walkIn, std::nullopt)));
    EXPECT_NE(lastReceipt().dump().find("Kapıdan Gelen Ali"), std::string::npos);
    // The phone number stays set; the missing name is what is tested. lastReceipt() reads the
    // newest job, so the receipt before it, which has the name, does not interfere.
    walkIn.customerName.reset();
    ASSERT_TRUE(runTask(triggerOrderDeliveryPrint(&container(), walkIn, std::nullopt)));
    EXPECT_EQ(lastReceipt().dump().find("Kapıdan Gelen Ali"), std::string::npos);
}

// Covers three outcomes of a scan: an unknown code leaves the dialog open with an error, an order
// code opens the order and closes the dialog, and a product code is announced.
TEST_P(OrderDetailsEntryTest, TheScannerFindsByHandScannerAndSaysWhatItCouldNotFind) {
    seeded(QStringLiteral("q1"), QStringLiteral("ready"), 0);
    runTask(controller()->refresh(true));
    QWidget window;
    window.resize(1280, 720);
    window.show();
    QStringList opened;
    QList<AppNotice> notices;
    QrOrderScannerDialog::Options options;
    // The prefixes show which of the two callbacks was called, so an order opened as a sale would
    // fail the comparison.
    options.openOrder = [&](const QString& id) { opened << QStringLiteral("order:") + id; };
    options.openSale = [&](const QString& id) { opened << QStringLiteral("sale:") + id; };
    options.notify = [&](AppNotice notice) { notices << notice; };
    auto* dialog = new QrOrderScannerDialog(&window, container(), options);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing, and this pointer then becomes null, which is how the
    // test sees that it has gone.
    const QPointer<QrOrderScannerDialog> guard(dialog);
    dialog->open();
    // The field can hold the keyboard focus only in an active window, and the typed keys depend on
    // it.
    dialog->activateWindow();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), dialog->field());
    EXPECT_FALSE(dialog->isCameraOn());

    // A scanner types fast and ends with Enter; the field is shut while the search runs.
    QTest::keyClicks(dialog->field(), QStringLiteral("yok-kod"), Qt::NoModifier, 5);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    // Has to be checked before settle(), which lets the search finish and opens the field again.
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->field()->isEnabled());
    settle();
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("\"yok-kod\" koduna ait sipariş veya satış bulunamadı."));
    // The focus must return by itself, since a hand scanner types into whatever has it.
    EXPECT_EQ(QApplication::focusWidget(), dialog->field());

    dialog->field()->clear();
    EXPECT_FALSE(dialog->findButton()->isEnabled());
    // Of the three parts between the bars, the middle one is the id that reaches openOrder.
    QTest::keyClicks(dialog->field(), QStringLiteral("order|q1|100.00"), Qt::NoModifier, 5);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guard; }, 60'000));
    // One entry in all, so the unknown code before it opened nothing.
    EXPECT_EQ(opened, QStringList({QStringLiteral("order:q1")}));

    // A product is announced, with the way to the sales screen.
    container().read(productRepositoryProvider)->create(product(QStringLiteral("8690001"), QStringLiteral("Fındık Ezmesi"), 42.5));
    auto* second = new QrOrderScannerDialog(&window, container(), options);
    second->setAttribute(Qt::WA_DeleteOnClose);
    second->open();
    settle();
    // Blanks and the carriage return a scanner may send are stripped before the lookup, so the
    // product "8690001" is found.
    second->submit(QStringLiteral(" 8690001\r"));
    settle();
    // The first notice of the whole test: neither the failed scan nor the opened order raised one.
    ASSERT_EQ(notices.size(), 1);
    // The price 42.5 is shown the Turkish way, with a comma and two decimals.
    EXPECT_EQ(notices.front().text, QStringLiteral("Ürün bulundu: Fındık Ezmesi (42,50 ₺)"));
    ASSERT_TRUE(notices.front().action);
    EXPECT_EQ(notices.front().action->label, QStringLiteral("Satışa Git"));
    EXPECT_TRUE(notices.front().isPersistent);
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderDetailsEntryTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
