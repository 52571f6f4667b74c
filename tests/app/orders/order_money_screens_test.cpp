/*
 * Opens the cash-out sheet and the order payment dialog as real widgets and works them by key
 * presses and clicks. A test seeds an order, reads its payment figures through the provider, shows
 * the screen on a host page, and then checks the visible texts, the stored order status, the
 * payments and the notices. Key presses go to whichever widget has the focus, so the window must
 * be active and the focus right before each one. The last test saves pictures of both screens in
 * each theme and window size.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "domain/models/user_role.h"
#include "order_till_fixture.h"
#include "presentation/pages/order_details/cash_out_sheet.h"
#include "presentation/pages/order_details/cash_out_sheet_components.h"
#include "presentation/pages/order_details/order_payment_dialog.h"
#include "providers/auth_providers.h"
#include "providers/order_detail_providers.h"
#include "support/dialog_picture.h"
#include "support/shown_notices.h"

namespace korvala::testing {
namespace {

// The cash-out sheet and the payment dialog at a till, driven by the keyboard.
class OrderMoneyScreensTest : public OrderTillTest {
protected:
    void SetUp() override {
        OrderTillTest::SetUp();
        // Signing in rebuilds the till, so it is done before the page and any screen exist.
        signIn({QStringLiteral("payments:record")});
        // Throws away notices raised so far, so a test sees only its own.
        takeShownNotices();
        page_ = std::make_unique<QWidget>();
        page_->resize(1280, 720);
        page_->show();
    }
    // The page goes first: screens opened on it are its children and were given the till's
    // container, which the base class still holds at this point.
    void TearDown() override {
        page_.reset();
        OrderTillTest::TearDown();
    }
    // The user is put in as a provider override while the till is rebuilt, so calling this again
    // replaces the permissions instead of adding to them.
    void signIn(QStringList permissions) {
        AuthUser user;
        user.id = QStringLiteral("u-1");
        user.name = QStringLiteral("Gülşen Öztürk");
        user.role = UserRole::cashier;
        user.permissions = std::move(permissions);
        rebuildTill({currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user))});
    }
    // An order of 100 with `paid` on its sale row, the sheet's and the dialog's inputs read as
    // the order's page reads them.
    struct Opened {
        OrderEntity order;
        FinancialTransactionEntity sale;
        MoneyCents paid;
    };
    // Seeds the order first, then reads the payment info for its id, so the figures come from
    // stored rows and not from the arguments.
    Opened open(const QString& id, double paid, const QString& customerId = QStringLiteral("c1")) {
        Opened opened;
        opened.order = seeded(id, QStringLiteral("preparing"), paid, customerId);
        const OrderPaymentInfo info = *container().read(orderPaymentInfoProvider.of(id));
        opened.sale = info.saleTx.value_or(FinancialTransactionEntity{});
        // Without a sale row an empty transaction stands in, given the order's total so that the
        // screens still have an amount to work from.
        if (!info.saleTx) opened.sale.amount = opened.order.totalAmount();
        opened.paid = info.totalPaid;
        return opened;
    }
    // Sent to the focused widget as it is at this moment. A press that moves the focus therefore
    // decides where the next one lands.
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // With nothing focused this gives a readable marker, so a lost focus shows up as a failed
    // comparison.
    static QString focusedName() {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QStringLiteral("<none>");
    }
    // Finds a child by object name at any depth. A missing one is reported with its name, which is
    // more telling than the failure that would follow.
    template <typename T>
    static T* child(QWidget* root, const char* name) {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The whole text has to match; the colour that comes with each notice is ignored.
    static bool isShown(const QList<std::pair<QString, QColor>>& notices, const QString& text) {
        for (const auto& notice : notices) {
            if (notice.first == text) return true;
        }
        return false;
    }

    std::unique_ptr<QWidget> page_;
};

// A full delivery without the mouse: 30 of 100 is already paid, and the remaining 70 is split into
// cash and debt.
TEST_P(OrderMoneyScreensTest, TheCashOutSheetByKeyboardAlone) {
    const Opened opened = open(QStringLiteral("ko1"), 30);
    // The guarded pointer turns null when the sheet is destroyed, which is how the end of this
    // test knows that it has closed.
    QPointer<CashOutSheet> sheet = CashOutSheet::show(page_.get(), container(), opened.order, opened.sale, opened.paid);
    QApplication::setActiveWindow(sheet);
    QCoreApplication::processEvents();
    ASSERT_EQ(focusedName(), QStringLiteral("tile_cash"));
    EXPECT_EQ(child<QLabel>(sheet, "remainingAmount")->text(), QStringLiteral("₺70,00"));
    EXPECT_EQ(child<QLabel>(sheet, "customerName")->text(), QStringLiteral("Ayşe Çelik"));
    EXPECT_TRUE(child<QLabel>(sheet, "customerBalance")->isVisibleTo(sheet));
    EXPECT_FALSE(child<QWidget>(sheet, "closedAccountNote")->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->isTwoColumns());

    // The fourth tile is the split: chosen, it holds everything in cash.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("tile_karma"));
    press(Qt::Key_Space);
    EXPECT_EQ(sheet->controller().method(), CashOutController::karma);
    // Choosing the split puts the whole 70 in cash, so it starts out balanced with nothing left
    // over.
    EXPECT_EQ(child<QLineEdit>(sheet, "splitCash")->text(), QStringLiteral("70,00"));
    EXPECT_TRUE(child<QLabel>(sheet, "splitValidBadge")->isVisibleTo(sheet));
    EXPECT_EQ(child<QLabel>(sheet, "splitRemainder")->text(), QStringLiteral("Kalan: ₺0,00"));

    // 50 in cash and 20 on the account; the card stays at 0.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("splitCash"));
    // Arriving by Tab selects the field's text, so typing replaces the 70,00 instead of adding to
    // it.
    type(QStringLiteral("50"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("splitDebt"));
    type(QStringLiteral("2"));
    // Checked halfway through typing: 50 + 0 + 2 is 52, which leaves 18 of the 70 uncovered and
    // blocks the confirmation. The next digit makes it 20 and the split adds up.
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    EXPECT_EQ(child<QLabel>(sheet, "splitRemainder")->text(), QStringLiteral("Kalan: ₺18,00"));
    type(QStringLiteral("0"));
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    EXPECT_TRUE(child<QWidget>(sheet, "methodInfo")->isVisibleTo(sheet));

    // Printing off: the copy field is passed by and the label follows.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("printToggle"));
    press(Qt::Key_Space);
    EXPECT_FALSE(sheet->copyField()->isEnabled());
    EXPECT_TRUE(sheet->confirmButton()->text().endsWith(QStringLiteral("Siparişi Teslim Et")));
    EXPECT_TRUE(child<QLabel>(sheet, "printLabel")->text() == QStringLiteral("Fiş Yazdırma Kapalı"));
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("confirmCashOut"));
    press(Qt::Key_Return);
    // Delivery does not finish within the key press, so the test waits, for up to a minute, until
    // the sheet is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet; }, 60'000));
    EXPECT_EQ(storedStatus(QStringLiteral("ko1")), QStringLiteral("delivered"));
    // Only the cash part counts as a payment. The 20 put on the account leaves no payment behind.
    EXPECT_EQ(payments(QStringLiteral("ko1")), QStringList({QStringLiteral("cash 50.00")}));
    EXPECT_TRUE(isShown(takeShownNotices(), CashOutController::noticeFor(CashOutController::karma, false)));
}

// An order without a customer, opened at both sides of the width where the layout changes, then
// left with Escape.
TEST_P(OrderMoneyScreensTest, TheSheetsArrangementWalkInAndEscape) {
    const Opened walkIn = open(QStringLiteral("ko2"), 0, QString());
    auto* sheet = new CashOutSheet(page_.get(), container(), walkIn.order, walkIn.sale, walkIn.paid);
    // The raw pointer dangles once the sheet deletes itself, so the wait at the end looks at this
    // guarded one.
    const QPointer<CashOutSheet> alive(sheet);
    // Set by hand because this sheet is built directly; without it Escape would only hide the
    // sheet and the wait for its destruction would time out.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    // The limit applies to the width inside the layout's margins. Adding them back lands the two
    // sizes exactly one pixel below the limit and on it.
    const int margins = sheet->layout()->contentsMargins().left() + sheet->layout()->contentsMargins().right();
    for (const auto& [width, isTwo] : {std::pair{CashOutSheet::twoColumnWidth - 1, false}, std::pair{CashOutSheet::twoColumnWidth, true}}) {
        sheet->resize(width + margins, 560);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->isTwoColumns(), isTwo) << width;
        // Both groups are on screen either way.
        EXPECT_TRUE(child<QLabel>(sheet, "customerName")->isVisible()) << width;
        EXPECT_TRUE(child<QLabel>(sheet, "remainingAmount")->isVisible()) << width;
    }
    EXPECT_EQ(child<QLabel>(sheet, "customerName")->text(), QStringLiteral("Yükleniyor..."));
    EXPECT_FALSE(child<QLabel>(sheet, "customerBalance")->isVisibleTo(sheet));
    // The account tile is offered; its share of a split is not.
    EXPECT_TRUE(child<QPushButton>(sheet, "tile_debt")->isEnabled());
    QTest::mouseClick(child<QPushButton>(sheet, "tile_karma"), Qt::LeftButton);
    EXPECT_FALSE(child<QLineEdit>(sheet, "splitDebt")->isEnabled());
    // Leaving this way must not deliver the order, so its status is still the seeded one.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 60'000));
    EXPECT_EQ(storedStatus(QStringLiteral("ko2")), QStringLiteral("preparing"));
}

// Runs several entries through one open sheet, each ended with Enter, and compares the field, the
// controller's count and the refusal notice.
TEST_P(OrderMoneyScreensTest, TheCopyFieldTakesWholeCountsUpToTwenty) {
    const Opened opened = open(QStringLiteral("ko3"), 0);
    CashOutSheet sheet(page_.get(), container(), opened.order, opened.sale, opened.paid);
    // The class has a static show of its own that hides the inherited one, so the base version has
    // to be named.
    sheet.QDialog::show();
    QApplication::setActiveWindow(&sheet);
    struct Case {
        const char* typed;
        int count;
        bool isRefused;
    };
    // The count carries over from case to case, so the order matters: 3 is set first, and both 0
    // and an empty field fall back to it without a notice. 25 is refused and leaves 20, then 1 is
    // accepted.
    const Case cases[] = {{"3", 3, false}, {"0", 3, false}, {"", 3, false}, {"20", 20, false}, {"25", 20, true}, {"1", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Enter takes the focus away from the field, so each case has to set it again.
        sheet.copyField()->setFocus();
        QCoreApplication::processEvents();
        // Focus selects the count: typing replaces it.
        QTest::keyClick(sheet.copyField(), Qt::Key_Backspace);
        QTest::keyClicks(sheet.copyField(), QString::fromLatin1(c.typed));
        QTest::keyClick(sheet.copyField(), Qt::Key_Return);
        EXPECT_FALSE(sheet.copyField()->hasFocus());
        EXPECT_EQ(sheet.controller().copies(), c.count);
        EXPECT_EQ(sheet.copyField()->text(), QString::number(c.count));
        // Taking the notices also clears them: the last case expects no refusal although the one
        // before it raised one.
        EXPECT_EQ(isShown(takeShownNotices(), CashOutController::copiesRefusal), c.isRefused);
    }
    // Enter in the copy field never delivered the order.
    EXPECT_EQ(storedStatus(QStringLiteral("ko3")), QStringLiteral("preparing"));
}

// One sitting at the dialog: a refused amount, a look at the split, then a part payment of 20 on a
// debt of 70.
TEST_P(OrderMoneyScreensTest, ThePaymentDialogByKeyboardAlone) {
    const Opened opened = open(QStringLiteral("kp1"), 30);
    QPointer<OrderPaymentDialog> dialog = OrderPaymentDialog::show(page_.get(), container(), opened.order, opened.sale, opened.paid);
    // Opening can be refused, in which case no dialog is returned, so this is settled before
    // anything is done with it.
    ASSERT_TRUE(dialog);
    QApplication::setActiveWindow(dialog);
    QCoreApplication::processEvents();
    ASSERT_EQ(focusedName(), QStringLiteral("paymentAmount"));
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("70,00"));
    QStringList chips;
    for (QPushButton* chip : dialog->quickChips()) chips << chip->text();
    EXPECT_EQ(chips, QStringList({QStringLiteral("Tam Borcu Kapat (₺70,00)"), QStringLiteral("50 ₺")}));

    // What cannot be an amount is dropped as typed; more than the debt is refused with why.
    type(QStringLiteral("8a0,555"));
    // The letter and the third decimal are dropped, so "8a0,555" becomes 80,55, which is more than
    // the 70 owed.
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("80,55"));
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    // The button is disabled, yet Enter still has to answer with the reason and leave the dialog
    // open.
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->controller().isSubmitting(); }, 60'000));
    EXPECT_TRUE(dialog && dialog->isVisible());
    EXPECT_TRUE(isShown(takeShownNotices(), QStringLiteral("Girilen tutar (₺80,55) kalan borçtan (₺70,00) fazla olamaz.")));

    // The split: an even share of the debt in whole lira.
    QTest::keyClick(dialog->amountField(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("20"));
    QWidget* karmaTab = child<QWidget>(dialog, "tile_karma");
    karmaTab->setFocus();
    press(Qt::Key_Space);
    // The 70 owed is halved into 35 and 35. The 20 typed for cash plays no part in it.
    EXPECT_EQ(dialog->karmaField(OrderPaymentController::KarmaField::cash)->text(), QStringLiteral("35,00"));
    EXPECT_EQ(dialog->karmaField(OrderPaymentController::KarmaField::card)->text(), QStringLiteral("35,00"));
    // Back to cash: the typed amount is still there.
    child<QWidget>(dialog, "tile_cash")->setFocus();
    press(Qt::Key_Space);
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("20"));
    // 70 owed less the 20 typed leaves 50 on the account.
    EXPECT_EQ(child<QLabel>(dialog, "newRemainingDebt")->text(), QStringLiteral("₺50,00 (Vadeli Devam Eder)"));
    EXPECT_TRUE(dialog->submitButton()->text().startsWith(QStringLiteral("₺20,00")));
    ASSERT_TRUE(child<QCheckBox>(dialog, "printReceipt")->isChecked());
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 60'000));
    EXPECT_EQ(payments(QStringLiteral("kp1")), QStringList({QStringLiteral("cash 20.00")}));
    // Taking a payment does not move the order on, unlike confirming the cash-out sheet.
    EXPECT_EQ(storedStatus(QStringLiteral("kp1")), QStringLiteral("preparing"));
    // The receipt box was ticked, and printing goes on after the dialog has closed, so the fake
    // printer is waited for separately.
    EXPECT_TRUE(QTest::qWaitFor([this] { return receipts_.connectionCount() == 1; }, 60'000));
    EXPECT_TRUE(isShown(takeShownNotices(), QStringLiteral("₺20,00 tahsil edildi. Kalan Borç: ₺50,00")));
}

// Without the permission no payment dialog is built. The caller gets a null pointer and the user
// sees a different dialog on the page.
TEST_P(OrderMoneyScreensTest, ThePaymentDialogNeedsTheRightToRecordPayments) {
    signIn({QStringLiteral("orders:view")});
    const Opened opened = open(QStringLiteral("kp2"), 0);
    EXPECT_EQ(OrderPaymentDialog::show(page_.get(), container(), opened.order, opened.sale, opened.paid), nullptr);
    QCoreApplication::processEvents();
    bool isRefusalOpen = false;
    // Looks for a visible dialog of whatever kind under the page, since the refusal is not handed
    // back to the caller.
    for (QDialog* open : page_->findChildren<QDialog*>()) isRefusalOpen = isRefusalOpen || open->isVisible();
    EXPECT_TRUE(isRefusalOpen);
    EXPECT_TRUE(payments(QStringLiteral("kp2")).isEmpty());
}

// Each method of the sheet and both shapes of the dialog, light and dark, at the counter's sizes.
TEST_P(OrderMoneyScreensTest, PicturesOfBothScreens) {
    if (GetParam() != ListBackend::legacy) GTEST_SKIP() << "the screens draw the same on both databases";
    // Declared before the root widget that keeps a pointer to it, so it is destroyed after that
    // widget.
    auto notices = std::make_unique<AppNotificationHost>(std::make_unique<QtNoticeTimer>());
    auto root = std::make_unique<MyApp>(container(), nullptr, notices.get());
    Opened opened = open(QStringLiteral("pic"), 30);
    // Set on the copy in memory only, to give the screens a long text to lay out.
    opened.order.notes = QStringLiteral("Kapıda teslim, zili çalmayın; fıstık ezmesi ayrı poşette.");
    struct Sheet {
        const char* name;
        QString method;
        QString cash, card, debt;
    };
    const Sheet sheets[] = {{"cash", CashOutController::cash, {}, {}, {}},
                            {"card", CashOutController::card, {}, {}, {}},
                            {"debt", CashOutController::debt, {}, {}, {}},
                            {"karma_valid", CashOutController::karma, QStringLiteral("60"), QStringLiteral("0"), QStringLiteral("20")},
                            {"karma_invalid", CashOutController::karma, QStringLiteral("10"), QStringLiteral("50"), QStringLiteral("30")}};
    // Two themes, two window sizes and seven screens each make 28 pictures. The theme is switched
    // on the container before the windows are made.
    for (const bool isDark : {false, true}) {
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        for (const QSize& size : {QSize(1280, 720), QSize(1024, 600)}) {
            const QString tail = QStringLiteral("%1_%2").arg(isDark ? "dark" : "light").arg(size.width());
            // Parented to the root so that a style sheet set there reaches it, while the window
            // flag keeps it a separate top-level window.
            auto window = std::make_unique<QWidget>(root.get(), Qt::Window);
            window->setProperty("posRole", QStringLiteral("page"));
            window->setAttribute(Qt::WA_StyledBackground);
            window->resize(size);
            window->show();
            for (const Sheet& shown : sheets) {
                const QString name = QStringLiteral("cash_out_%1_%2").arg(QString::fromLatin1(shown.name), tail);
                SCOPED_TRACE(name.toStdString());
                CashOutSheet sheet(window.get(), container(), opened.order, opened.sale, opened.paid);
                // Limited to the window less a margin: 920 by 672 in the larger window and 920 by
                // 552 in the smaller one, so the height is what gets tight.
                sheet.resize(QSize(920, 720).boundedTo(size - QSize(48, 48)));
                sheet.QDialog::show();
                QTest::mouseClick(child<QPushButton>(&sheet, ("tile_" + shown.method.toStdString()).c_str()), Qt::LeftButton);
                const std::pair<const char*, QString> splits[] = {{"splitCash", shown.cash}, {"splitCard", shown.card}, {"splitDebt", shown.debt}};
                for (const auto& [field, text] : splits) {
                    // An empty text means the field is left alone, which is how the three
                    // single-method pictures pass this loop.
                    if (text.isEmpty()) continue;
                    QLineEdit* edit = child<QLineEdit>(&sheet, field);
                    edit->selectAll();
                    QTest::keyClicks(edit, text);
                }
                QCoreApplication::processEvents();
                // Compared as joined text instead of a count, so a failure prints the labels that
                // were cut off.
                EXPECT_EQ(clippedLabels(sheet).join(u'\n').toStdString(), "");
                EXPECT_TRUE(saveOverWindow(*window, sheet, name));
            }
            for (const QString& method : {OrderPaymentController::cash, OrderPaymentController::karma}) {
                const QString name = QStringLiteral("order_payment_%1_%2").arg(method, tail);
                SCOPED_TRACE(name.toStdString());
                OrderPaymentDialog dialog(window.get(), container(), opened.order, opened.sale, opened.paid);
                // The same limit for the narrower dialog: 540 by 672, then 540 by 552.
                dialog.resize(QSize(540, 740).boundedTo(size - QSize(64, 48)));
                dialog.QDialog::show();
                QTest::mouseClick(child<QPushButton>(&dialog, ("tile_" + method.toStdString()).c_str()), Qt::LeftButton);
                QCoreApplication::processEvents();
                EXPECT_EQ(clippedLabels(dialog).join(u'\n').toStdString(), "");
                EXPECT_TRUE(saveOverWindow(*window, dialog, name));
            }
        }
    }
}

// Both databases run the suite, though the picture test skips itself on the core one.
INSTANTIATE_TEST_SUITE_P(Backends, OrderMoneyScreensTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
