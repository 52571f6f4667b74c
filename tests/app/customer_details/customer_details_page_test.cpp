/*
 * Drives the customer details page on a live router, with the list, collection and form pages
 * registered beside it, and checks its figures, rights, dialogs, focus and failure texts. A test
 * first calls open(), which starts the providers and signs in one role, then writes records with
 * seed() and addDebt(), then shows the page with go(). Overrides have to be handed to open(),
 * because the pages are registered on the container started there. The router is state shared by
 * the helpers, and some tests drop it and open again over the same records. Short work is flushed
 * with settle(), longer work is awaited with qWaitFor. The suite runs once for each list backend.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "config/router.h"
#include "config/theme/pos_color_palette.h"
#include "customer_money_fixture.h"
#include "domain/models/permission.h"
#include "presentation/controllers/customer_ledger_view.h"
#include "presentation/pages/collection/collection_parts.h"
#include "presentation/pages/collection_page.h"
#include "presentation/pages/customer_details/customer_balance_cards.h"
#include "presentation/pages/customer_details/customer_delete_flow.h"
#include "presentation/pages/customer_details/customer_details_header.h"
#include "presentation/pages/customer_details/customer_installment_section.h"
#include "presentation/pages/customer_details/customer_ledger_list.h"
#include "presentation/pages/customer_details_page.h"
#include "presentation/pages/customer_form_model.h"
#include "presentation/pages/customer_form_page.h"
#include "presentation/widgets/export_bottom_sheet.h"
#include "presentation/widgets/rbac_guard.h"
#include "domain/models/user_role.h"
#include "presentation/pages/customers_page.h"
#include "presentation/widgets/pos_dialog_footer.h"
#include "providers/customer_details_providers.h"
#include "support/typed_text.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"

namespace korvala::testing {
namespace {

// The customers branch on a real router over a real legacy or core file: the list, this page,
// the collection page and the form, with one user signed in.
class DetailsPage : public CustomerMoneyTest {
protected:
    // The order matters: dialogs are top-level windows that the router's widget does not take
    // along, and the routed pages were registered with the container, so both go before the base
    // fixture is torn down.
    void TearDown() override {
        closeDialogs();
        router_.reset();
        CustomerMoneyTest::TearDown();
    }

    // Builds the user from the role's own permission codes plus `extra`, so a test can grant one
    // right beyond the role, such as the delete right given to a manager. The entity is shared as
    // const, so a signed-in user does not change during a test; another role needs another open().
    static ProviderOverride signedIn(UserRole role, QStringList extra = {}) {
        AuthUser user;
        user.id = QStringLiteral("u-") + userRoleName(role);
        user.name = QStringLiteral("Kasa Ayşe");
        user.role = role;
        user.permissions = Permissions::codesForRole(role) + extra;
        return currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user));
    }

    // Can be called again in the same test once router_ has been reset; the records written before
    // are still there, so such a test must not seed the same customer twice.
    void open(UserRole role, std::vector<ProviderOverride> extra = {}, QStringList permissions = {}) {
        // The redirect callback answers nullopt for each route, so the router itself turns nobody
        // away. Any refusal a test sees comes from the pages and their guards.
        router_ = std::make_shared<Router>([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
        extra.push_back(routerProvider.overrideWithValue(router_));
        extra.push_back(signedIn(role, std::move(permissions)));
        // The override list must be complete here, router and user included, because the
        // registrations below take the container as it stands after start().
        start(false, std::move(extra));
        registerCustomersPage(*router_, container());
        registerCustomerDetailsPage(*router_, container());
        registerCollectionPage(*router_, container());
        registerCustomerFormPages(*router_, container());
        // A fixed size keeps the layout the same from run to run, and the widget has to be shown
        // because the tests check isVisible(), which is false for children of a hidden window.
        router_->widget()->resize(1280, 720);
        router_->widget()->show();
    }
    // Returns null when the current page is of another type, for example after a route that leads
    // elsewhere, so callers assert on the result before using it.
    CustomerDetailsPage* go(const QString& location = QStringLiteral("/customers/detail/C1")) {
        router_->go(location);
        settle();
        return qobject_cast<CustomerDetailsPage*>(router_->currentPage());
    }
    // Stores the customer under the fixed id that the default location of go() points at. The
    // default name has Turkish letters, so the upper-cased title is tested along with it.
    void seed(const QString& name = QStringLiteral("Şule Çelik"), const QString& phone = QStringLiteral("+905321112233")) {
        container().read(customerRepositoryProvider)->create(customer(QString::fromLatin1(kCustomer), name, phone));
    }
    static void settle() {
        // Handlers may post further events, so one pass is not enough; eight passes let such
        // chains run out. This does not wait for timers or slow background work, which is why
        // tests use qWaitFor for those.
        for (int round = 0; round < 8; ++round) QCoreApplication::processEvents();
    }
    static void closeDialogs() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
                // A delete dialog refuses to close while it is deleting, so finish() is called
                // ahead of done().
                if (auto* deleting = qobject_cast<CustomerDeleteDialog*>(dialog)) deleting->finish();
                dialog->done(QDialog::Rejected);
            }
        }
        settle();
    }
    // Tab until `target` has the focus; the names passed on the way, for a failure's message.
    static bool tabOnTo(QWidget* target, QStringList& passed) {
        // Bounded, so a focus chain that never meets the target ends in false instead of looping.
        // The focus is checked before each key press, so a target that already has it costs no
        // Tab, and the furthest one that counts is 39 Tabs away.
        for (int step = 0; step < 40; ++step) {
            QWidget* focus = QApplication::focusWidget();
            // No widget has the focus when the application's window is not active, so callers
            // activate the window first.
            if (!focus) return false;
            if (focus == target) return true;
            passed << focus->objectName();
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        return false;
    }
    // An empty result means that no refusal is on screen; the role test relies on this to read
    // "allowed" from isEmpty().
    static QString deniedBody() {
        QDialog* denied = shownDialog(QStringLiteral("accessDeniedDialog"));
        if (!denied) return {};
        return denied->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))->text();
    }
    // Collects one display text per model row, in the order shown. The rows are not only
    // movements: one debt and one collection give three texts, so tests must not take the count as
    // a number of transactions.
    static QStringList ledgerTexts(const CustomerDetailsPage& page) {
        QStringList texts;
        const CustomerLedgerModel& model = *page.ledgerModel();
        for (int row = 0; row < model.rowCount(); ++row) texts << model.data(model.index(row), Qt::DisplayRole).toString();
        return texts;
    }

    // Shared, because the routerProvider override holds the same router that the tests steer. It
    // is empty until open() and after a reset().
    std::shared_ptr<Router> router_;
};

TEST_P(DetailsPage, ACustomersCardOpensThePageAndTheTabQueryChoosesTheTab) {
    open(UserRole::owner);
    seed();
    // Amounts are in cents here and in lira on the page: 12550 shows as ₺125,50.
    addDebt(12550);
    router_->go(QStringLiteral("/customers"));
    settle();
    auto* list = qobject_cast<CustomersPage*>(router_->currentPage());
    ASSERT_TRUE(list);
    // The list fills in its own time, and openCustomer(0) takes a row number, so the row has to
    // exist first.
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->cards()->rowCount() == 1; }, 60'000));
    list->openCustomer(0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return qobject_cast<CustomerDetailsPage*>(router_->currentPage()); }, 60'000));
    auto* page = qobject_cast<CustomerDetailsPage*>(router_->currentPage());
    EXPECT_EQ(router_->location(), QStringLiteral("/customers/detail/C1"));
    EXPECT_EQ(page->view(), CustomerDetailsPage::View::loaded);
    EXPECT_EQ(page->activeTab(), 0);
    EXPECT_EQ(page->header()->view().title, QStringLiteral("ŞULE ÇELİK"));
    EXPECT_EQ(page->header()->chipText(), QStringLiteral("Borç: ₺125,50"));
    EXPECT_EQ(page->header()->tone(), customer_ledger::HeaderTone::debt);
    EXPECT_EQ(page->balanceCards()->card(0)->card().subtitle, QStringLiteral("Borçlu"));
    EXPECT_EQ(page->balanceCards()->card(1)->card().value, QStringLiteral("₺125,50"));
    // A single debt makes a single group, and the debt's own row comes last, showing the amount
    // with a minus and the whole of it still open.
    ASSERT_EQ(page->ledgerModel()->groups().size(), 1u);
    EXPECT_TRUE(ledgerTexts(*page).last().endsWith(QStringLiteral("-₺125,50, Kalan Borç: ₺125,50")));

    // The query picks the starting tab. A number past the last tab ends on the last one, so tab=7
    // opens tab 1, and a location without a query opens tab 0.
    const std::vector<std::pair<QString, int>> routes{
        {"/customers/detail/C1?tab=1", 1}, {"/customers/detail/C1?tab=7", 1}, {"/customers/detail/C1", 0}};
    for (const auto& [location, tab] : routes) {
        SCOPED_TRACE(location.toStdString());
        CustomerDetailsPage* opened = go(location);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->activeTab(), tab);
        // The button's checked state is compared apart from activeTab(), because a checkable
        // button could be toggled off by a click while the page still shows its tab.
        EXPECT_TRUE(opened->tabButton(tab)->isChecked());
        // Pressing the shown tab keeps it shown.
        opened->tabButton(tab)->click();
        EXPECT_TRUE(opened->tabButton(tab)->isChecked());
        EXPECT_EQ(opened->activeTab(), tab);
        // The second tab holds the producer's hazelnut view, built once it is first shown.
        EXPECT_EQ(opened->escrowTab()->findChild<QWidget*>(QStringLiteral("customerEscrowTabView")) != nullptr, tab == 1);
        // Whichever tab the route chose, the second one is now shown, so its view must exist in
        // each round. The last route still expects no view at first, although the rounds before
        // built one, so a new location has to start with an empty second tab.
        opened->tabButton(1)->click();
        auto* escrowView = opened->escrowTab()->findChild<QWidget*>(QStringLiteral("customerEscrowTabView"));
        ASSERT_TRUE(escrowView);
        EXPECT_FALSE(opened->escrowTab()->findChild<QLabel*>(QStringLiteral("escrowUnavailable")));
        EXPECT_TRUE(escrowView->isVisible());
    }
}

// The collection page is pushed over this one; once it closes, the page shows the new figures.
TEST_P(DetailsPage, ACollectionComesBackWithTheFiguresRefreshed) {
    // A cashier may collect but not edit or delete, so the round trip is made with the narrower
    // set of rights.
    open(UserRole::cashier);
    seed();
    addDebt(10000);
    CustomerDetailsPage* page = go();
    ASSERT_TRUE(page);
    page->collectButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return router_->location() == QStringLiteral("/customers/C1/collect"); }, 60'000));
    auto* collection = qobject_cast<CollectionPage*>(router_->currentPage());
    ASSERT_TRUE(collection);
    // Typed as the user would, in lira: "40" against a debt of 10000 cents leaves 6000 cents,
    // shown as ₺60,00.
    typeText(collection->amountField()->edit(), QStringLiteral("40"));
    collection->footer()->confirmButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return router_->location() == QStringLiteral("/customers/detail/C1"); }, 60'000));
    settle();
    // The same object must come back. It shows that the details page stayed alive under the
    // collection page and refreshed itself, as a newly built page would have the right figures
    // anyway.
    ASSERT_EQ(router_->currentPage(), page);
    EXPECT_EQ(page->header()->chipText(), QStringLiteral("Borç: ₺60,00"));
    EXPECT_EQ(page->balanceCards()->card(0)->card().value, QStringLiteral("₺60,00"));
    EXPECT_EQ(page->balanceCards()->card(2)->card().value, QStringLiteral("₺40,00"));
    // Three rows: the second is the collection, and the last carries what is left of the debt,
    // 100,00 - 40,00 = 60,00.
    const QStringList texts = ledgerTexts(*page);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Tahsilat"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].endsWith(QStringLiteral("Kalan Borç: ₺60,00"))) << texts[2].toStdString();
    EXPECT_TRUE(noticeTexts().contains(CollectionSubmission::successText));
}

// Opens each dialog from its control on the page and closes it before the next, so that
// shownDialog() cannot find a leftover.
TEST_P(DetailsPage, DebtInstalmentAndExportOpenTheirDialogs) {
    open(UserRole::owner);
    seed();
    addDebt(60000);
    runTask(installments().createPlan(QString::fromLatin1(kCustomer), QStringLiteral("Buzdolabı"), QStringLiteral("cash"),
                                      Timestamp::fromLocal(2026, 4, 15, 12, 0, 0), 3, MoneyCents(0), MoneyCents(30000)));
    CustomerDetailsPage* page = go();
    ASSERT_TRUE(page);
    page->debtButton()->click();
    EXPECT_TRUE(shownDialog(QStringLiteral("manualDebtDialog")));
    closeDialogs();

    ASSERT_TRUE(page->installmentSection());
    ASSERT_EQ(page->installmentSection()->cards().size(), 1u);
    // The id is made when the plan is stored, so the test reads it from the first card instead of
    // assuming one.
    const QString first = page->installmentSection()->cards().front().installments.front().id;
    InstallmentRowView* row = page->installmentSection()->rowView(first);
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->onCollect);
    // The row's callback is called directly, which tests the page's wiring without depending on
    // how the row draws its button. The payment dialog may come later, hence the wait.
    row->onCollect();
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->installmentSection()->paymentDialog() != nullptr; }, 60'000));
    closeDialogs();

    page->exportAction()->click();
    QDialog* sheet = shownDialog(QStringLiteral("exportBottomSheet"));
    ASSERT_TRUE(sheet);
    // The sheet is handed the customer with the page's balance and the ledger as held.
    auto* exportSheet = qobject_cast<ExportBottomSheet*>(sheet);
    ASSERT_TRUE(exportSheet);
    EXPECT_DOUBLE_EQ(exportSheet->sheet().customer().balance, page->effectiveBalance());
    // The expected count is read from the repository instead of being written down, since creating
    // a plan adds ledger movements of its own. At least two must be held, one for the debt and one
    // or more for the plan; with two, the line has to start with "2 hareket".
    const std::size_t held =
        container().read(financialTransactionRepositoryProvider)->getByCustomerId(QString::fromLatin1(kCustomer)).size();
    ASSERT_GE(held, 2u);
    EXPECT_TRUE(exportSheet->sheet().countLine().startsWith(QString::number(held) + QStringLiteral(" hareket")))
        << exportSheet->sheet().countLine().toStdString();
}

// Every action behind its right, for the roles with their own permission sets.
TEST_P(DetailsPage, TheToolbarsGuardsByRole) {
    // The map below is ordered by these values, so the actions run in this order for each role.
    enum class Action { edit, remove, collect, debt, exportSheet };
    struct Expectation {
        UserRole role;
        std::map<Action, bool> allowed;
    };
    const std::vector<Expectation> users{
        {UserRole::owner, {{Action::edit, true}, {Action::remove, true}, {Action::collect, true}, {Action::debt, true}, {Action::exportSheet, true}}},
        {UserRole::admin, {{Action::edit, true}, {Action::remove, true}, {Action::collect, true}, {Action::debt, true}, {Action::exportSheet, true}}},
        {UserRole::manager, {{Action::edit, true}, {Action::remove, false}, {Action::collect, true}, {Action::debt, true}, {Action::exportSheet, true}}},
        {UserRole::cashier, {{Action::edit, false}, {Action::remove, false}, {Action::collect, true}, {Action::debt, true}, {Action::exportSheet, true}}},
        // Without the collection right, the two money buttons refuse as well.
        {UserRole::staff, {{Action::edit, false}, {Action::remove, false}, {Action::collect, false}, {Action::debt, false}, {Action::exportSheet, true}}},
    };
    // The name of the right as the refusal shows it. Exporting has no entry because no role above
    // is refused it; a row that denied exportSheet would make labels.at() throw until a label is
    // added here.
    const std::map<Action, QString> labels{{Action::edit, "Müşteri Düzenleme"}, {Action::remove, "Müşteri Silme"},
                                           {Action::collect, "Tahsilat Alma"}, {Action::debt, "Borç Ekleme"}};
    for (const Expectation& user : users) {
        SCOPED_TRACE(userRoleName(user.role).toStdString());
        open(user.role);
        // One file for all four: the customer is there after the first.
        if (!container().read(customerRepositoryProvider)->findById(QString::fromLatin1(kCustomer))) seed();
        for (const auto& [action, isAllowed] : user.allowed) {
            SCOPED_TRACE(int(action));
            // Navigates afresh for each action, because edit and collect leave the details page
            // and the pointer from the previous round may no longer be valid.
            CustomerDetailsPage* page = go();
            ASSERT_TRUE(page);
            switch (action) {
                case Action::edit: page->editAction()->click(); break;
                case Action::remove: page->deleteAction()->click(); break;
                case Action::collect: page->collectButton()->click(); break;
                case Action::debt: page->debtButton()->click(); break;
                case Action::exportSheet: page->exportAction()->click(); break;
            }
            settle();
            const QString denied = deniedBody();
            // Checked both ways: an allowed action must show no refusal, and a refused one must
            // show exactly the text for its right.
            EXPECT_EQ(denied.isEmpty(), isAllowed) << denied.toStdString();
            if (!isAllowed) {
                EXPECT_EQ(denied, accessDeniedText(labels.at(action)));
            }
            if (isAllowed) {
                switch (action) {
                    case Action::edit: {
                        EXPECT_EQ(router_->location(), QStringLiteral("/customers/edit/C1"));
                        auto* form = qobject_cast<CustomerFormPage*>(router_->currentPage());
                        ASSERT_TRUE(form);
                        EXPECT_EQ(form->field(CustomerFormField::name)->text(), QStringLiteral("Şule Çelik"));
                        break;
                    }
                    case Action::remove: EXPECT_TRUE(shownDialog(QStringLiteral("customerDeleteDialog"))); break;
                    case Action::collect: EXPECT_EQ(router_->location(), QStringLiteral("/customers/C1/collect")); break;
                    case Action::debt: EXPECT_TRUE(shownDialog(QStringLiteral("manualDebtDialog"))); break;
                    case Action::exportSheet: EXPECT_TRUE(shownDialog(QStringLiteral("exportBottomSheet"))); break;
                }
            }
            // A dialog left open, whether the refusal or the action's own, would be found by the
            // next round and give a false answer.
            closeDialogs();
        }
        closeDialogs();
        // The pages of this role go before open() starts the next user.
        router_.reset();
    }
    // The reminder asks for no right either.
}

// An administrator is asked even of a user given the delete right; the notice reads the stored
// balance, so a balance map that says zero does not let a debtor go.
TEST_P(DetailsPage, DeleteAsksAnAdministratorAndStopsOnTheStoredBalance) {
    // The extra right gets the manager past the toolbar's check, where a plain manager is refused
    // with "Müşteri Silme". The refusal expected below names "Müşteri Silme Yetkisi" instead, so
    // it comes from the second check, the one for an administrator.
    open(UserRole::manager, {}, {QStringLiteral("customers:delete")});
    seed();
    CustomerDetailsPage* page = go();
    ASSERT_TRUE(page);
    page->deleteAction()->click();
    settle();
    EXPECT_EQ(deniedBody(), accessDeniedText(QStringLiteral("Müşteri Silme Yetkisi")));
    EXPECT_FALSE(shownDialog(QStringLiteral("customerDeleteDialog")));
    closeDialogs();
    router_.reset();

    // The page reads its balance from this map, so the header says zero while the stored debt is
    // 100,00.
    auto settledMap = std::make_shared<std::map<QString, double>>(
        std::map<QString, double>{{"balance", 0.0}, {"totalDebt", 0.0}, {"totalPaid", 0.0}});
    open(UserRole::owner, {customerBalanceDetailsProvider.of(QStringLiteral("C1")).overrideWithValue(settledMap)});
    // No seed() here: the customer written in the first half is still stored, and only the debt is
    // new.
    addDebt(10000);
    page = go();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->header()->chipText(), QStringLiteral("₺0,00 (Net)"));
    // Empties the collected notices, so the single one counted below has to come from the delete.
    takeNotices();
    page->deleteAction()->click();
    settle();
    const auto notices = takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first,
              QStringLiteral("Bu müşterinin borcu bulunmaktadır (100,00 ₺). Bakiyesi sıfırlanmadan müşteri silinemez."));
    EXPECT_EQ(notices[0].second, PosFixedColors::dangerRed);
    EXPECT_FALSE(shownDialog(QStringLiteral("customerDeleteDialog")));
    // The owner has the right, so the stop must be told as a notice about the debt and not as a
    // refusal of access.
    EXPECT_TRUE(deniedBody().isEmpty());
}

// Uses two customers: the first has an open plan and must survive the delete, the second has
// nothing open and must go. What the first half leaves behind is the one row expected in the list
// at the end.
TEST_P(DetailsPage, ARefusedDeleteKeepsTheQuestionAndASettledCustomerIsDeleted) {
    open(UserRole::owner);
    seed();
    // An open plan refuses the delete even once the balance is settled.
    runTask(installments().createPlan(QString::fromLatin1(kCustomer), QStringLiteral("Fırın"), QStringLiteral("cash"),
                                      Timestamp::fromLocal(2026, 4, 15, 12, 0, 0), 3, MoneyCents(0), MoneyCents(30000)));
    // Pays the whole 300,00 of the plan as a plain collection, which brings the balance to zero.
    // The balance check can then no longer be what stops the delete, leaving the open plan as the
    // reason.
    runTask(collections().submitCollection(QString::fromLatin1(kCustomer), QStringLiteral("cash"), std::nullopt,
                                           MoneyCents(30000), std::make_shared<LoggedAnswer>(true, log_)));
    ASSERT_DOUBLE_EQ(balance(), 0.0);
    router_->go(QStringLiteral("/customers"));
    CustomerDetailsPage* page = go();
    ASSERT_TRUE(page);
    takeNotices();
    page->deleteAction()->click();
    auto* dialog = shownDialog<CustomerDeleteDialog>(QStringLiteral("customerDeleteDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->question()->text(),
              QStringLiteral("\"Şule Çelik\" müşterisini sistemden silmek istediğinize emin misiniz?"));
    dialog->deleteButton()->click();
    settle();
    // The button is enabled again once the refused delete has ended, so this is the sign that the
    // answer is in and the dialog's state can be checked.
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->deleteButton()->isEnabled(); }, 60'000));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isDeleting());
    const QStringList refused = noticeTexts();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith(QStringLiteral("Açık taksit planı bulunan müşteri silinemez."))) << refused[0].toStdString();

    // While deleting nothing closes it.
    dialog->setDeleting(true);
    // setDeleting() puts the dialog in its busy state by hand, with no delete running, so the
    // state can be checked without racing against a real one.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(dialog->deleteButton()->isVisible());
    // Cancel is disabled while deleting, so the state has to be lifted before the click can close
    // the dialog.
    dialog->setDeleting(false);
    dialog->cancelButton()->click();
    settle();

    // A customer with nothing open goes, and the list drops it.
    container().read(customerRepositoryProvider)->create(customer(QStringLiteral("C2"), QStringLiteral("Ömer Öz")));
    router_->go(QStringLiteral("/customers"));
    page = go(QStringLiteral("/customers/detail/C2"));
    ASSERT_TRUE(page);
    page->deleteAction()->click();
    dialog = shownDialog<CustomerDeleteDialog>(QStringLiteral("customerDeleteDialog"));
    ASSERT_TRUE(dialog);
    // A successful delete may destroy the dialog, after which the raw pointer would dangle. The
    // guarded pointer turns null in that case, and the check below accepts either a destroyed or a
    // hidden dialog.
    QPointer<CustomerDeleteDialog> held(dialog);
    dialog->deleteButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return router_->location() == QStringLiteral("/customers"); }, 60'000));
    settle();
    EXPECT_TRUE(!held || !held->isVisible());
    EXPECT_FALSE(container().read(customerRepositoryProvider)->findById(QStringLiteral("C2")));
    auto* list = qobject_cast<CustomersPage*>(router_->currentPage());
    ASSERT_TRUE(list);
    // The list reloads in its own time. The row's id is compared as well as the count, since a
    // list holding only the deleted customer would also have one row.
    EXPECT_TRUE(QTest::qWaitFor([list] {
        return list->cards()->rowCount() == 1 && list->cards()->customerAt(0)->id == QString::fromLatin1(kCustomer);
    }, 60'000));
}

// Tab walks the actions, tabs, buttons and the ledger; Enter presses; the arrows switch tabs;
// Esc goes back.
TEST_P(DetailsPage, TheKeyboardAloneReachesEverything) {
    open(UserRole::owner);
    seed();
    addDebt(5000);
    // The list is visited first so that Esc, at the end of the test, has it to go back to.
    router_->go(QStringLiteral("/customers"));
    CustomerDetailsPage* page = go(QStringLiteral("/customers/detail/C1"));
    ASSERT_TRUE(page);
    QWidget* window = router_->widget()->window();
    window->activateWindow();
    // Keyboard focus exists only in an active window; without this tabOnTo() would stop at once
    // with false.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    page->editAction()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), page->editAction());
    // Each search goes on from where the last one ended. Other stops on the way are let through
    // and named only in a failure's message, so adding a focusable widget between two of these
    // does not break the test.
    for (QWidget* target : std::vector<QWidget*>{page->deleteAction(), page->exportAction(), page->tabButton(0),
                                                 page->tabButton(1), page->collectButton(), page->debtButton(),
                                                 page->ledger()}) {
        QStringList passed;
        ASSERT_TRUE(tabOnTo(target, passed)) << target->objectName().toStdString() << " after "
                                             << passed.join(QLatin1Char(' ')).toStdString();
    }
    QStringList passed;
    // The focus is on the ledger by now, so reaching the export button means running off the end
    // of the page and round to its start.
    ASSERT_TRUE(tabOnTo(page->exportAction(), passed));
    QTest::keyClick(page->exportAction(), Qt::Key_Return);
    EXPECT_TRUE(shownDialog(QStringLiteral("exportBottomSheet")));
    closeDialogs();
    // The sheet was a window of its own, so the main window must be active again before focus can
    // be set in it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    page->collectButton()->setFocus();
    ASSERT_TRUE(tabOnTo(page->debtButton(), passed));
    QTest::keyClick(page->debtButton(), Qt::Key_Return);
    EXPECT_TRUE(shownDialog(QStringLiteral("manualDebtDialog")));
    closeDialogs();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    page->tabButton(0)->setFocus();
    QTest::keyClick(page->tabButton(0), Qt::Key_Right);
    // The arrow must show the second tab as well as move the mark, so the tab's content is checked
    // for visibility too.
    EXPECT_EQ(page->activeTab(), 1);
    EXPECT_TRUE(page->escrowTab()->isVisible());
    QTest::keyClick(page->tabButton(1), Qt::Key_Left);
    EXPECT_EQ(page->activeTab(), 0);
    QTest::keyClick(page->tabButton(0), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return router_->location() == QStringLiteral("/customers"); }, 60'000));
}

// The reminder slot: shown for a phone with something in it, never for blanks; it gets the
// balance the page shows. The escrow slot gets the same customer.
TEST_P(DetailsPage, FilledSlotsAndAPhoneOfBlanks) {
    // Keeps the arguments of one reminder call, including the statement callback, so that the test
    // can look at them and run the callback after the click has returned.
    struct Call {
        CustomerEntity customer;
        double balance = 0.0;
        std::function<void()> openStatement;
    };
    // The lists are shared with the callbacks, which live on in the overridden providers, so they
    // stay valid however long those are kept.
    auto calls = std::make_shared<std::vector<Call>>();
    auto reminder = std::make_shared<ManualDebtReminderAction>();
    reminder->showManualDebtReminderDialog = [calls](QWidget*, CustomerEntity customer, std::function<void()> statement,
                                                     double balance) {
        calls->push_back({std::move(customer), balance, std::move(statement)});
    };
    auto escrowCustomers = std::make_shared<std::vector<CustomerEntity>>();
    auto escrow = std::make_shared<CustomerEscrowTabViewFactory>();
    escrow->create = [escrowCustomers](const CustomerEntity& customer, QWidget* parent) -> QWidget* {
        escrowCustomers->push_back(customer);
        // Given the parent passed in, the label belongs to the tab and is deleted with it by Qt.
        auto* label = new QLabel(QStringLiteral("emanet görünümü"), parent);
        label->setObjectName(QStringLiteral("escrowStub"));
        return label;
    };
    open(UserRole::cashier, {manualDebtReminderActionProvider.overrideWithValue(reminder),
                             customerEscrowTabViewProvider.overrideWithValue(escrow)});
    // Three blanks are a phone that is not empty as a string but has nothing to call, so a plain
    // isEmpty() on the raw text would wrongly show the reminder.
    seed(QStringLiteral("Şule Çelik"), QStringLiteral("   "));
    addDebt(2500);
    CustomerDetailsPage* page = go();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->reminderAction()->isVisible());
    // The tab's view is made when the tab is first shown, with the customer's balance.
    EXPECT_TRUE(escrowCustomers->empty());
    page->tabButton(1)->click();
    EXPECT_TRUE(page->escrowTab()->findChild<QLabel*>(QStringLiteral("escrowStub")));
    ASSERT_FALSE(escrowCustomers->empty());
    // Debts are negative in lira: 2500 cents owed is -25.0. The last entry is read, so the factory
    // may be called more than once as long as its newest customer is right.
    EXPECT_DOUBLE_EQ(escrowCustomers->back().balance, -25.0);

    CustomerEntity withPhone = storedCustomer();
    withPhone.phone = QStringLiteral("+905321112233");
    container().read(customerRepositoryProvider)->update(withPhone);
    // Writing through the repository does not by itself have to reach the page; refresh() makes it
    // read the record again.
    page->refresh();
    ASSERT_TRUE(page->reminderAction()->isVisible());
    EXPECT_EQ(page->reminderAction()->toolTip(), QStringLiteral("Borç Hatırlatması Gönder"));
    page->reminderAction()->click();
    ASSERT_EQ(calls->size(), 1u);
    // The balance arrives twice, as an argument and inside the customer, and both must be the
    // figure on the page.
    EXPECT_DOUBLE_EQ(calls->front().balance, -25.0);
    EXPECT_DOUBLE_EQ(calls->front().customer.balance, -25.0);
    // The reminder's statement button opens the export sheet.
    calls->front().openStatement();
    EXPECT_TRUE(shownDialog(QStringLiteral("exportBottomSheet")));
}

// A changed record (a new debt moves the balance and the debt dates) keeps the plans' cards;
// a phone to remind that comes brings the reminder to their rows.
TEST_P(DetailsPage, TheInstalmentCardsStandWhileTheRecordChanges) {
    // The owner starts with a phone of blanks, so the rows have no reminder at first and the later
    // phone number is what brings it.
    open(UserRole::owner);
    seed(QStringLiteral("Şule Çelik"), QStringLiteral("   "));
    addDebt(60000);
    runTask(installments().createPlan(QString::fromLatin1(kCustomer), QStringLiteral("Buzdolabı"), QStringLiteral("cash"),
                                      Timestamp::fromLocal(2026, 4, 15, 12, 0, 0), 3, MoneyCents(0), MoneyCents(30000)));
    CustomerDetailsPage* page = go();
    ASSERT_TRUE(page);
    // Guarded pointers turn null if the page rebuilds its section or rows, so the comparisons
    // below fail instead of matching a new widget that happens to sit at the old address.
    const QPointer<CustomerInstallmentSection> section = page->installmentSection();
    ASSERT_TRUE(section);
    const QString first = section->cards().front().installments.front().id;
    const QPointer<InstallmentRowView> row = section->rowView(first);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->showsReminder());

    addDebt(1500);
    page->refresh();
    settle();
    EXPECT_EQ(page->installmentSection(), section.data());
    // Not only the section but the row inside it must be the same object after the new debt.
    EXPECT_EQ(section->rowView(first), row.data());

    CustomerEntity withPhone = storedCustomer();
    withPhone.phone = QStringLiteral("+905321112233");
    container().read(customerRepositoryProvider)->update(withPhone);
    page->refresh();
    settle();
    EXPECT_EQ(page->installmentSection(), section.data());
    // Looked up again and not compared with the old row: a phone that appears may rebuild the
    // rows, while the section around them has to stay.
    ASSERT_TRUE(section->rowView(first));
    EXPECT_TRUE(section->rowView(first)->showsReminder());
}

// Names are shown as typed: quotes, markup-like text and emoji stay literal.
TEST_P(DetailsPage, NamesWithQuotesAndEmojiAreShownLiterally) {
    const QString name = QStringLiteral("Ali \"Usta\" <b>O'Brien</b> 🌰");
    open(UserRole::owner);
    seed(name);
    CustomerDetailsPage* page = go();
    ASSERT_TRUE(page);
    // Turkish upper-casing turns the dotted i into İ, in both names. The tags are upper-cased like
    // the rest, which shows that they are treated as text.
    EXPECT_EQ(page->header()->view().title, QStringLiteral("ALİ \"USTA\" <B>O'BRİEN</B> 🌰"));
    page->deleteAction()->click();
    auto* dialog = shownDialog<CustomerDeleteDialog>(QStringLiteral("customerDeleteDialog"));
    ASSERT_TRUE(dialog);
    // A QLabel left on automatic format would take the <b> in the name for markup and render it
    // bold, dropping the tags from view.
    EXPECT_EQ(dialog->question()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->question()->text(), customer_ledger::deleteQuestion(name));
    closeDialogs();
    page->exportAction()->click();
    QDialog* sheet = shownDialog(QStringLiteral("exportBottomSheet"));
    ASSERT_TRUE(sheet);
    auto* shownName = sheet->findChild<QLabel*>(QStringLiteral("exportCustomerName"));
    ASSERT_TRUE(shownName);
    // Either form is accepted, the name as typed or with its HTML characters escaped.
    EXPECT_TRUE(shownName->text().contains(name) || shownName->text().contains(name.toHtmlEscaped()));
    EXPECT_NE(shownName->textFormat(), Qt::RichText);
}

// A drag down past the top reads everything again; a drag that starts lower does nothing.
TEST_P(DetailsPage, PullToRefreshReadsTheCustomerAgain) {
    open(UserRole::owner);
    seed();
    CustomerDetailsPage* page = go();
    ASSERT_TRUE(page);
    CustomerEntity renamed = storedCustomer();
    renamed.name = QStringLiteral("Işıl Yılmaz");
    container().read(customerRepositoryProvider)->update(renamed);
    QWidget* viewport = page->scrollArea()->viewport();
    // Pulling counts only from the top of the scroll area, so the test makes sure that it starts
    // there.
    ASSERT_EQ(page->scrollArea()->verticalScrollBar()->value(), 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 20));
    // A pull of 20 pixels, from y 20 to 40, is too short. The old title must still stand although
    // the stored name has already changed, which also shows that the page does not pick up the new
    // name by itself.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 40));
    settle();
    EXPECT_EQ(page->header()->view().title, QStringLiteral("ŞULE ÇELİK"));
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 20));
    // A pull of 120 pixels, from y 20 to 140, is enough. Only a press and a release are sent, so
    // the page has to judge the distance without any move events between them.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 140));
    settle();
    EXPECT_EQ(page->header()->view().title, QStringLiteral("IŞIL YILMAZ"));
}

// Nothing is seeded, so no id can match. This is a state of its own, apart from a failed read: the
// button here goes back, while the one for a failure tries again.
TEST_P(DetailsPage, AnUnknownIdSaysSoAndGoesBack) {
    open(UserRole::owner);
    router_->go(QStringLiteral("/customers"));
    CustomerDetailsPage* page = go(QStringLiteral("/customers/detail/yok"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->view(), CustomerDetailsPage::View::notFound);
    EXPECT_EQ(page->stateMessage()->text(), QStringLiteral("Müşteri bulunamadı."));
    EXPECT_EQ(page->stateButton()->text(), QStringLiteral("Geri Dön"));
    page->stateButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return router_->location() == QStringLiteral("/customers"); }, 60'000));
}

// A record that cannot be read offers another try; a ledger or balance that cannot be read is
// told in red under its heading, and the rest of the page still shows.
TEST_P(DetailsPage, LoadFailuresAreToldAndTheRecordIsTriedAgain) {
    // Shared with the override below, so the test can mend the record's provider after the page
    // has already failed on it.
    auto isBroken = std::make_shared<bool>(true);
    open(UserRole::owner,
         {customerDetailProvider.of(QStringLiteral("C1")).overrideWith([this, isBroken](Ref&) {
              if (*isBroken) throw StateError(QStringLiteral("disk okunamadı"));
              return std::make_shared<std::optional<CustomerEntity>>(storedCustomer());
          }),
          customerTransactionsProvider.of(QStringLiteral("C1")).overrideWith(
              [](Ref&) -> std::shared_ptr<CustomerLedgerHead> {
                  throw StateError(QStringLiteral("hareket tablosu kilitli"));
              }),
          customerBalanceDetailsProvider.of(QStringLiteral("C1")).overrideWith(
              [](Ref&) -> std::shared_ptr<std::map<QString, double>> { throw StateError(QStringLiteral("bakiye yok")); })});
    // The repository itself is not overridden, so the customer is really stored and can be found
    // once the provider stops throwing.
    seed();
    CustomerDetailsPage* page = go();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->view(), CustomerDetailsPage::View::failed);
    // The record's failure gets a general text without the cause, while the ledger and balance
    // messages further down append the error's own words.
    EXPECT_EQ(page->stateMessage()->text(), QStringLiteral("Müşteri bilgileri yüklenemedi. Lütfen tekrar deneyin."));
    EXPECT_EQ(page->stateButton()->text(), QStringLiteral("Tekrar Dene"));
    *isBroken = false;
    // The retry has to run the provider again; a page that kept the first error would stay in the
    // failed view even though the cause is gone.
    page->stateButton()->click();
    settle();
    EXPECT_EQ(page->view(), CustomerDetailsPage::View::loaded);
    EXPECT_EQ(page->header()->view().title, QStringLiteral("ŞULE ÇELİK"));
    EXPECT_EQ(page->ledgerMessage()->text(), QStringLiteral("Hareketler yüklenemedi: hareket tablosu kilitli"));
    EXPECT_TRUE(page->ledgerMessage()->isVisible());
    EXPECT_EQ(page->balanceMessage()->text(), QStringLiteral("Bakiye yüklenemedi: bakiye yok"));
    // The cards are hidden rather than shown with zeros, which could be read as a settled account.
    EXPECT_FALSE(page->balanceCards()->isVisible());
    // The export sheet is handed an empty list when the ledger did not load.
    page->exportAction()->click();
    auto* sheet = qobject_cast<ExportBottomSheet*>(shownDialog(QStringLiteral("exportBottomSheet")));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->sheet().countLine().startsWith(QStringLiteral("0 hareket"))) << sheet->sheet().countLine().toStdString();
}

// Runs each test above twice, once on the legacy store and once on the core one, with
// listBackendName giving the runs their names.
INSTANTIATE_TEST_SUITE_P(Engines, DetailsPage, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
