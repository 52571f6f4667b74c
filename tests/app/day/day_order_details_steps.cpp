/*
 * Plays a user's actions on an open order details page: a button is found by its object name and
 * clicked, then the dialog or wizard it opens is filled in and its close awaited. Dialogs of a
 * known type come from the DayDriver, the wizard is walked with the DayOrderSteps, and the page is
 * passed in already open. Failures are recorded with EXPECT macros, which do not stop the test, so
 * the bool results tell the caller whether to go on. Money, stock and stored status are left for
 * the caller to check.
 */
#include "day_order_details_steps.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "day_driver.h"
#include "day_order_steps.h"
#include "domain/repositories/product_entity.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/pages/order_details/order_details_page.h"
#include "presentation/pages/order_details/order_payment_dialog.h"
#include "presentation/pages/order_details/order_refund_dialog.h"
#include "presentation/pages/orders/order_creation_bottom_bar.h"
#include "presentation/pages/orders/order_creation_checkout_step.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "support/typed_text.h"

namespace korvala::testing {

namespace {

// The given timeout can only lengthen the wait: the 15000 from takePayment still waits up to 60000
// ms. The wait ends as soon as the condition holds, so a quick step costs nothing extra.
bool detailsStepWait(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return QTest::qWaitFor(condition, std::max(timeoutMs, 60'000));  // only a hang fails a step
}

// The page's own button by its name, once it shows.
template <class B>
B* detailsButton(OrderDetailsPage& page, const QString& name) {
    B* button = nullptr;
    const bool isShown = detailsStepWait([&] {
        // The children are searched anew at each poll, so a button that is created, shown or
        // enabled late is still found. Should several match, the last one wins; on a timeout the
        // result is null, which callers must check.
        for (B* candidate : page.findChildren<B*>(name)) {
            if (candidate->isVisible() && candidate->isEnabled()) button = candidate;
        }
        return button != nullptr;
    });
    EXPECT_TRUE(isShown) << "the order's page shows no " << name.toStdString();
    return button;
}

// Hidden and destroyed both count as closed. The QPointer turns null when the dialog is deleted,
// so the polling never touches a dead object.
bool closedDialog(const QPointer<QDialog>& dialog, int timeoutMs) {
    return detailsStepWait([&] { return dialog.isNull() || !dialog->isVisible(); }, timeoutMs);
}

}  // namespace

// True means that the dialog closed, not that the sum was booked: the caller compares the paid and
// owed figures itself.
bool DayOrderDetailsSteps::takePayment(OrderDetailsPage& page, const QString& amount) {
    QPushButton* pay = detailsButton<QPushButton>(page, QStringLiteral("takePayment"));
    if (!pay) return false;
    QTest::mouseClick(pay, Qt::LeftButton);
    auto* dialog = app_.awaitDialog<OrderPaymentDialog>();
    if (!dialog) return false;
    auto* print = dialog->findChild<QCheckBox*>(QStringLiteral("printReceipt"));
    // Space flips the box, so it is pressed only when the box is checked; otherwise it would turn
    // the slip on.
    if (print && print->isChecked()) {
        print->setFocus(Qt::TabFocusReason);
        QTest::keyClick(print, Qt::Key_Space);
    }
    EXPECT_FALSE(dialog->controller().isPrinted()) << "the payment's info slip stayed on";
    QLineEdit* field = dialog->amountField();
    field->setFocus(Qt::TabFocusReason);
    // With the whole text selected, the first typed key replaces what the field held instead of
    // adding to it.
    field->selectAll();
    typeText(field, amount);
    app_.shotWithDialog(QStringLiteral("47_details_payment"));
    EXPECT_TRUE(detailsStepWait([&] { return dialog->submitButton()->isEnabled(); }, 60'000))
        << "the payment of " << amount.toStdString() << " cannot be taken";
    // Taken before the click, since the click may close and delete the dialog.
    const QPointer<QDialog> alive(dialog);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    const bool isClosed = closedDialog(alive, 15000);
    EXPECT_TRUE(isClosed) << "the payment dialog stayed open";
    return isClosed;
}

// Returns right after the click, without waiting for the printer; the caller has to await the
// printed text.
bool DayOrderDetailsSteps::printReceipt(OrderDetailsPage& page) {
    QToolButton* print = detailsButton<QToolButton>(page, QStringLiteral("printReceipt"));
    if (!print) return false;
    QTest::mouseClick(print, Qt::LeftButton);
    return true;
}

// The taps add to the cart the order already has: with 2 teas in it and `taps` 1, the revised
// order holds 3.
bool DayOrderDetailsSteps::revise(OrderDetailsPage& page, const QString& productId, int taps) {
    QToolButton* edit = detailsButton<QToolButton>(page, QStringLiteral("editOrder"));
    if (!edit) return false;
    QTest::mouseClick(edit, Qt::LeftButton);
    OrderCreationView* wizard = nullptr;
    const bool isOpen = detailsStepWait([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (!dialog || !dialog->isVisible() || dialog->objectName() != QStringLiteral("orderCreationDialog")) continue;
            wizard = dialog->findChild<OrderCreationView*>();
        }
        // The revision's products and payments arrive after the first show.
        return wizard && wizard->bottomBar() && wizard->state().isRevision() && !wizard->state().cart().empty();
    });
    EXPECT_TRUE(isOpen) << "\"Siparişi Düzenle\" opened no wizard on the order";
    if (!isOpen) return false;
    app_.shotWithDialog(QStringLiteral("47_details_revise_opened"));
    // The wizard may open on any step; this brings it to step 1, where the product tiles are
    // tapped. A press that does not reach step 1 ends the method, so the loop cannot spin.
    while (wizard->state().currentStep < 1) {
        if (orders_.pressMain(*wizard) < 1) return false;
    }
    if (!orders_.tapTile(*wizard, productId, taps)) return false;
    while (wizard->state().currentStep < 3) {
        const int step = wizard->state().currentStep;
        // Each press must lead to a higher step, as from 1 to 2 and then to 3, the checkout.
        // Staying on the same step gives up at once instead of looping forever.
        if (orders_.pressMain(*wizard) <= step) return false;
    }
    OrderCreationCheckoutStep* checkout = wizard->checkoutStep();
    // A click flips the choice, so it is made only where the state says on; the two expectations
    // below confirm that the state followed.
    if (wizard->state().printReceipt) QTest::mouseClick(checkout->receiptChoice()->toggle(), Qt::LeftButton);
    if (wizard->state().printLabel) QTest::mouseClick(checkout->labelChoice()->toggle(), Qt::LeftButton);
    EXPECT_FALSE(wizard->state().printReceipt);
    EXPECT_FALSE(wizard->state().printLabel);
    app_.shotWithDialog(QStringLiteral("47_details_revise_checkout"));
    // The details stay open under the wizard: only the wizard's own close is awaited.
    const QPointer<OrderCreationView> alive(wizard);
    QTest::mouseClick(wizard->bottomBar()->mainButton(), Qt::LeftButton);
    const bool isClosed = detailsStepWait([&] { return alive.isNull() || alive->isClosed(); }, 60000);
    EXPECT_TRUE(isClosed) << "the wizard stayed open after \"Siparişi Güncelle\"";
    return isClosed;
}

// `kept` counts the pieces the customer keeps from the first line, not those given back.
bool DayOrderDetailsSteps::refund(OrderDetailsPage& page, int kept, const QString& reason, const QString& method) {
    QPushButton* open = detailsButton<QPushButton>(page, QStringLiteral("refundOrder"));
    if (!open) return false;
    QTest::mouseClick(open, Qt::LeftButton);
    auto* dialog = app_.awaitDialog<OrderRefundDialog>();
    if (!dialog) return false;
    // Every line starts wholly taken back.
    auto* decrease = dialog->findChild<QToolButton*>(QStringLiteral("decrease0"));
    EXPECT_NE(decrease, nullptr) << "the refund lists no line";
    if (!decrease) return false;
    // With 3 teas on the line and `kept` 2, two presses lower the quantity from 3 to 1, so one tea
    // is refunded.
    for (int tap = 0; tap < kept; ++tap) QTest::mouseClick(decrease, Qt::LeftButton);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("reason"));
    field->setFocus(Qt::TabFocusReason);
    typeText(field, reason);
    auto* methods = dialog->findChild<QComboBox*>(QStringLiteral("refundMethod"));
    // The way is looked up by the item's data, such as "balance", so the visible label does not
    // matter. An unknown value gives -1, recorded as a failure just below.
    const int index = methods->findData(method);
    EXPECT_GE(index, 0) << "no refund way " << method.toStdString();
    methods->setCurrentIndex(index);
    app_.shotWithDialog(QStringLiteral("47_details_refund"));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled()) << "the refund cannot be confirmed";
    const QPointer<QDialog> alive(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    const bool isClosed = closedDialog(alive, 15000);
    EXPECT_TRUE(isClosed) << "the refund dialog stayed open";
    return isClosed;
}

bool DayOrderDetailsSteps::deleteOrder(OrderDetailsPage& page) {
    // Deleting the order can destroy the page along with its dialog, so the page is watched
    // through a QPointer from the start, not through the reference.
    const QPointer<OrderDetailsPage> shown(&page);
    QToolButton* remove = detailsButton<QToolButton>(page, QStringLiteral("deleteOrder"));
    if (!remove) return false;
    QTest::mouseClick(remove, Qt::LeftButton);
    QDialog* question = nullptr;
    // The question is looked for among the top-level windows by its object name, since it is not
    // reached through the page.
    const bool isAsked = detailsStepWait([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->objectName() == QStringLiteral("deleteOrderQuestion")) question = qobject_cast<QDialog*>(top);
        }
        return question != nullptr;
    });
    EXPECT_TRUE(isAsked) << "the delete asked nothing";
    if (!question) return false;
    app_.shotWithDialog(QStringLiteral("48_details_delete_question"));
    auto* confirm = question->findChild<QPushButton*>(QStringLiteral("questionConfirm"));
    EXPECT_NE(confirm, nullptr);
    if (!confirm) return false;
    // The question puts its focus on "Sil": Enter confirms.
    QTest::keyClick(confirm, Qt::Key_Return);
    const bool isClosed = detailsStepWait([&] { return shown.isNull() || !shown->isVisible(); }, 15000);
    EXPECT_TRUE(isClosed) << "the order's page stayed open after its deletion";
    // The page's close alone is not enough: a modal dialog still up would block input to the main
    // window in the caller's next step.
    return isClosed && detailsStepWait([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
}

}  // namespace korvala::testing
