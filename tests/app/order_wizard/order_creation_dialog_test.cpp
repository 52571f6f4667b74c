/*
 * Drives the order creation wizard as a user would, through clicks, keys and scanner bursts, and
 * checks its frame, steps, cart badge and closing rules. A test shows a host window first, then
 * open() starts the wizard's task and returns it still running, and view() finds the wizard either
 * in the router's current page or inside the dialog. Once the wizard has been closed, runTask
 * takes that task to its end. Time comes from a manual clock and notices collect in a list, so
 * neither depends on the machine or on what is drawn.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/router.h"
#include "domain/repositories/i_customer_repository.h"
#include "order_wizard_fixture.h"
#include "presentation/mixins/hardware_keyboard.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/pages/orders/order_wizard_stepper.h"
#include "presentation/pages/orders_page.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/pos_form_guard.h"
#include "providers/customer_repository_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// The wizard opened over a shown window of the size a case gives, the way the orders page
// opens it; notices are recorded and the clock times the scanner's bursts.
class OrderCreationFrameTest : public OrderWizardTest {
protected:
    // The window goes first, because the wizard widgets below it still use the container that
    // belongs to the base fixture. Objects released with deleteLater wait as posted events, so
    // those are delivered here, before the base tears down what they may refer to.
    void TearDown() override {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OrderWizardTest::TearDown();
    }

    // Replaces the window of an earlier call, which lets one test walk through several sizes. The
    // page must be registered and the router's widget laid out before start(), which runs after
    // the window is shown. With no router the window stays an empty host for the dialog.
    QWidget& window(QSize size, bool withRouter = false) {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (withRouter) {
            router_ = container().read(routerProvider);
            registerOrderCreationPage(*router_, container());
            layout->addWidget(router_->widget());
        }
        window_->resize(size);
        window_->show();
        // Qt gives keyboard focus only inside the active window, and several tests read or move
        // the focus.
        QApplication::setActiveWindow(window_.get());
        if (router_) router_->start();
        settle();
        return *window_;
    }
    // An order makes it a revision, none a new order. The task runs up to its first wait when
    // show() is called, and settle() lets the queued work follow, so callers can look for the view
    // at once. They must keep the task and finish it with runTask after closing the wizard.
    QCoro::Task<> open(std::optional<OrderEntity> order = std::nullopt) {
        OrderCreationViewOptions options;
        options.clock = &clock_;
        options.notify = [this](AppNotice notice) { notices_ << notice.text; };
        QCoro::Task<> task = OrderCreationDialog::show(window_.get(), container(), std::move(order), std::move(options));
        settle();
        return task;
    }
    // Looks the dialog up afresh by object name among the window's descendants. Null therefore
    // means that it was destroyed, not just hidden, which is why tests call settle() after closing
    // and before they expect null.
    QDialog* dialog() const { return window_->findChild<QDialog*>(QStringLiteral("orderCreationDialog")); }
    // A set router_ decides where to look, so it must be null when the wizard is expected as a
    // dialog. The result is null when the router shows another page or no dialog is open.
    OrderCreationView* view() const {
        if (router_) return qobject_cast<OrderCreationView*>(router_->currentPage());
        return dialog() ? dialog()->findChild<OrderCreationView*>() : nullptr;
    }
    // Both changes go into one update, so the cart and what is derived from it change together.
    // The quantity is a double because goods are also sold by weight, such as 1.5.
    void addTea(OrderCreationView& wizard, double quantity) {
        wizard.state().update([&] {
            wizard.state().setQuantity(productA(), quantity);
            wizard.state().syncCartMutationState();
        });
    }
    // The wedge: each character 10 ms after the last, then Enter; whether Enter was taken.
    bool scan(const QString& code) {
        // Half a second without a key separates this code from whatever was typed before it. A
        // code of three characters moves the clock by 500 + 3 * 10 + 10 = 540 ms in all.
        clock_.advanceMilliseconds(500);
        HardwareKeyboard& keyboard = HardwareKeyboard::instance();
        for (const QChar letter : code) {
            clock_.advanceMilliseconds(10);
            // Qt's key values for Latin letters and digits equal their upper case character codes,
            // so 'a' gives Key_A while the text sent along keeps its case.
            keyboard.dispatch({HardwareKeyEvent::Kind::down, Qt::Key(letter.toUpper().unicode()), QString(letter), {}});
        }
        clock_.advanceMilliseconds(10);
        return keyboard.dispatch({HardwareKeyEvent::Kind::down, Qt::Key_Return, QStringLiteral("\r"), {}});
    }

    // Stands still except when scan() advances it, so the gaps between keys are exact however
    // slowly the test runs.
    ManualClock clock_{Timestamp::fromLocal(2025, 4, 1, 18, 0, 0)};
    std::unique_ptr<QWidget> window_;
    // Set only by window() with a router. While it is set, view() reads the router's page instead
    // of searching for a dialog.
    std::shared_ptr<Router> router_;
};

// Checks both sides of the boundary: at 899 pixels the wizard is a route, at 900 a modal dialog.
TEST_P(OrderCreationFrameTest, FromNineHundredPixelsADialogNarrowerAPage) {
    struct Case {
        QSize window;
        bool isDialog;
        QSize dialogSize;
    };
    // At 900 by 700 the dialog is the window less 64 and 48, which gives 836 by 652. The same
    // margins at 1280 by 900 would give 1216 by 852, but the expected 920 by 820 shows that both
    // sides have an upper limit.
    for (const Case& c : std::vector<Case>{{{899, 700}, false, {}}, {{900, 700}, true, {836, 652}}, {{1280, 900}, true, {920, 820}}}) {
        SCOPED_TRACE(c.window.width());
        window(c.window, !c.isDialog);
        QCoro::Task<> wizard = open();
        ASSERT_NE(view(), nullptr);
        EXPECT_EQ(dialog() != nullptr, c.isDialog);
        if (c.isDialog) {
            EXPECT_EQ(dialog()->size(), c.dialogSize);
            EXPECT_TRUE(dialog()->isModal());
        } else {
            EXPECT_EQ(router_->location(), "/orders/new");
            EXPECT_TRUE(view()->isVisible());
        }
        EXPECT_EQ(view()->stepBody()->currentWidget(), view()->stepSlot(0));
        // Nothing typed: the close button ends the wizard at once, and the task with it.
        view()->stepper()->closeButton()->click();
        // Finishing the task shows that the close button ended the wizard without a question. The
        // route is back at "/" or the dialog gone only after the queued work in settle().
        runTask(std::move(wizard), 5000);
        settle();
        if (c.isDialog) {
            EXPECT_EQ(dialog(), nullptr);
        } else {
            EXPECT_EQ(router_->location(), "/");
        }
        // The next case opens a dialog. A router left over here would be started again by window()
        // and would send view() to the wrong place.
        router_.reset();
    }
}

TEST_P(OrderCreationFrameTest, AClickOutsideLeavesTheDialogOpen) {
    QWidget& host = window({1280, 900});
    QCoro::Task<> wizard = open();
    ASSERT_NE(dialog(), nullptr);
    // The click is sent to the host itself, near its top left corner, and not to the dialog.
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(8, 8));
    settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->isVisible());
    // The wizard must still be ended by hand, since the click did not do it and the task would
    // otherwise stay unfinished.
    view()->closeWizard();
    runTask(std::move(wizard), 5000);
}

TEST_P(OrderCreationFrameTest, EscapeOnADirtyWizardAsksAndKalStays) {
    window({1280, 900});
    QCoro::Task<> wizard = open();
    OrderCreationView* shown = view();
    ASSERT_NE(shown, nullptr);
    // One cart line is enough to make the wizard dirty, so Escape has to ask first.
    addTea(*shown, 1.0);
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    QDialog* question = shown->guard()->question();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), PosFormGuard::questionTitle);
    EXPECT_TRUE(dialog()->isVisible());
    QPushButton* stay = nullptr;
    // The button is found by its label, so a changed text leaves stay null and stops the test
    // before the click.
    for (QPushButton* button : question->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Kal")) stay = button;
    }
    ASSERT_NE(stay, nullptr);
    stay->click();
    settle();
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(shown->state().cart().size(), 1u);

    // The cart emptied: the same key closes at once.
    shown->state().update([&] { shown->state().removeProduct(productA().id); });
    QTest::keyClick(dialog(), Qt::Key_Escape);
    // No answer is given this time, so the task can finish only if the key closed the wizard
    // without asking.
    runTask(std::move(wizard), 5000);
    settle();
    EXPECT_EQ(dialog(), nullptr);
}

TEST_P(OrderCreationFrameTest, TheScannerTakesCodesOnTheProductStepOnlyAndLeavesWithTheWizard) {
    window({1280, 900});
    QCoro::Task<> wizard = open();
    OrderCreationView* shown = view();
    ASSERT_NE(shown, nullptr);
    // The wizard starts on step 0, where the Enter of a burst is not taken.
    EXPECT_FALSE(scan(productA().id));
    shown->goToStep(1);
    auto* search = new QLineEdit(shown->stepSlot(1));
    shown->stepSlot(1)->layout()->addWidget(search);
    // While the registered search field has the focus, the same burst on the product step is left
    // to the field. Moving the focus to a step mark makes the scanner take it.
    shown->setProductSearchField(search);
    search->setFocus();
    settle();
    EXPECT_FALSE(scan(productA().id));
    shown->stepper()->mark(1)->setFocus();
    EXPECT_TRUE(scan(productA().id));
    // A taken Enter says only that the code was accepted. The product reaches the cart later, so
    // the test waits for it, up to 60 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cartText(shown->state()) == QStringList{productA().id + "=1"}; }, 60'000));
    ASSERT_EQ(cartText(shown->state()), (QStringList{productA().id + "=1"}));
    EXPECT_EQ(notices_, QStringList{"Paket Çay A siparişe eklendi."});
    EXPECT_EQ(shown->stepper()->cartBadge()->text(), "1");
    EXPECT_TRUE(shown->stepper()->cartBadge()->isVisible());

    // closeWizard() ends the wizard although the cart holds a product, where Escape would ask.
    shown->closeWizard();
    runTask(std::move(wizard), 5000);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    // The keyboard instance outlives the wizard, so a handler left registered would still take
    // this burst and could add a second notice.
    EXPECT_FALSE(scan(productA().id));
    EXPECT_EQ(notices_.size(), 1);
}

TEST_P(OrderCreationFrameTest, MarksMoveWhereTheStateAllowsAndEachStepFocusesItsFirstField) {
    window({1280, 900});
    QCoro::Task<> wizard = open();
    OrderCreationView* shown = view();
    ASSERT_NE(shown, nullptr);
    // Stands in for the action bar's own button and gives the Tab walk below an end to reach.
    auto* next = new QPushButton(QStringLiteral("İleri"), shown->actionBarSlot());
    shown->actionBarSlot()->layout()->addWidget(next);

    shown->stepper()->mark(1)->click();
    shown->stepper()->mark(2)->click();
    // With an empty cart neither mark moves the wizard. Once tea is added, mark 2 is reached
    // directly, without a stop at step 1.
    EXPECT_EQ(shown->state().currentStep, 0);
    addTea(*shown, 1.5);
    shown->stepper()->mark(2)->click();
    settle();
    EXPECT_EQ(shown->state().currentStep, 2);
    EXPECT_EQ(shown->stepBody()->currentWidget(), shown->stepSlot(2));
    EXPECT_TRUE(shown->stepSlot(2)->isAncestorOf(QApplication::focusWidget()));
    // The badge shows the quantity with a decimal comma, so 1.5 reads "1,5".
    EXPECT_EQ(shown->stepper()->cartBadge()->text(), "1,5");
    shown->stepper()->mark(0)->click();
    EXPECT_EQ(shown->state().currentStep, 0);

    // Tab walks the marks, the close button and on to the action bar.
    shown->stepper()->mark(0)->setFocus();
    QStringList reached;
    // The limit of 60 presses turns a Tab chain that never reaches the button into a failure
    // instead of an endless loop.
    for (int press = 0; press < 60 && !next->hasFocus(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget())) reached << button->accessibleName();
    }
    EXPECT_TRUE(next->hasFocus());
    // The walk starts on mark 0, so the first name recorded is that of mark 1. Only the first four
    // are compared, since other tool buttons may follow the close button.
    EXPECT_EQ(reached.mid(0, 4), (QStringList{"Ürünler", "Sepet", "Ödeme", "Kapat"}));

    // An empty cart lets requestClose() finish without a question.
    shown->state().update([&] { shown->state().removeProduct(productA().id); });
    shown->requestClose();
    runTask(std::move(wizard), 5000);
}

TEST_P(OrderCreationFrameTest, ARevisionLoadsOnceShownKeepsAnEditAndAsksBeforeClosing) {
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("k1"), QStringLiteral("Ayşe Çınar")));
    // The new variable hides the fixture method of the same name even in its own initializer,
    // hence this->. The order refers to the customer by the id k1 created above.
    OrderEntity order = this->order(QStringLiteral("o-rev"), 3, QStringLiteral("created"), QStringLiteral("kapıda"), QStringLiteral("k1"));
    order.items = {Json{{"product_id", productA().id.toStdString()}, {"product_name", "Paket Çay A"}, {"quantity", 2}, {"unit_price", 40.0}}};
    window({1280, 900});
    QCoro::Task<> wizard = open(order);
    OrderCreationView* shown = view();
    ASSERT_NE(shown, nullptr);
    // The second part comes queued after the first show; an edit made before it stays.
    OrderWizardState& state = shown->state();
    state.update([&] { state.setQuantity(state.cart().at(0).first, 5.0); });
    settle();
    EXPECT_EQ(shown->state().selectedCustomer->name, "Ayşe Çınar");
    ASSERT_EQ(shown->state().cart().size(), 1u);
    // The edited 5 wins over the 2 stored in the order. The pair's second part is the ordered
    // amount, while the quantity of the product itself stays 10.
    EXPECT_EQ(shown->state().cart()[0].second, 5.0);
    EXPECT_EQ(shown->state().cart()[0].first.price, 40.0);
    EXPECT_EQ(shown->state().cart()[0].first.quantity, 10.0);
    EXPECT_EQ(shown->state().noteText, "kapıda");
    EXPECT_EQ(shown->stepper()->cartBadge()->text(), "5");

    shown->stepper()->closeButton()->click();
    settle();
    ASSERT_NE(shown->guard()->question(), nullptr);
    // The edited revision asks before closing, and the task below ends only once this button has
    // confirmed it.
    for (QPushButton* button : shown->guard()->question()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Çık")) button->click();
    }
    runTask(std::move(wizard), 5000);
    settle();
    EXPECT_EQ(dialog(), nullptr);
}

TEST_P(OrderCreationFrameTest, TheOrdersPagesAddButtonOpensTheWizard) {
    OrdersPage::Options options;
    options.clock = &clock_;
    options.notify = [](AppNotice) {};
    // Here the page itself is the window, so dialog() and view() search below it. No router is
    // set, and the cast further down relies on this exact type.
    window_ = std::make_unique<OrdersPage>(container(), std::move(options));
    window_->resize(1280, 900);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    settle();
    auto& page = static_cast<OrdersPage&>(*window_);
    ASSERT_TRUE(page.addButton()->isVisible());
    page.addButton()->click();
    // The page starts the wizard, so the test holds no task to run and polls for the dialog to
    // appear and later to vanish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() != nullptr && dialog()->isVisible(); }, 60'000));
    EXPECT_EQ(dialog()->windowTitle(), "Yeni Sipariş");
    ASSERT_NE(view(), nullptr);
    EXPECT_FALSE(view()->state().isRevision());
    view()->stepper()->closeButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 60'000));
}

// Runs every test above once with each of the two list backends.
INSTANTIATE_TEST_SUITE_P(Backends, OrderCreationFrameTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
