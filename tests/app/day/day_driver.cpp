/*
 * Works the application's window as a shop's staff would, with clicks and typed keys, and offers
 * each task as one call. A step finds its widget, acts on it and then waits for the visible
 * result, such as a new location, a closed dialog or a filled label. When something does not come,
 * most steps record a non-fatal failure and return false, null or nullopt, so the calling test
 * decides whether to go on. Tab changes go through openTab(), and the tasks on a customer start
 * from openCustomer(). Pictures of the screens are saved along the way.
 */
#include "day_driver.h"

#include <algorithm>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "config/router.h"
#include "infrastructure/network/serial_action_chain.h"
#include "infrastructure/network/whatsapp_notification_outbox.h"
#include <memory>
#include "platform/state/provider_container.h"
#include "presentation/pages/app_shell.h"
#include "presentation/pages/collection/collection_parts.h"
#include "presentation/pages/collection_page.h"
#include "presentation/pages/customer_details/customer_installment_section.h"
#include "presentation/pages/customer_details/manual_debt_dialog.h"
#include "presentation/pages/customer_form_page.h"
#include "presentation/pages/end_of_day_cash_panel.h"
#include "presentation/pages/end_of_day_page.h"
#include "presentation/pages/product_form_category_sheet.h"
#include "presentation/pages/product_form_page.h"
#include "presentation/pages/product_form_sections.h"
#include "presentation/pages/products_page.h"
#include "presentation/widgets/customer_picker_widget.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "presentation/widgets/sales/cash_payment_dialog.h"
#include "presentation/widgets/pos_header.h"
#include "presentation/pages/settings/widgets/settings_list_elements.h"
#include "support/test_paths.h"
#include "support/typed_text.h"

namespace korvala::testing {

namespace {

// The click gives the field the focus before the text is typed. A null field is passed over with
// no failure recorded, so callers learn of it only from a later step.
void typeInto(QLineEdit* edit, const QString& text) {
    if (!edit) return;
    QTest::mouseClick(edit, Qt::LeftButton);
    typeText(edit, text);
}

}  // namespace

// shotWithDialog() names this folder again for its second picture, so the two have to be changed
// together.
DayDriver::DayDriver() { setScreensFolder(QStringLiteral("screens/day")); }

QWidget* DayDriver::activeModal() { return QApplication::activeModalWidget(); }

// The timeout given is therefore a lower bound: a step that asks for 5000 ms still gets 60000,
// while one that asks for 120000 keeps it. The event loop runs during the wait, so the application
// goes on working.
bool DayDriver::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    // A step's figure is what a quiet machine needs; a busy one may take many times it, and only
    // a hang may fail a step.
    return QTest::qWaitFor(condition, std::max(timeoutMs, 60'000));
}

// Asked of the router on each call, as the page changes with navigation; a pointer kept from
// before a step may belong to a page that has been left.
QWidget* DayDriver::currentPage() const { return container().read(routerProvider)->currentPage(); }

// The chain has to stay idle for more than 500 ms on end. Every poll that finds it busy starts the
// clock again, so a short gap between two notices is not taken for the end.
bool DayDriver::settleNotices() {
    QElapsedTimer idle;
    idle.start();
    const bool isSettled = waitFor([&] {
        if (WhatsappNotificationOutbox::chain().isBusy()) idle.restart();
        return idle.elapsed() > 500;
    }, 60000);
    EXPECT_TRUE(isSettled) << "the notices never settled";
    return isSettled;
}

// Several pages can be in the widget tree at once, each with its own header, so hidden ones are
// skipped. If more than one is visible, the last one found is used.
PosHeader* DayDriver::visibleHeader() const {
    PosHeader* header = nullptr;
    for (PosHeader* candidate : window()->findChildren<PosHeader*>()) {
        if (candidate->isVisible()) header = candidate;
    }
    EXPECT_NE(header, nullptr) << "no header in view";
    return header;
}

EndOfDayPage* DayDriver::openEndOfDay() {
    PosHeader* header = visibleHeader();
    if (!header) return nullptr;
    QTest::mouseClick(header->reportsButton(), Qt::LeftButton);
    if (!waitForLocation(QStringLiteral("/reports"))) return nullptr;
    EndOfDayPage* page = nullptr;
    const bool isLoaded = waitFor([&] {
        // Looked up again on each poll, because the cash page and its panel may be built after the
        // location has changed. It counts as loaded when the expected amount has a text and the
        // loading view is hidden, so a caller does not read empty figures.
        page = currentPage()->findChild<EndOfDayPage*>();
        return page && page->cashPanel() && !page->cashPanel()->expectedLabel()->text().isEmpty() &&
               !page->loadingView()->isVisible();
    }, 15000);
    EXPECT_TRUE(isLoaded) << "the day's cash page did not load";
    return isLoaded ? page : nullptr;
}

// Needs a page with a visible header, so a test deep in the settings goes back to a tab first. It
// opens the settings, presses the sign-out row, confirms the question and succeeds only when the
// login page is reached.
bool DayDriver::signOut() {
    PosHeader* header = visibleHeader();
    if (!header) return false;
    QTest::mouseClick(header->settingsButton(), Qt::LeftButton);
    if (!waitForLocation(QStringLiteral("/settings"))) return false;
    QWidget* hub = currentPage();
    SettingsCategoryRow* row = nullptr;
    // The row may be added after the page opens, so it is looked for until it turns up.
    EXPECT_TRUE(waitFor([&] { return (row = hub->findChild<SettingsCategoryRow*>(QStringLiteral("settingsLogoutRow"))); }, 60'000));
    if (!row) return false;
    shot(QStringLiteral("17_settings"));
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    QDialog* question = nullptr;
    EXPECT_TRUE(waitFor([&] {
        // Being in the tree is not enough: the question must also be visible before its button is
        // clicked.
        return (question = window()->findChild<QDialog*>(QStringLiteral("logoutQuestion"))) && question->isVisible();
    }, 60'000));
    if (!question) return false;
    QTest::mouseClick(question->findChild<PosDialogFooter*>()->confirmButton(), Qt::LeftButton);
    return waitForLocation(QStringLiteral("/login"), 60000);
}

// The index and the location have to belong together, as 3 with "/customers" and 4 with
// "/products" do below. Returns the shell's page for that tab, or null if the location was not
// reached.
QWidget* DayDriver::openTab(int index, const QString& location) {
    auto* shell = window()->findChild<AppShell*>();
    EXPECT_NE(shell, nullptr);
    if (!shell) return nullptr;
    QTabBar* tabs = shell->tabBar();
    // The tabs of a QTabBar are painted areas, not widgets, so the click is aimed at the middle of
    // the tab's rectangle.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
    if (!waitForLocation(location)) return nullptr;
    return shell->tabPage(index);
}

// Fills the form field by field and saves it. Returns true only when the form has closed and the
// product list is back, so a refused save shows as a form that stayed open.
bool DayDriver::addProductThroughForm(const DayProduct& product, const QString& category) {
    auto* products = qobject_cast<ProductsPage*>(openTab(4, QStringLiteral("/products")));
    EXPECT_NE(products, nullptr);
    if (!products) return false;
    auto* add = products->findChild<QPushButton*>(QStringLiteral("productsFloatingButton"));
    EXPECT_NE(add, nullptr);
    if (!add) return false;
    QTest::mouseClick(add, Qt::LeftButton);
    if (!waitForLocation(QStringLiteral("/products/add"))) return false;
    auto* form = qobject_cast<ProductFormPage*>(currentPage());
    EXPECT_NE(form, nullptr);
    if (!form) return false;
    ProductFormSections* sections = form->sections();
    typeInto(sections->field(ProductFormField::name)->edit(), product.name);
    if (product.isWeighed) {
        QPushButton* weighed = sections->unitPills()->pill(QStringLiteral("Kg (Tartılı)"));
        EXPECT_NE(weighed, nullptr);
        if (weighed) QTest::mouseClick(weighed, Qt::LeftButton);
    }
    typeInto(sections->field(ProductFormField::price)->edit(), product.price);
    typeInto(sections->field(ProductFormField::quantity)->edit(), product.quantity);
    // The category: picked from the pills when the shop has it, else added in the sheet.
    if (QPushButton* pill = sections->categoryPills()->pill(category)) {
        QTest::mouseClick(pill, Qt::LeftButton);
    } else {
        QTest::mouseClick(sections->categoryPickerButton(), Qt::LeftButton);
        auto* sheet = awaitDialog<ProductFormCategorySheet>();
        if (!sheet) return false;
        typeInto(sheet->findChild<QLineEdit*>(), category);
        shotWithDialog(QStringLiteral("11_category_sheet"));
        auto* create = sheet->findChild<QPushButton*>(QStringLiteral("addCategoryButton"));
        EXPECT_TRUE(create && create->isVisible());
        if (!create) return false;
        QTest::mouseClick(create, Qt::LeftButton);
        // The new pill appears some time after the click. It must also be checked, which shows
        // that the category was chosen for this product and not merely created.
        EXPECT_TRUE(waitFor([&] {
            QPushButton* added = sections->categoryPills()->pill(category);
            return added && added->isChecked();
        }, 60'000)) << "the new category is not the product's";
    }
    QTest::mouseClick(sections->extrasHeader(), Qt::LeftButton);
    typeInto(sections->field(ProductFormField::barcode)->edit(), product.barcode);
    shot(product.isWeighed ? QStringLiteral("13_product_form_weighed") : QStringLiteral("12_product_form"));
    // Saving can delete the form, so a guarded pointer is taken before the click. A null pointer
    // and a hidden page both count as closed, and the raw pointer is not touched after that.
    const QPointer<ProductFormPage> alive(form);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    const bool isSaved = waitFor([&] { return alive.isNull() || !alive->isVisible(); }, 10000);
    EXPECT_TRUE(isSaved) << "the product form stayed open";
    return isSaved && waitForLocation(QStringLiteral("/products"));
}

// True means that the print button was clicked; the label itself is not awaited, so the caller has
// to check for it.
bool DayDriver::printShelfLabel(const QString& productName) {
    auto* products = qobject_cast<ProductsPage*>(openTab(4, QStringLiteral("/products")));
    if (!products) return false;
    auto* labels = products->findChild<QToolButton*>(QStringLiteral("productsLabelButton"));
    EXPECT_NE(labels, nullptr);
    if (!labels) return false;
    QTest::mouseClick(labels, Qt::LeftButton);
    if (!clickRow(products->list(), productName)) return false;
    shot(QStringLiteral("14_label_selection"));
    // The same floating button that opens the new product form in addProductThroughForm(). Here it
    // is pressed after the label button and the chosen row, so the order of these clicks decides
    // what it does.
    auto* print = products->findChild<QPushButton*>(QStringLiteral("productsFloatingButton"));
    QTest::mouseClick(print, Qt::LeftButton);
    return true;
}

// The optional only tells success from failure: nullopt when a step did not work, otherwise a
// string that carries nothing about the customer. Test it with has_value(), not by its text.
std::optional<QString> DayDriver::addCustomerThroughForm(const DayCustomer& customer) {
    QWidget* customers = openTab(3, QStringLiteral("/customers"));
    if (!customers) return std::nullopt;
    shot(QStringLiteral("20_customers_empty"));
    auto* add = customers->findChild<QPushButton*>(QStringLiteral("customersAddButton"));
    EXPECT_NE(add, nullptr);
    if (!add) return std::nullopt;
    QTest::mouseClick(add, Qt::LeftButton);
    if (!waitForLocation(QStringLiteral("/customers/add"))) return std::nullopt;
    QWidget* form = currentPage();
    typeInto(form->findChild<QLineEdit*>(QStringLiteral("customerFormName")), customer.name);
    typeInto(form->findChild<QLineEdit*>(QStringLiteral("customerFormPhone")), customer.phone);
    shot(QStringLiteral("21_customer_form"));
    auto* save = form->findChild<QPushButton*>(QStringLiteral("customerFormSave"));
    EXPECT_NE(save, nullptr);
    if (!save) return std::nullopt;
    QTest::mouseClick(save, Qt::LeftButton);
    if (!waitForLocation(QStringLiteral("/customers"))) return std::nullopt;
    return QString();
}

bool DayDriver::backToTab() {
    const std::shared_ptr<Router> router = container().read(routerProvider);
    // At most five presses, so a page that cannot be left ends in the failure below instead of an
    // endless loop. If the router is already at a tab, nothing is pressed.
    for (int presses = 0; presses < 5 && router->canPop(); ++presses) {
        QWidget* page = router->currentPage();
        // The page's own back button where it has one, else Esc.
        QAbstractButton* back = nullptr;
        // Only visible buttons count, since hidden parts of the page may have a back button of
        // their own; the last match is used.
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            const QString name = button->objectName();
            if (button->isVisible() && (name == QLatin1String("backButton") || name == QLatin1String("reportsBack"))) back = button;
        }
        if (back) {
            QTest::mouseClick(back, Qt::LeftButton);
        } else {
            page->setFocus();
            QTest::keyClick(page, Qt::Key_Escape);
        }
        // The press has left the page, however slow the machine (a press that leads nowhere
        // is tried again).
        const QPointer<QWidget> pressed(page);
        (void)QTest::qWaitFor([&] { return router->currentPage() != pressed.data() || !router->canPop(); }, 10'000);
    }
    EXPECT_FALSE(router->canPop()) << "still at " << location().toStdString();
    return !router->canPop();
}

// An open detail page is returned without comparing its customer with `name`. Before working on
// another customer, call backToTab(), or the step lands on the one still open.
QWidget* DayDriver::openCustomer(const QString& name) {
    // Her page is open still after a step on it; it shows the step's figures on its next turns,
    // as the shop's next click would find it.
    if (location().startsWith(QStringLiteral("/customers/detail/"))) {
        QTest::qWait(200);
        return currentPage();
    }
    QWidget* customers = openTab(3, QStringLiteral("/customers"));
    if (!customers) return nullptr;
    auto* list = customers->findChild<QListView*>(QStringLiteral("customersList"));
    EXPECT_NE(list, nullptr);
    if (!list) return nullptr;
    // The list may fill after the tab opens. clickRow() goes through the rows once and does not
    // wait, so there have to be rows before it is called.
    EXPECT_TRUE(waitFor([&] { return list->model() && list->model()->rowCount() > 0; }, 60'000));
    if (!clickRow(list, name)) return nullptr;
    const bool isOpen = waitFor([&] { return location().startsWith(QStringLiteral("/customers/detail/")); }, 10000);
    EXPECT_TRUE(isOpen) << "at " << location().toStdString();
    if (!isOpen) return nullptr;
    QWidget* page = currentPage();
    // The page loads its parts after it opens.
    EXPECT_TRUE(waitFor([&] {
        // A visible collect button is taken as the sign that the page has loaded. If it never
        // shows, a failure is recorded but the page is still returned.
        auto* collect = page->findChild<QPushButton*>(QStringLiteral("collectButton"));
        return collect && collect->isVisible();
    }, 60'000));
    return page;
}

// Takes a payment from the customer's page, in cash or by card. Success is the collection page
// closing; if it stays open, its own status text goes into the failure message.
bool DayDriver::collect(const QString& customerName, const QString& amount, bool isCash) {
    QWidget* details = openCustomer(customerName);
    if (!details) return false;
    QTest::mouseClick(details->findChild<QPushButton*>(QStringLiteral("collectButton")), Qt::LeftButton);
    CollectionPage* page = nullptr;
    // Searched for in the whole window, because the collection page does not have to be a child of
    // the customer's page.
    const bool isOpen = waitFor([&] { return (page = window()->findChild<CollectionPage*>()) && page->isVisible(); }, 10000);
    EXPECT_TRUE(isOpen) << "no collection page at " << location().toStdString();
    if (!isOpen) return false;
    typeInto(page->amountField()->edit(), amount);
    QTest::mouseClick(isCash ? page->cashToggle() : page->cardToggle(), Qt::LeftButton);
    shot(QStringLiteral("40_collection"));
    const QPointer<CollectionPage> alive(page);
    QTest::mouseClick(page->footer()->confirmButton(), Qt::LeftButton);
    const bool isDone = waitFor([&] { return alive.isNull() || !alive->isVisible(); }, 15000);
    EXPECT_TRUE(isDone) << "the collection page stayed open: "
                        << (alive ? alive->statusText()->text().toStdString() : std::string());
    return isDone;
}

bool DayDriver::addInstalmentPlan(const QString& customerName, const QString& amount, int count) {
    QWidget* details = openCustomer(customerName);
    if (!details) return false;
    QTest::mouseClick(details->findChild<QPushButton*>(QStringLiteral("debtButton")), Qt::LeftButton);
    auto* dialog = awaitDialog<ManualDebtDialog>();
    if (!dialog) return false;
    // The plan segment is chosen first, then the amount and the count are filled in and the dialog
    // is confirmed.
    QTest::mouseClick(dialog->planSegment(), Qt::LeftButton);
    typeInto(dialog->amountField(), amount);
    QComboBox* counts = dialog->countBox();
    counts->setFocus();
    // Steps through the box by its item data, not by its text: with 3 selected and 6 wanted, Down
    // is pressed until the data reads 6. This relies on the counts rising down the list. A count
    // that is not offered uses up the ten presses, and the check after the loop reports it.
    for (int presses = 0; presses < 10 && counts->currentData().toInt() != count; ++presses) {
        QTest::keyClick(counts, counts->currentData().toInt() < count ? Qt::Key_Down : Qt::Key_Up);
    }
    EXPECT_EQ(counts->currentData().toInt(), count);
    shotWithDialog(QStringLiteral("41_instalment_plan"));
    const QPointer<ManualDebtDialog> alive(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    const bool isDone = waitFor([&] { return alive.isNull() || !alive->isVisible(); }, 15000);
    EXPECT_TRUE(isDone) << "the plan dialog stayed open";
    return isDone;
}

// Collects the first visible instalment that offers it, in the order of the widget tree. No amount
// is typed, so the dialog is confirmed with whatever it opened with.
bool DayDriver::collectFirstInstalment(const QString& customerName) {
    QWidget* details = openCustomer(customerName);
    if (!details) return false;
    InstallmentRowView* row = nullptr;
    const bool isShown = waitFor([&] {
        // The row view has no meta-object of its own: found by its C++ type.
        for (QWidget* widget : details->findChildren<QWidget*>()) {
            auto* view = dynamic_cast<InstallmentRowView*>(widget);
            if (view && view->isVisible() && view->hasCollect()) {
                row = view;
                return true;
            }
        }
        return false;
    }, 10000);
    EXPECT_TRUE(isShown) << "no instalment to collect";
    if (!isShown) return false;
    shot(QStringLiteral("42_instalments"));
    // The collect button is an area inside the row and not a widget of its own, so the click goes
    // to the row at the centre of that rectangle.
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->collectRect().center());
    auto* dialog = awaitDialog<InstallmentPaymentDialog>();
    if (!dialog) return false;
    shotWithDialog(QStringLiteral("43_instalment_payment"));
    const QPointer<InstallmentPaymentDialog> alive(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    const bool isDone = waitFor([&] { return alive.isNull() || !alive->isVisible(); }, 15000);
    // The dialog may be gone by now, so its error text is read only through the guarded pointer.
    EXPECT_TRUE(isDone) << "the instalment dialog stayed open: " << (alive ? alive->amountError()->text().toStdString() : "");
    return isDone;
}

bool DayDriver::chooseCounterCustomer(const QString& name) {
    QPushButton* choose = payButton(QStringLiteral("+ Müşteri Seç"));
    if (!choose) return false;
    QTest::mouseClick(choose, Qt::LeftButton);
    QDialog* dialog = nullptr;
    const bool isOpen = waitFor([&] {
        // The picker is recognised by the start of its object name, so another modal dialog that
        // happens to be open is not mistaken for it.
        dialog = qobject_cast<QDialog*>(activeModal());
        return dialog && dialog->objectName().startsWith(QLatin1String("customerPicker"));
    }, 5000);
    EXPECT_TRUE(isOpen) << "no customer picker";
    if (!isOpen) return false;
    auto* picker = dialog->findChild<CustomerPickerWidget*>();
    typeInto(picker->searchField(), name);
    // One row is enough to go on; clickRow() then looks for the name itself and records a failure
    // if no row has it.
    const bool isFound = waitFor([&] { return picker->listView()->model() && picker->listView()->model()->rowCount() > 0; }, 5000);
    EXPECT_TRUE(isFound) << "the picker found no " << name.toStdString();
    shotWithDialog(QStringLiteral("31_customer_picker"));
    const QPointer<QDialog> held(dialog);
    if (!isFound || !clickRow(picker->listView(), name)) return false;
    return waitFor([&] { return held.isNull() || !held->isVisible(); }, 5000);
}

// Types the money handed over, reads the change that the dialog shows, and then confirms with
// Return. It does not wait for the sale to finish, so the caller has to.
std::optional<DayDriver::CashShown> DayDriver::payCashShowingChange(const QString& handedOver) {
    QPushButton* cash = payButton(QStringLiteral("NAKİT"));
    if (!cash) return std::nullopt;
    QTest::mouseClick(cash, Qt::LeftButton);
    auto* dialog = awaitDialog<CashPaymentDialog>();
    if (!dialog) return std::nullopt;
    QTest::keyClicks(dialog, handedOver);
    CashShown shown;
    // Read before Return is pressed, because the dialog and its model may not outlive the
    // confirmation.
    shown.changeCents = dialog->model().change().value();
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // The visible label with "Üstü" in it is the one that states the change. If none is shown,
        // the status keeps its default value.
        if (label->isVisible() && label->text().contains(QStringLiteral("Üstü"))) shown.status = label->text();
    }
    shotWithDialog(QStringLiteral("30_cash_change"));
    QTest::keyClick(dialog, Qt::Key_Return);
    return shown;
}

QPushButton* DayDriver::payButton(const QString& label) const {
    for (QPushButton* button : window()->findChildren<QPushButton*>()) {
        // Only the start of the text is compared, so a button may carry more after its label. The
        // first visible match is taken.
        if (button->isVisible() && button->text().startsWith(label)) return button;
    }
    ADD_FAILURE() << "no pay button " << label.toStdString();
    return nullptr;
}

// A dialog is a window of its own, so it is grabbed separately: "30_cash_change" also gives
// "30_cash_change_dialog.png". With no modal dialog open, only the first picture is made.
void DayDriver::shotWithDialog(const QString& name) const {
    shot(name);
    if (QWidget* dialog = activeModal()) {
        dialog->grab().save(QDir(buildPath(QStringLiteral("screens/day"))).filePath(name + QStringLiteral("_dialog.png")));
    }
}

// Picks the first row whose first column contains `text`, so a short name can match a longer one
// higher up. A null view or one without a model returns false with no failure recorded, while a
// text that is not found records one.
bool DayDriver::clickRow(QAbstractItemView* view, const QString& text, bool isActivated) {
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model) return false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (!index.data(Qt::DisplayRole).toString().contains(text)) continue;
        // Scrolling has to come first: visualRect() is relative to the viewport, and for a row out
        // of view the click would land outside it.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
        // Return is sent as well for views where a click only selects the row and a key is needed
        // to open it.
        if (isActivated) QTest::keyClick(view, Qt::Key_Return);
        return true;
    }
    ADD_FAILURE() << "no row " << text.toStdString();
    return false;
}

}  // namespace korvala::testing
