/*
 * Drives the escrow tab of one producer in a shown window and checks what it paints, how the
 * keyboard moves through it and what its dialogs store. SetUp leaves lots, a price cut, a return
 * and an advance behind, and the tests compare the tab with the figures that follow from them.
 * show() builds the tab and hands back a reference that holds until the window is replaced or
 * reset. Writes reach the tab through the container, so settle() runs between an action and the
 * checks on it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "config/theme/my_app.h"
#include "config/theme/theme_providers.h"
#include "customer_escrow_fixture.h"
#include "presentation/pages/customer_details_page.h"
#include "presentation/widgets/hazelnut/customer_escrow_history.h"
#include "presentation/widgets/hazelnut/customer_escrow_tab_view.h"
#include "presentation/widgets/hazelnut/escrow_return_dialog.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/pos_output_toggles.h"
#include "support/dialog_picture.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

// The producer's tab on the customer page in a shown window, over a shop with open and closed
// escrows, a cut, a return and an open advance.
class EscrowTabViewTest : public CustomerEscrowTest {
protected:
    // The expected figures follow from these: e1 holds 980 kg less the 30 returned, which leaves
    // 950; e3 holds 450 kg less the 50 cut, which leaves 400; e2 starts at 0 and counts as closed.
    // That makes 1.350 kg in 2 open lots and 1 closed one, so a change here moves the numbers in
    // the tests. The base SetUp has to run first, as the helpers work on what it prepares.
    void SetUp() override {
        CustomerEscrowTest::SetUp();
        grower_ = producer(QStringLiteral("c1"), QStringLiteral("Gülsüm Karaağaçlı Öztürk"), -1250.5);
        escrow(QStringLiteral("e1"), QStringLiteral("c1"), 980, 52, 2);
        escrow(QStringLiteral("e2"), QStringLiteral("c1"), 0, 49.5, 4);
        escrow(QStringLiteral("e3"), QStringLiteral("c1"), 450, 55, 6);
        stock(QStringLiteral("w1"), 1430);
        EscrowPriceCutRequest cut;
        cut.escrowId = QStringLiteral("e3");
        cut.customerName = grower_.name;
        // Paid from the till: no credit on the account to pay the advance back.
        cut.settlementType = QStringLiteral("CASH_PAID");
        cut.basePrice50 = 80;
        cut.cutKg = 50;
        container().read(hazelnutControllerProvider)->cutEscrowPrice(QStringLiteral("c1"), cut, true);
        container().read(hazelnutControllerProvider)
            ->returnEscrowBatch(QStringLiteral("c1"), QStringLiteral("e1"), QStringLiteral("Çuval yırtık"), QStringLiteral("w1"), 30);
        // The advance is given in hundredths, so 250000 shows as ₺2.500,00 in the banner, while
        // the balance below is in lira with a fraction.
        advance(QStringLiteral("c1"), 250000);
        grower_.balance = -1250.5;
    }
    void TearDown() override {
        view_.reset();
        // The tab lives inside this window and watches the container, so it has to go before the
        // base class tears down.
        window_.reset();
        CustomerEscrowTest::TearDown();
    }
    // setWidget() makes the scroll area the owner of the tab, so the raw pointer needs no delete
    // and the returned reference dies with window_. A second call replaces the window and destroys
    // the earlier tab with it.
    CustomerEscrowTabView& show(QSize size = {1280, 720}) {
        window_ = std::make_unique<QScrollArea>();
        window_->setWidgetResizable(true);
        window_->resize(size);
        auto* view = new CustomerEscrowTabView(container(), grower_, nullptr,
                                               std::make_shared<EscrowDocumentActions>(grower_, documentPorts()));
        window_->setWidget(view);
        window_->show();
        // Keyboard focus follows the active window; without this focusWidget() could stay null and
        // tabTo() would have no widget to send keys to.
        QApplication::setActiveWindow(window_.get());
        settle();
        return *view;
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Presses Tab until the focused widget satisfies the predicate. The check comes before the
    // key, so a widget that already has the focus is accepted without moving on. The limit of 60
    // rounds turns an unreachable widget into a false result where the focus chain would otherwise
    // circle forever.
    template <class Wanted>
    static bool tabTo(Wanted isWanted) {
        for (int round = 0; round < 60; ++round) {
            if (focused() && isWanted(focused())) return true;
            QTest::keyClick(focused(), Qt::Key_Tab);
            settle();
        }
        return false;
    }
    // Finds a dialog by type, object name and visibility among the top-level widgets. A dialog
    // that is closed but not yet deleted is passed over, so a null result can be used to assert
    // that nothing is open. The first match wins, so a test closes one dialog before it opens
    // another of the same name.
    template <class T>
    static T* shownDialog(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(top); found && found->isVisible() && found->objectName() == name) return found;
        }
        return nullptr;
    }

    // show() passes this one record to both the tab and its document actions, so the two work for
    // the same producer.
    CustomerEntity grower_;
    std::unique_ptr<QScrollArea> window_;
    std::unique_ptr<QWidget> view_;
};

TEST_P(EscrowTabViewTest, TheTabShowsTheSummaryCardsBannerAndHistoryAndRepaintsOnAWrite) {
    CustomerEscrowTabView& view = show();
    const CustomerEscrowTabState& state = view.notifier().state();
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("escrowStatOpenKg"))->text(), QStringLiteral("1.350 kg"));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("escrowStatCount"))->text(), QStringLiteral("2 Parti"));
    // A negative balance is the producer's debt: -1250.5 turns into the debt label, and the amount
    // is shown without its sign.
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("escrowStatAccountLabel"))->text(), QStringLiteral("Cari Borç"));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("escrowStatAccount"))->text(), QStringLiteral("₺1.250,50"));
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("escrowAdvanceBanner"))->isVisible());
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("escrowAdvanceTitle"))->text(),
              QStringLiteral("Açık Hasat Avansı (1 Adet • Toplam: ₺2.500,00)"));
    EXPECT_EQ(view.openCards()->cardModel()->rowCount(), 2);
    EXPECT_EQ(view.closedToggle()->text(), QStringLiteral("▸ Kapanmış Partiler (1)"));
    EXPECT_FALSE(view.closedCards()->isVisible());
    // The closed list starts folded, so the badge of e2 is read only after the toggle has opened
    // it.
    view.closedToggle()->click();
    settle();
    EXPECT_TRUE(view.closedCards()->isVisible());
    EXPECT_EQ(view.closedCards()->cardModel()->cardAt(0)->badge, QStringLiteral("KAPANDI"));
    // Three intakes, a cut and a return.
    EXPECT_EQ(state.movementCount, 5);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("escrowHistoryBadge"))->text(), QStringLiteral("5"));
    // lineAt() can give null for a row that is no movement, so the lines are counted one by one
    // and rowCount() is not compared directly.
    const auto lineRows = [&view] {
        int lines = 0;
        for (int row = 0; row < view.history()->historyModel()->rowCount(); ++row) lines += view.history()->historyModel()->lineAt(row) ? 1 : 0;
        return lines;
    };
    EXPECT_EQ(lineRows(), 5);

    // The count is read just before the write because only the difference matters, not how often
    // the tab painted while opening. The write takes out the 400 kg e3 still holds, so the 950 kg
    // of e1 are all that stays open and the history grows from 5 lines to 6.
    const int renders = view.renderCount();
    container().read(hazelnutControllerProvider)
        ->returnEscrowBatch(QStringLiteral("c1"), QStringLiteral("e3"), std::nullopt, QStringLiteral("w1"), 400);
    settle();
    // Four lists dropped at once make one repaint.
    EXPECT_EQ(view.renderCount(), renders + 1);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("escrowStatOpenKg"))->text(), QStringLiteral("950 kg"));
    EXPECT_EQ(lineRows(), 6);
}

// By keyboard: Tab reaches the cards, Enter opens the card's actions with the return; Tab
// reaches the history, Enter opens the line's document, Esc closes it.
TEST_P(EscrowTabViewTest, CardsAndHistoryLinesOpenByKeyboard) {
    CustomerEscrowTabView& view = show();
    // Gives Tab a known starting point, so the walk to the cards does not depend on where the
    // focus landed when the window opened.
    view.findChild<QPushButton*>(QStringLiteral("escrowIntakeButton"))->setFocus();
    ASSERT_TRUE(tabTo([&](QWidget* w) { return w == view.openCards(); }));
    QTest::keyClick(view.openCards(), Qt::Key_Down);
    QTest::keyClick(view.openCards(), Qt::Key_Return);
    settle();
    QMenu* menu = view.openCards()->shownMenu();
    ASSERT_TRUE(menu);
    // The whole list is compared, so an action that is missing, added or out of order fails the
    // test.
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("WhatsApp"), QStringLiteral("Makbuz"), QStringLiteral("Etiket (10)"),
                                  QStringLiteral("Fiyat Kes"), QStringLiteral("Emaneti İade Et / Çıkış")}));
    menu->close();
    settle();

    ASSERT_TRUE(tabTo([&](QWidget* w) { return w == view.history(); }));
    QTest::keyClick(view.history(), Qt::Key_Down);
    QTest::keyClick(view.history(), Qt::Key_Return);
    settle();
    auto* detail = shownDialog<EscrowMovementDetailDialog>(QStringLiteral("escrowMovementDetailDialog"));
    ASSERT_TRUE(detail);
    // The newest line is the return.
    EXPECT_EQ(detail->detail().title, QStringLiteral("Emanet İade / Çıkış Tutanağı"));
    ASSERT_TRUE(detail->button(QStringLiteral("Tutanak Yazdır")));
    // Drops what was logged before the click, so that the first entry afterwards belongs to the
    // printing.
    log_.clear();
    detail->button(QStringLiteral("Tutanak Yazdır"))->click();
    // The click returns before the printing has finished, so the test runs the event loop until a
    // notice arrives, for at most 60 seconds. The entry holds colour and text together, and one
    // comparison covers both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log_.isEmpty(); }, 60'000));
    EXPECT_EQ(log_.first(), QStringLiteral("notice #11875d Emanet iade tutanağı yazıcıya gönderildi."));
    // The dialog stays for the next document.
    EXPECT_TRUE(detail->isVisible());
    // button() gives null for a label the dialog does not offer; a return line has no such
    // document to issue.
    EXPECT_FALSE(detail->button(QStringLiteral("GİB e-MM Kes")));
    QTest::keyClick(detail, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(shownDialog<EscrowMovementDetailDialog>(QStringLiteral("escrowMovementDetailDialog")));
}

// The return dialog by keyboard: a typed kg makes the form dirty, the confirm stores once with
// both buttons off and the spinner shown while the text goes out, and closes on green.
TEST_P(EscrowTabViewTest, TheReturnDialogIsBusyWhileItSendsAndStoresOnce) {
    CustomerEscrowTabView& view = show();
    // The second card is e1, whose 980 kg less the 30 returned in SetUp give the 950 the field
    // starts with.
    view.openReturnDialog(view.openCards()->cardModel()->cardAt(1)->escrow);
    settle();
    auto* dialog = shownDialog<EscrowReturnDialog>(QStringLiteral("escrowReturnDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->kgField()->text(), QStringLiteral("950"));
    EXPECT_FALSE(dialog->guard()->isDirty());
    ASSERT_EQ(focused(), dialog->kgField());
    // The typed figure has to replace the prefilled 950 and not be added to it, which the exact
    // text below proves.
    typeText(focused(), QStringLiteral("12,5"));
    settle();
    EXPECT_EQ(dialog->kgField()->text(), QStringLiteral("12,5"));
    EXPECT_TRUE(dialog->guard()->isDirty());
    dialog->outputs()->whatsappChip()->click();
    settle();

    // The state of the footer at the moment a request goes out. It has to be sampled then, because
    // the dialog is already closed when the wait further down ends.
    struct During {
        bool isConfirmEnabled;
        bool isCancelEnabled;
        bool isSpinnerShown;
    };
    std::vector<During> during;
    // Becomes null when the dialog is deleted, so both the callback and the wait can ask for it
    // after it has closed itself.
    QPointer<EscrowReturnDialog> watched(dialog);
    // Requests with other paths are ignored; only the WhatsApp one marks the time in which the
    // dialog has to be busy. If none came, the assertion that the samples are not empty would stop
    // the test before front() is read.
    outputs_.cloud.setAnswered([&](const HttpRequestRecord& request, ScriptedResponse&) {
        if (!request.path.contains(QStringLiteral("whatsapp")) || !watched) return;
        during.push_back({watched->footer()->confirmButton()->isEnabled(), watched->footer()->cancelButton()->isEnabled(),
                          watched->footer()->spinner()->isVisible()});
    });
    // The second Enter arrives while the first is being handled and must not store again. Two rows
    // are expected below: the 30 kg from SetUp and these 12,5 kg.
    QTest::keyClick(dialog->kgField(), Qt::Key_Return);
    QTest::keyClick(dialog->kgField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, 60'000));
    ASSERT_FALSE(during.empty());
    EXPECT_FALSE(during.front().isConfirmEnabled);
    EXPECT_FALSE(during.front().isCancelEnabled);
    EXPECT_TRUE(during.front().isSpinnerShown);
    EXPECT_EQ(rows(QStringLiteral("warehouse_hazelnut_movements"), QStringLiteral("movement_type = 'RETURN_OUT'")), 2);
    const QList<std::pair<QString, QColor>> shown = takeShownNotices();
    QStringList texts;
    // The text is looked up among all notices, since sending the message may raise one of its own;
    // on failure the whole list is printed.
    for (const auto& [text, color] : shown) texts << text;
    EXPECT_TRUE(texts.contains(QStringLiteral("12,5 kg emanet fındık iadesi tamamlandı ve depo stoğundan düşüldü.")))
        << texts.join(u'\n').toStdString();
}

// Esc on a dirty form asks first; a cashier may not take nuts out of a warehouse.
TEST_P(EscrowTabViewTest, EscAsksFirstOnADirtyFormAndACashierIsRefused) {
    CustomerEscrowTabView& view = show();
    // Kept as a copy because the lot is used again for the second tab, after the first one and its
    // card model are gone.
    const CustomerHazelnutEscrowEntity lot = view.openCards()->cardModel()->cardAt(0)->escrow;
    view.openReturnDialog(lot);
    settle();
    auto* dialog = shownDialog<EscrowReturnDialog>(QStringLiteral("escrowReturnDialog"));
    ASSERT_TRUE(dialog);
    typeText(dialog->reasonField(), QStringLiteral("ıslak"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(dialog->guard()->question());
    // Rejecting the question means staying on the form; only the question closes.
    dialog->guard()->question()->reject();
    settle();
    dialog->reject();
    settle();

    // The views watch the container a sign-in replaces.
    window_.reset();
    settle();
    signIn(UserRole::cashier);
    // Built after the sign-in, so this tab reads the container that belongs to the cashier.
    CustomerEscrowTabView& refused = show();
    refused.openReturnDialog(lot);
    settle();
    // The refusal comes on opening, before any form is shown: the denied dialog takes the place of
    // the return dialog.
    EXPECT_FALSE(shownDialog<EscrowReturnDialog>(QStringLiteral("escrowReturnDialog")));
    EXPECT_TRUE(shownDialog<QDialog>(QStringLiteral("accessDeniedDialog")));
}

// The tab inside the customer page, the detail of each line kind and the return dialog, light
// and dark at the counter's two sizes; no label cut.
TEST_P(EscrowTabViewTest, PicturesOfTheTabItsDetailsAndTheReturnDialog) {
    // One more lot with nothing left, like e2, added before the page is built so that it is part
    // of the pictures.
    const CustomerHazelnutEscrowEntity direct = escrow(QStringLiteral("d1"), QStringLiteral("c1"), 0, 51, 8);
    (void)direct;
    // Declared before root, which is given its address, so it is destroyed after root.
    AppNotificationHost notices(std::make_unique<QtNoticeTimer>());
    MyApp root(container(), nullptr, &notices);
    const QString folder = buildPath(QStringLiteral("screens/customer_escrow"));
    QDir().mkpath(folder);
    for (const bool isDark : {false, true}) {
        // The theme is switched and the events are run before the page is built, so each page is
        // created under the theme its picture is named after.
        container().read(themeModeProvider.notifier)->setThemeMode(isDark ? ThemeMode::dark : ThemeMode::light);
        QCoreApplication::processEvents();
        for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
            // Gives names such as dark_1024x600, which keep the four combinations apart on disk
            // and in the failure trace.
            const QString name = QStringLiteral("%1_%2x%3").arg(isDark ? "dark" : "light").arg(size.width()).arg(size.height());
            SCOPED_TRACE(name.toStdString());
            CustomerDetailsPage page(container(), QStringLiteral("c1"));
            page.resize(size);
            page.show();
            settle();
            page.tabButton(1)->click();
            settle();
            auto* view = page.findChild<CustomerEscrowTabView*>();
            ASSERT_TRUE(view);
            EXPECT_TRUE(clippedLabels(*view).isEmpty()) << clippedLabels(*view).join(", ").toStdString();
            ASSERT_TRUE(page.grab().save(folder + QStringLiteral("/tab_") + name + QStringLiteral(".png")));
            // Maps the top of the history into the scrolled content, and that y is the scroll
            // position which brings it to the upper edge. The scroll bar limits a value beyond its
            // range, so a history near the end is still shown.
            page.scrollArea()->verticalScrollBar()->setValue(view->history()->mapTo(page.scrollArea()->widget(), QPoint()).y());
            settle();
            ASSERT_TRUE(page.grab().save(folder + QStringLiteral("/history_") + name + QStringLiteral(".png")));

            // Counts opened details and not rows, so the files are numbered 0, 1, 2 without gaps
            // when rows without a line are skipped.
            int index = 0;
            for (int row = 0; row < view->history()->historyModel()->rowCount(); ++row) {
                const escrow_history::MovementLine* line = view->history()->historyModel()->lineAt(row);
                if (!line) continue;
                view->openMovementDetail(line->line);
                settle();
                auto* detail = shownDialog<EscrowMovementDetailDialog>(QStringLiteral("escrowMovementDetailDialog"));
                ASSERT_TRUE(detail);
                EXPECT_TRUE(clippedLabels(*detail).isEmpty()) << clippedLabels(*detail).join(", ").toStdString();
                EXPECT_TRUE(saveOverWindow(page, *detail, QStringLiteral("customer_escrow/detail_%1_").arg(index++) + name));
                // Closed before the next line is opened, or shownDialog() could find this one
                // again under the same name.
                detail->reject();
                settle();
            }
            view->openReturnDialog(view->openCards()->cardModel()->cardAt(0)->escrow);
            settle();
            auto* giveBack = shownDialog<EscrowReturnDialog>(QStringLiteral("escrowReturnDialog"));
            ASSERT_TRUE(giveBack);
            EXPECT_TRUE(clippedLabels(*giveBack).isEmpty()) << clippedLabels(*giveBack).join(", ").toStdString();
            EXPECT_TRUE(saveOverWindow(page, *giveBack, QStringLiteral("customer_escrow/return_") + name));
            giveBack->reject();
            settle();
        }
    }
}

// Runs every test above once per list backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, EscrowTabViewTest, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
