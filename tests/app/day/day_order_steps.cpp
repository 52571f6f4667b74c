/*
 * Drives the order screens of the running application through synthesized keys and clicks and
 * reports what goes wrong as gtest failures. openNewOrder yields the wizard that the product, cart
 * and payment steps take by reference, and confirmOrder or leaveWizard ends it. openOrder then
 * yields the order's page for moveTo, deliverThroughCashOut and closeOrder, and the cash-out sheet
 * goes on to takeRestInCash. The steps hold no order data of their own: they wait on the wizard's
 * state, on models or on visibility, and share just the driver, which opens tabs, finds dialogs
 * and takes screenshots. A step expects the screen that the one before it left behind.
 */
#include "day_order_steps.h"

#include <algorithm>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QRadioButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "day_driver.h"
#include "presentation/controllers/order_wizard_state.h"
#include "presentation/pages/order_details/cash_out_sheet.h"
#include "presentation/pages/order_details/order_details_page.h"
#include "presentation/pages/order_details/status_stepper.h"
#include "presentation/pages/orders/components/weight_input_dialog.h"
#include "presentation/pages/orders/order_creation_bottom_bar.h"
#include "presentation/pages/orders/order_creation_checkout_step.h"
#include "presentation/pages/orders/order_creation_customer_step.h"
#include "presentation/pages/orders/order_creation_dialog.h"
#include "presentation/pages/orders/order_creation_product_step.h"
#include "presentation/pages/orders/order_creation_cart_step.h"
#include "presentation/pages/orders/order_product_grid.h"
#include "presentation/pages/orders/orders_list_view.h"
#include "presentation/pages/orders_page.h"
#include "presentation/widgets/customer_picker_widget.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/pos_filter_sheet.h"
#include "presentation/widgets/pos_form_guard.h"
#include "presentation/widgets/sales/discount_dialog.h"
#include "presentation/widgets/sales/product_filter_sort_dialog.h"
#include "platform/timestamp.h"
#include "presentation/widgets/sales/mixed_payment_editor.h"
#include "support/typed_text.h"

namespace korvala::testing {

namespace {

// Polls the condition while Qt events keep being processed, so timers and queued work can make it
// true, and returns as soon as it holds. The condition may run many times, so it has to tolerate
// repetition. The timeout is a floor: 3000, 5000 or the default 10000 all become 60000 ms, and
// just a value above 60000 would change anything.
bool orderStepWait(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return QTest::qWaitFor(condition, std::max(timeoutMs, 60'000));  // only a hang fails a step
}

// The click gives the field the focus before the text is typed. A null field is skipped without a
// failure here, which leaves it to the caller's next wait to notice that nothing was entered.
void orderStepTypeInto(QWidget* edit, const QString& text) {
    if (!edit) return;
    QTest::mouseClick(edit, Qt::LeftButton);
    typeText(edit, text);
}

}  // namespace

// The cast yields null when the tab holds some other widget. The expectation records that but does
// not stop the test, so callers check the pointer themselves.
OrdersPage* DayOrderSteps::openOrdersTab() {
    auto* page = qobject_cast<OrdersPage*>(app_.openTab(2, QStringLiteral("/orders")));
    EXPECT_NE(page, nullptr) << "the orders tab shows no orders page";
    return page;
}

OrderCreationView* DayOrderSteps::openNewOrder() {
    OrdersPage* page = openOrdersTab();
    if (!page) return nullptr;
    app_.shot(QStringLiteral("45_order_00_orders_empty"));
    QPushButton* add = page->addButton();
    // EXPECT continues after a failure, and the ASSERT macros cannot be used in a function that
    // returns a value. That is why the condition is tested a second time to leave before the
    // button is used; the same pairing recurs in the steps below.
    EXPECT_TRUE(add && add->isVisible()) << "the orders tab offers no new order";
    if (!add || !add->isVisible()) return nullptr;
    QTest::mouseClick(add, Qt::LeftButton);
    auto* dialog = app_.awaitDialog<QDialog>();
    if (!dialog) return nullptr;
    EXPECT_EQ(dialog->objectName(), QStringLiteral("orderCreationDialog"));
    auto* wizard = dialog->findChild<OrderCreationView*>();
    EXPECT_NE(wizard, nullptr);
    // The steps build after the first show.
    EXPECT_TRUE(orderStepWait([&] { return wizard && wizard->customerStep() && wizard->bottomBar(); }));
    return wizard;
}

bool DayOrderSteps::pickCustomer(OrderCreationView& wizard, const QString& name) {
    CustomerPickerWidget* picker = wizard.customerStep()->picker();
    orderStepTypeInto(picker->searchField(), name);
    QListView* list = picker->listView();
    const bool isFound = orderStepWait([&] { return list->model() && list->model()->rowCount() > 0; });
    EXPECT_TRUE(isFound) << "the wizard's picker found no " << name.toStdString();
    if (!isFound) return false;
    // Tab from the search to the list, Enter on her row.
    QWidget* window = wizard.window();
    // The focus is read again on each pass because every Tab moves it. Six presses bound the walk,
    // so a focus chain that misses the list ends in a failure instead of an endless loop. If the
    // list already has the focus, no key is sent.
    for (int presses = 0; presses < 6 && window->focusWidget() && window->focusWidget() != list; ++presses) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(window->focusWidget(), list) << "Tab does not reach the customer list";
    if (window->focusWidget() != list) return false;
    // Down is sent just when the list has no current row. With row 0 already current, an extra
    // Down would move to row 1 and Enter would take the wrong customer.
    if (!list->currentIndex().isValid()) QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    const bool isTaken = orderStepWait([&] { return wizard.state().selectedCustomer.has_value(); });
    EXPECT_TRUE(isTaken) << "the picked customer is not the order's";
    app_.shotWithDialog(QStringLiteral("45_order_01_customer"));
    return isTaken;
}

// Returns the step the wizard reached, or -1 once it has closed, which keeps a close apart from a
// step index. The step number is noted before the key press so that the wait can detect a change:
// if it was 1, the wait ends at any other value or at a close. When neither happens, the failure
// is recorded and the old number is returned.
int DayOrderSteps::pressMain(OrderCreationView& wizard) {
    QPushButton* main = wizard.bottomBar()->mainButton();
    const int before = wizard.state().currentStep;
    // A disabled widget is passed over by Tab and does not react to keys, so the button has to be
    // enabled before the focus walk starts.
    EXPECT_TRUE(orderStepWait([&] { return main->isEnabled(); }, 60'000)) << "\"" << main->text().toStdString() << "\" stays disabled";
    QWidget* window = wizard.window();
    for (int presses = 0; presses < 40 && window->focusWidget() && window->focusWidget() != main; ++presses) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(window->focusWidget(), main) << "Tab does not reach \"" << main->text().toStdString() << "\"";
    QTest::keyClick(main, Qt::Key_Return);
    EXPECT_TRUE(orderStepWait([&] { return wizard.isClosed() || wizard.state().currentStep != before; }, 60'000))
        << "\"" << main->text().toStdString() << "\" did not move the wizard on";
    return wizard.isClosed() ? -1 : wizard.state().currentStep;
}

// Finds the tile's row in the model first, then turns it into key presses. The result says that
// the grid's cursor is on the right tile after the taps; the effect of the taps, such as a weight
// dialog, is for the caller to check, as addWeighed does.
bool DayOrderSteps::tapTile(OrderCreationView& wizard, const QString& productId, int taps) {
    OrderCreationProductStep* step = wizard.productStep();
    OrderProductGridView* grid = step->grid();
    OrderProductTilesModel* tiles = step->model();
    int row = -1;
    const bool isListed = orderStepWait([&] {
        // The tiles may still be loading, so the whole model is searched again on each poll. A row
        // without a product is skipped.
        for (int index = 0; index < tiles->rowCount(); ++index) {
            const ProductEntity* product = tiles->productAt(index);
            if (product && product->id == productId) row = index;
        }
        return row >= 0;
    });
    EXPECT_TRUE(isListed) << "no tile for " << productId.toStdString();
    if (!isListed) return false;
    // The arrow keys from the first tile, as the cashier walks the grid.
    grid->setFocus(Qt::TabFocusReason);
    // Home fixes the starting point at the first tile, wherever the cursor was. For row 3, three
    // Right presses follow, and the expectation after them confirms that the cursor landed on 3.
    QTest::keyClick(grid, Qt::Key_Home);
    for (int moves = 0; moves < row; ++moves) QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentIndex().row(), row);
    for (int tap = 0; tap < taps; ++tap) QTest::keyClick(grid, Qt::Key_Space);
    return grid->currentIndex().row() == row;
}

bool DayOrderSteps::filterProducts(OrderCreationView& wizard, const QString& category, const QString& sortLabel,
                                   const QString& stockLabel) {
    QToolButton* button = wizard.productStep()->filterButton();
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    auto* sheet = app_.awaitDialog<PosFilterSheet>();
    if (!sheet) return false;
    auto* choices = sheet->findChild<ProductFilterSortDialog*>();
    EXPECT_NE(choices, nullptr);
    if (!choices) return false;
    QRadioButton* entry = nullptr;
    // The lookup is repeated inside the wait and its result kept in entry, so an entry that
    // appears after the sheet has opened is still found. On a timeout the message lists the labels
    // that were there.
    EXPECT_TRUE(orderStepWait([&] { return (entry = choices->categoryEntry(category)) != nullptr; }, 60'000))
        << "the sheet offers no " << category.toStdString() << " among " << choices->categoryLabels().join(u'|').toStdString();
    if (!entry) return false;
    entry->setFocus(Qt::TabFocusReason);
    QTest::keyClick(entry, Qt::Key_Space);
    QPushButton* chip = choices->stockChip(stockLabel);
    EXPECT_NE(chip, nullptr) << "no stock chip " << stockLabel.toStdString();
    if (!chip) return false;
    chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip, Qt::Key_Space);
    QComboBox* sort = choices->sortBox();
    sort->setFocus(Qt::TabFocusReason);
    // The walk goes downwards only, so the wanted label must be at or below the current one. The
    // entry count bounds it: with four entries, at most four presses are sent before the
    // expectation compares the text.
    for (int moves = 0; moves < sort->count() && sort->currentText() != sortLabel; ++moves) QTest::keyClick(sort, Qt::Key_Down);
    EXPECT_EQ(sort->currentText(), sortLabel);
    app_.shotWithDialog(QStringLiteral("46_order_filters_sheet"));
    // Closing the sheet may also delete it. QPointer turns null in that case, so the wait can ask
    // about the sheet without touching a destroyed object.
    const QPointer<PosFilterSheet> alive(sheet);
    QTest::keyClick(sort, Qt::Key_Return);
    const bool isClosed = orderStepWait([&] { return alive.isNull() || !alive->isVisible(); }, 5000);
    EXPECT_TRUE(isClosed) << "Enter did not apply the filter sheet";
    return isClosed;
}

// True means that the keys were delivered, not that a product was found for the code; the caller
// checks that. The events go to the native window rather than to a widget, so Qt routes them to
// whatever has the focus, as it does with real keyboard input.
bool DayOrderSteps::scanIntoWizard(OrderCreationView& wizard, const QString& code) {
    QWindow* target = wizard.window()->windowHandle();
    EXPECT_EQ(QGuiApplication::focusWindow(), target) << "the wizard's window does not have the keys";
    if (!target) return false;
    // Posting queues the keys without handling them in between, which gives the burst its speed.
    // The event queue takes ownership of each event, so they are allocated with new and not
    // deleted here.
    const auto post = [target](int key, const QString& text) {
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    };
    // Qt's key codes for Latin letters and digits equal their upper-case character codes, while
    // the text keeps the case given. For "a7" this posts Key_A with the text "a", then Key_7 with
    // "7", each as a press and a release.
    for (const QChar letter : code) post(letter.toUpper().unicode(), QString(letter));
    post(Qt::Key_Return, QStringLiteral("\r"));
    QCoreApplication::processEvents();
    return true;
}

bool DayOrderSteps::addWeighed(OrderCreationView& wizard, const QString& productId, const QString& kilograms) {
    if (!tapTile(wizard, productId, 1)) return false;
    WeightInputPrompt* prompt = wizard.productStep()->weightPrompt();
    // The prompt is asked for its dialog on each poll, because the dialog may come up some time
    // after the tap.
    const bool isOpen = orderStepWait([&] { return prompt->openDialog() && prompt->openDialog()->isVisible(); }, 5000);
    EXPECT_TRUE(isOpen) << "no weight dialog";
    if (!isOpen) return false;
    WeightInputDialog* dialog = prompt->openDialog();
    QLineEdit* field = dialog->field();
    field->selectAll();
    typeText(field, kilograms);
    app_.shotWithDialog(QStringLiteral("45_order_03_weight"));
    const QPointer<WeightInputDialog> alive(dialog);
    QTest::keyClick(field, Qt::Key_Return);
    const bool isClosed = orderStepWait([&] { return alive.isNull() || !alive->isVisible(); }, 5000);
    // The message reads the field only when the wait has failed, which is when the dialog still
    // exists.
    EXPECT_TRUE(isClosed) << "the weight dialog stayed open with " << field->text().toStdString();
    return isClosed;
}

// The text is typed without clearing the field, and the wait compares the whole note, so the field
// has to be empty beforehand. A mismatch is reported through the return value alone.
bool DayOrderSteps::typeNote(OrderCreationView& wizard, const QString& note) {
    QPlainTextEdit* field = wizard.cartStep()->noteField();
    if (!field) return false;
    orderStepTypeInto(field, note);
    return orderStepWait([&] { return wizard.state().noteText == note; }, 3000);
}

// Nothing here selects the kind of discount, so the amount counts in whichever kind the dialog
// opens with. The result covers the dialog's close; the new total is left to the caller.
bool DayOrderSteps::discountCart(OrderCreationView& wizard, const QString& amount) {
    QPushButton* button = wizard.cartStep()->discountButton();
    EXPECT_TRUE(button->isEnabled()) << "the discount is not offered";
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    auto* dialog = app_.awaitDialog<DiscountDialog>();
    if (!dialog) return false;
    QLineEdit* field = dialog->input();
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    typeText(field, amount);
    app_.shotWithDialog(QStringLiteral("46_order_discount"));
    const QPointer<DiscountDialog> alive(dialog);
    QTest::keyClick(field, Qt::Key_Return);
    const bool isClosed = orderStepWait([&] { return alive.isNull() || !alive->isVisible(); }, 5000);
    EXPECT_TRUE(isClosed) << "Enter did not apply the discount " << amount.toStdString();
    return isClosed;
}

// The day comes from the wizard's state and is not computed from the argument, so a caller can
// compare the two. The count starts at the day selected when the calendar opens: from the 10th, a
// value of 3 sends three Right presses towards the 13th. Zero or a negative value sends none and
// takes the day as it stands.
std::optional<QDate> DayOrderSteps::moveDeliveryDay(OrderCreationView& wizard, int days) {
    OrderCreationCartStep* cart = wizard.cartStep();
    QPushButton* change = cart->deliveryChange();
    change->setFocus(Qt::TabFocusReason);
    QTest::keyClick(change, Qt::Key_Space);
    const bool isOpen = orderStepWait([&] { return cart->datePicker() && cart->datePicker()->isVisible() && cart->calendar(); }, 5000);
    EXPECT_TRUE(isOpen) << "no delivery calendar";
    if (!isOpen) return std::nullopt;
    QCalendarWidget* calendar = cart->calendar();
    // The calendar's grid takes the keys, as Tab leaves it there from the month bar.
    QWidget* grid = calendar->findChild<QAbstractItemView*>();
    // The calendar's inner view handles the arrow keys; the calendar itself is the fallback when
    // no such view is found.
    QWidget* keys = grid ? grid : static_cast<QWidget*>(calendar);
    keys->setFocus(Qt::TabFocusReason);
    for (int day = 0; day < days; ++day) QTest::keyClick(keys, Qt::Key_Right);
    app_.shotWithDialog(QStringLiteral("46_order_delivery_day"));
    const QPointer<QDialog> alive(cart->datePicker());
    QTest::keyClick(keys, Qt::Key_Return);
    const bool isClosed = orderStepWait([&] { return alive.isNull() || !alive->isVisible(); }, 5000);
    EXPECT_TRUE(isClosed) << "Enter did not take the day";
    if (!isClosed) return std::nullopt;
    // The conversion uses local time, so the result is the day as a user sees it. At UTC+3, local
    // midnight on the 13th is 21:00 UTC on the 12th, and this still gives the 13th.
    return QDateTime::fromMSecsSinceEpoch(wizard.state().deliveryDate.epochMilliseconds()).date();
}

// The order matters: the tile brings up the split editor, and the cash part must be in before the
// rest is filled in. With a total of 100 and cash of 40, the fill puts 60 on the account. The
// result is the step's own judgement that the payment can be confirmed.
bool DayOrderSteps::splitCashAndAccount(OrderCreationView& wizard, const QString& cash) {
    OrderCreationCheckoutStep* step = wizard.checkoutStep();
    QPushButton* karma = step->tile(QStringLiteral("karma"));
    karma->setFocus(Qt::TabFocusReason);
    QTest::keyClick(karma, Qt::Key_Space);
    EXPECT_EQ(wizard.state().paymentMethod, QStringLiteral("karma"));
    MixedPaymentEditor* split = step->karmaBox();
    EXPECT_TRUE(orderStepWait([&] { return split->isVisible(); }, 60'000));
    QLineEdit* cashField = split->field(MixedPaymentEditor::Field::cash);
    cashField->selectAll();
    orderStepTypeInto(cashField, cash);
    QPushButton* fill = split->quickFill(MixedPaymentEditor::Field::debt);
    EXPECT_TRUE(orderStepWait([&] { return fill->isVisible(); }, 60'000)) << "no \"Kalan tutarı doldur\" on the account part";
    QTest::mouseClick(fill, Qt::LeftButton);
    app_.shotWithDialog(QStringLiteral("45_order_05_down_payment"));
    return orderStepWait([&] { return step->model().canConfirm(); }, 3000);
}

bool DayOrderSteps::leaveWizard(OrderCreationView& wizard) {
    // Taken before the key press, since leaving may destroy the wizard along with its dialog.
    const QPointer<OrderCreationView> alive(&wizard);
    QTest::keyClick(wizard.window(), Qt::Key_Escape);
    QDialog* question = nullptr;
    EXPECT_TRUE(orderStepWait([&] { return (question = wizard.guard()->question()) && question->isVisible(); }, 60'000))
        << "Esc on the wizard asked nothing";
    if (!question) return false;
    QTest::mouseClick(question->findChild<PosDialogFooter*>()->confirmButton(), Qt::LeftButton);
    const bool isClosed = orderStepWait([&] { return alive.isNull() || alive->isClosed(); }, 5000);
    EXPECT_TRUE(isClosed) << "the wizard stayed open after its leave question";
    // A modal dialog blocks input to the windows behind it, so the step ends only when none is
    // active. Otherwise the next step's click on a tab could be lost.
    return isClosed && orderStepWait([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
}

// The click is sent at once, without waiting for the button, and a disabled button would ignore
// it. The payment therefore has to be complete beforehand, which is what splitCashAndAccount waits
// for.
bool DayOrderSteps::confirmOrder(OrderCreationView& wizard) {
    const QPointer<OrderCreationView> alive(&wizard);
    QTest::mouseClick(wizard.bottomBar()->mainButton(), Qt::LeftButton);
    const bool isClosed = orderStepWait([&] { return alive.isNull() || alive->isClosed(); }, 60000);
    EXPECT_TRUE(isClosed) << "the wizard stayed open after \"Siparişi Onayla\"";
    return isClosed && orderStepWait([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
}

OrderDetailsPage* DayOrderSteps::openOrder(const QString& orderId) {
    OrdersPage* page = openOrdersTab();
    if (!page) return nullptr;
    QListView* list = page->list();
    int row = -1;
    // Besides finding the order, the wait requires a visible list, because a row can be in the
    // model before there is anything on screen to click.
    const bool isListed = orderStepWait([&] {
        for (int index = 0; index < page->rows()->rowCount(); ++index) {
            const OrderEntity* order = page->rows()->orderAt(index);
            if (order && order->id == orderId) row = index;
        }
        return row >= 0 && list->isVisible();
    });
    EXPECT_TRUE(isListed) << "the orders tab does not list " << orderId.toStdString();
    if (!isListed) return nullptr;
    app_.shot(QStringLiteral("45_order_07_orders_list"));
    const QModelIndex index = page->rows()->index(row, 0);
    // The rectangle of a row is given in viewport coordinates and lies outside the viewport for a
    // row that is scrolled away. Scrolling first makes the centre a point that can be clicked.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
    OrderDetailsPage* details = nullptr;
    const bool isOpen = orderStepWait([&] {
        // The window may hold more than one order page, so a candidate has to be visible, carry
        // this id and have its order loaded.
        for (OrderDetailsPage* candidate : app_.window()->findChildren<OrderDetailsPage*>()) {
            if (candidate->isVisible() && candidate->orderId() == orderId && candidate->shownOrder()) details = candidate;
        }
        return details != nullptr && details->stepper() != nullptr;
    });
    EXPECT_TRUE(isOpen) << "the card opened no order page";
    return details;
}

// The stepper's buttons are found by object name, the status behind a "step_" prefix, so
// "delivered" gives "step_delivered". The wait reads the order that the page shows, so it covers
// the page's refresh as well as the change itself.
bool DayOrderSteps::moveTo(OrderDetailsPage& page, const QString& status) {
    QToolButton* step = page.stepper() ? page.stepper()->findChild<QToolButton*>(QStringLiteral("step_") + status) : nullptr;
    EXPECT_NE(step, nullptr) << "no step " << status.toStdString();
    if (!step) return false;
    QTest::mouseClick(step, Qt::LeftButton);
    const bool isMoved = orderStepWait([&] { return page.shownOrder() && page.shownOrder()->status == status; });
    EXPECT_TRUE(isMoved) << "the order did not move to " << status.toStdString();
    return isMoved;
}

CashOutSheet* DayOrderSteps::deliverThroughCashOut(OrderDetailsPage& page) {
    QToolButton* step = page.stepper() ? page.stepper()->findChild<QToolButton*>(QStringLiteral("step_delivered")) : nullptr;
    EXPECT_NE(step, nullptr);
    if (!step) return nullptr;
    QTest::mouseClick(step, Qt::LeftButton);
    auto* sheet = app_.awaitDialog<CashOutSheet>();
    // The application's focus widget belongs to the active window. Activating the sheet lets
    // takeRestInCash find the focus on its cash tile.
    if (sheet) QApplication::setActiveWindow(sheet);
    return sheet;
}

bool DayOrderSteps::takeRestInCash(CashOutSheet& sheet) {
    const QPointer<CashOutSheet> alive(&sheet);
    EXPECT_TRUE(orderStepWait([&] { return sheet.confirmButton()->isEnabled(); }, 60'000));
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && focused->objectName() == QStringLiteral("tile_cash"))
        << (focused ? focused->objectName().toStdString() : "nothing") << " has the focus";
    // Enter goes to the widget that really has the focus, so the preset tile is tested along with
    // the key. With no focus at all the sheet gets the key, and the failure above is already
    // recorded.
    QTest::keyClick(focused ? focused : static_cast<QWidget*>(&sheet), Qt::Key_Return);
    const bool isClosed = orderStepWait([&] { return alive.isNull() || !alive->isVisible(); }, 15000);
    EXPECT_TRUE(isClosed) << "the cash-out stayed open";
    return isClosed;
}

bool DayOrderSteps::closeOrder(OrderDetailsPage& page) {
    const QPointer<OrderDetailsPage> alive(&page);
    // Looking for the common base class finds the button whether it is a push button or a tool
    // button.
    auto* close = page.findChild<QAbstractButton*>(QStringLiteral("closeButton"));
    EXPECT_NE(close, nullptr) << "the order's page has no \"Kapat\"";
    if (!close) return false;
    QTest::mouseClick(close, Qt::LeftButton);
    const bool isClosed = orderStepWait([&] { return alive.isNull() || !alive->isVisible(); }, 5000);
    EXPECT_TRUE(isClosed) << "the order's page stayed open";
    return isClosed && orderStepWait([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
}

}  // namespace korvala::testing
