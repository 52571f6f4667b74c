/*
 * Drives the whole sales page with keys, mouse clicks and scanner input, and checks the flow, the
 * sales table and the layout. Banners, sounds and changes of the flow all go into one log, so a
 * test can compare their order as well as their content. open() builds the window and starts the
 * log empty; press() and scan() need that window, and tea() fills the cart and empties the log
 * again. Payments finish on later turns of the event loop, so tests wait for the flow before they
 * count sales. The last tests measure whether the pay controls are fully visible and uncovered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/checkout/checkout_widget_fixture.h"
#include "app/sales_flow/sales_flow_products.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/sales_page_controller.h"
#include "presentation/pages/app_shell.h"
#include "presentation/pages/sales_page.h"
#include "providers/app_pages.h"
#include "config/router.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/sales/animated_cart_tab.h"
#include "presentation/widgets/sales/cart_dialogs.h"
#include "presentation/widgets/sales/cart_line_view.h"
#include "presentation/widgets/sales/cart_panel.h"
#include "presentation/widgets/sales/cash_payment_dialog.h"
#include "presentation/widgets/sales/catalog_panel.h"
#include "presentation/widgets/sales/checkout_section.h"
#include "presentation/widgets/sales/mixed_payment_editor.h"
#include "presentation/widgets/app_notification_banner.h"
#include "app/sales_screens/screen_picture.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/sales_page_providers.h"
#include "providers/shell_providers.h"
#include "support/posted_calls.h"

namespace korvala::testing {
namespace {

// The page on a real legacy file, with banners, sounds and receipts written to one log.
class SalesPageTest : public CheckoutWidgetTest {
protected:
    void SetUp() override {
        // Before the base builds the container.
        extraOverrides_.push_back(salesPageControllerProvider.overrideWith([this](Ref& ref) {
            // Only these outward effects are replaced; the controller still works with the
            // services built from the test's container.
            SalesPageController::Options options;
            options.notify = [this](AppNotice notice) { log_.push_back(QStringLiteral("banner ") + notice.text); };
            options.playSaleSuccess = [this] { log_.push_back(QStringLiteral("sound")); };
            options.playBeep = [this] { log_.push_back(QStringLiteral("beep")); };
            // The receipt coroutine finishes at once and logs nothing, so a completed sale waits
            // for no printing.
            options.queueReceipt = [](SaleEntity, std::vector<Json>, std::optional<CustomerEntity>, Settings,
                                      std::optional<Json>) -> QCoro::Task<> { co_return; };
            return std::make_shared<SalesPageController>(salesPageServices(ref.container()), options);
        }));
        CheckoutWidgetTest::SetUp();
        // Replaces the user's whole list of rights by this one.
        user_->permissions = {QStringLiteral("sales:create")};
        // The code serves both as the id for product() and as the text that scan() types. The
        // price of 87,40 comes back in the F8 test as "paid 87.4".
        addProduct(QStringLiteral("8690001"), QStringLiteral("Çay 1 kg"), 87.40, 20);
        addProduct(QStringLiteral("8690002"), QStringLiteral("Şeker"), 30, 20);
    }
    // The listener goes first, then the window with the page in it, and the base class last, so no
    // widget outlives what the base holds.
    void TearDown() override {
        flowLog_ = {};
        frame_.reset();
        CheckoutWidgetTest::TearDown();
    }

    // Shows the page in an active window and starts the log. It may run again within one test: the
    // new window replaces the old one and deletes its page, so a SalesPage reference from an
    // earlier call must not be used afterwards.
    SalesPage& open(int width, int height = 800) {
        frame_ = window(QSize(width, height));
        auto* column = new QVBoxLayout(frame_.get());
        // Without margins the page is exactly as wide as the window, which the test at 899 and 900
        // pixels depends on.
        column->setContentsMargins(0, 0, 0, 0);
        page_ = new SalesPage(container(), frame_.get());
        column->addWidget(page_);
        // Index 1 is the sales tab. Scans are ignored on another index, so the page has to be made
        // current before any input.
        container().read(activeShellIndexProvider.notifier)->setState(1);
        frame_->show();
        frame_->activateWindow();
        // Key presses and shortcuts need an active window. This is EXPECT because the ASSERT
        // macros return without a value, which a function returning a reference can't do.
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
        page_->setFocus();
        QCoreApplication::processEvents();
        flowLog_ = flow().addListener(
            [this](const SalesFlowState& s) {
                // A change is logged against the last value seen, and one call can write up to
                // three entries, in the order method, paid, flow. Tests that compare the log entry
                // by entry rely on this order.
                if (s.paymentMethod != lastMethod_) log_.push_back(QStringLiteral("method ") + s.paymentMethod);
                if (s.paidAmount != lastPaid_) log_.push_back(QStringLiteral("paid %1").arg(s.paidAmount.toLira()));
                if (s.status != lastStatus_) log_.push_back(QStringLiteral("flow ") + salesFlowStatusName(s.status));
                lastMethod_ = s.paymentMethod;
                lastPaid_ = s.paidAmount;
                lastStatus_ = s.status;
            },
            true);
        // Drops whatever building the page and adding the listener have written. The last values
        // stay, so only later changes show up.
        log_.clear();
        return *page_;
    }
    // The result of the lookup is dereferenced unchecked, so the id has to exist in the test's
    // database.
    ProductEntity product(const QString& id) {
        return *container().read(productRepositoryProvider)->findById(id);
    }
    // Adds the pieces straight to the flow, past the page's guards, and empties the log, so that a
    // test sees only what its own action causes.
    void tea(int pieces = 1) {
        for (int i = 0; i < pieces; ++i) flow().addToCart(product(QStringLiteral("8690001")));
        QCoreApplication::processEvents();
        log_.clear();
    }
    // A key where the cashier's focus is; once a dialog has closed that is the page again.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // With a modal dialog open, the focus is left alone and the key goes to the dialog.
        // Otherwise the window is made active again and the focus fetched back, because the
        // function keys work only while the focus is inside the page.
        if (!QApplication::activeModalWidget()) {
            if (QApplication::activeWindow() != frame_.get()) {
                frame_->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
            }
            QWidget* focus = QApplication::focusWidget();
            // A focus already inside the page, such as in the search field, stays where it is.
            if (!focus || (focus != page_ && !page_->isAncestorOf(focus))) page_->setFocus();
        }
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page_, key, modifiers);
    }
    // What a keyboard-wedge scanner types: the characters, then Enter, in one quick burst, to
    // the window that has the focus, as the system delivers them.
    void scan(const QString& code) {
        QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : frame_->windowHandle();
        // toLatin1 gives 0 for a character outside Latin-1, so codes have to keep to that range.
        for (const QChar c : code) QTest::keyClick(target, c.toLatin1());
        QTest::keyClick(target, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Ends when the flow is idle, or silently after 60 seconds; the checks after it then fail.
    // Before a payment starts, a filled cart keeps the flow at paymentPending, so the wait doesn't
    // end too early.
    void settleSale() {
        (void)QTest::qWaitFor([&] { return flow().state().status == SalesFlowStatus::idle; }, 60'000);
    }
    // Joins the log into one line for failure messages.
    std::string dump() const {
        QStringList lines(log_.begin(), log_.end());
        return lines.join(QStringLiteral(" | ")).toStdString();
    }
    // Counts rows in the database itself, so a sale counts only once it is written, whatever the
    // flow reports.
    std::int64_t saleCount() { return countOf(QStringLiteral("SELECT COUNT(*) FROM sales")); }

    std::unique_ptr<QWidget> frame_;
    // Belongs to frame_ and dies with it.
    SalesPage* page_ = nullptr;
    std::vector<QString> log_;
    ListenerSubscription flowLog_;
    QString lastMethod_;
    MoneyCents lastPaid_{-1};
    // Without a value it differs from every status, so the first one heard is always logged;
    // open() then clears that entry.
    std::optional<SalesFlowStatus> lastStatus_;
};

TEST_F(SalesPageTest, TwoTabsBelow900AndBothPanelsFrom900) {
    // 899 and 900 lie on either side of the limit, so moving it by a single pixel fails one of
    // them.
    for (const QSize size : {QSize(899, 800), QSize(900, 800), QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        SalesPage& page = open(size.width(), size.height());
        tea(2);
        flow().addToCart(product(QStringLiteral("8690002")));
        QCoreApplication::processEvents();
        const bool isWide = size.width() >= SalesPage::wideMinWidth;
        EXPECT_EQ(page.isWide(), isWide);
        EXPECT_EQ(page.tabBar()->isVisible(), !isWide);
        EXPECT_EQ(page.divider()->isVisible(), isWide);
        if (isWide) {
            EXPECT_TRUE(page.catalogPanel()->isVisible());
            EXPECT_TRUE(page.cartPanel()->isVisible());
            EXPECT_EQ(page.divider()->width(), 1);
            // The conversion to double is needed, since dividing the whole numbers would give 0.
            // The divider is left out of the sum: 767 and 512 pixels, for example, give 0.5997,
            // which is well within the tolerance.
            const double share = double(page.catalogPanel()->width()) / (page.catalogPanel()->width() + page.cartPanel()->width());
            EXPECT_NEAR(share, 0.6, 0.01);
        } else {
            EXPECT_EQ(page.tabBar()->tabText(0), QStringLiteral("▦ Katalog"));
            // A tab text marks a shortcut letter with a single "&"; the doubled one shows as one
            // "&" on the screen.
            EXPECT_EQ(page.tabBar()->tabText(1), QStringLiteral("Sepet && Ödeme"));
            EXPECT_TRUE(page.catalogPanel()->isVisible());
            EXPECT_FALSE(page.cartPanel()->isVisible());
            page.tabBar()->setCurrentIndex(1);
            EXPECT_TRUE(page.cartPanel()->isVisible());
            // Two teas and one sugar.
            EXPECT_EQ(page.cartTab()->count(), 3);
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(frame_->grab().save(screenPath(QStringLiteral("sales_page_%1x%2").arg(size.width()).arg(size.height()))));
        // The cart lives in the flow and not in the window. Left full, it would give the next size
        // 6 pieces instead of 3.
        flow().clearCart();
    }
}

TEST_F(SalesPageTest, FunctionKeysDoNothingOnAnEmptyCartOrWithAModifier) {
    open(1280);
    const std::vector<Qt::Key> keys{Qt::Key_F8, Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
    for (const Qt::Key key : keys) press(key);
    QCoreApplication::processEvents();
    EXPECT_THAT(log_, ::testing::IsEmpty()) << dump();
    EXPECT_EQ(page_->cashDialog(), nullptr);

    // The cart is filled now, so a silent log shows that the modifier stops the keys and not the
    // lack of goods.
    tea();
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        for (const Qt::Key key : keys) press(key, modifier);
    }
    QCoreApplication::processEvents();
    EXPECT_THAT(log_, ::testing::IsEmpty()) << dump();
    EXPECT_EQ(page_->cashDialog(), nullptr);
    EXPECT_EQ(saleCount(), 0);
    for (const QShortcut* shortcut : page_->functionKeys()) {
        EXPECT_TRUE(shortcut->autoRepeat());
        // The keys act while the focus is on the page or on one of its children, and not for the
        // window as a whole.
        EXPECT_EQ(shortcut->context(), Qt::WidgetWithChildrenShortcut);
    }
}

TEST_F(SalesPageTest, F11WantsACustomerAndF12SwitchesMixedAndCash) {
    open(1280);
    tea();
    press(Qt::Key_F11);
    QCoreApplication::processEvents();
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("banner Vadeli satış için müşteri seçilmesi zorunludur!"))) << dump();
    EXPECT_EQ(flow().state().paymentMethod, QStringLiteral("cash"));

    // Set on the flow directly, which goes past the page's demand for a customer and gives F12 a
    // start other than cash or split.
    flow().setPaymentMethod(QStringLiteral("debt"));
    log_.clear();
    press(Qt::Key_F12);
    // From "debt" the key leads to "karma", and from "karma" back to "cash".
    EXPECT_EQ(flow().state().paymentMethod, QStringLiteral("karma"));
    press(Qt::Key_F12);
    EXPECT_EQ(flow().state().paymentMethod, QStringLiteral("cash"));
    QCoreApplication::processEvents();
    EXPECT_EQ(saleCount(), 0);
    EXPECT_EQ(flow().state().status, SalesFlowStatus::paymentPending);
}

TEST_F(SalesPageTest, F9ConfirmationPaysOneStepLater) {
    open(1280);
    tea(2);
    press(Qt::Key_F9);
    // press() has returned with the dialog still open, so opening it doesn't block the caller in a
    // loop of its own.
    CashPaymentDialog* dialog = page_->cashDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog's own confirmation with 200 handed over.
    QTest::keyClicks(dialog, QStringLiteral("200"));
    // Two teas at 87,40 come to 174,80, so 200 covers the total.
    QTest::keyClick(dialog, Qt::Key_Return);
    // No event has been processed since Enter, so this catches the moment in between: the paid
    // amount is set, but the flow is still pending and no sale is written. Paying within the key
    // press itself would fail here.
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("paid 200"))) << dump();
    EXPECT_EQ(flow().state().status, SalesFlowStatus::paymentPending);
    EXPECT_EQ(saleCount(), 0);
    settleSale();
    // Sounds and banners may stand between these entries, hence a superset. The two checks below
    // then fix the first two places: the amount comes before the processing.
    EXPECT_THAT(log_, ::testing::IsSupersetOf({QStringLiteral("flow processing"), QStringLiteral("flow completed"),
                                               QStringLiteral("flow idle")})) << dump();
    EXPECT_EQ(log_.front(), QStringLiteral("paid 200"));
    EXPECT_EQ(log_[1], QStringLiteral("flow processing"));
    EXPECT_EQ(saleCount(), 1);
    EXPECT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM sales WHERE payment_method = 'cash'")), 1);
}

TEST_F(SalesPageTest, F8PaysTheExactTotalInCash) {
    open(1280);
    tea();
    // Starts from the split so that the change to cash shows in the log. F8 then makes the total
    // of 87,40 the paid amount without asking for a figure.
    flow().setPaymentMethod(QStringLiteral("karma"));
    log_.clear();
    press(Qt::Key_F8);
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("method cash"), QStringLiteral("paid 87.4"))) << dump();
    settleSale();
    EXPECT_EQ(saleCount(), 1);
}

// Without a terminal the card question opens as a message box over the page, without a
// nested event loop; only "Evet" records the card sale.
TEST_F(SalesPageTest, TheCardQuestionWithoutATerminalRecordsOnlyOnYes) {
    for (const auto& [answer, sales] : {std::pair{QStringLiteral("Evet"), 1}, std::pair{QStringLiteral("Hayır"), 0}}) {
        SCOPED_TRACE(answer.toStdString());
        // The sale from the "Evet" round stays in the table, so each round compares against the
        // count at its own start.
        const std::int64_t before = saleCount();
        open(1280);
        tea();
        press(Qt::Key_F10);
        // Filled in by the wait's condition, which stores the active modal box and then tests the
        // pointer. It stays null if no message box appears in time.
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr; }, 60'000);
        ASSERT_NE(box, nullptr) << dump();
        EXPECT_EQ(box->text(), QStringLiteral("Kart ödemesi harici POS cihazında onaylandı mı?"));
        QPushButton* button = nullptr;
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == answer) button = qobject_cast<QPushButton*>(candidate);
        }
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // Only a "yes" has a row to wait for; waiting for one after "no" would just use up the 60
        // seconds.
        if (sales > 0) (void)QTest::qWaitFor([&] { return saleCount() != before; }, 60'000);
        // A refused payment's sale would have been written by the time the flow is idle again.
        (void)QTest::qWaitFor([&] { return flow().state().status == SalesFlowStatus::idle; }, 60'000);
        // Runs the calls still queued, so that a sale written late would be counted in both
        // rounds.
        ASSERT_TRUE(drainPostedCalls());
        EXPECT_EQ(saleCount() - before, sales) << dump();
        // The next round opens a new window on the same flow. An emptied cart and a dropped
        // listener keep this round's goods and log entries out of it.
        flow().clearCart();
        flowLog_ = {};
        frame_.reset();
    }
}

TEST_F(SalesPageTest, MouseClicksAreIgnoredWhileProcessing) {
    open(1280);
    tea();
    QPushButton* plus = page_->cartPanel()->lineView(QStringLiteral("8690001"))->plusButton();
    // Puts the flow into processing without a real payment, so the state holds for as long as the
    // test needs it.
    flow().setSubmitting(true);
    ASSERT_EQ(flow().state().status, SalesFlowStatus::processing);
    // A real mouse event and not plus->click(), which would trigger the button with no mouse event
    // for the page to ignore.
    QTest::mouseClick(plus, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(*findCartLine(flow().state().cartQuantities, QStringLiteral("8690001")), 1);
    // Ends the processing. The same click then raises the tea from 1 to 2, which shows that the
    // button itself worked all along.
    flow().failPayment();
    flow().setSubmitting(false);
    QTest::mouseClick(plus, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(*findCartLine(flow().state().cartQuantities, QStringLiteral("8690001")), 2);
}

TEST_F(SalesPageTest, ScansTakenOnlyOnTheSalesTabWithoutADialogAndTheyEmptyTheSearch) {
    open(1280);
    // Another shell tab is current now, although the sales page's window still has the focus and
    // receives the keys.
    container().read(activeShellIndexProvider.notifier)->setState(0);
    scan(QStringLiteral("8690001"));
    EXPECT_TRUE(flow().state().cartQuantities.empty());

    container().read(activeShellIndexProvider.notifier)->setState(1);
    tea();
    {
        // Lives only in this block: its destructor closes it at the closing brace, and the events
        // after that let the page's window take over again.
        QDialog above(frame_.get());
        above.open();
        QCoreApplication::processEvents();
        scan(QStringLiteral("8690002"));
        EXPECT_EQ(findCartLine(flow().state().cartQuantities, QStringLiteral("8690002")), nullptr);
    }
    QCoreApplication::processEvents();

    page_->searchToggle()->click();
    QLineEdit* search = page_->catalogPanel()->searchField();
    ASSERT_TRUE(search->isVisible());
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("seker"));
    // Sets the query directly as well, so its emptying is tested whether or not the typed text has
    // reached it yet.
    container().read(salesProductSearchQueryProvider.notifier)->setState(QStringLiteral("seker"));
    log_.clear();
    // The scan is typed while the search field has the focus. Neither the old "seker" nor the
    // digits may stay there, and the sugar must arrive once, not twice.
    scan(QStringLiteral("8690002"));
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(container().read(salesProductSearchQueryProvider.notifier)->state(), QString());
    ASSERT_NE(findCartLine(flow().state().cartQuantities, QStringLiteral("8690002")), nullptr);
    EXPECT_EQ(*findCartLine(flow().state().cartQuantities, QStringLiteral("8690002")), 1);
}

TEST_F(SalesPageTest, EveryCartActionPassesItsGuard) {
    open(1280);
    tea(2);
    flow().addMeasuredToCart(weighed(QStringLiteral("NUT"), 400), 500);
    QCoreApplication::processEvents();
    // A copy and not a reference, so later changes to the cart would show against it.
    const auto before = flow().state().cartQuantities;
    CartPanel* cart = page_->cartPanel();
    CartLineView* teaLine = cart->lineView(QStringLiteral("8690001"));
    CartLineView* nutLine = cart->lineView(QStringLiteral("NUT"));
    // From here on each action must end in a banner that carries its own name. The cart was filled
    // first, and the line views looked up here serve all the cases.
    holdMaintenanceLock();
    struct Case {
        QString action;
        std::function<void()> run;
    };
    // The cases run in turn on the same two lines. This works because a refused action leaves both
    // the cart and the views alone.
    const std::vector<Case> cases{
        {QStringLiteral("Ürün ekleme"), [&] { teaLine->plusButton()->click(); }},
        {QStringLiteral("Ürün azaltma"), [&] { teaLine->minusButton()->click(); }},
        {QStringLiteral("Tartı güncelleme"), [&] { nutLine->reweighButton()->click(); }},
        {QStringLiteral("Ürün silme"), [&] { nutLine->removeButton()->click(); }},
        {QStringLiteral("Ürün silme"),
         [&] {
             // The drag to the left asks the same guard; refused, the line stays on screen.
             const QPoint start(nutLine->width() - 20, nutLine->height() / 2);
             // Half the width is far enough for a release to ask for removal. The move is built by
             // hand so that it carries the held left button.
             QTest::mousePress(nutLine, Qt::LeftButton, Qt::NoModifier, start);
             QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(nutLine->width() / 2, 0)),
                              nutLine->mapToGlobal(QPointF(start - QPoint(nutLine->width() / 2, 0))), Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(nutLine, &move);
             QTest::mouseRelease(nutLine, Qt::LeftButton, Qt::NoModifier, start - QPoint(nutLine->width() / 2, 0));
         }},
        {QStringLiteral("Miktar güncelleme"),
         [&] {
             // The dialog opens even under the lock, since opening it changes nothing. It accepts
             // 5 itself, so the refusal has to come from the guard behind the confirmation.
             teaLine->quantityButton()->click();
             CartQuantityDialog* dialog = cart->quantityDialog();
             dialog->field()->setText(QStringLiteral("5"));
             dialog->footer()->confirmButton()->click();
         }},
        {QStringLiteral("Sepeti temizleme"),
         [&] {
             // Here too the question still appears, and it is the confirmed answer that gets
             // refused.
             cart->clearButton()->click();
             cart->clearDialog()->footer()->confirmButton()->click();
         }},
        {QStringLiteral("Nakit ödeme"), [&] { press(Qt::Key_F9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        log_.clear();
        c.run();
        QCoreApplication::processEvents();
        // Exactly one entry: no second banner, no change in the flow and no beep beside it.
        EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("banner Sistem Bakım Modunda: ") + c.action +
                                                 QStringLiteral(" geçici olarak durduruldu."))) << dump();
        EXPECT_EQ(flow().state().cartQuantities, before);
        // The same pointer, so the line was neither removed nor built anew.
        EXPECT_EQ(cart->lineView(QStringLiteral("NUT")), nutLine);
        EXPECT_EQ(page_->cashDialog(), nullptr);
    }
    // With the lock gone the same clicks must succeed; otherwise the cases above could have passed
    // because of dead buttons.
    releaseMaintenanceLock();
    log_.clear();
    teaLine->quantityButton()->click();
    cart->quantityDialog()->field()->setText(QStringLiteral("5"));
    cart->quantityDialog()->footer()->confirmButton()->click();
    EXPECT_EQ(*findCartLine(flow().state().cartQuantities, QStringLiteral("8690001")), 5);
    nutLine->removeButton()->click();
    EXPECT_EQ(findCartLine(flow().state().cartQuantities, QStringLiteral("NUT")), nullptr);
}

TEST_F(SalesPageTest, TheTypedQuantityPassesThePagesStockCheck) {
    open(1280);
    // No known stock: the dialog sets no limit, the page's check still refuses a tracked product.
    ProductEntity soldOut = product(QStringLiteral("8690002"));
    // Changes only this copy. It is added through the flow, which takes it without the page's
    // stock check.
    soldOut.quantity = 0;
    flow().addToCart(soldOut);
    QCoreApplication::processEvents();
    log_.clear();
    CartPanel* cart = page_->cartPanel();
    cart->lineView(QStringLiteral("8690002"))->quantityButton()->click();
    CartQuantityDialog* dialog = cart->quantityDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->stockLabel()->text(), QStringLiteral("Stok bilgisi yok"));
    dialog->field()->setText(QStringLiteral("3"));
    // Clicking a disabled button does nothing, so the test stops here and does not blame the
    // page's check for an empty log.
    ASSERT_TRUE(dialog->footer()->confirmButton()->isEnabled());
    dialog->footer()->confirmButton()->click();
    EXPECT_THAT(log_, ::testing::ElementsAre(QStringLiteral("banner Şeker stokta kalmadı."))) << dump();
    // The quantity stays at the one piece added, not the 3 typed.
    EXPECT_EQ(*findCartLine(flow().state().cartQuantities, QStringLiteral("8690002")), 1);
}

TEST_F(SalesPageTest, HeaderSearchToggleClearsTheQueryAndTheFilterBadgeCounts) {
    open(1280);
    page_->searchToggle()->click();
    EXPECT_TRUE(page_->isCatalogSearchOpen());
    EXPECT_EQ(page_->searchToggle()->toolTip(), QStringLiteral("Aramayı Kapat"));
    container().read(salesProductSearchQueryProvider.notifier)->setState(QStringLiteral("çay"));
    // Closing the search has to empty the query too, or the catalogue would stay filtered by a
    // text that no one can see.
    page_->searchToggle()->click();
    EXPECT_FALSE(page_->isCatalogSearchOpen());
    EXPECT_EQ(container().read(salesProductSearchQueryProvider.notifier)->state(), QString());
    EXPECT_EQ(page_->searchToggle()->toolTip(), QStringLiteral("Ara"));

    EXPECT_TRUE(page_->filterBadge()->isHidden());
    container().read(salesProductCategoryFilterProvider.notifier)->setState(QStringLiteral("İçecek"));
    container().read(salesProductStockFilterProvider.notifier)->setState(QStringLiteral("in_stock"));
    container().read(salesProductSortProvider.notifier)->setState(QStringLiteral("name_asc"));
    // Three settings have changed but the badge says 2: category and stock count as filters, the
    // sort order does not.
    EXPECT_EQ(page_->filterBadge()->text(), QStringLiteral("2"));
    EXPECT_FALSE(page_->filterBadge()->isHidden());
    EXPECT_EQ(page_->filterButton()->toolTip(), QStringLiteral("Filtre: İçecek"));
}

TEST_F(SalesPageTest, ShellTabOneShowsThePageAndTheHistoryOpensAboveIt) {
    const std::shared_ptr<Router> router = container().read(routerProvider);
    // The shell factory is stored in the router, so it captures a plain pointer. A shared one
    // would make the router keep itself alive.
    Router* const routerPointer = router.get();
    router->setShellFactory([this, routerPointer](QWidget* parent) -> RouterShell* {
        return new AppShell(container(), *routerPointer, parent, notices_.get());
    });
    // The pages have to be known to the router before start() and go() ask for them.
    registerAppPages(container(), *router);
    frame_ = window(QSize(1280, 800));
    auto* column = new QVBoxLayout(frame_.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(router->widget());
    frame_->show();
    router->start();
    router->go(QStringLiteral("/sales"));
    QCoreApplication::processEvents();
    const auto* shell = router->widget()->findChild<AppShell*>();
    ASSERT_NE(shell, nullptr);
    auto* page = qobject_cast<SalesPage*>(shell->tabPage(1));
    ASSERT_NE(page, nullptr);
    // The test never set this index; going to "/sales" did, whereas open() has to set it by hand.
    EXPECT_EQ(container().read(activeShellIndexProvider.notifier)->state(), 1);
    EXPECT_TRUE(page->canHandleBarcodeScan());

    page->historyButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/sales/history"));
    // The page still exists beneath the history, but it must not take scans while it is covered.
    EXPECT_FALSE(page->canHandleBarcodeScan());

    // Each title bar's "←" leads back: a sale's page to the list, the list to the counter; a
    // sale's page opened by its address stands on the counter.
    const auto clickBack = [&] {
        // Looks up the current page on each call, because every step back puts another one on top.
        // An ASSERT inside the lambda leaves only the lambda, and the location check after the
        // call reports the failed step.
        QWidget* top = router->currentPage();
        ASSERT_NE(top, nullptr);
        auto* back = top->findChild<QPushButton*>(QStringLiteral("backButton"));
        ASSERT_NE(back, nullptr) << router->location().toStdString();
        QTest::mouseClick(back, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    (void)router->push(QStringLiteral("/sales/detail/yok"));
    QCoreApplication::processEvents();
    ASSERT_EQ(router->location(), QStringLiteral("/sales/detail/yok"));
    clickBack();
    EXPECT_EQ(router->location(), QStringLiteral("/sales/history"));
    clickBack();
    EXPECT_EQ(router->location(), QStringLiteral("/sales"));
    EXPECT_TRUE(page->canHandleBarcodeScan());

    // go() and not push(): the same address now has no history list beneath it, so a single step
    // back reaches the counter.
    router->go(QStringLiteral("/sales/detail/yok"));
    QCoreApplication::processEvents();
    clickBack();
    EXPECT_EQ(router->location(), QStringLiteral("/sales"));
}

// The part of a widget that its window shows: clipped by every ancestor (a scroll area's
// viewport hides what is scrolled away) and by the window itself.
QRect shownPart(QWidget* widget) {
    // All rectangles are in the window's coordinates, so they can be cut with one another. A
    // button 64 high that starts at 560 in a window 600 high comes out 40 high; one scrolled away
    // completely comes out empty.
    QWidget* top = widget->window();
    QRect part(widget->mapTo(top, QPoint(0, 0)), widget->size());
    for (QWidget* up = widget->parentWidget(); up && up != top; up = up->parentWidget()) {
        part &= QRect(up->mapTo(top, QPoint(0, 0)), up->size());
    }
    return part & top->rect();
}

std::string rectText(const QRect& rect) {
    // Position first, then size: "10,20 100x64".
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

// What the cashier pays with: the pay buttons, or the split's fields and its two buttons.
std::vector<QWidget*> payControls(SalesPage& page) {
    // Asks isVisibleTo, which looks at hidden widgets and not at clipping. A control scrolled out
    // of sight is therefore still listed, and the callers can find it cut off.
    std::vector<QWidget*> controls;
    // PayButton has no meta-object of its own: findChildren would name every push button.
    for (auto* button : page.findChildren<QPushButton*>()) {
        if (dynamic_cast<PayButton*>(button) && button->isVisibleTo(page.window())) controls.push_back(button);
    }
    if (auto* split = page.findChild<QWidget*>(QStringLiteral("karmaSplitPanel")); split && split->isVisibleTo(page.window())) {
        for (auto* field : split->findChildren<QLineEdit*>()) {
            if (field->isVisibleTo(page.window())) controls.push_back(field);
        }
        for (auto* button : split->findChildren<QPushButton*>()) {
            // The minimum height of 64 picks out the split's large buttons and leaves smaller ones
            // aside. If they are made lower, they drop out of the list, and the callers' demand
            // for at least four controls may then fail.
            if (button->isVisibleTo(page.window()) && button->minimumHeight() >= 64) controls.push_back(button);
        }
    }
    return controls;
}


// A small shop screen: opening the split or choosing a customer keeps the window's size, and
// the pay buttons stay on the screen; the checkout scrolls inside the cart column.
TEST_F(SalesPageTest, OnSmallScreensEveryPayControlStaysInsideTheWindow) {
    // Both widths are above the limit of 900, so the catalogue and the cart stand side by side. At
    // 1024 the cart column gets about two fifths, some 409 pixels, which is where the pay controls
    // run out of room first.
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        SalesPage& page = open(size.width(), size.height());
        tea(3);
        const auto check = [&](const char* step, bool isSplit = false) {
            // Scroll bars come and go on later turns of the loop.
            for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
            // Contents that need more room than there is would push the window larger and so hide
            // the problem from the checks below.
            EXPECT_EQ(frame_->size(), size) << step;
            if (isSplit) {
                // The split's fields get their height and room for an amount, side by side or
                // one below the other.
                auto* editor = dynamic_cast<MixedPaymentEditor*>(page.findChild<QWidget*>(QStringLiteral("karmaSplitPanel")));
                ASSERT_NE(editor, nullptr);
                for (auto* field : editor->findChildren<QLineEdit*>()) {
                    if (!field->isVisibleTo(page.window())) continue;
                    EXPECT_GE(field->height(), field->sizeHint().height()) << step;
                    EXPECT_GE(field->width(), editor->minimumFieldWidth()) << step;
                }
            }
            // Collected afresh at each step, since a change of method shows other controls. The
            // minimum of four keeps the loop from passing on an empty list.
            const std::vector<QWidget*> controls = payControls(page);
            EXPECT_GE(controls.size(), 4U) << step;
            for (QWidget* control : controls) {
                const QRect whole(control->mapTo(frame_.get(), QPoint(0, 0)), control->size());
                const QRect shown = shownPart(control);
                // Equal rectangles mean that not a single pixel is cut off by a scroll area, a
                // parent or the window.
                EXPECT_EQ(shown, whole) << step << " " << control->metaObject()->className() << " "
                                        << control->objectName().toStdString() << " shown " << rectText(shown)
                                        << " of " << rectText(whole);
            }
        };
        if (!page.isAncestorOf(QApplication::focusWidget())) page.setFocus();
        // The narrow layout shows the cart on its own tab.
        if (auto* tabs = page.findChild<QTabBar*>(QStringLiteral("salesTabs")); tabs && tabs->isVisibleTo(frame_.get())) {
            tabs->setCurrentIndex(1);
        }
        check("cash");
        saveScreenPicture(*frame_, QStringLiteral("sales_cash_") + name);
        // The steps build on each other: the split, then the split with a customer chosen, then
        // cash again with that customer still set before the step. Each one may change the height
        // of the checkout, so each is measured.
        flow().setPaymentMethod(QStringLiteral("karma"));
        check("karma", true);
        saveScreenPicture(*frame_, QStringLiteral("sales_karma_") + name);
        CustomerEntity customer;
        customer.id = QStringLiteral("c1");
        customer.name = QStringLiteral("Ayşe Yılmaz");
        customer.phone = QStringLiteral("0532 000 00 00");
        flow().selectCustomer(customer);
        check("karma with a customer", true);
        saveScreenPicture(*frame_, QStringLiteral("sales_karma_customer_") + name);
        flow().setPaymentMethod(QStringLiteral("cash"));
        check("back to cash");
        flow().clearCart();
        // Deletes the page behind the `page` reference; the next round opens its own.
        frame_.reset();
    }
}

// A scan's notice floats where it covers no way to pay.
TEST_F(SalesPageTest, ANoticeCoversNoPayControl) {
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        SCOPED_TRACE(size.width());
        SalesPage& page = open(size.width(), size.height());
        if (auto* tabs = page.findChild<QTabBar*>(QStringLiteral("salesTabs")); tabs && tabs->isVisibleTo(frame_.get())) {
            tabs->setCurrentIndex(1);
        }
        tea();
        // Owned by the page, like the application's own over its window.
        auto* banner = new AppNotificationBanner(&page, *notices_);
        AppNotice notice;
        notice.text = QStringLiteral("Çay 1 kg sepete eklendi");
        notices_->post(notice);
        QCoreApplication::processEvents();
        ASSERT_TRUE(banner->isVisible());
        const QRect shown = banner->geometry();
        const std::vector<QWidget*> controls = payControls(page);
        // Stops here if the controls are missing, as the loop below would otherwise have nothing
        // to compare and would pass.
        ASSERT_GE(controls.size(), 4U);
        for (QWidget* control : controls) {
            // Mapped to the screen, where a top-level banner's geometry is given too.
            const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
            EXPECT_FALSE(shown.intersects(onScreen)) << control->metaObject()->className();
        }
        // Takes the notice down before its window goes, so the next size starts with none showing.
        notices_->dismiss();
        frame_.reset();
    }
}

}  // namespace
}  // namespace korvala::testing
