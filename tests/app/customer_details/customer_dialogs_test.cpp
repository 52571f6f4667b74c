/*
 * Drives the manual debt dialog, the instalment payment dialog and the plan cancellation with key
 * presses, then checks the stored ledger, plans and notices. Each test starts a container for a
 * user, seeds a debtor, opens a dialog over a shown page and waits for it to be destroyed, which
 * is the sign that the work has ended. The dialogs finish through the event loop, so results are
 * read only after such a wait. Both list backends run the same steps and must give the same
 * results.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "customer_money_fixture.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/pages/customer_details/customer_installment_section.h"
#include "presentation/pages/customer_details/manual_debt_dialog.h"

namespace korvala::testing {
namespace {

// The dialogs on a shown page, driven by the keyboard alone.
class CustomerDialogs : public CustomerMoneyTest {
protected:
    // Notices left from the base set-up are taken out first, so they cannot be counted with those
    // of a test. The page must be exposed before a dialog opens on it; if that fails, the test
    // body is skipped.
    void SetUp() override {
        CustomerMoneyTest::SetUp();
        takeNotices();
        page_.resize(1280, 720);
        page_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page_));
    }
    // A test that stops at a failed assertion can leave its dialogs open. They are collected first
    // and deleted afterwards, because deleting one may also destroy another that is its child; the
    // QPointer is then null and deleting null does nothing. This comes before the base tear-down,
    // as the dialogs were built with its container.
    void TearDown() override {
        QList<QPointer<QWidget>> open;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget != &page_ && qobject_cast<QDialog*>(widget)) open.append(widget);
        }
        for (const QPointer<QWidget>& widget : open) delete widget.data();
        page_.hide();
        CustomerMoneyTest::TearDown();
    }

    // The returned pointer is valid only until the dialog closes, since closing deletes it.
    // Callers keep it in a QPointer and treat null as closed.
    ManualDebtDialog* openDebtDialog() {
        auto* dialog = new ManualDebtDialog(&page_, container(), storedCustomer(), debtServices());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once instead of running its own loop as exec() would, so the test can
        // go on and send keys. The qualified call picks the QDialog function whatever the derived
        // class declares under that name.
        dialog->QDialog::open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        QCoreApplication::processEvents();
        return dialog;
    }
    // Stores a plan without a down payment, first due on 15 April 2026. The total is in
    // hundredths: 20000 over two instalments gives 100.00 each.
    CustomerInstallmentPlanEntity seedPlan(int count, std::int64_t totalCents) {
        return runTask(installments().createPlan(QString::fromLatin1(kCustomer), QStringLiteral("Buzdolabı"),
                                                 QStringLiteral("cash"), Timestamp::fromLocal(2026, 4, 15, 12, 0, 0),
                                                 count, MoneyCents::zero, MoneyCents(totalCents)));
    }
    static void press(QWidget* widget, Qt::Key key) { QTest::keyClick(widget, key); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Makes the dialog the active window, as the cashier's screen does for a new dialog.
    static void activate(QWidget* dialog) {
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    }

    // Parent of the dialogs and sections, held by value, so it must not be deleted along with the
    // open dialogs.
    QWidget page_;
};

// One-off: the amount has the focus, Tab reaches the note past the hidden plan fields, Enter
// records the rounded amount and closes; the green notice follows.
TEST_P(CustomerDialogs, AOneOffDebtByKeyboard) {
    start(false, {user(true)});
    seedDebtor(0);
    const QPointer<ManualDebtDialog> dialog = openDebtDialog();
    ASSERT_EQ(focused(), dialog->amountField());
    // Three decimals on purpose: 0.125 is halfway between two hundredths, is stored as 0.13 and
    // makes the rounding hint appear.
    QTest::keyClicks(focused(), QStringLiteral("0,125"));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("roundingHint"))->isVisible());
    press(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), dialog->noteField());
    QTest::keyClicks(focused(), QStringLiteral("devir"));
    press(focused(), Qt::Key_Return);
    // The save and the deferred deletion both need the event loop. The minute is only an upper
    // limit; the wait ends as soon as the pointer is null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 60'000));
    ASSERT_EQ(ledger(QStringLiteral("manual_debt")).size(), 1u);
    // Debt counts as a negative balance: from 0, a debt of 0.13 leaves -13 hundredths.
    EXPECT_EQ(MoneyCents::fromLira(balance()), MoneyCents(-13));
    const auto notices = takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, ManualDebtForm::oneOffSuccess);
    EXPECT_EQ(notices[0].second, PosFixedColors::brandGreen);
}

// A refused amount keeps the dialog with its message; Esc closes it without a write.
TEST_P(CustomerDialogs, ARefusedAmountStaysAndEscCloses) {
    start(false, {user(true)});
    seedDebtor(0);
    const QPointer<ManualDebtDialog> dialog = openDebtDialog();
    // A dot for thousands together with a decimal comma is not taken as 1250.50; the form answers
    // as it does for an amount that is not above zero.
    QTest::keyClicks(focused(), QStringLiteral("1.250,50"));
    press(focused(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The pointer is checked before the error label is read, since a dialog that had wrongly
    // closed would already be deleted.
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->amountError()->isVisible());
    EXPECT_EQ(dialog->amountError()->text(), QStringLiteral("Sıfırdan büyük bir tutar girin"));
    EXPECT_EQ(focused(), dialog->amountField());
    press(focused(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 60'000));
    EXPECT_TRUE(ledger(QStringLiteral("manual_debt")).empty());
    EXPECT_TRUE(noticeTexts().isEmpty());
}

// Plan mode by keyboard: the segment, the count, the down payment and its method, the first due
// day on the calendar (Esc leaves it, Enter picks), the summary following; Enter starts the plan.
TEST_P(CustomerDialogs, APlanByKeyboard) {
    start(false, {user(true)});
    seedDebtor(0);
    const QPointer<ManualDebtDialog> dialog = openDebtDialog();
    QTest::keyClicks(focused(), QStringLiteral("1000"));
    ASSERT_TRUE(tabTo(dialog->planSegment()));
    press(focused(), Qt::Key_Space);
    ASSERT_TRUE(dialog->form().isPlan());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Taksitli Borç Planı Ekle"));
    // 1000 over the preset three instalments: each is cut down to whole lira, 333, and the last
    // takes the rest, 1000 - 2 x 333 = 334.
    EXPECT_EQ(dialog->summaryLines()[1]->text(), QStringLiteral("Aylık Taksit: 2 x ₺333,00 • Son: ₺334,00"));
    ASSERT_TRUE(tabTo(dialog->countBox()));
    EXPECT_EQ(dialog->countBox()->currentText(), QStringLiteral("3 Taksit"));
    press(focused(), Qt::Key_Down);
    EXPECT_EQ(dialog->form().count(), 4);
    press(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), dialog->downPaymentField());
    // Selects what the field already holds, so that the typed 250 replaces it instead of being
    // added to it.
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), QStringLiteral("250"));
    EXPECT_EQ(dialog->summaryLines()[0]->text(), QStringLiteral("Peşinat: ₺250,00 • Kalan: ₺750,00"));
    // 750 over four is 187.5, cut down to 187; the last instalment is 750 - 3 x 187 = 189.
    EXPECT_EQ(dialog->summaryLines()[1]->text(), QStringLiteral("Aylık Taksit: 3 x ₺187,00 • Son: ₺189,00"));
    press(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), dialog->methodBox());
    press(focused(), Qt::Key_Down);
    press(focused(), Qt::Key_Down);
    EXPECT_EQ(dialog->form().method(), QStringLiteral("bank_transfer"));
    press(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), dialog->dueDateButton());
    EXPECT_EQ(dialog->dueDateButton()->text(), QStringLiteral("15 Nisan 2026"));
    press(focused(), Qt::Key_Space);
    ASSERT_TRUE(dialog->calendar()->isVisible());
    EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(2026, 2, 14));
    EXPECT_EQ(dialog->calendar()->maximumDate(), QDate(2029, 3, 15));
    // Moves the highlighted day to the 16th and then gives it up. Esc must close the calendar
    // alone: the dialog stays and the form still holds the 15th.
    press(focused(), Qt::Key_Right);
    press(focused(), Qt::Key_Escape);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->calendar()->isVisible());
    EXPECT_EQ(dialog->form().firstDueDay(), QDate(2026, 4, 15));
    // The calendar opens again on the 15th, so one step right gives the 16th. Had the abandoned
    // move been kept, this would end on the 17th.
    press(focused(), Qt::Key_Space);
    press(focused(), Qt::Key_Right);
    press(focused(), Qt::Key_Return);
    // Enter with the calendar open picks the day and must not submit the form; only the next
    // Enter, with the calendar closed, starts the plan.
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->form().firstDueDay(), QDate(2026, 4, 16));
    EXPECT_EQ(dialog->summaryLines()[2]->text(), QStringLiteral("İlk Ödeme: 16.04.2026 (Her ayın 16. günü)"));
    press(focused(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 60'000));
    ASSERT_EQ(plans().size(), 1u);
    const CustomerInstallmentPlanEntity plan = plans().front();
    EXPECT_EQ(plan.installmentCount, 4);
    EXPECT_EQ(plan.downPayment, 250.0);
    EXPECT_EQ(planRows(plan.id).front().dueDate, QStringLiteral("2026-04-16"));
    // The receipt could not be queued here; the plan stands and only the success is told.
    EXPECT_EQ(noticeTexts(), QStringList{ManualDebtForm::planSuccess});
}

// From the row's button through the right to the pay dialog: the prefilled amount, a refusal
// under the field, then Enter pays; the green notice and the amber one of the receipt follow,
// and the row shows the instalment paid.
TEST_P(CustomerDialogs, AnInstalmentPaidByKeyboard) {
    start(false, {user(true)});
    seedDebtor(0);
    const CustomerInstallmentPlanEntity plan = seedPlan(2, 20000);
    // Declared after the fixture's page and destroyed at the end of the test, so the section
    // leaves its parent before the parent goes.
    CustomerInstallmentSection section(container(), storedCustomer(), &page_);
    section.show();
    ASSERT_EQ(section.cards().size(), 1u);
    // The id is kept because the row view may be replaced when the section reloads; after the
    // payment the view is looked up again by this id.
    const QString first = planRows(plan.id).front().id;
    InstallmentRowView* row = section.rowView(first);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->hasCollect());
    // A customer without a phone gets no WhatsApp button.
    EXPECT_FALSE(row->showsReminder());
    row->setFocus();
    press(row, Qt::Key_Space);
    auto* dialog = shownDialog<InstallmentPaymentDialog>(QStringLiteral("installmentPaymentDialog"));
    ASSERT_NE(dialog, nullptr);
    // The plain pointer is used only while this guard is set, as the dialog deletes itself once
    // the payment is done.
    const QPointer<InstallmentPaymentDialog> guard(dialog);
    activate(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("1. Taksit Tahsilatı"));
    // The dialog's own focus: what the keyboard reaches once the window is the cashier's.
    const auto focused = [dialog] { return dialog->focusWidget(); };
    ASSERT_EQ(focused(), dialog->amountField());
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("100,00"));
    // 100.02 is 0.02 above the 100.00 still due, so it is refused and the dialog stays open.
    QTest::keyClicks(focused(), QStringLiteral("100.02"));
    press(focused(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(guard);
    EXPECT_EQ(dialog->amountError()->text(), QStringLiteral("Kalan tutardan fazla girilemez"));
    // The refused text is still in the field and has to be selected before the new amount is
    // typed.
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), QStringLiteral("100"));
    press(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), dialog->methodBox());
    press(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), dialog->noteField());
    QTest::keyClicks(focused(), QStringLiteral("elden"));
    press(focused(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guard; }, 60'000));
    EXPECT_TRUE(planRows(plan.id).front().isPaid());
    // Order matters here: the payment is reported first, then the failed receipt, which does not
    // undo the payment.
    const auto notices = takeNotices();
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[0].first, InstallmentPaymentForm::success);
    EXPECT_EQ(notices[0].second, PosFixedColors::brandGreen);
    EXPECT_TRUE(notices[1].first.startsWith(InstallmentPaymentForm::receiptFailurePrefix)) << notices[1].first.toStdString();
    EXPECT_EQ(notices[1].second, PosFixedColors::warningAmber);
    // The section reloads on its own after the dialog has gone, so the stored row can be paid
    // before the view shows it. The null check covers a moment when no view exists for the id.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const InstallmentRowView* paid = section.rowView(first);
        return paid && !paid->hasCollect();
    }, 60'000));
    EXPECT_EQ(section.rowView(first)->row().status.word, QStringLiteral("Ödendi"));
    EXPECT_EQ(section.cards().front().badge, QStringLiteral("1/2 Taksit"));
}

// Cancelling a plan asks for the collection right, then for a confirmation: "Vazgeç" keeps the
// plan, "Planı İptal Et" cancels it and the section empties.
TEST_P(CustomerDialogs, CancellingAPlanNeedsTheRightThenTheConfirmation) {
    start(false, {user(false)});
    seedDebtor(0);
    const CustomerInstallmentPlanEntity plan = seedPlan(3, 30000);
    {
        // The inner block destroys this section before start() runs again, because it was built
        // with the container of the first user.
        CustomerInstallmentSection refused(container(), storedCustomer(), &page_);
        refused.show();
        ASSERT_NE(refused.cancelButton(plan.id), nullptr);
        // Triggers the menu's first action directly, so no popup has to be opened and closed.
        refused.cancelButton(plan.id)->menu()->actions().front()->trigger();
        QDialog* denied = shownDialog(QStringLiteral("accessDeniedDialog"));
        ASSERT_NE(denied, nullptr);
        activate(denied);
        EXPECT_TRUE(denied->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))
                        ->text()
                        .contains(CustomerInstallmentSection::cancelLabel));
        // The right is checked before the question is asked, so a refused user never gets a
        // confirmation.
        EXPECT_EQ(refused.cancelConfirmation(), nullptr);
        press(denied, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    // Starting again changes the user but keeps the stored data: the plan seeded above is the one
    // cancelled below.
    start(false, {user(true)});
    CustomerInstallmentSection section(container(), storedCustomer(), &page_);
    section.show();
    section.cancelButton(plan.id)->menu()->actions().front()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.cancelConfirmation() != nullptr; }, 60'000));
    QPointer<QDialog> confirmation = section.cancelConfirmation();
    activate(confirmation);
    EXPECT_EQ(confirmation->findChild<QLabel*>(QStringLiteral("cancelPlanText"))->text(),
              QStringLiteral("\"Buzdolabı\" iptal edilecek.\n\nNot: Bu işlem plandaki bekleyen taksitleri iptal eder. "
                             "Onaylıyor musunuz?"));
    // Enter alone answers "Vazgeç".
    press(focused(), Qt::Key_Return);
    // Once the dialog has gone the answer has been handled, so the plan count that follows shows
    // that nothing was cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !confirmation; }, 60'000));
    EXPECT_EQ(plans().size(), 1u);

    section.cancelButton(plan.id)->menu()->actions().front()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.cancelConfirmation() != nullptr; }, 60'000));
    confirmation = section.cancelConfirmation();
    activate(confirmation);
    auto* yes = confirmation->findChild<QPushButton*>(QStringLiteral("cancelPlanYes"));
    // The focus has to be moved to this button first, since Enter on the untouched dialog would
    // keep the plan.
    ASSERT_TRUE(tabTo(yes));
    press(yes, Qt::Key_Space);
    // Two waits, because the store changes first and the section follows when it reloads; with no
    // cards left it also hides itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return plans().empty(); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.cards().empty(); }, 60'000));
    EXPECT_FALSE(section.isVisible());
    EXPECT_TRUE(noticeTexts().contains(installment_section::kCancelled));
}

INSTANTIATE_TEST_SUITE_P(Engines, CustomerDialogs, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
