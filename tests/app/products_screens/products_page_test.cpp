/*
 * Drives a real products page with keys, clicks, scans and scrolling, then checks both what it
 * shows and what it writes to the shared providers. Each test seeds the product store, opens the
 * page through the fixture and compares widgets, provider states, or the routes and notices the
 * fixture collected. Loading and saving finish later than the call that starts them, so the tests
 * let events run with settle or settleUntil before they compare. Seeding comes before opening
 * wherever the first list matters. The whole set runs once for each of two list backends, and both
 * must behave alike.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "app/products_screens/products_page_fixture.h"
#include "presentation/widgets/pos_filter_bar.h"
#include "presentation/widgets/pos_page_layout.h"

namespace korvala::testing {
namespace {

TEST_P(ProductsPageTest, KeysWithinTheDelayWriteTheSearchOnce) {
    seedNumbered(3);
    ProductsPage& page = open();
    // Declared before the subscription because its callback holds a reference to this list: locals
    // are destroyed in reverse order, so the list outlives the subscription.
    QStringList writes;
    const ListenerSubscription watching = container().read(productSearchQueryProvider.notifier)->addListener(
        [&writes](const QString& text) { writes << text; }, false);
    page.layoutFrame()->setSearchOpen(true);
    QLineEdit* field = page.layoutFrame()->searchField();
    typeText(field, QStringLiteral("000"));
    typeText(field, QStringLiteral("02"));
    EXPECT_EQ(page.searchTimer().interval(), 300);
    EXPECT_TRUE(page.searchTimer().isActive());
    EXPECT_TRUE(writes.isEmpty());
    // The real delay of 300 ms has been checked above, so the wait is cut to zero and the timer
    // started afresh. Five characters typed in two goes must then arrive as a single write.
    page.searchTimer().setInterval(0);
    page.searchTimer().start();
    ASSERT_TRUE(settleUntil([&] { return !writes.isEmpty(); }));
    // Lets events run once more after the first write, so that a second one would have landed
    // before the list is compared.
    settle();
    EXPECT_EQ(writes, QStringList{"00002"});
    ASSERT_TRUE(settleUntil([&] { return page.cards()->rowCount() == 1; }));

    // Esc closes the search and Ctrl+F opens it again.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(page.layoutFrame()->isSearchOpen());
    page.list()->setFocus();
    QTest::keyClick(page.list(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(page.layoutFrame()->isSearchOpen());
    EXPECT_TRUE(field->hasFocus());

    // Closing with a key pending: the search is empty at once and the pending text never lands.
    typeText(field, QStringLiteral("x"));
    // The click has to do two things at once: stop the running timer, or "x" would be written
    // later, and empty the search without waiting for the delay. Both are checked with no settle
    // in between.
    page.layoutFrame()->searchToggle()->click();
    EXPECT_FALSE(page.searchTimer().isActive());
    EXPECT_EQ(container().read(productSearchQueryProvider.notifier)->state(), QString());
}

TEST_P(ProductsPageTest, OneNextPagePerEndReachedAndNoneAfterAShortPage) {
    // 320 products make pages of 150, 150 and 20, fetched at offsets 0, 150 and 300. The last is
    // shorter than a full page, which tells the list that nothing follows.
    seedNumbered(320);
    ProductsPage& page = open({600, 700});
    ASSERT_EQ(page.cards()->rowCount(), 150);
    gate_->clear();
    // Holding the second page keeps its load under way for as long as the test wants, so that
    // further scrolling can be tried while it is pending.
    gate_->hold(QString(), 150);
    QScrollBar* bar = page.list()->verticalScrollBar();
    // The next page is asked for by distance from the end: 401 pixels away is still too far, 399
    // is near enough. Moving on to the very end during the load must not ask again.
    bar->setValue(bar->maximum() - 401);
    settle();
    EXPECT_TRUE(gate_->offsets().empty());
    bar->setValue(bar->maximum() - 399);
    settle();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(gate_->offsets(), std::vector<int>{150}) << "a load under way starts no second";
    EXPECT_EQ(page.cards()->rowCount(), 151) << "the spinner cell";
    gate_->release(QString(), 150);
    // Row 299 is the last of the second page (150 to 299). Waiting for the product rather than a
    // row count avoids mistaking the spinner cell for a loaded row.
    ASSERT_TRUE(settleUntil([&] { return page.cards()->productAt(299) != nullptr; }));
    settle();  // the view lays the new rows out
    EXPECT_EQ(gate_->offsets(), std::vector<int>{150}) << "landing a page near the end loads nothing by itself";
    // The new rows have moved the maximum further down, so this is a real scroll, and it is what
    // asks for offset 300. The same move is repeated after the short page to show that it asks for
    // nothing more.
    bar->setValue(bar->maximum());
    const bool isAllShown = settleUntil([&] { return page.cards()->productAt(319) != nullptr; });
    ASSERT_TRUE(isAllShown) << gate_->offsets().size() << " fetches, " << page.cards()->rowCount() << " rows, at "
                            << bar->value() << " of " << bar->maximum();
    settle();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(gate_->offsets(), (std::vector<int>{150, 300}));
    EXPECT_EQ(page.cards()->rowCount(), 320);
}

TEST_P(ProductsPageTest, AScanOnTheProductsTabOpensItsFormAndElsewhereNothing) {
    ProductEntity tea = product(QStringLiteral("8690000000017"), QStringLiteral("Çay 1 kg"));
    products()->create(tea);
    seedNumbered(2);
    ProductsPage& page = open();
    page.list()->setFocus();
    // A known code does two things: it opens the product's edit form, handing over the product,
    // and it also stays in the search field and the search state.
    scan(QStringLiteral("8690000000017"));
    settle();
    EXPECT_EQ(pushed_, QStringList{"/products/edit/8690000000017"});
    EXPECT_EQ(handed_, QStringList{"Çay 1 kg"});
    EXPECT_EQ(page.layoutFrame()->searchField()->text(), "8690000000017");
    EXPECT_EQ(container().read(productSearchQueryProvider.notifier)->state(), "8690000000017");

    // No product: the code stays as the search.
    scan(QStringLiteral("999999"));
    settle();
    EXPECT_EQ(pushed_.size(), 1);
    EXPECT_EQ(container().read(productSearchQueryProvider.notifier)->state(), "999999");

    // Another tab becomes the active one while this page still exists and its list holds the
    // focus. The index alone must keep the page from acting on the scan, so the routes and the
    // search stay as the last scan left them.
    container().read(activeShellIndexProvider.notifier)->setState(1);
    page.list()->setFocus();
    scan(QStringLiteral("8690000000017"));
    settle();
    EXPECT_EQ(pushed_.size(), 1);
    EXPECT_EQ(container().read(productSearchQueryProvider.notifier)->state(), "999999");
}

TEST_P(ProductsPageTest, LabelModeByTheButtonAndByALongPress) {
    seedNumbered(5);
    ProductsPage& page = open();
    QWidget* viewport = page.list()->viewport();

    // A long press turns the mode on and marks the card; its release opens nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, cardPoint(1));
    page.searchTimer().stop();
    // The 60 seconds are an upper limit; the wait ends as soon as the mode is on. The button must
    // stay down until then, because an earlier release would be a plain tap and open the form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.labelSelection().isActive(); }, 60'000));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, cardPoint(1));
    settle();
    EXPECT_TRUE(pushed_.isEmpty());
    EXPECT_EQ(page.labelSelection().ids(), (std::set<QString>{"P00002"}));
    // One floating button serves both modes: it prints the marked labels here and adds a product
    // otherwise, so its tooltip shows which role it has.
    EXPECT_EQ(page.floatingButton()->toolTip(), "1 etiketi yazdır");
    EXPECT_EQ(page.labelButton()->toolTip(), "Etiket seçimini kapat");

    // Taps and Space toggle; Enter too, in this mode.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cardPoint(0));
    page.list()->setFocus();
    page.list()->setCurrentIndex(page.cards()->index(1));
    QTest::keyClick(page.list(), Qt::Key_Space);
    // The long press had marked P00002. The tap adds P00001 and Space on row 1 takes P00002 off
    // again, leaving one.
    EXPECT_EQ(page.labelSelection().ids(), (std::set<QString>{"P00001"}));

    page.selectAllButton()->click();
    settle();
    EXPECT_EQ(page.labelSelection().ids().size(), 5u);
    page.labelButton()->click();
    EXPECT_FALSE(page.labelSelection().isActive());
    EXPECT_TRUE(page.labelSelection().ids().empty());
    EXPECT_EQ(page.floatingButton()->toolTip(), "Yeni ürün");

    // Opening the mode by the button starts with no marks, unlike the long press, which marks the
    // card under it.
    page.labelButton()->click();
    EXPECT_TRUE(page.labelSelection().isActive());
    EXPECT_TRUE(page.selectAllButton()->isVisible());
    EXPECT_TRUE(page.labelSelection().ids().empty());

    // Outside the mode a tap and Enter open the form.
    page.labelButton()->click();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cardPoint(2));
    page.list()->setCurrentIndex(page.cards()->index(3));
    QTest::keyClick(page.list(), Qt::Key_Return);
    EXPECT_EQ(pushed_, (QStringList{"/products/edit/P00003", "/products/edit/P00004"}));
}

TEST_P(ProductsPageTest, FiltersShowTheirChipsAndTemizleClearsAllButTheSearch) {
    seedNumbered(4, QStringLiteral("İçecek"));
    // No seeded product has this category, so the list area swaps the list for its empty view,
    // where the clear button sits. With the order by price set as well, the badge counts 2.
    container().read(productCategoryFilterProvider.notifier)->setState(QStringLiteral("Yok"));
    container().read(productSortProvider.notifier)->setState(QStringLiteral("price_desc"));
    ProductsPage& page = open();
    ASSERT_TRUE(settleUntil([&] { return page.listArea()->currentWidget() != page.list(); }));
    settle();
    EXPECT_EQ(page.filterBadge()->text(), "2");
    EXPECT_EQ(page.filterButton()->toolTip(), "2 filtre aktif");
    // isVisibleTo asks whether the widget would show if the page did, so the answer does not
    // depend on the state of the window itself.
    ASSERT_TRUE(page.clearFiltersButton()->isVisibleTo(&page));
    page.clearFiltersButton()->click();
    ASSERT_TRUE(settleUntil([&] { return page.cards()->rowCount() == 4; }));
    settle();
    EXPECT_FALSE(page.filterBadge()->isVisibleTo(&page));
    EXPECT_FALSE(page.activeFilters()->isVisibleTo(&page));

    // The bar's chips remove one setting each.
    container().read(productCategoryFilterProvider.notifier)->setState(QStringLiteral("İçecek"));
    container().read(productStockFilterProvider.notifier)->setState(QStringLiteral("in_stock"));
    settle();
    ASSERT_TRUE(settleUntil([&] { return page.activeFilters()->removeButtons().size() == 2; }));
    // The first button belongs to the category, because entries stand in the order category,
    // stock, sort. Removing it sets that provider back to no value and must leave the stock filter
    // alone.
    page.activeFilters()->removeButtons().front()->click();
    settle();
    EXPECT_EQ(container().read(productCategoryFilterProvider.notifier)->state(), std::nullopt);
    EXPECT_EQ(container().read(productStockFilterProvider.notifier)->state(), QStringLiteral("in_stock"));
}

TEST_P(ProductsPageTest, AnEmptyCatalogueWithoutFiltersOffersNoClearing) {
    ProductsPage& page = open();
    ASSERT_TRUE(settleUntil([&] { return page.listArea()->currentWidget() != page.list(); }));
    settle();
    EXPECT_FALSE(page.clearFiltersButton()->isVisibleTo(&page));
    container().read(productSortProvider.notifier)->setState(QStringLiteral("name_asc"));
    settle();
    EXPECT_FALSE(page.filterBadge()->isVisibleTo(&page)) << "the order by name is no filter";
    EXPECT_FALSE(page.clearFiltersButton()->isVisibleTo(&page));
}

TEST_P(ProductsPageTest, ACardColumnBelow720AndAGridFrom720) {
    seedNumbered(6);
    for (const int width : {719, 720}) {
        SCOPED_TRACE(width);
        ProductsPage& page = open({width, 600});
        // The viewport is the width the rule reads; a scroll bar may come or go on the way.
        for (int attempt = 0; attempt < 4 && page.list()->viewport()->width() != width; ++attempt) {
            page.resize(page.width() + width - page.list()->viewport()->width(), 600);
            settle();
        }
        ASSERT_EQ(page.list()->viewport()->width(), width);
        EXPECT_EQ(page.list()->viewMode() == QListView::IconMode, width >= 720);
    }
}

TEST_P(ProductsPageTest, TheCategoryNamesAreReadOnceAndAgainAfterAWrite) {
    seedNumbered(2, QStringLiteral("Gıda"));
    open();
    ASSERT_EQ(*container().read(productCategoriesProvider), std::vector<QString>{QStringLiteral("Gıda")});
    // A name written past the screens is not read by a list rebuilt for a filter…
    products()->create(inCategory(QStringLiteral("X1"), QStringLiteral("Temizlik")));
    container().read(productSortProvider.notifier)->setState(QStringLiteral("price_asc"));
    ASSERT_TRUE(settleUntil([&] { return page_->cards()->rowCount() == 3; }));
    settle();
    EXPECT_EQ(*container().read(productCategoriesProvider), std::vector<QString>{QStringLiteral("Gıda")});
    // …nor by a price change, which keeps every product's category…
    ProductEntity priced = *stored(QStringLiteral("P00001"));
    priced.price = 99.0;
    runTask(container().read(productsControllerProvider.notifier)->updateProduct(priced));
    settle();
    EXPECT_EQ(*container().read(productCategoriesProvider), std::vector<QString>{QStringLiteral("Gıda")});
    // …but a product write that may bring a name reads them again.
    ProductEntity drink = inCategory(QStringLiteral("X2"), QStringLiteral("İçecek"));
    runTask(container().read(productsControllerProvider.notifier)->addProduct(drink));
    settle();
    // Temizlik appears too, although the controller was told only about X2. That shows the names
    // were read again from the store and not extended by the one just written.
    EXPECT_EQ(*container().read(productCategoriesProvider),
              (std::vector<QString>{QStringLiteral("Gıda"), QStringLiteral("Temizlik"), QStringLiteral("İçecek")}));
}

TEST_P(ProductsPageTest, TheSummaryChipsFollowAProductAddedOrRepricedOnTheTab) {
    seedNumbered(2);
    ProductsPage& page = open({1280, 720});
    const auto chipValues = [&] {
        QStringList values;
        for (QFrame* chip : page.findChildren<QFrame*>(QStringLiteral("productsSummaryChip"))) {
            const QList<QLabel*> labels = chip->findChildren<QLabel*>();
            // The figure is the second label inside a chip. A chip with fewer labels gives an
            // empty text, so the comparison fails instead of reading past the end.
            values << (labels.size() > 1 ? labels[1]->text() : QString());
        }
        return values;
    };
    ASSERT_EQ(chipValues().size(), 2);
    EXPECT_EQ(chipValues()[0], QStringLiteral("2 Çeşit"));
    const QString valueBefore = chipValues()[1];

    ProductEntity added = product(QStringLiteral("X1"), QStringLiteral("Yeni Ürün"));
    added.quantity = 5;
    runTask(container().read(productsControllerProvider.notifier)->addProduct(added));
    EXPECT_TRUE(settleUntil([&] { return chipValues()[0] == QStringLiteral("3 Çeşit"); })) << chipValues().join(u'|').toStdString();
    const QString valueAfterAdd = chipValues()[1];
    EXPECT_NE(valueAfterAdd.toStdString(), valueBefore.toStdString());

    ProductEntity repriced = *stored(QStringLiteral("X1"));
    repriced.price = repriced.price + 100.0;
    // Stock is valued at the purchase price when there is one and at the sale price otherwise.
    // Without this zero the raised sale price might leave the value as it was; with it, 5 pieces
    // at 100 more add 500.
    repriced.purchasePrice = 0;
    runTask(container().read(productsControllerProvider.notifier)->updateProduct(repriced));
    EXPECT_TRUE(settleUntil([&] { return chipValues()[1] != valueAfterAdd; })) << chipValues().join(u'|').toStdString();
}

// The figures shown are moved by the written product's share, never read over every product
// again: after each kind of update they must be what a fresh read of the file gives.
TEST_P(ProductsPageTest, TheFiguresAfterOneUpdateAreThoseOfAFreshRead) {
    seedNumbered(3);
    inOneTransaction([&] {
        ProductEntity untracked = product(QStringLiteral("U1"), QStringLiteral("Stoksuz"), 7.25, 1.0);
        untracked.trackStock = false;
        products()->create(untracked);
    });
    open({1280, 720});
    struct Case {
        const char* name;
        QString id;
        std::function<void(ProductEntity&)> change;
        std::optional<QString> newId;
    };
    // The rows build on one another, since every update stays in the file: P00002 is first set to
    // its minimum and then to 2.375 from there. A row that is moved or removed changes the
    // starting point of later ones.
    const std::vector<Case> cases{
        {"price", QStringLiteral("P00001"), [](ProductEntity& p) { p.price = 1234.56; }, std::nullopt},
        {"stock to the critical line", QStringLiteral("P00002"), [](ProductEntity& p) { p.quantity = p.minStock; }, std::nullopt},
        {"weighed stock", QStringLiteral("P00002"), [](ProductEntity& p) { p.quantity = 2.375; }, std::nullopt},
        {"stock tracking on below the line", QStringLiteral("U1"), [](ProductEntity& p) { p.trackStock = true; }, std::nullopt},
        {"purchase price", QStringLiteral("P00003"), [](ProductEntity& p) { p.purchasePrice = 4.5; }, std::nullopt},
        {"new barcode", QStringLiteral("P00003"), [](ProductEntity& p) { p.quantity = 40; }, QStringLiteral("P00099")},
    };
    const auto list = [&] { return container().read(productsControllerProvider.notifier); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProductEntity changed = *stored(c.id);
        c.change(changed);
        std::optional<QString> oldId;
        if (c.newId) {
            // For a new barcode the update needs both ids: the product carries the new one and the
            // old one goes beside it to say which stored product is meant. In the other rows oldId
            // stays empty.
            oldId = changed.id;
            changed.id = *c.newId;
        }
        runTask(list()->updateProduct(changed, oldId));
        settle();
        const ProductInventorySummary shown = *container().read(productInventorySummaryProvider);
        const ProductInventorySummary fresh = products()->getInventorySummary();
        EXPECT_EQ(shown.productCount, fresh.productCount);
        EXPECT_EQ(shown.criticalCount, fresh.criticalCount);
        // Sums moved by a difference and sums added up anew can differ in the last bits of a
        // double, so these two are compared with a small tolerance while the counts must match
        // exactly.
        EXPECT_NEAR(shown.totalQuantity, fresh.totalQuantity, 1e-9);
        EXPECT_NEAR(shown.stockValue, fresh.stockValue, 1e-6);
    }
}

TEST_P(ProductsPageTest, ThePriceTapAsksForTheAdjustPermissionThenChecksTheTypedPrice) {
    products()->create(product(QStringLiteral("8690000000024"), QStringLiteral("Süt 1 L"), 30.0, 8.0));
    setPermissions({QStringLiteral("inventory:view")});
    ProductsPage& page = open();
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, pricePoint(0));
    settle();
    QDialog* refusal = dialogNamed(QStringLiteral("accessDeniedDialog"));
    ASSERT_TRUE(refusal) << "a viewer is refused";
    EXPECT_TRUE(refusal->findChild<QLabel*>(QStringLiteral("accessDeniedBody"))->text().contains(QStringLiteral("Fiyat Güncelleme")));
    EXPECT_FALSE(page.quickPriceDialog());
    refusal->close();
    EXPECT_TRUE(pushed_.isEmpty()) << "the price tap opens no form";

    // The permissions change while the page stays open, and the next tap must already follow them.
    setPermissions({QStringLiteral("inventory:view"), QStringLiteral("inventory:adjust")});
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, pricePoint(0));
    settle();
    QDialog* dialog = page.quickPriceDialog();
    ASSERT_TRUE(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("quickPriceField"));
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("quickPriceError"));
    EXPECT_EQ(field->text(), "30,00");
    EXPECT_EQ(QApplication::focusWidget(), field);
    // A dot between thousands is not accepted in this field, so the dialog stays open with a
    // message and saves nothing. Further down, blanks around " 32,5 " are ignored and the price is
    // stored as 3250 kuruş.
    field->setText(QStringLiteral("1.234,50"));
    dialog->findChild<QPushButton*>(QStringLiteral("quickPriceSave"))->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(error->text(), "Geçerli bir fiyat girin.");
    field->setText(QStringLiteral(" 32,5 "));
    EXPECT_FALSE(error->isVisible()) << "a change removes the message";
    dialog->findChild<QPushButton*>(QStringLiteral("quickPriceSave"))->click();
    ASSERT_TRUE(settleUntil([&] { return !notices_.isEmpty(); }));
    EXPECT_EQ(notices_, QStringList{"Süt 1 L fiyatı ₺32,50 olarak güncellendi."});
    EXPECT_EQ(stored(QStringLiteral("8690000000024"))->priceCents(), 3250);
}

TEST_P(ProductsPageTest, TheDepolarTabShowsTheSlotsViewWithoutTheListsControlsAndKeepsTheMarks) {
    seedNumbered(2);
    // The warehouses view comes from a function kept in a provider, so the test can supply a plain
    // label and find it later by object name. The label gets the given parent, which by Qt's rule
    // then owns and deletes it.
    container().read(warehousesTabViewProvider)->make = [](QWidget* parent) {
        auto* view = new QLabel(QStringLiteral("Depo görünümü"), parent);
        view->setObjectName(QStringLiteral("warehousesStandIn"));
        return view;
    };
    ProductsPage& page = open();
    page.openLabelSelection();
    // In label mode activating a card marks it instead of opening its form. This mark is what must
    // still be there after going to the other tab and back.
    page.activateCard(0);
    page.findChild<QPushButton*>(QStringLiteral("productsTabWarehouses"))->click();
    settle();
    EXPECT_EQ(page.activeTab(), 1);
    EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("warehousesStandIn"))->isVisibleTo(&page));
    for (QWidget* control : std::initializer_list<QWidget*>{page.filterButton(), page.labelButton(), page.selectAllButton(),
                                                            page.floatingButton(), page.layoutFrame()->searchToggle()}) {
        EXPECT_FALSE(control->isVisibleTo(&page)) << control->objectName().toStdString();
    }
    page.findChild<QPushButton*>(QStringLiteral("productsTabProducts"))->click();
    settle();
    EXPECT_TRUE(page.labelSelection().isActive());
    EXPECT_EQ(page.labelSelection().ids(), (std::set<QString>{"P00001"}));
    EXPECT_TRUE(page.floatingButton()->isVisibleTo(&page));
}

INSTANTIATE_TEST_SUITE_P(Engines, ProductsPageTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
