/*
 * Drives the refund dialog and the bulk order actions as a cashier would, with real widgets, keys
 * and clicks. The picture tests lay the dialog out in both themes and at small sizes and look for
 * clipped text, missing glyphs and hidden buttons. The screen tests run on both backends: they
 * open dialogs over page_, act on them, wait for the work to end and then read the stored rows.
 * Dialogs from OrderRefundDialog::show() delete themselves on closing, so a QPointer turning null
 * is the sign that one has gone.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "app/shared_screens/themed_fixture.h"
#include "domain/models/user_role.h"
#include "order_writes_fixture.h"
#include "presentation/pages/order_details/order_refund_dialog.h"
#include "presentation/pages/orders/orders_bulk_actions.h"
#include "providers/auth_providers.h"
#include "support/dialog_picture.h"
#include "support/missing_glyphs.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

// An order made to strain the layout: Turkish letters, a long name, a fractional quantity and a
// discount. The names sit in product_id, because the draft shows the id when it knows no product
// name.
OrderEntity deliveredForPicture(const QString& customerId) {
    OrderEntity order;
    order.id = QStringLiteral("ord-1");
    order.orderNumber = QStringLiteral("SP-000042");
    order.customerId = customerId;
    order.status = QStringLiteral("delivered");
    order.discountAmount = 20;
    order.items = {Json{{"product_id", "Fındık İçi Çiğ (Giresun)"}, {"quantity", 2}, {"unit_price", 50.0}},
                   Json{{"product_id", "Şekerli Çöğür"}, {"quantity", 1}, {"unit_price", 35.5}},
                   Json{{"product_id", "Kavrulmuş Ceviz"}, {"quantity", 0.75}, {"unit_price", 240.0}}};
    return order;
}

class OrderRefundPicturesTest : public ThemedTest {};

// Saves four pictures, one for each theme at each window size, named for example
// order_refund_dark_1024.
TEST_F(OrderRefundPicturesTest, LightAndDarkAtBothCounterSizes) {
    for (const bool isDark : {false, true}) {
        setDark(isDark);
        for (const QSize& size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString name = QStringLiteral("order_refund_%1_%2").arg(isDark ? "dark" : "light").arg(size.width());
            SCOPED_TRACE(name.toStdString());
            auto window = std::make_unique<QWidget>(root_.get(), Qt::Window);
            window->setProperty("posRole", QStringLiteral("page"));
            window->setAttribute(Qt::WA_StyledBackground);
            window->resize(size);
            window->show();
            // The dialog lives on the stack but has the window as its parent. Being declared after
            // the window, it is destroyed first; the other way round the window would delete it a
            // second time.
            OrderRefundDialog dialog(window.get(), *container_, deliveredForPicture(QStringLiteral("c1")));
            // Named through QDialog because OrderRefundDialog has a show() of its own, which hides
            // the plain one.
            dialog.QDialog::show();
            auto* method = dialog.findChild<QComboBox*>(QStringLiteral("refundMethod"));
            // The second entry is the customer's account. It brings up the warning, so the dialog
            // is measured with that extra block showing.
            method->setCurrentIndex(1);
            dialog.findChild<QLineEdit*>(QStringLiteral("reason"))->setText(QStringLiteral("Müşteri vazgeçti"));
            // Takes the size the dialog asks for, but at least 40 pixels less than the window each
            // way: at most 984 × 560 in the smaller one.
            dialog.resize(dialog.sizeHint().boundedTo(size - QSize(40, 40)));
            // Lets the layout settle, as the checks below read real positions and sizes.
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialog.findChild<QFrame*>(QStringLiteral("balanceWarning"))->isVisible());
            EXPECT_LE(dialog.height(), size.height());
            // Comparing the joined list with an empty string makes a failure print the offending
            // labels.
            EXPECT_EQ(clippedLabels(dialog).join(u'\n').toStdString(), "");
            EXPECT_EQ(signsWithoutPictures(dialog).join(u'\n').toStdString(), "");
            EXPECT_TRUE(saveOverWindow(*window, dialog, name));
        }
    }
}

TEST_F(OrderRefundPicturesTest, AtItsSmallestTheDialogStillShowsWholeLines) {
    auto window = std::make_unique<QWidget>(root_.get(), Qt::Window);
    window->resize(1024, 600);
    window->show();
    OrderRefundDialog dialog(window.get(), *container_, deliveredForPicture(QStringLiteral("c1")));
    dialog.QDialog::show();
    // The smallest size the layout allows is the hardest case for keeping whole lines in view.
    dialog.resize(dialog.minimumSizeHint());
    QCoreApplication::processEvents();
    auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A few lines fit without scrolling: every line's price and step buttons are wholly in view.
    auto wholly = [&](QWidget* part) {
        // Compares in the viewport's coordinates, so a part scrolled or cut off by even one pixel
        // fails.
        return scroll->viewport()->rect().contains(QRect(part->mapTo(scroll->viewport(), QPoint(0, 0)), part->size()));
    };
    // The sample order has three lines, and the buttons carry the line's index in their names.
    for (int line = 0; line < 3; ++line) {
        for (const QString& name : {QStringLiteral("decrease%1").arg(line), QStringLiteral("increase%1").arg(line)}) {
            auto* button = dialog.findChild<QToolButton*>(name);
            ASSERT_NE(button, nullptr) << name.toStdString();
            EXPECT_TRUE(wholly(button)) << name.toStdString();
        }
    }
    // Prices are recognised by their leading lira sign, since these labels are not looked up by
    // name.
    for (QLabel* label : scroll->widget()->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("₺"))) {
            EXPECT_TRUE(wholly(label)) << label->text().toStdString();
        }
    }
}

// Gives the screen tests a shown page to hang dialogs on, a seeded customer and a way to sign in.
class OrderScreensTest : public OrderWritesTest {
protected:
    void SetUp() override {
        OrderWritesTest::SetUp();
        seedCustomer();
        page_ = std::make_unique<QWidget>();
        page_->resize(1024, 600);
        page_->show();
    }
    // The page goes first: dialogs still on it were built with the container, which belongs to the
    // base fixture.
    void TearDown() override {
        page_.reset();
        OrderWritesTest::TearDown();
    }
    // Builds the container anew with this user in place. Call it before anything takes a reference
    // from container(), such as the bulk actions.
    void signIn(UserRole role, QStringList permissions) {
        AuthUser user;
        user.id = QStringLiteral("u-1");
        user.name = QStringLiteral("Gülşen Öztürk");
        user.role = role;
        user.permissions = std::move(permissions);
        rebuildContainer({currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user))});
    }
    static void press(QWidget* target, Qt::Key key) { QTest::keyClick(target, key); }
    QWidget* focused() { return QApplication::focusWidget(); }

    std::unique_ptr<QWidget> page_;
};

TEST_P(OrderScreensTest, TheRefundDialogByKeyboardAlone) {
    const OrderEntity order = seeded(QStringLiteral("kb1"), QStringLiteral("delivered"), 80, QStringLiteral("c1"), 20);
    runTask(controller()->refresh(true));
    // The pointer clears itself when the dialog is deleted, which the wait at the end depends on.
    QPointer<OrderRefundDialog> dialog = OrderRefundDialog::show(page_.get(), container(), order);
    // Key presses go to the focus widget, and there is one only while the dialog's window is
    // active.
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    QCoreApplication::processEvents();
    // Focus opens on the first line's minus button, so a cashier can reduce the quantity at once.
    ASSERT_EQ(focused()->objectName(), QStringLiteral("decrease0"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("quantity0"))->text(), QStringLiteral("2 / 2"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("refundAmount"))->text(), QStringLiteral("₺80,00"));

    // Space steps one down; Enter with no reason does nothing.
    press(focused(), Qt::Key_Space);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("quantity0"))->text(), QStringLiteral("1 / 2"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("refundAmount"))->text(), QStringLiteral("₺40,00"));
    // The missing reason keeps the confirm button disabled, so Enter must neither close the dialog
    // nor start the refund.
    press(focused(), Qt::Key_Return);
    EXPECT_TRUE(dialog && dialog->isVisible());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());

    // Tab: the plus step, then the reason.
    press(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("increase0"));
    press(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("reason"));
    // Blanks alone do not count as a reason; the button wakes only once real words follow.
    QTest::keyClicks(focused(), QStringLiteral("   "));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    QTest::keyClicks(focused(), QStringLiteral("Kusurlu parca"));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    press(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("refundMethod"));
    // One step down the list moves from cash to the customer's account, and the warning follows.
    press(focused(), Qt::Key_Down);
    EXPECT_EQ(dialog->draft().method(), QStringLiteral("balance"));
    EXPECT_TRUE(dialog->findChild<QFrame*>(QStringLiteral("balanceWarning"))->isVisibleTo(dialog));
    press(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("cancelRefund"));
    press(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("confirmRefund"));

    // The same key that did nothing earlier now confirms, because the focused button is enabled.
    press(focused(), Qt::Key_Return);
    // The refund finishes through the event loop, so the test waits for the dialog to delete
    // itself before reading the stores.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 60'000));
    // One of two units came back, so the order is only partially refunded, with a single ledger
    // row and one unit more in stock.
    EXPECT_EQ(storedStatus(QStringLiteral("kb1")), QStringLiteral("partially_refunded"));
    EXPECT_EQ(ledgerRows(QStringLiteral("refund-order-kb1"), QStringLiteral("refund")), 1);
    EXPECT_DOUBLE_EQ(stockOfP1(), 6);
}

TEST_P(OrderScreensTest, EscapeClosesAnIdleRefundDialog) {
    const OrderEntity order = seeded(QStringLiteral("kb2"), QStringLiteral("delivered"), 100, QString());
    QPointer<OrderRefundDialog> dialog = OrderRefundDialog::show(page_.get(), container(), order);
    QCoreApplication::processEvents();
    // Without a customer the money can only leave the till.
    EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("refundMethod"))->count(), 1);
    // Nothing is being recorded, so Escape may close the dialog and the order stays as delivered.
    press(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 60'000));
    EXPECT_EQ(storedStatus(QStringLiteral("kb2")), QStringLiteral("delivered"));
}

TEST_P(OrderScreensTest, WhileTheRefundIsRecordedNothingClosesTheDialog) {
    const OrderEntity order = seeded(QStringLiteral("kb3"), QStringLiteral("delivered"), 100);
    runTask(controller()->refresh(true));
    QPointer<OrderRefundDialog> dialog = OrderRefundDialog::show(page_.get(), container(), order);
    dialog->findChild<QLineEdit*>(QStringLiteral("reason"))->setText(QStringLiteral("Vazgeçti"));
    // The list's reload after the refund waits here, so the dialog stays busy.
    gate_->hold(QString(), 0);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Waits for both signs, the busy draft and a fetch at the gate, before trying to close the
    // dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->draft().isBusy() && gate_->fetches().size() > 0; }, 60'000));
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    // Tries both ways out, the key and a direct reject(); a busy dialog must ignore each of them.
    press(dialog, Qt::Key_Escape);
    dialog->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog && dialog->isVisible());
    // Letting the reload finish ends the busy state, after which the dialog closes by itself. The
    // whole order was returned, so it ends up cancelled.
    gate_->release(QString(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 60'000));
    EXPECT_EQ(storedStatus(QStringLiteral("kb3")), QStringLiteral("cancelled"));
}

TEST_P(OrderScreensTest, BulkDeleteStopsAManagerAndVazgecKeepsTheSelection) {
    struct Case {
        const char* name;
        UserRole role;
        bool answersYes;
        bool isDeleted;
        bool isCleared;
    };
    // The manager's `answersYes` is never used, because no confirmation opens for that role.
    const Case cases[] = {
        {"manager stopped at the admin check", UserRole::manager, true, false, false},
        {"admin says Vazgeç", UserRole::admin, false, false, false},
        {"admin deletes", UserRole::admin, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both roles get the same permission, so the different result can come only from the role.
        // Signing in comes first because it replaces the container that the seeding and the
        // actions use.
        signIn(c.role, {QStringLiteral("orders:edit")});
        seeded(QStringLiteral("bd1"), QStringLiteral("created"), 0);
        runTask(controller()->refresh(true));
        std::vector<QString> selection{QStringLiteral("bd1")};
        int cleared = 0;
        // The actions reach the selection only through these callbacks: one reads it, the other
        // counts and empties it. Both refer to locals, which must outlive the actions.
        OrdersBulkActions actions(page_.get(), container(),
                                  {[&] { return selection; }, [&] {
                                       ++cleared;
                                       selection.clear();
                                   },
                                   {}});
        // Started but not yet waited for: the admin's task stops at the confirmation, and running
        // it to the end here would wait for an answer nobody has given.
        auto task = actions.handleBulkDelete();
        QCoreApplication::processEvents();
        if (c.role == UserRole::manager) {
            EXPECT_EQ(actions.openConfirmation(), nullptr);
        } else {
            QDialog* confirmation = actions.openConfirmation();
            ASSERT_NE(confirmation, nullptr);
            EXPECT_TRUE(confirmation->findChild<QLabel*>(QStringLiteral("bulkConfirmationText"))
                            ->text()
                            .startsWith(QStringLiteral("Seçilen 1 siparişi kalıcı olarak silmek")));
            QTest::mouseClick(confirmation->findChild<QPushButton*>(c.answersYes ? QStringLiteral("bulkYes")
                                                                                 : QStringLiteral("bulkNo")),
                              Qt::LeftButton);
        }
        // The question is answered or was never asked, so the task can now run to its end.
        runTask(std::move(task));
        EXPECT_EQ(storedStatus(QStringLiteral("bd1")) == QLatin1String("<none>"), c.isDeleted);
        // The selection is cleared once after a deletion and stays as it was after a refusal or
        // Vazgeç.
        EXPECT_EQ(cleared, c.isCleared ? 1 : 0);
        EXPECT_EQ(selection.empty(), c.isCleared);
        // The manager's refusal dialog goes with the case.
        for (QDialog* open : page_->findChildren<QDialog*>()) delete open;
        // The next case seeds bd1 again, so the rows must go, from the core database too when that
        // backend runs. Items are removed before the orders they belong to.
        db().exec(QStringLiteral("DELETE FROM order_items; DELETE FROM orders"));
        if (isCore()) core_->targetDb()->exec(QStringLiteral("DELETE FROM order_items; DELETE FROM orders"));
    }
}

TEST_P(OrderScreensTest, BulkStatusChangeNeedsNoConfirmationAndDeliveredStaysSingle) {
    signIn(UserRole::manager, {QStringLiteral("orders:edit")});
    seeded(QStringLiteral("bs1"), QStringLiteral("created"), 0);
    seeded(QStringLiteral("bs2"), QStringLiteral("ready"), 0);
    runTask(controller()->refresh(true));
    std::vector<QString> selection{QStringLiteral("bs1"), QStringLiteral("bs2")};
    int cleared = 0;
    OrdersBulkActions actions(page_.get(), container(), {[&] { return selection; }, [&] { ++cleared; }, {}});
    // Delivered is not accepted as a bulk status: the order stays as created and the selection is
    // kept for another choice.
    runTask(actions.handleBulkDirectStatusChange(QStringLiteral("delivered")));
    EXPECT_EQ(storedStatus(QStringLiteral("bs1")), QStringLiteral("created"));
    EXPECT_EQ(cleared, 0);
    // bs2 is ready already, and this does not stop the change for bs1 or the clearing of the
    // selection.
    runTask(actions.handleBulkDirectStatusChange(QStringLiteral("ready")));
    EXPECT_EQ(storedStatus(QStringLiteral("bs1")), QStringLiteral("ready"));
    EXPECT_EQ(cleared, 1);
    // Both changes ran to their end without anyone answering a question, and none is left open.
    EXPECT_EQ(actions.openConfirmation(), nullptr);
}

// The picture tests use no backend and are not part of this suite.
INSTANTIATE_TEST_SUITE_P(Backends, OrderScreensTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
