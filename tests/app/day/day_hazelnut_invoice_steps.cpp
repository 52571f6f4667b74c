/*
 * Plays a shop's hazelnut trade, its electronic invoices and its producer receipts through the
 * real widgets, by key presses and mouse clicks. The steps keep no state between calls: they find
 * the page or dialog they need, wait a bounded time for the effect, and hand back a widget for the
 * next step or a bool. The hazelnut steps go from the customer's page to the escrow tab, then into
 * a wizard that is followed by its state's step kind. Escrow intake, price cut and advance end in
 * submitWizard, while the direct purchase goes on to the receipt's dialog. A wait that fails
 * mostly records why through EXPECT and then returns null or false, so callers test the result
 * before going on.
 */
#include "day_hazelnut_invoice_steps.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "presentation/controllers/create_gib_invoice_notifier.h"
#include "presentation/controllers/gib_mustahsil_notifier.h"
#include "presentation/widgets/app_notification_banner.h"
#include "presentation/widgets/calculators/calculator_choice_chip.h"
#include "presentation/pages/sales_history_page.h"
#include "presentation/pages/sales_page.h"
#include "presentation/pages/gib_invoices_page.h"
#include "presentation/widgets/gib/create_gib_invoice_dialog.h"
#include "presentation/widgets/gib/gib_batch_sms_dialog.h"
#include "presentation/widgets/gib/gib_mustahsil_dialog.h"
#include "presentation/widgets/gib/sale_invoice_card.h"
#include "presentation/widgets/gib/gib_settings_dialog.h"
#include "presentation/widgets/hazelnut/customer_escrow_history.h"
#include "presentation/widgets/hazelnut/customer_escrow_tab_view.h"
#include "presentation/widgets/hazelnut/escrow_card_list.h"
#include "presentation/widgets/hazelnut/mustahsil_deduction_selector.h"
#include "presentation/widgets/hazelnut/wizard/hazelnut_wizard_dialog.h"
#include "presentation/widgets/hazelnut/wizard/step_advance_details.h"
#include "presentation/widgets/hazelnut/wizard/step_confirm_and_submit.h"
#include "presentation/widgets/hazelnut/wizard/step_payment_and_advance.h"
#include "presentation/widgets/hazelnut/wizard/step_price_cut.h"
#include "presentation/widgets/hazelnut/wizard/step_weighing.h"
#include "presentation/widgets/hazelnut/wizard/wizard_chrome.h"
#include "presentation/widgets/hazelnut/wizard/wizard_step_parts.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "support/typed_text.h"

namespace korvala::testing {

namespace {

// The widget gets the focus before the key, as it would have for someone at the keyboard. The
// steps press buttons, chips and choice cards through here with Space.
void pressOn(QWidget* widget, Qt::Key key) {
    widget->setFocus();
    QTest::keyClick(widget, key);
}

// Replaces what the field holds with `text`, key by key, and presses Enter when asked.
void retype(QLineEdit* edit, const QString& text, bool isEntered) {
    // With the old text selected, the first key typed replaces it: a field holding "0" becomes
    // "12" and not "012".
    edit->setFocus();
    edit->selectAll();
    typeText(edit, text);
    if (isEntered) QTest::keyClick(edit, Qt::Key_Return);
}

// Asked anew each time, since the wizard's state moves on whenever a wait lets the event loop run.
WizardStepKind stepOf(HazelnutWizardView* wizard) { return wizard->state().state().currentStepKind(); }

// Both must hold, the state naming the step and a body being there, because callers go straight on
// to the body's fields. On a time-out the message reads the step again, so it names the place
// where the wizard stopped.
bool reachStep(HazelnutWizardView* wizard, WizardStepKind kind) {
    const bool isThere = QTest::qWaitFor([&] { return stepOf(wizard) == kind && wizard->stepBody(); }, 60'000);
    EXPECT_TRUE(isThere) << "the wizard is at " << toText(stepOf(wizard)).toStdString() << ", not at "
                         << toText(kind).toStdString();
    return isThere;
}

// The wizard's body once it is at `kind`, as the step's own class; built again after changes,
// so asked for anew.
template <class Step>
Step* stepBodyAt(HazelnutWizardView* wizard, WizardStepKind kind) {
    // Null here means that the step was not reached, and the reason is already recorded.
    if (!reachStep(wizard, kind)) return nullptr;
    Step* step = nullptr;
    // The lambda keeps the cast's last result in `step`, so after a time-out it is null and
    // callers need to test nothing else. This wait follows the one in reachStep, so a step that
    // fails here can take up to 60 + 60 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (step = dynamic_cast<Step*>(wizard->stepBody())); }, 60'000))
        << "the body at " << toText(kind).toStdString() << " is of another kind";
    return step;
}

// The choice card titled `title` in `cards`, pressed with Space.
bool takeCard(const std::vector<HazelnutChoiceCard*>& cards, const QString& title) {
    // The title must match in full, and the first card that has it decides the result.
    for (HazelnutChoiceCard* card : cards) {
        if (card->text() != title) continue;
        pressOn(card, Qt::Key_Space);
        // The card's own selected state is what counts, not that the key was sent.
        return QTest::qWaitFor([&] { return card && card->isSelected(); }, 60'000);
    }
    // Reached when no title matched: the titles on offer go into the message, so that a renamed
    // card is easy to spot.
    QStringList titles;
    for (HazelnutChoiceCard* card : cards) titles << card->text();
    ADD_FAILURE() << "no card " << title.toStdString() << " among " << titles.join(u'|').toStdString();
    return false;
}

// Next from the step to the last check, then its final button; true once the wizard closed.
bool submitWizard(DayDriver& app, HazelnutWizardView* wizard, const QString& shotName) {
    // The final button makes the wizard close, which may destroy it, and the QPointer turns null
    // then, where the plain pointer would dangle.
    QPointer<HazelnutWizardView> watched(wizard);
    // The step is checked before every press, since the same right button submits once the wizard
    // is at confirm. A wizard one step before it gets one press and leaves the loop; one that is
    // still elsewhere after four presses is left to reachStep, which waits and reports where it
    // is.
    for (int round = 0; round < 4 && watched && stepOf(wizard) != WizardStepKind::confirm; ++round) {
        pressOn(wizard->chrome()->rightButton(), Qt::Key_Space);
        // Lets the event loop run, so that the step can change before it is read again.
        QTest::qWait(50);
    }
    // `watched` comes first, so that a wizard already gone is not asked for its step.
    if (!watched || !reachStep(wizard, WizardStepKind::confirm)) return false;
    app.shotWithDialog(shotName);
    pressOn(wizard->chrome()->rightButton(), Qt::Key_Space);
    // Hidden and destroyed both count as closed, as either can follow the final button.
    const bool isClosed = QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, 30000);
    EXPECT_TRUE(isClosed) << "the wizard did not close after its final button";
    return isClosed;
}

// The entry of `button`'s menu titled `text`, taken with Enter while the menu is shown (the
// button's menu holds the event loop until it closes).
bool takeMenuEntry(QToolButton* button, const QString& text) {
    // The timer has to run before the button is pressed: the press does not return while the menu
    // is open, so the entry can be taken from a timer tick inside the menu's own event loop and
    // not from the lines after it. The lambda holds references to these locals, and the timer is
    // stopped before they go.
    bool isTaken = false;
    QStringList seen;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A tick that comes before the menu is up does nothing, and the next one tries again 50 ms
        // later.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        // Stopped before any key is sent, so that no second tick comes in while the entry's action
        // runs.
        poll.stop();
        for (QAction* action : menu->actions()) {
            seen << action->text();
            // Of two entries with the same text the first is taken; the loop goes on so that
            // `seen` lists the whole menu for the warning.
            if (action->text() != text || isTaken) continue;
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            isTaken = true;
        }
        // Without a match the menu must be closed here, or its event loop would go on and the
        // press below would never return.
        if (!isTaken) menu->close();
    });
    poll.start();
    pressOn(button, Qt::Key_Space);
    // For a press that returns before a menu is up: the timer gets up to 5 seconds more. The
    // wait's own result is dropped because `isTaken` tells the outcome.
    static_cast<void>(QTest::qWaitFor([&] { return !poll.isActive(); }, 5000));
    poll.stop();
    // A warning and not a test failure, since buyHazelnutsDirectly tries again and records the
    // failure itself after its last attempt.
    if (!isTaken) qWarning().noquote() << "no menu entry" << text << "among" << seen.join(u'|');
    return isTaken;
}

}  // namespace

// A tab that is already visible is handed back as it is, and otherwise the page's segment button
// is pressed. The page may replace the tab later, so callers ask here again and do not keep the
// pointer over a longer step.
CustomerEscrowTabView* openProducerHazelnuts(DayDriver& app, const QString& name) {
    QWidget* page = app.openCustomer(name);
    if (!page) return nullptr;
    // The page builds its tab again when the producer's figures change: the one shown now.
    for (auto* shown : page->findChildren<CustomerEscrowTabView*>()) {
        if (shown->isVisible()) return shown;
    }
    QPushButton* segment = nullptr;
    // Found by object name and waited for, as the button may not be there yet when the page opens.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (segment = page->findChild<QPushButton*>(QStringLiteral("escrowTabButton"))); }, 60'000));
    if (!segment) return nullptr;
    pressOn(segment, Qt::Key_Space);
    CustomerEscrowTabView* tab = nullptr;
    // Being there is not enough: the tab has to be visible before its buttons and lists are used.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (tab = page->findChild<CustomerEscrowTabView*>()) && tab->isVisible(); }, 60'000));
    return tab;
}

// `button` is the object name of the opener on the tab, such as "escrowIntakeButton", not the text
// it shows.
HazelnutWizardView* openWizardFromTab(DayDriver& app, const QString& producer, const char* button) {
    CustomerEscrowTabView* tab = openProducerHazelnuts(app, producer);
    if (!tab) return nullptr;
    auto* opener = tab->findChild<QPushButton*>(QLatin1String(button));
    EXPECT_NE(opener, nullptr) << button;
    if (!opener) return nullptr;
    pressOn(opener, Qt::Key_Space);
    return awaitHazelnutWizard();
}

// Looks through all top-level windows, so it works however the wizard was opened. A view counts
// once it is visible and has a step body, which lets callers go on to stepBodyAt; should several
// windows hold one, the last found is returned.
HazelnutWizardView* awaitHazelnutWizard() {
    HazelnutWizardView* wizard = nullptr;
    const bool isOpen = QTest::qWaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* view = top->findChild<HazelnutWizardView*>();
            if (view && view->isVisible() && view->stepBody()) wizard = view;
        }
        return wizard != nullptr;
    }, 60'000);
    EXPECT_TRUE(isOpen) << "the wizard did not open";
    return wizard;
}

// Opens the intake wizard from the producer's tab, fills the weighing step and submits. True means
// that the wizard closed; the stock and the escrow are for the caller to check.
bool takeHazelnutsIntoEscrow(DayDriver& app, const QString& producer, const QString& grossKg, const QString& rendiment,
                             const QString& sacks, const QString& tarePerSack) {
    HazelnutWizardView* wizard = openWizardFromTab(app, producer, "escrowIntakeButton");
    if (!wizard) return false;
    auto* weighing = stepBodyAt<HazelnutWeighingStep>(wizard, WizardStepKind::weighing);
    if (!weighing) return false;
    // The Enter chain: gross, yield, sacks, tare.
    retype(weighing->grossField()->lineEdit(), grossKg, true);
    // The Enter after each field passes the focus along the chain, so the order of these lines is
    // the order of the fields on the step.
    retype(weighing->rendimentField()->lineEdit(), rendiment, true);
    retype(weighing->sackField()->lineEdit(), sacks, true);
    // No Enter after the last field: the wizard stays at the weighing step for the shot, and
    // submitWizard presses Next afterwards.
    retype(weighing->tareField()->lineEdit(), tarePerSack, false);
    app.shotWithDialog(QStringLiteral("50_escrow_weighing"));
    return submitWizard(app, wizard, QStringLiteral("51_escrow_confirm"));
}

// Goes from the first open card's menu to the price step, then the payment step, then
// submitWizard. `withholding` and `settlement` are texts as shown on the chip and on the choice
// card, and must match them in full.
bool cutHazelnutPrice(DayDriver& app, const QString& producer, const QString& kg, const QString& basePrice,
                      const QString& withholding, const QString& settlement) {
    CustomerEscrowTabView* tab = openProducerHazelnuts(app, producer);
    if (!tab) return false;
    EscrowCardList* cards = tab->openCards();
    // The cards can come in after the tab does. The count is tested again below, because EXPECT
    // records the time-out without leaving the function.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cards->model() && cards->model()->rowCount() > 0; }, 60'000));
    if (!cards->model() || cards->model()->rowCount() == 0) return false;
    cards->setFocus();
    // Enter acts on the current index, so the first row is made current before the key. With
    // several open cards, the model's order decides which one is cut.
    cards->setCurrentIndex(cards->model()->index(0, 0));
    QTest::keyClick(cards, Qt::Key_Return);
    QMenu* menu = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (menu = cards->shownMenu()); }, 60'000)) << "the card's menu did not open";
    if (!menu) return false;
    QAction* cut = nullptr;
    for (QAction* action : menu->actions()) {
        // Matched by its text, so a changed label ends in the failure below and not in another
        // action being taken.
        if (action->text() == QStringLiteral("Fiyat Kes")) cut = action;
    }
    EXPECT_NE(cut, nullptr);
    if (!cut) return false;
    // Enter triggers the menu's active entry, so "Fiyat Kes" is made active first.
    menu->setActiveAction(cut);
    QTest::keyClick(menu, Qt::Key_Return);
    HazelnutWizardView* wizard = awaitHazelnutWizard();
    if (!wizard) return false;
    auto* step = stepBodyAt<HazelnutPriceCutStep>(wizard, WizardStepKind::cutAmountPrice);
    if (!step) return false;
    // Typed without Enter, so that the step stays while the deductions are still to be set.
    retype(step->cutField()->lineEdit(), kg, false);
    retype(step->priceField()->lineEdit(), basePrice, false);
    // The deductions open from their header; the rate's chip is taken with Space.
    if (!step->deductions()->isExpanded()) pressOn(step->deductions()->header(), Qt::Key_Space);
    // Stays null when no chip has the text asked for, and the step then ends before anything is
    // submitted.
    QAbstractButton* rate = nullptr;
    for (QAbstractButton* chip : step->selector()->withholdingChips()) {
        if (chip->text() == withholding) rate = chip;
    }
    EXPECT_NE(rate, nullptr) << "no withholding chip " << withholding.toStdString();
    if (!rate) return false;
    pressOn(rate, Qt::Key_Space);
    app.shotWithDialog(QStringLiteral("52_price_cut"));
    // The focus went to the chip, so Enter is sent to the price field again: it takes the wizard
    // on, and the payment step is awaited next.
    QTest::keyClick(step->priceField()->lineEdit(), Qt::Key_Return);
    auto* payment = stepBodyAt<HazelnutPaymentStep>(wizard, WizardStepKind::payment);
    // The null test comes first, so the cards are asked for on a payment step that is there.
    if (!payment || !takeCard(payment->optionCards(), settlement)) return false;
    app.shotWithDialog(QStringLiteral("53_cut_payment"));
    return submitWizard(app, wizard, QStringLiteral("54_cut_confirm"));
}

// Like the escrow intake, but from the advance button, with `type` as the full title of the choice
// card and `amount` as typed.
bool giveHazelnutAdvance(DayDriver& app, const QString& producer, const QString& type, const QString& amount) {
    HazelnutWizardView* wizard = openWizardFromTab(app, producer, "escrowAdvanceButton");
    if (!wizard) return false;
    auto* details = stepBodyAt<HazelnutAdvanceDetailsStep>(wizard, WizardStepKind::advanceDetails);
    // The type is chosen before the amount is typed, because the choice replaces the body that
    // holds the amount field.
    if (!details || !takeCard(details->typeCards(), type)) return false;
    // The step is built again from the state once the type changed.
    details = stepBodyAt<HazelnutAdvanceDetailsStep>(wizard, WizardStepKind::advanceDetails);
    if (!details) return false;
    // Goes into the body fetched after the choice; the pointer from before it may belong to a body
    // already replaced.
    retype(details->amountField()->lineEdit(), amount, false);
    app.shotWithDialog(QStringLiteral("55_advance"));
    return submitWizard(app, wizard, QStringLiteral("56_advance_confirm"));
}

// Leaves the wizard open and hands back the receipt's dialog that stands over it. The wizard is
// therefore taken step by step here and not through submitWizard, which waits for it to close.
GibMustahsilDialog* buyHazelnutsDirectly(DayDriver& app, const QString& producer, const DirectPurchaseTyped& purchase) {
    // The tab is built again while the producer's figures load: the menu of the one shown.
    bool isOpened = false;
    // Up to three attempts, each with the tab and its button looked up anew. A missing button, one
    // not visible within 5 seconds, or a menu without the entry uses up one attempt, while a tab
    // that does not open ends the step at once.
    for (int attempt = 0; attempt < 3 && !isOpened; ++attempt) {
        CustomerEscrowTabView* tab = openProducerHazelnuts(app, producer);
        if (!tab) return nullptr;
        auto* more = tab->findChild<QToolButton*>(QStringLiteral("escrowMoreButton"));
        isOpened = more && QTest::qWaitFor([&] { return more->isVisible(); }, 5000) &&
                   takeMenuEntry(more, QStringLiteral("Peşin / Doğrudan Alım"));
    }
    // One failure for all the attempts, so that a tab rebuilt during the first one does not fail
    // the test.
    EXPECT_TRUE(isOpened) << "the tab's menu offered no direct purchase";
    if (!isOpened) return nullptr;
    HazelnutWizardView* wizard = awaitHazelnutWizard();
    if (!wizard) return nullptr;
    // The same menu can lead to a wizard in another mode; a wrong one is recorded here, before the
    // fields are filled in.
    EXPECT_EQ(wizard->state().state().mode, HazelnutWizardMode::intakeDirect);
    auto* weighing = stepBodyAt<HazelnutWeighingStep>(wizard, WizardStepKind::weighing);
    if (!weighing) return nullptr;
    retype(weighing->grossField()->lineEdit(), purchase.grossKg, true);
    retype(weighing->rendimentField()->lineEdit(), purchase.rendiment, true);
    retype(weighing->sackField()->lineEdit(), purchase.sacks, true);
    // Enter is held back until the shot has been taken, as it would take the wizard on to the
    // payment step.
    retype(weighing->tareField()->lineEdit(), purchase.tarePerSack, false);
    app.shotWithDialog(QStringLiteral("5C_direct_purchase_weighing"));
    QTest::keyClick(weighing->tareField()->lineEdit(), Qt::Key_Return);
    auto* payment = stepBodyAt<HazelnutPaymentStep>(wizard, WizardStepKind::payment);
    if (!payment) return nullptr;
    // The price belongs to the payment step in this mode, while the price cut has it on a step of
    // its own before the payment.
    retype(payment->priceField()->lineEdit(), purchase.basePrice, false);
    if (!payment->deductions()->isExpanded()) pressOn(payment->deductions()->header(), Qt::Key_Space);
    // The chips are compared with the whole text, as in cutHazelnutPrice, and without a match the
    // purchase ends here.
    QAbstractButton* rate = nullptr;
    for (QAbstractButton* chip : payment->selector()->withholdingChips()) {
        if (chip->text() == purchase.withholding) rate = chip;
    }
    EXPECT_NE(rate, nullptr) << "no withholding chip " << purchase.withholding.toStdString();
    if (!rate) return nullptr;
    pressOn(rate, Qt::Key_Space);
    if (!takeCard(payment->optionCards(), purchase.settlement)) return nullptr;
    app.shotWithDialog(QStringLiteral("5D_direct_purchase_payment"));
    // One press from the payment step; stepBodyAt then waits for the last check and its body.
    pressOn(wizard->chrome()->rightButton(), Qt::Key_Space);
    auto* confirm = stepBodyAt<HazelnutConfirmStep>(wizard, WizardStepKind::confirm);
    if (!confirm) return nullptr;
    // The step shows its chips once it has rendered the state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirm->gibChip()->isVisible(); }, 60'000)) << "the last check offers no producer receipt";
    pressOn(confirm->gibChip(), Qt::Key_Space);
    // The final button is pressed after the state has taken the choice, since the receipt's dialog
    // depends on it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard->state().state().openEProducerReceiptDialog; }, 60'000));
    app.shotWithDialog(QStringLiteral("5E_direct_purchase_confirm"));
    pressOn(wizard->chrome()->rightButton(), Qt::Key_Space);
    // Stored, printed and then the receipt's dialog over the wizard.
    return app.awaitDialog<GibMustahsilDialog>(30000);
}

// Saves the receipt as a draft, then leaves the dialog at its SMS step without asking for a code,
// so that it stays unsigned, for instance for signDraftsInOneBatch.
bool leaveProducerReceiptAsDraft(DayDriver& app, GibMustahsilDialog* receipt) {
    const GibMustahsilNotifier& notifier = receipt->notifier();
    QTest::mouseClick(receipt->draftButton(), Qt::LeftButton);
    // The step alone does not tell that the work is done, so the notifier must also be idle before
    // the next button is clicked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notifier.state().step == GibMustahsilStep::sms && !notifier.state().isBusy; }, 60'000))
        << receipt->errorBox()->text().toStdString();
    if (notifier.state().step != GibMustahsilStep::sms) return false;
    app.shotWithDialog(QStringLiteral("5H_producer_receipt_draft"));
    // From the click on, the dialog may be destroyed; the QPointer is asked from here and the
    // notifier is not read again.
    QPointer<GibMustahsilDialog> watched(receipt);
    QTest::mouseClick(receipt->leaveButton(), Qt::LeftButton);
    const bool isClosed = QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, 60'000);
    EXPECT_TRUE(isClosed) << "\"Taslakta Bırak\" left the dialog open";
    return isClosed;
}

bool signDraftsInOneBatch(DayDriver& app, GibInvoicesPage* page, const QString& code) {
    page->batchButton()->setFocus();
    QTest::keyClick(page->batchButton(), Qt::Key_Space);
    GibBatchSmsDialog* batch = app.awaitDialog<GibBatchSmsDialog>();
    if (!batch) return false;
    // The dialog goes away by itself once the batch is signed, so its widgets are touched below
    // only while `watched` still holds.
    QPointer<GibBatchSmsDialog> watched(batch);
    // Enter asks for the code first, then signs with it.
    QTest::keyClick(batch, Qt::Key_Return);
    // The code can be typed once its field is visible and the sign button is enabled. Should the
    // dialog have closed instead, the message says so and its error line is not read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched && batch->codeField()->isVisible() && batch->signButton()->isEnabled(); }, 60'000))
        << (watched ? batch->errorLine()->text().toStdString() : std::string("the dialog closed"));
    if (!watched || !batch->codeField()->isVisible()) return false;
    app.shotWithDialog(QStringLiteral("69_batch_sms"));
    // The Enter at the end is the second of the two: it signs with the code just typed.
    retype(batch->codeField(), code, true);
    const bool isSigned = QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, 30000);
    EXPECT_TRUE(isSigned) << (watched ? batch->errorLine()->text().toStdString() : std::string());
    return isSigned;
}

// `row` counts from 0 in the list model's order. True tells that the question was answered and
// went away; whether the invoice is cancelled is for the caller to check.
bool cancelInvoiceOnPage(DayDriver& app, GibInvoicesPage* page, int row) {
    QListView* list = page->listView();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QMenu* menu = nullptr;
    // The menu is found by its object name under the page, and must be visible, as a menu object
    // can exist without being shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (menu = page->findChild<QMenu*>(QStringLiteral("gibCardMenu"))) && menu->isVisible(); }, 60'000))
        << "the card's actions did not open";
    if (!menu) return false;
    QAction* cancel = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("⊘ İptal Et")) cancel = action;
    }
    EXPECT_NE(cancel, nullptr) << "the card offers no cancellation";
    if (!cancel) return false;
    menu->setActiveAction(cancel);
    QTest::keyClick(menu, Qt::Key_Return);
    QDialog* question = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (question = page->cancelDialog()) && question->isVisible(); }, 60'000));
    if (!question) return false;
    app.shotWithDialog(QStringLiteral("6A_cancel_question"));
    // Enter goes to the question's focused widget, as it would from the keyboard, and to the
    // dialog itself when nothing in it has the focus.
    QTest::keyClick(question->focusWidget() ? question->focusWidget() : question, Qt::Key_Return);
    const bool isAsked = QTest::qWaitFor([&] { return !page->cancelDialog(); }, 60'000);
    EXPECT_TRUE(isAsked) << "Enter left the question open";
    return isAsked;
}

CreateGibInvoiceDialog* openInvoiceFromCounterBanner(DayDriver& app) {
    AppNotificationBanner* banner = nullptr;
    QStringList seen;
    // Notices show one after another: the sale's waits behind those before it.
    const bool isShown = QTest::qWaitFor([&] {
        // The banners are looked up on every poll, because notices come and go during the 30
        // seconds.
        for (AppNotificationBanner* found : app.window()->findChildren<AppNotificationBanner*>()) {
            if (!found->isVisible()) continue;
            // Remembered once per text for the failure message, which then shows what came in
            // place of the offer.
            if (!seen.contains(found->textLabel()->text())) seen << found->textLabel()->text();
            // The action's text tells this offer from other notices, which may carry an action of
            // their own or none.
            if (found->actionButton()->isVisible() && found->actionButton()->text() == QStringLiteral("Fatura Kes")) banner = found;
        }
        return banner != nullptr;
    }, 30000);
    EXPECT_TRUE(isShown) << "the counter's banner offers no invoice; it showed: " << seen.join(u'|').toStdString();
    if (!banner) return nullptr;
    // A plain shot of the window: the banner is part of it, and the invoice's dialog opens with
    // the click below.
    app.shot(QStringLiteral("60_invoice_offer"));
    QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
    return app.awaitDialog<CreateGibInvoiceDialog>();
}

// Expects the invoice dialog to be asking for missing settings already. It takes the prompt's way
// to the settings and leaves the rest to savePortalSettings, so the invoice dialog is still the
// caller's to go on with.
bool fillPortalSettingsFromPrompt(DayDriver& app, CreateGibInvoiceDialog* invoice, const QString& user,
                                  const QString& password, int vatRate) {
    QMessageBox* prompt = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (prompt = invoice->settingsPrompt()) && prompt->isVisible(); }, 60'000))
        << "no missing-settings prompt";
    if (!prompt) return false;
    app.shotWithDialog(QStringLiteral("62_settings_missing"));
    auto* open = prompt->findChild<QPushButton*>(QStringLiteral("gibOpenSettings"));
    EXPECT_NE(open, nullptr);
    if (!open) return false;
    QTest::mouseClick(open, Qt::LeftButton);
    return savePortalSettings(app, user, password, vatRate);
}

// Also usable without the prompt: it waits for a settings dialog to be modal, whoever opened it.
// The dialog's closing is taken as the sign that the settings were accepted.
bool savePortalSettings(DayDriver& app, const QString& user, const QString& password, int vatRate) {
    GibSettingsDialog* settings = app.awaitDialog<GibSettingsDialog>();
    if (!settings) return false;
    retype(settings->usernameField(), user, false);
    retype(settings->passwordField(), password, false);
    // No chip for the rate gives null, and the step then returns before the confirm button, with
    // nothing saved.
    QPushButton* rate = settings->rateChip(vatRate);
    EXPECT_NE(rate, nullptr) << "no chip for " << vatRate << " %";
    if (!rate) return false;
    pressOn(rate, Qt::Key_Space);
    app.shotWithDialog(QStringLiteral("63_portal_settings"));
    // Set before the confirm click, which may destroy the dialog.
    QPointer<GibSettingsDialog> watched(settings);
    QTest::mouseClick(settings->footer()->confirmButton(), Qt::LeftButton);
    const bool isSaved = QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, 60'000);
    EXPECT_TRUE(isSaved) << "the settings dialog stayed open";
    return isSaved;
}

// Presses nothing to get to the SMS step: the caller must have sent the draft on its way, and this
// waits for the code to be asked for.
bool signInvoiceWithSms(DayDriver& app, CreateGibInvoiceDialog* invoice, const QString& code) {
    const CreateGibInvoiceNotifier& notifier = invoice->notifier();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notifier.state().step == CreateGibInvoiceStep::smsCode && !notifier.state().isBusy; }, 60'000))
        << "no SMS step: " << invoice->errorBox()->text().toStdString();
    if (notifier.state().step != CreateGibInvoiceStep::smsCode) return false;
    app.shotWithDialog(QStringLiteral("64_sms_code"));
    // Enter in the code field submits it, so no button is clicked here, unlike in
    // signProducerReceipt.
    retype(invoice->codeField(), code, true);
    const bool isSigned = QTest::qWaitFor([&] { return notifier.state().step == CreateGibInvoiceStep::signed_ && !notifier.state().isBusy; }, 60'000);
    EXPECT_TRUE(isSigned) << "not signed: " << invoice->errorBox()->text().toStdString();
    return isSigned;
}

// Goes from the counter to the history, then to the sale's own page, waiting for the route after
// each click so that currentPage() is not asked for too early.
SaleInvoiceCard* openSaleInvoiceCard(DayDriver& app, const QString& saleId) {
    SalesPage* counter = app.openCounter();
    if (!counter) return nullptr;
    QTest::mouseClick(counter->historyButton(), Qt::LeftButton);
    if (!app.waitForLocation(QStringLiteral("/sales/history"))) return nullptr;
    auto* history = dynamic_cast<SalesHistoryPage*>(app.currentPage());
    EXPECT_NE(history, nullptr);
    if (!history) return nullptr;
    QAbstractItemView* list = history->listView();
    // The route can be there before the rows are, and a search in an empty list would find
    // nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount() > 0; }, 60'000)) << "the history lists no sale";
    int row = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        // Found by id and not by position, so other sales in the history do not matter. A row
        // without a sale is passed over.
        if (const SaleEntity* sale = history->model()->saleAt(i); sale && sale->id == saleId) row = i;
    }
    EXPECT_GE(row, 0) << "the history does not list the sale";
    if (row < 0) return nullptr;
    // The row's rectangle is in the viewport's coordinates, so the click goes to the viewport and
    // not to the list.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // The id is part of the route, which also proves that the click opened the sale asked for.
    if (!app.waitForLocation(QStringLiteral("/sales/detail/") + saleId)) return nullptr;
    SaleInvoiceCard* card = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (card = app.currentPage()->findChild<SaleInvoiceCard*>()) && card->isVisible(); }, 60'000))
        << "the sale's page shows no invoice card";
    return card;
}

// Adds a tax number and an address to a producer who is already a customer, through the edit form,
// so it has to come after he was added.
bool completeProducerForReceipts(DayDriver& app, const QString& producer, const QString& taxNumber, const QString& address) {
    QWidget* page = app.openCustomer(producer);
    if (!page) return false;
    auto* edit = page->findChild<QAbstractButton*>(QStringLiteral("editAction"));
    EXPECT_NE(edit, nullptr);
    if (!edit) return false;
    QTest::mouseClick(edit, Qt::LeftButton);
    // Compared by its beginning, since the customer's id follows in the route.
    if (!QTest::qWaitFor([&] { return app.location().startsWith(QStringLiteral("/customers/edit/")); }, 10000)) {
        ADD_FAILURE() << "no edit form, at " << app.location().toStdString();
        return false;
    }
    // Asked for after the route has changed; before that the current page would still be the
    // customer's own.
    QWidget* form = app.currentPage();
    auto* tax = form->findChild<QLineEdit*>(QStringLiteral("customerFormTaxNumber"));
    auto* place = form->findChild<QPlainTextEdit*>(QStringLiteral("customerFormAddress"));
    auto* save = form->findChild<QPushButton*>(QStringLiteral("customerFormSave"));
    EXPECT_TRUE(tax && place && save);
    if (!tax || !place || !save) return false;
    retype(tax, taxNumber, false);
    // The address is a QPlainTextEdit, which retype does not take, so the same focus, selection
    // and typing are done by hand.
    place->setFocus();
    place->selectAll();
    typeText(place, address);
    app.shot(QStringLiteral("59_producer_tax_number"));
    QTest::mouseClick(save, Qt::LeftButton);
    // The form goes back to the customer's page when it has saved, so a route that stays at the
    // edit form means that it has not.
    const bool isSaved = QTest::qWaitFor([&] { return app.location().startsWith(QStringLiteral("/customers/detail/")); }, 60'000);
    EXPECT_TRUE(isSaved) << "the form stayed open at " << app.location().toStdString();
    return isSaved;
}

QDialog* pressProducerReceipt(DayDriver& app, const QString& producer, const QString& lineText) {
    // The line's detail stays open under what its button opened last.
    auto* detail = qobject_cast<EscrowMovementDetailDialog*>(QApplication::activeModalWidget());
    // On a second call the detail may still be the active modal dialog, and then the tab and its
    // history are not gone through again.
    if (!detail) {
        CustomerEscrowTabView* tab = openProducerHazelnuts(app, producer);
        if (!tab) return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return tab->history()->model() && tab->history()->model()->rowCount() > 0; }, 60'000));
        if (!DayDriver::clickRow(tab->history(), lineText)) {
            ADD_FAILURE() << "no history line " << lineText.toStdString();
            return nullptr;
        }
        detail = app.awaitDialog<EscrowMovementDetailDialog>();
    }
    if (!detail) return nullptr;
    QPushButton* issue = nullptr;
    for (QPushButton* button : detail->findChildren<QPushButton*>()) {
        // The detail's buttons are told apart by their text; a line without this one offers no
        // receipt and gives null.
        if (button->text() == QStringLiteral("GİB e-MM Kes")) issue = button;
    }
    EXPECT_NE(issue, nullptr) << "the line offers no producer receipt";
    if (!issue) return nullptr;
    QTest::mouseClick(issue, Qt::LeftButton);
    QDialog* opened = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The detail is modal itself and stays open, so the active modal dialog counts once it is
        // another one.
        opened = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return opened && opened != detail;
    }, 60'000)) << "the button opened nothing";
    // After a time-out `opened` may still be the detail, which must not pass for a result.
    // Otherwise the dialog comes back as a plain QDialog, and the caller finds out which kind it
    // is.
    return opened != detail ? opened : nullptr;
}

bool signProducerReceipt(DayDriver& app, GibMustahsilDialog* receipt, const QString& code) {
    const GibMustahsilNotifier& notifier = receipt->notifier();
    // Reads the notifier again on each call, for the waits as well as for the tests after them.
    const auto isAt = [&](GibMustahsilStep step) { return notifier.state().step == step && !notifier.state().isBusy; };
    QTest::mouseClick(receipt->draftButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return isAt(GibMustahsilStep::sms); }, 60'000)) << receipt->errorBox()->text().toStdString();
    // EXPECT alone would let the step go on, so a draft that failed stops here, before a code is
    // asked for.
    if (!isAt(GibMustahsilStep::sms)) return false;
    // The code is asked for first, then typed.
    QTest::mouseClick(receipt->smsButton(), Qt::LeftButton);
    // The field shows once the request for the code is through; typing before that would have
    // nowhere to go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier.state().isBusy && receipt->codeField()->isVisible(); }, 60'000));
    app.shotWithDialog(QStringLiteral("5A_producer_receipt_sms"));
    // Typed without Enter, because the SMS button signs here: its first click asked for the code
    // and the next one sends it.
    retype(receipt->codeField(), code, false);
    QTest::mouseClick(receipt->smsButton(), Qt::LeftButton);
    const bool isSigned = QTest::qWaitFor([&] { return isAt(GibMustahsilStep::signed_); }, 60'000);
    EXPECT_TRUE(isSigned) << receipt->errorBox()->text().toStdString();
    return isSigned;
}

}  // namespace korvala::testing
