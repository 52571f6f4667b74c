/*
 * Drives the warehouse list tab through a provider container and a shop database, once for each
 * list backend. A test places rows, opens the tab in a window of a chosen size, then reads totals,
 * cards, dialogs and stored rows back. Rows placed while the tab is open show up after the list
 * provider is invalidated, and settle() lets loads and dialogs finish before their outcome is
 * checked. The last two tests reach the tab through the products page instead, which needs the
 * page registration to come first.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/router.h"
#include "presentation/pages/products_page.h"
#include "presentation/pages/warehouse_details_page.h"
#include "presentation/widgets/hazelnut/warehouse_fill_bar.h"
#include "presentation/widgets/hazelnut/warehouses_tab_view.h"
#include "providers/app_pages.h"
#include "providers/product_providers.h"
#include "warehouse_screens_fixture.h"

namespace korvala::testing {
namespace {

// The tab is a child of the window that window() returns, so tab_ is a borrowed pointer. It is
// null until open() has run, and card() must not be called before that.
class WarehousesTabViewTest : public WarehouseScreensTest {
protected:
    void TearDown() override {
        // The pointer is dropped before the base teardown so that it cannot outlive the tab it
        // names.
        tab_ = nullptr;
        WarehouseScreensTest::TearDown();
    }
    // Lays the tab out without margins, so the tab is as wide as the window and the width tests
    // can reason from the size they ask for. A later call makes another tab, and tab_ then names
    // the newest one.
    WarehousesTabView& open(QSize size = QSize(1280, 720)) {
        QWidget& at = window(size);
        auto* column = new QVBoxLayout(&at);
        column->setContentsMargins(0, 0, 0, 0);
        WarehousesTabViewOptions options;
        // Navigation is written down instead of followed, so a test compares the exact location
        // string.
        options.push = [this](const QString& location) { pushed_ << location; };
        tab_ = new WarehousesTabView(container(), options, &at);
        column->addWidget(tab_);
        settle();
        return *tab_;
    }
    // Finds a card by warehouse id, whatever order the list shows. An unknown id gives null, which
    // the colour test asserts on before it reads the fill bar.
    WarehouseCard* card(const QString& id) const {
        for (WarehouseCard* each : tab_->cards()) {
            if (each->warehouse().id == id) return each;
        }
        return nullptr;
    }

    WarehousesTabView* tab_ = nullptr;
    QStringList pushed_;
};

TEST_P(WarehousesTabViewTest, TotalsWeighTheAverageByStockAndAnEmptyShopOffersTheFirstWarehouse) {
    WarehousesTabView& empty = open();
    EXPECT_EQ(empty.totalValue(0)->text(), QStringLiteral("0 kg"));
    // With no stock there is nothing to weigh by, and the average falls back to 50 instead of
    // dividing by zero.
    EXPECT_EQ(empty.totalValue(1)->text(), QStringLiteral("50,0 R"));
    EXPECT_EQ(empty.totalValue(2)->text(), QStringLiteral("0 Depo"));
    EXPECT_TRUE(empty.firstWarehouseButton()->isVisibleTo(&empty));

    // Weighted by stock the average is (1000 × 52 + 3000 × 48) / 4000 = 49,0. The empty warehouse
    // w3 adds nothing to it, although a plain mean of the three would be near 57, but it still
    // counts as a warehouse.
    place(QStringLiteral("w1"), QStringLiteral("Ana Depo"), {1000, 52});
    place(QStringLiteral("w2"), QStringLiteral("Çarşamba Silosu"), {3000, 48});
    place(QStringLiteral("w3"), QStringLiteral("Boş Depo"), {0, 70});
    // The closing false keeps this row out of the list. Counted in, it would make 4.900 kg and
    // four cards.
    place(QStringLiteral("w4"), QStringLiteral("Arşiv"), {900, 10, 0, {}, false});
    // The tab has already read the empty list, so the provider must be told to read again before
    // the new rows can appear.
    container().invalidate(warehousesProvider);
    settle();
    EXPECT_EQ(empty.totalValue(0)->text(), QStringLiteral("4.000 kg"));
    EXPECT_EQ(empty.totalValue(1)->text(), QStringLiteral("49,0 R"));
    EXPECT_EQ(empty.totalValue(2)->text(), QStringLiteral("3 Depo"));
    EXPECT_EQ(empty.cards().size(), 3u);
    EXPECT_FALSE(empty.firstWarehouseButton()->isVisibleTo(&empty));
}

TEST_P(WarehousesTabViewTest, AListThatCannotBeReadSaysSoAndIsReadAgainWhenTheTabComesBack) {
    place(QStringLiteral("w1"), QStringLiteral("Ana Depo"), {100, 50});
    // Renaming the table makes the read fail while the row survives, so renaming it back gives the
    // same single warehouse to find later.
    shopFile().execute(QStringLiteral("ALTER TABLE warehouses RENAME TO warehouses_gone"));
    WarehousesTabView& tab = open();
    EXPECT_TRUE(tab.message()->isVisibleTo(&tab));
    EXPECT_TRUE(tab.message()->text().startsWith(QStringLiteral("Depolar yüklenemedi: "))) << tab.message()->text().toStdString();
    shopFile().execute(QStringLiteral("ALTER TABLE warehouses_gone RENAME TO warehouses"));
    // The shop comes back to the tab.
    tab.hide();
    // No provider is invalidated here: hiding and showing the tab is by itself enough to start a
    // new read after a failure.
    tab.show();
    settle();
    EXPECT_FALSE(tab.message()->isVisibleTo(&tab));
    EXPECT_EQ(tab.cards().size(), 1u);
}

// The three numbers are stock, average and capacity. Fill is stock over capacity: 950 of 1000 is
// 0.95 and red, 750 is 0.75 and amber, 700 is 0.70 and still green. The row "open" has capacity 0,
// which means no limit and so no bar.
TEST_P(WarehousesTabViewTest, CardsShowTheirFillBarsAtTheColourThresholds) {
    place(QStringLiteral("red"), QStringLiteral("A"), {950, 50, 1000});
    place(QStringLiteral("over"), QStringLiteral("B"), {1200, 50, 1000});
    place(QStringLiteral("amber"), QStringLiteral("C"), {750, 50, 1000});
    place(QStringLiteral("green"), QStringLiteral("D"), {700, 50, 1000});
    place(QStringLiteral("open"), QStringLiteral("E"), {700, 50, 0, QStringLiteral("   ")});
    open();
    const QColor red(0xDC, 0x26, 0x26), amber(0xE8, 0xBD, 0x3F), green(0x11, 0x87, 0x5D);
    for (const auto& [id, colour] : std::vector<std::pair<const char*, QColor>>{
             {"red", red}, {"over", red}, {"amber", amber}, {"green", green}}) {
        WarehouseCard* shown = card(QLatin1String(id));
        ASSERT_NE(shown, nullptr) << id;
        ASSERT_NE(shown->fillBar(), nullptr) << id;
        EXPECT_EQ(shown->fillBar()->colour(), colour) << id;
    }
    // 1200 of 1000 would be 1.2, but the bar stops at full while the colour stays red.
    EXPECT_DOUBLE_EQ(card(QStringLiteral("over"))->fillBar()->ratio(), 1.0);
    WarehouseCard* unlimited = card(QStringLiteral("open"));
    EXPECT_EQ(unlimited->fillBar(), nullptr);
    EXPECT_EQ(unlimited->capacityLabel()->text(), QStringLiteral("Sınırsız"));
    // A place of blanks is no place.
    EXPECT_EQ(unlimited->locationLabel(), nullptr);
    EXPECT_NE(card(QStringLiteral("red"))->locationLabel(), nullptr);
}

// The list is 24 px narrower than the window: 723 leaves 699 and one column, 724 leaves 700 and
// two. The header goes by the width of the view itself, so at 724 it is still folded although the
// grid has begun, and at 760 it is in one row.
TEST_P(WarehousesTabViewTest, AGridFrom700PixelsOfListAndAColumnBelowAndTheHeaderFoldsUnder760) {
    place(QStringLiteral("w1"), QStringLiteral("Ana Depo"), {100, 50});
    place(QStringLiteral("w2"), QStringLiteral("Çarşamba Silosu"), {100, 50});
    // The list is the view less its 12 px margins.
    for (const auto& [width, columns, isOneRow] : std::vector<std::tuple<int, int, bool>>{
             {723, 1, false}, {724, 2, false}, {760, 2, true}, {1280, 3, true}, {1024, 3, true}, {600, 1, false}}) {
        WarehousesTabView& tab = open(QSize(width, 720));
        EXPECT_EQ(tab.columns(), columns) << width;
        EXPECT_EQ(tab.isHeaderInOneRow(), isOneRow) << width;
        // Tiles of the grid are at most 460 wide; a column's cards take the width.
        for (WarehouseCard* each : tab.cards()) {
            if (columns > 1) {
                // The cap explains the column counts: at 1024 the list has 1000 px, where two
                // tiles would be close to 500 each, so three are used.
                EXPECT_LE(each->width(), 460) << width;
                EXPECT_EQ(each->height(), 204) << width;
            } else {
                EXPECT_GT(each->width(), 460) << width;
            }
        }
    }
}

// Each refused entry must leave the dialog open and the table empty. The second row also proves
// that an error goes away again: the name refusal of the first try has to be gone once a name is
// given.
TEST_P(WarehousesTabViewTest, TheAddDialogChecksItsFieldsThenStoresAnEmptyWarehouseAndTheListFollows) {
    WarehousesTabView& tab = open();
    tab.firstWarehouseButton()->click();
    settle();
    QDialog* dialog = shown(QStringLiteral("warehouseAddDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->width(), 420);
    // An empty capacity is no error, so the first row is refused for its blank name alone.
    for (const auto& [name, capacity, nameRefusal, capacityRefusal] :
         std::vector<std::tuple<const char*, const char*, const char*, const char*>>{
             {"   ", "", "Depo adı zorunludur.", ""},
             {"Silo 2", "abc", "", "Geçerli bir kapasite değeri giriniz."},
             {"Silo 2", "-5", "", "Geçerli bir kapasite değeri giriniz."}}) {
        type(dialog, "warehouseName", QString::fromUtf8(name));
        type(dialog, "warehouseCapacity", QString::fromUtf8(capacity));
        confirm(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(errorOf(dialog, "warehouseName"), QString::fromUtf8(nameRefusal));
        EXPECT_EQ(errorOf(dialog, "warehouseCapacity"), QString::fromUtf8(capacityRefusal));
    }
    EXPECT_EQ(rows(QStringLiteral("warehouses")), 0);
    // The blanks around the name are cut before it is stored, and a location of nothing but blanks
    // is stored as null.
    type(dialog, "warehouseName", QStringLiteral(" Çarşamba Silosu "));
    type(dialog, "warehouseLocation", QStringLiteral("   "));
    type(dialog, "warehouseCapacity", QString());
    confirm(dialog);
    settle();
    EXPECT_FALSE(shown(QStringLiteral("warehouseAddDialog")));
    const auto row = shopFile().queryOne(QStringLiteral("SELECT * FROM warehouses"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textOr(QStringLiteral("name")), QStringLiteral("Çarşamba Silosu"));
    EXPECT_TRUE(row->isNull(QStringLiteral("location")));
    // The fallback is -1 so that a null column cannot pass for a stored 0.
    EXPECT_DOUBLE_EQ(row->realOr(QStringLiteral("capacity_kg"), -1), 0.0);
    EXPECT_DOUBLE_EQ(row->realOr(QStringLiteral("current_stock_kg"), -1), 0.0);
    // A new warehouse starts at 50, the same figure an empty shop shows as its average.
    EXPECT_DOUBLE_EQ(row->realOr(QStringLiteral("average_rendiment"), -1), 50.0);
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Çarşamba Silosu deposu başarıyla eklendi.")});
    ASSERT_EQ(tab.cards().size(), 1u);
    EXPECT_EQ(tab.cards()[0]->capacityLabel()->text(), QStringLiteral("Sınırsız"));
}

// The id holds a space on purpose: it must arrive percent-encoded in the location, as w%201, or
// the route would carry a raw blank.
TEST_P(WarehousesTabViewTest, ACardOpensItsPageAndItsMenuTheWarehouseDialogs) {
    place(QStringLiteral("w 1"), QStringLiteral("Ana Depo"), {100, 50});
    WarehousesTabView& tab = open();
    WarehouseCard* shown_ = tab.cards().at(0);
    shown_->detailButton()->setFocus();
    QTest::keyClick(shown_->detailButton(), Qt::Key_Space);
    EXPECT_EQ(pushed_, QStringList{QStringLiteral("/products/warehouses/w%201")});
    const QList<QAction*> entries = shown_->menuButton()->menu()->actions();
    QStringList labels;
    // Separators have no text, so they are written as "-" to keep their place in the comparison.
    for (QAction* entry : entries) labels << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("✎ Depoyu Düzenle"), QStringLiteral("⇄ Transfer Yap"),
                                   QStringLiteral("↑ Mal Çıkışı"), QStringLiteral("-"), QStringLiteral("✕ Depoyu Sil")}));
    // Position 2 is "↑ Mal Çıkışı", as the label list above has just confirmed; the separator
    // follows it at 3.
    entries.at(2)->trigger();
    settle();
    EXPECT_NE(shown(QStringLiteral("warehouseDispatchDialog")), nullptr);
}

TEST_P(WarehousesTabViewTest, TheWizardOpensForAnEscrowIntakeWithoutAProducer) {
    place(QStringLiteral("w1"), QStringLiteral("Ana Depo"), {100, 50});
    WarehousesTabView& tab = open();
    tab.wizardButton()->click();
    settle();
    HazelnutWizardView* wizard = view();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->state().state().mode, HazelnutWizardMode::intakeEscrow);
    EXPECT_TRUE(wizard->state().state().allowModeSwitch);
    EXPECT_FALSE(wizard->state().state().opensWithCustomer);
    // The wizard is closed and its events are run before teardown starts.
    dialog()->reject();
    settle();
}

TEST_P(WarehousesTabViewTest, TheProductsPageShowsTheTabOnceTheScreensAreRegistered) {
    Router router([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
    // Registration fills the tab's provider with a maker. It has to come before the page is built,
    // since the page is expected to hold the tab and no placeholder as soon as it is constructed.
    registerAppPages(container(), router);
    ASSERT_TRUE(container().read(warehousesTabViewProvider)->make);
    QWidget& at = window(QSize(1280, 720));
    ProductsPage page(container(), {}, &at);
    EXPECT_NE(page.findChild<WarehousesTabView*>(), nullptr);
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("productsWarehousesPlaceholder")), nullptr);
}

// Walks the whole path without a mouse: Space presses the focused button, Tab moves through name,
// location and capacity in that order, and Return in the last field confirms.
TEST_P(WarehousesTabViewTest, ByKeyboardTheDepolarTabAddsAWarehouseAndTheNewCardIsReachedWithTab) {
    Router router([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
    registerAppPages(container(), router);
    QWidget& at = window(QSize(1280, 720));
    auto* column = new QVBoxLayout(&at);
    auto* page = new ProductsPage(container(), {}, &at);
    column->addWidget(page);
    settle();
    auto* depolar = page->findChild<QPushButton*>(QStringLiteral("productsTabWarehouses"));
    depolar->setFocus();
    QTest::keyClick(depolar, Qt::Key_Space);
    settle();
    ASSERT_EQ(page->activeTab(), 1);
    auto* tab = page->findChild<WarehousesTabView*>();
    ASSERT_TRUE(tab->isVisible());
    tab->firstWarehouseButton()->setFocus();
    QTest::keyClick(tab->firstWarehouseButton(), Qt::Key_Space);
    settle();
    QDialog* dialog = shown(QStringLiteral("warehouseAddDialog"));
    ASSERT_NE(dialog, nullptr);
    // The typing below goes to whichever widget has the focus, so this has to hold or the text
    // would land elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), field(dialog, "warehouseName"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Silo 3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Terme"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1.500"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(shown(QStringLiteral("warehouseAddDialog")));
    ASSERT_EQ(tab->cards().size(), 1u);
    const WarehouseEntity added = tab->cards()[0]->warehouse();
    EXPECT_EQ(added.name, QStringLiteral("Silo 3"));
    EXPECT_EQ(added.location, QStringLiteral("Terme"));
    // The typed 1.500 is read with the dot as the decimal mark and gives 1.5 kg.
    EXPECT_DOUBLE_EQ(added.capacityKg, 1.5);
    // Back on the page once the dialog has gone.
    QApplication::setActiveWindow(&at);
    // Focus counts only inside the active window, which is why the page's window is made active
    // before the button is focused.
    tab->addButton()->setFocus();
    QTest::keyClick(tab->addButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), tab->cards()[0]->detailButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tab->cards()[0]->menuButton());
}

// Every test above runs once per backend, so both must give the same texts, cards and rows.
INSTANTIATE_TEST_SUITE_P(Backends, WarehousesTabViewTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
