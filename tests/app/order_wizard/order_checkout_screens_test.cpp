/*
 * Runs the last part of the order wizard, the payment step and the bottom bar, inside the real
 * dialog and up to a saved order. The fixture's open() shows a window and starts
 * OrderCreationDialog::show as a coroutine that stays pending while the wizard is open; fill()
 * then sets customer, cart and step on the state, and the tests press tiles and keys. Payment
 * method and typed shares land in OrderWizardState, from which the bar decides its texts and
 * whether confirming is possible. A wizard must be closed before its window goes, which TearDown
 * does through view_. The last test saves pictures instead.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "order_save_fixture.h"
#include "presentation/controllers/order_submission.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/pages/orders/order_creation_bottom_bar.h"
#include "presentation/pages/orders/order_creation_checkout_step.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/sales/cash_payment_dialog.h"
#include "presentation/widgets/sales/karma_payment_summary_bar.h"
#include "presentation/widgets/sales/mixed_payment_editor.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "support/dialog_picture.h"
#include "support/list_container_products.h"
#include "support/still_step_circles.h"

namespace korvala::testing {
namespace {

// The wizard as the orders page opens it over a shown window, on the till; notices recorded.
class OrderCheckoutScreensTest : public OrderSaveTest {
protected:
    void TearDown() override {
        // The wizard is closed first, then the window is deleted, then deferred deletions are
        // carried out, all before the base class takes down what the widgets use. A test whose
        // wizard has closed itself must set view_ to null, or this call would go to a view that
        // may be gone.
        if (view_) view_->closeWizard();
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OrderSaveTest::TearDown();
    }

    OrderCreationView& open(QSize size = {1280, 720}) {
        window_ = std::make_unique<QWidget>();
        window_->resize(size);
        window_->show();
        // Focus and key handling depend on an active window, which a test run does not get from
        // the user.
        QApplication::setActiveWindow(window_.get());
        OrderCreationViewOptions options;
        options.notify = [this](AppNotice notice) { notices_ << notice.text; };
        options.question = cashier_;
        // The coroutine ends when the wizard is closed, so it is kept as a member and not waited
        // for here; waiting would block the test before it could press anything.
        task_ = std::make_unique<QCoro::Task<>>(OrderCreationDialog::show(window_.get(), container(), std::nullopt, options));
        settle();
        view_ = window_->findChild<QDialog*>(QStringLiteral("orderCreationDialog"))->findChild<OrderCreationView*>();
        return *view_;
    }
    // c1 with two of tea A, on `step`.
    void fill(int step) {
        OrderWizardState& state = view_->state();
        state.update([&] {
            // Customer and product are read from the repositories, so the state holds them as
            // stored. Two teas come to 85.00, the amount the payment tests below reckon with.
            state.selectedCustomer = container().read(customerRepositoryProvider)->findById(QStringLiteral("c1"));
            state.setQuantity(*container().read(productRepositoryProvider)->findById(productA().id), 2.0);
            state.currentStep = step;
        });
        settle();
    }
    OrderCreationCheckoutStep& step() { return *view_->checkoutStep(); }
    OrderCreationBottomBar& bar() { return *view_->bottomBar(); }
    static void settle() {
        // One pass is not enough, because handling an event can post further ones; the fixed
        // number of rounds also keeps a repeating event from holding the test forever.
        for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
    }
    // A key as the keyboard sends it; `isHeld` for the repeats of a held key.
    static void key(QWidget& target, Qt::Key code, const QString& text, bool isHeld = false) {
        // The press may close the window it went to.
        const QPointer<QWindow> window = target.window()->windowHandle();
        // The event goes to the window and not to the target, so the widget that has the focus
        // receives it, as with a real keyboard. The target only tells which window is meant, and
        // callers set the focus first where it matters.
        QTest::simulateEvent(window, true, code, Qt::NoModifier, text, isHeld);
        // A held key sends no release between its repeats, and after a press that closed the
        // window there is nothing left to release it on.
        if (!isHeld && window) QTest::simulateEvent(window, false, code, Qt::NoModifier, text, false);
        settle();
    }

    std::unique_ptr<QWidget> window_;
    std::unique_ptr<QCoro::Task<>> task_;
    // Not owned: the view belongs to the dialog, and the pointer is valid only from open() until
    // the wizard closes.
    OrderCreationView* view_ = nullptr;
    std::shared_ptr<ScriptedCashier> cashier_ = std::make_shared<ScriptedCashier>();
    QStringList notices_;
};

TEST_P(OrderCheckoutScreensTest, TheTilesShareOneRowFrom460PixelsOfRoom) {
    open();
    fill(3);
    for (const int room : {459, 460}) {
        SCOPED_TRACE(room);
        // The step is made 32 pixels wider than the room under test, so widths of 491 and 492
        // stand for 459 and 460.
        step().resize(room + 32, 700);
        // A resize alone may leave the layouts waiting for an event. Activating them places tiles
        // and choices at once, so the positions read below belong to the new width.
        step().findChild<QWidget*>(QStringLiteral("orderPaymentTiles"))->layout()->activate();
        step().receiptChoice()->parentWidget()->layout()->activate();
        const QPushButton* cash = step().tile(QStringLiteral("cash"));
        const QPushButton* karma = step().tile(QStringLiteral("karma"));
        EXPECT_EQ(step().areTilesInOneRow(), room >= 460);
        EXPECT_EQ(cash->y() == karma->y(), room >= 460);
        // The receipt and label choices switch between side by side and stacked at the same width
        // as the tiles.
        EXPECT_EQ(step().receiptChoice()->y() == step().labelChoice()->y(), room >= 460);
    }
    // With a customer the on-account tile shows; the terminal names the card tile.
    EXPECT_TRUE(step().tile(QStringLiteral("debt"))->isVisible());
    EXPECT_EQ(step().tile(QStringLiteral("card"))->accessibleName(), QStringLiteral("Kart (POS)"));
}

TEST_P(OrderCheckoutScreensTest, TheBarOnEachStep) {
    OrderCreationView& wizard = open();
    struct Case {
        int step;
        bool withCart;
        QString secondary;
        QString main;
        bool isEnabled;
    };
    // No customer is chosen in this test, which keeps the first step's button disabled. Step 1
    // needs a filled cart, and step 3 a payment method, which no row sets. The texts carry live
    // figures: two units, or 2 × 42.50 = ₺85,00.
    const Case cases[] = {
        {0, false, "Kapat", "Ürün Seçimine Geç", false},
        {1, false, "Geri", "Sepete Geç (0 Birim)", false},
        {1, true, "Geri", "Sepete Geç (2 Birim)", true},
        {2, true, "Geri", "Ödemeye Geç (₺85,00)", true},
        {3, true, "Geri", "✓ Siparişi Onayla", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main.toStdString());
        OrderWizardState& state = wizard.state();
        state.update([&] {
            state.clearCart();
            if (c.withCart) state.setQuantity(productA(), 2.0);
            state.currentStep = c.step;
        });
        // The texts are read right after update, without running events, so the bar has to follow
        // the state within that call.
        EXPECT_EQ(bar().secondaryButton()->text(), c.secondary);
        EXPECT_EQ(bar().mainButton()->text(), c.main);
        EXPECT_EQ(bar().mainButton()->isEnabled(), c.isEnabled);
    }
    // A method makes the confirm pressable; "Geri" goes back a step.
    wizard.state().update([&] { wizard.state().paymentMethod = QStringLiteral("cash"); });
    EXPECT_TRUE(bar().mainButton()->isEnabled());
    QTest::mouseClick(bar().secondaryButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.state().currentStep, 2);
}

TEST_P(OrderCheckoutScreensTest, NakitOpensTheCashDialogAndShowsTheChange) {
    open();
    fill(3);
    QTest::mouseClick(step().tile(QStringLiteral("cash")), Qt::LeftButton);
    settle();
    CashPaymentDialog* dialog = step().cashDialog();
    ASSERT_NE(dialog, nullptr);
    // The amount due is counted in kuruş: 85.00 is 8500.
    EXPECT_EQ(dialog->model().amountDue(), MoneyCents(8500));
    // The code points of the digits equal their Qt::Key values, so a character can be cast to its
    // key.
    for (const QChar digit : QStringLiteral("100")) key(*dialog, Qt::Key(digit.unicode()), QString(digit));
    key(*dialog, Qt::Key_Return, QStringLiteral("\r"));
    // The step drops its pointer when the dialog has finished, which may take some turns of the
    // event loop; method and change are read only after that.
    EXPECT_TRUE(QTest::qWaitFor([this] { return step().cashDialog() == nullptr; }, 60'000));
    EXPECT_EQ(view_->state().paymentMethod, QStringLiteral("cash"));
    EXPECT_TRUE(step().cashLine()->isVisible());
    // 100 received less 85 due gives 15 in change.
    EXPECT_EQ(step().cashLine()->text(), QStringLiteral("Alınan: ₺100,00  •  Para Üstü: ₺15,00 (Değiştir)"));
    // The recorded amount is the total, whatever was handed over: the order is still unsaved.
    EXPECT_FALSE(view_->isClosed());
}

TEST_P(OrderCheckoutScreensTest, ATypedKarmaSplitDrivesTheBoxAndTheConfirm) {
    open();
    fill(3);
    QTest::mouseClick(step().tile(QStringLiteral("karma")), Qt::LeftButton);
    MixedPaymentEditor* box = step().karmaBox();
    ASSERT_TRUE(box->isVisible());
    // 0,125 has more digits than money can hold and counts as 0.13. With 50 in cash that makes
    // 50.13 of 85.00, so the confirm stays disabled until the debt is filled.
    QTest::keyClicks(box->field(MixedPaymentEditor::Field::card), QStringLiteral("0,125"));
    QTest::keyClicks(box->field(MixedPaymentEditor::Field::cash), QStringLiteral("50"));
    EXPECT_FALSE(bar().mainButton()->isEnabled());
    EXPECT_FALSE(box->validBadge()->isVisible());
    // The debt's chip fills what is left, to the kuruş the card counts as.
    QPushButton* fillDebt = box->quickFill(MixedPaymentEditor::Field::debt);
    EXPECT_EQ(fillDebt->toolTip(), QStringLiteral("Kalan tutarı doldur"));
    QTest::mouseClick(fillDebt, Qt::LeftButton);
    // 85.00 - 50.00 - 0.13 = 34.87. Reckoning with the unrounded 0.125 would give 34.875, and the
    // three shares would not meet the total exactly.
    EXPECT_EQ(box->field(MixedPaymentEditor::Field::debt)->text(), QStringLiteral("34,87"));
    EXPECT_TRUE(box->validBadge()->isVisible());
    EXPECT_EQ(box->validBadge()->text(), QStringLiteral("✓ Tutar Eşleşti"));
    EXPECT_TRUE(bar().mainButton()->isEnabled());
    // Leaving the card field shows it as it counts.
    box->field(MixedPaymentEditor::Field::card)->setFocus();
    // Moving the focus to the cash field is what makes the card field lose it; the rounded text
    // must then reach the state as well, not just the field.
    box->field(MixedPaymentEditor::Field::cash)->setFocus();
    settle();
    EXPECT_EQ(box->field(MixedPaymentEditor::Field::card)->text(), QStringLiteral("0,13"));
    EXPECT_EQ(view_->state().karmaCardText, QStringLiteral("0,13"));
}

TEST_P(OrderCheckoutScreensTest, AnOrderSavedFromTheKeyboardAlone) {
    OrderCreationView& wizard = open();
    fill(0);
    QPushButton* main = bar().mainButton();
    for (int press = 0; press < 3; ++press) {
        // The focus is set again before every press, since a change of step may have moved it.
        // Three presses lead from the customer step to payment.
        main->setFocus();
        key(*main, Qt::Key_Return, QStringLiteral("\r"));
    }
    ASSERT_EQ(wizard.state().currentStep, 3);
    QPushButton* card = step().tile(QStringLiteral("card"));
    card->setFocus();
    key(*card, Qt::Key_Space, QStringLiteral(" "));
    ASSERT_EQ(wizard.state().paymentMethod, QStringLiteral("card"));
    // Enter held down: one press and its repeats confirm once.
    const QPointer<QWindow> window = card->window()->windowHandle();
    // Sent directly instead of through key(), which would let events run after the press and break
    // up the burst of repeats that a held key makes.
    QTest::simulateEvent(window, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
    // The wizard can close during the repeats and take the window with it, so the guarded pointer
    // is tested before each one and before the release.
    for (int repeat = 0; repeat < 5 && window; ++repeat) {
        QTest::simulateEvent(window, true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    }
    if (window) QTest::simulateEvent(window, false, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return view_->isClosed(); }, 60'000));
    // The wizard has closed itself after saving, so the pointer is cleared to keep TearDown from
    // closing it again.
    view_ = nullptr;
    // A second confirm would show up as another terminal key, a second order or an extra sync
    // request, so all three are counted.
    EXPECT_EQ(terminalKeys().size(), 1);
    EXPECT_EQ(container().read(orderRepositoryProvider)->count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return syncRequests() == 1; }, 60'000));
    EXPECT_TRUE(notices_.contains(OrderSubmission::createdText));
}

// The payment step and its bar, light and dark, at the counter's two sizes: a new order with a
// mixed split and a revision paid in part, long Turkish names; pictures under <build>/screens.
TEST_P(OrderCheckoutScreensTest, PicturesOfThePaymentStep) {
    if (isCore()) GTEST_SKIP() << "the pictures do not depend on the database";
    // MyApp gets the notification host as a plain pointer, so the host is created before it and,
    // at the end, released after it.
    auto notices = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
    auto root = std::make_unique<MyApp>(container(), nullptr, notices.get());
    container().read(customerRepositoryProvider)
        ->create(customer(QStringLiteral("k1"), QStringLiteral("Gülşen Ünlü Çağlayan İşletmeleri"), QStringLiteral("05321234567")));
    // Two themes, two sizes and two kinds of order make eight pictures, all taken on the same root
    // window.
    for (const bool isDark : {false, true}) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            for (const bool isRevision : {false, true}) {
                root->resize(size);
                root->show();
                settle();
                OrderCreationViewOptions options;
                options.notify = [](AppNotice) {};
                std::optional<OrderEntity> existing;
                if (isRevision) {
                    OrderEntity revised;
                    revised.id = QStringLiteral("ord-resim");
                    revised.orderNumber = QStringLiteral("S-0042");
                    revised.customerId = QStringLiteral("k1");
                    revised.orderDate = Timestamp::fromLocal(2025, 4, 1, 9, 0, 0);
                    // The revision comes round four times, once per theme and size, but its id can
                    // be stored once, so later rounds find the order and skip the creation.
                    if (!container().read(orderRepositoryProvider)->exists(revised.id)) {
                        container().read(orderRepositoryProvider)->create(revised);
                    }
                    existing = container().read(orderRepositoryProvider)->findById(revised.id);
                }
                QCoro::Task<> shown = OrderCreationDialog::show(root.get(), container(), existing, std::move(options));
                settle();
                auto* dialog = root->findChild<QDialog*>(QStringLiteral("orderCreationDialog"));
                ASSERT_NE(dialog, nullptr);
                auto* wizard = dialog->findChild<OrderCreationView*>();
                OrderWizardState& state = wizard->state();
                state.update([&] {
                    state.selectedCustomer = container().read(customerRepositoryProvider)->findById(QStringLiteral("k1"));
                    state.setQuantity(*container().read(productRepositoryProvider)->findById(productA().id), 3.0);
                    state.setQuantity(*container().read(productRepositoryProvider)->findById(productB().id), 1.25);
                    state.discountAmount = isRevision ? 0.0 : 27.5;
                    // The step is set in the same update as the cart and the split, so the payment
                    // step comes up with its figures already in place.
                    state.currentStep = 3;
                    state.paymentMethod = QStringLiteral("karma");
                    state.karmaCashText = QStringLiteral("200");
                    state.karmaCardText = QStringLiteral("150,5");
                    // The new order states a debt share of zero, while the revision leaves the
                    // field empty, so the pictures cover both forms of the box.
                    state.karmaDebtText = isRevision ? QString() : QStringLiteral("0");
                    state.labelCopies = 2;
                    if (isRevision) state.existingPaidTotal = 120.0;
                });
                QTest::qWait(200);
                settle();
                QWidget* payment = wizard->stepSlot(3);
                // The failure message lists the labels whose text does not fit, which is the main
                // risk with long names at the smaller size.
                EXPECT_TRUE(clippedLabels(*payment).isEmpty()) << clippedLabels(*payment).join(", ").toStdString();
                const QString name = QStringLiteral("order_payment_step_%1_%2_%3x%4")
                                         .arg(isRevision ? "revision" : "new", isDark ? "dark" : "light")
                                         .arg(size.width())
                                         .arg(size.height());
                // The step circles must have come to rest, or a picture could catch them halfway
                // and differ from run to run.
                EXPECT_TRUE(waitForStillStepCircles(*dialog));
                EXPECT_TRUE(saveOverWindow(*root, *dialog, name));
                wizard->closeWizard();
                // Closing lets the coroutine finish, and it is waited for here so that the next
                // round opens its dialog on a root without the old one.
                runTask(std::move(shown), 5000);
                settle();
            }
        }
    }
    root.reset();
    notices.reset();
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderCheckoutScreensTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
