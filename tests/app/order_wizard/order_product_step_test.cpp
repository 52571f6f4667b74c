/*
 * Drives the wizard's product step with simulated clicks and keys, then checks the wizard state,
 * the filter providers, the saved preferences and the notices. The tests open the wizard, go to
 * step 1 and wait until the grid shows products, because the list loads asynchronously. The
 * fixture's gate records list fetches and can hold one back or make it fail, which lets a test
 * look at the step while a page is loading or after a load went wrong. The suite runs once per
 * list backend.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "config/number_formatting.h"
#include "order_wizard_steps_fixture.h"
#include "presentation/controllers/product_filter_prefs.h"
#include "presentation/pages/orders/components/inline_quantity_field.h"
#include "presentation/pages/orders/components/weight_input_dialog.h"
#include "presentation/pages/orders/order_creation_product_step.h"
#include "presentation/pages/orders/order_product_grid.h"
#include "presentation/widgets/product_filter_summary.h"
#include "support/posted_calls.h"
#include "support/typed_text.h"

namespace korvala::testing {
namespace {

class OrderProductStepTest : public OrderWizardStepsTest {
protected:
    OrderCreationProductStep& step() { return *view_->productStep(); }
    OrderProductGridView& grid() { return *step().grid(); }
    // Waits for two things: the stacked area must show the grid, and the model must hold a
    // product. The minute is an upper limit, since qWaitFor returns as soon as the condition
    // holds. A failed ASSERT leaves this helper but not the calling test.
    void waitForGrid() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return step().area()->currentWidget() == step().grid() && step().model()->productCount() > 0; }, 60'000));
        settle();
    }
    QModelIndex indexOf(const QString& id) {
        for (int row = 0; row < step().model()->rowCount(); ++row) {
            // The row count can include the loading cell, which has no product, so a null result
            // has to be skipped.
            if (const ProductEntity* product = step().model()->productAt(row); product && product->id == id) {
                return step().model()->index(row);
            }
        }
        return {};
    }
    // Finds the row by product id and scrolls it into view before asking for its rectangle, since
    // scrolling moves the tile. visualRect is in viewport coordinates, so the click goes to the
    // viewport and not to the grid. A plain tap lands 40 pixels below the tile's top; for another
    // zone it is the centre of that zone, computed from the cell shrunk by one pixel on each side.
    void tapTile(const QString& id, OrderTileZone zone = OrderTileZone::tile) {
        const QModelIndex index = indexOf(id);
        ASSERT_TRUE(index.isValid()) << id.toStdString();
        grid().scrollTo(index);
        settle();
        const QRect rect = grid().visualRect(index);
        const QPoint point = zone == OrderTileZone::tile ? QPoint(rect.center().x(), rect.top() + 40)
                                                         : OrderProductTileDelegate::zoneRect(rect.adjusted(1, 1, -1, -1), zone).center();
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, point);
        settle();
    }
    std::string fetchesText() {
        QStringList lines;
        for (const auto& fetch : gate_->fetches()) lines << QStringLiteral("%1@%2 '%3'").arg(fetch.list).arg(fetch.offset).arg(fetch.query);
        return lines.join(QStringLiteral(", ")).toStdString();
    }
    // Keeps the offsets of fetches whose list name contains "order", so that loads of other lists
    // do not disturb a comparison of pages.
    std::vector<int> fetchOffsets() {
        std::vector<int> offsets;
        for (const auto& fetch : gate_->fetches()) {
            if (fetch.list.contains(QStringLiteral("order"), Qt::CaseInsensitive)) offsets.push_back(fetch.offset);
        }
        return offsets;
    }
};

TEST_P(OrderProductStepTest, TheQueryIsWrittenOncePerPauseAndEmptiedOnClose) {
    openWizard();
    goTo(1);
    waitForGrid();
    // Collects what the query provider reports from here on. It must still be empty after the
    // typing below, which shows that no half-typed text was written.
    QStringList written;
    const ListenerSubscription listening = container().listen(
        ordersProductSearchQueryProvider.state, [&](const auto& value) { written.push_back(*value); });
    EXPECT_FALSE(step().searchField()->isVisible());
    step().searchButton()->click();
    settle();
    ASSERT_TRUE(step().searchField()->isVisible());
    EXPECT_TRUE(step().searchField()->hasFocus());
    // A pause no machine reaches: each key starts it again, seen in what is left of it.
    QTimer& pause = step().searchDelayTimer();
    // A coarse timer may be off by about five percent, which for ten minutes is 30 seconds and
    // would drown the 150 ms difference measured here.
    pause.setTimerType(Qt::PreciseTimer);
    pause.setInterval(std::chrono::minutes(10));
    typeText(step().searchField(), QStringLiteral("Fın"));
    // Lets the remaining time fall by about 150 ms, so that a restart by the next key is visible
    // as a larger remainder.
    QTest::qWait(150);
    const int leftBeforeMoreKeys = pause.remainingTime();
    typeText(step().searchField(), QStringLiteral("dık"));
    EXPECT_GT(pause.remainingTime(), leftBeforeMoreKeys);
    EXPECT_TRUE(written.empty());
    pause.setInterval(0);  // the pause ends now
    EXPECT_TRUE(QTest::qWaitFor([&] { return !written.empty(); }, 60'000));
    EXPECT_EQ(written, QStringList{QStringLiteral("Fındık")});
    EXPECT_FALSE(pause.isActive());
    // "Fındık" and "Fındık B" are left of the three.
    EXPECT_TRUE(QTest::qWaitFor([&] { return step().model()->productCount() == 2; }, 60'000));
    EXPECT_EQ(step().model()->productCount(), std::size_t(2));
    // Reloading the list for the query must not write the query a second time.
    EXPECT_EQ(written.size(), 1);

    // A key typed just before closing never reaches the list.
    pause.setInterval(OrderCreationProductStep::searchDelayMs);
    typeText(step().searchField(), QStringLiteral(" B"));
    // The close must meet a pause that is still running; otherwise the test would not show that
    // closing cancels it.
    ASSERT_TRUE(pause.isActive());
    step().searchCloseButton()->click();
    EXPECT_FALSE(pause.isActive());
    // Runs the calls still queued, so a late write of "Fındık B" would show up in the comparison
    // below.
    ASSERT_TRUE(drainPostedCalls());
    EXPECT_EQ(written, (QStringList{QStringLiteral("Fındık"), QString()}));
    EXPECT_TRUE(step().searchField()->text().isEmpty());
    EXPECT_FALSE(view_->state().isSearchOpen);
    EXPECT_TRUE(step().searchButton()->isVisible());
}

TEST_P(OrderProductStepTest, TheFilterBadgeCountsAndTheSummaryAppliesAndSaves) {
    openWizard();
    goTo(1);
    waitForGrid();
    struct Case {
        ProductFilterChoice choice;
        QString badge;
    };
    // Category, sort and stock count one each, but the sort name_asc counts as none. "Genel" with
    // price_desc and critical gives 3, name_desc with in_stock gives 2, and name_asc alone leaves
    // the badge hidden, written here as an empty text.
    const std::vector<Case> cases = {
        {{QStringLiteral("Genel"), QStringLiteral("price_desc"), QStringLiteral("critical")}, "3"},
        {{std::nullopt, QStringLiteral("name_asc"), std::nullopt}, ""},
        {{std::nullopt, QStringLiteral("name_desc"), QStringLiteral("in_stock")}, "2"},
    };
    // The choice of the last case stays applied, and the steps after the loop start from it.
    for (const Case& item : cases) {
        step().applyFilters(item.choice);
        settle();
        EXPECT_EQ(step().filterBadge()->isVisible() ? step().filterBadge()->text() : QString(), item.badge);
    }
    EXPECT_EQ(step().filterButton()->toolTip(), QStringLiteral("Sıralama ve Filtreler"));
    // The chip's removal keeps the other two and is saved.
    ASSERT_NE(step().summary()->stockRemoveButton(), nullptr);
    step().summary()->stockRemoveButton()->click();
    settle();
    EXPECT_EQ(container().read(ordersProductStockFilterProvider.notifier)->state(), std::nullopt);
    EXPECT_EQ(container().read(ordersProductSortProvider.notifier)->state(), QStringLiteral("name_desc"));
    // Loads through a new SharedPreferences on the same file, so the check covers what was stored
    // and not just the providers' state.
    EXPECT_EQ(ProductFilterPrefs::load(SharedPreferences(preferences_->filePath())),
              (ProductFilterState{std::nullopt, QStringLiteral("name_desc"), std::nullopt}));
    EXPECT_EQ(step().filterBadge()->text(), QStringLiteral("1"));
}

TEST_P(OrderProductStepTest, ReachingTheEndLoadsOneNextPageAndApplyingFiltersGoesBackToTheTop) {
    // With pages of 150, 320 products leave some over after the second page, so that page comes
    // back full and ends at 300.
    inOneTransaction([&] {
        for (int i = 0; i < 320; ++i) {
            addProduct(product(QStringLiteral("s-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Sabun %1").arg(i), 5.0, 50));
        }
    });
    openWizard({1024, 600});
    goTo(1);
    waitForGrid();
    ASSERT_EQ(step().model()->productCount(), std::size_t(150));
    // Forgets the fetches of the first page; from here on the record shows what scrolling causes.
    gate_->clear();
    gate_->hold(QString(), 150);
    QScrollBar* bar = grid().verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    // Leaves the end and reaches it again while the second page is still held. The second arrival
    // must not ask for offset 150 again.
    bar->setValue(bar->maximum() - 10);
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(fetchOffsets(), std::vector<int>{150}) << fetchesText();
    // While it loads, the last cell is the spinner.
    EXPECT_EQ(step().model()->rowCount(), 151);
    EXPECT_EQ(step().model()->productAt(150), nullptr);
    gate_->release(QString(), 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return step().model()->productCount() == std::size_t(300); }, 60'000));
    ASSERT_EQ(step().model()->productCount(), (std::size_t(300)));
    // The loading cell goes away with the page it stood for, although more products remain to be
    // fetched.
    EXPECT_EQ(step().model()->rowCount(), 300);
    // The list must be away from the top here, or the return to 0 below would prove nothing.
    EXPECT_GT(bar->value(), 0);

    step().applyFilters({std::nullopt, QStringLiteral("price_asc"), std::nullopt});
    // Read without settling first: the jump to the top happens inside applyFilters and does not
    // wait for the new list.
    EXPECT_EQ(bar->value(), 0);
}

TEST_P(OrderProductStepTest, TapsAddCountedGoodsAskTheWeightOfWeighedOnesAndRefuseEmptyStock) {
    ProductEntity empty = product(QStringLiteral("k-0"), QStringLiteral("Kaju \"Boş\""), 80.0, 0.0);
    addProduct(empty);
    ProductEntity bags = product(QStringLiteral("p-0"), QStringLiteral("Poşet"), 1.0, 0.0);
    // Stock is also 0 here, but it is not tracked, so the tap adds the product where the one above
    // is refused.
    bags.trackStock = false;
    addProduct(bags);
    openWizard();
    goTo(1);
    waitForGrid();

    tapTile(productA().id);
    tapTile(productA().id);
    tapTile(bags.id);
    tapTile(empty.id);
    EXPECT_EQ(cartText(view_->state()), (QStringList{productA().id + "=2", "p-0=1"}));
    EXPECT_EQ(notices_, QStringList{"red \"Kaju \"Boş\"\" stokta bulunmamaktadır (Stok: 0)."});
    tapTile(productA().id, OrderTileZone::plus);
    tapTile(productA().id, OrderTileZone::minus);
    tapTile(productA().id, OrderTileZone::minus);
    // From 2, one plus and two minus taps: 2 + 1 - 2 = 1.
    EXPECT_EQ(view_->state().quantityOf(productA().id), 1.0);

    // The weight dialog opens at half a kilogram for a product not in the cart yet.
    tapTile(productB().id);
    WeightInputDialog* dialog = step().weightPrompt()->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("0,5"));
    EXPECT_TRUE(dialog->chip(1)->isChecked());
    EXPECT_LE(dialog->width(), WeightInputDialog::maxWidth);
    dialog->field()->selectAll();
    typeText(dialog->field(), QStringLiteral("1,25"));
    // 1.25 kg for 375 means 300 per kilogram; the total follows the typed text before anything is
    // added to the cart.
    EXPECT_EQ(dialog->lineTotalLabel()->text(), NumberFormatting::toTurkishCurrency(375.0));
    dialog->addButton()->click();
    settle();
    EXPECT_EQ(view_->state().quantityOf(productB().id), 1.25);

    tapTile(productB().id);
    dialog = step().weightPrompt()->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("1,25"));
    // The field now starts from the 1.25 kg in the cart, an amount that matches none of the six
    // chips.
    for (int chip = 0; chip < 6; ++chip) EXPECT_FALSE(dialog->chip(std::size_t(chip))->isChecked());
    dialog->field()->selectAll();
    // 30 kg is more than the 25 in stock. The dialog's amount is refused as a whole and the cart
    // keeps 1.25, unlike the tile's own field, which cuts to the stock.
    typeText(dialog->field(), QStringLiteral("30"));
    dialog->addButton()->click();
    settle();
    EXPECT_EQ(view_->state().quantityOf(productB().id), 1.25);
    EXPECT_EQ(notices_.last(), QStringLiteral("red \"Fındık B\" için stok yetersiz (Stok: 25)."));

    tapTile(productB().id);
    dialog = step().weightPrompt()->openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->selectAll();
    typeText(dialog->field(), QStringLiteral("0"));
    // A weight of zero cannot be added, so cancelling is the way out here and the cart stays as it
    // was.
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    dialog->cancelButton()->click();
    settle();
    EXPECT_EQ(view_->state().quantityOf(productB().id), 1.25);
}

TEST_P(OrderProductStepTest, TheTilesFieldCutsTypedQuantitiesToTheStock) {
    openWizard();
    goTo(1);
    waitForGrid();
    putInCart(productA(), 2.0);
    tapTile(productA().id, OrderTileZone::field);
    // The editor is created as a child of the viewport, so it is looked up there after the tap.
    auto* field = grid().viewport()->findChild<InlineQuantityField*>();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 60'000));
    // Letters, a minus and a second separator never reach the field.
    const std::vector<std::pair<QString, QString>> refused = {
        {"-", ""}, {"a", ""}, {"1,,", "1,"}, {"2.5.", "2.5"}, {"7-", "7"}};
    // Just the refused character is lost: "1,," keeps "1," and "2.5." keeps "2.5". Comma and point
    // both serve as the decimal separator.
    for (const auto& [typed, kept] : refused) {
        field->selectAll();
        typeText(field, typed);
        EXPECT_EQ(field->text(), kept) << typed.toStdString();
    }
    field->selectAll();
    typeText(field, QStringLiteral("12"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    // 12 was typed with 10 in stock, so 10 is stored and the notice names that limit.
    EXPECT_EQ(view_->state().quantityOf(productA().id), 10.0);
    EXPECT_EQ(notices_, QStringList{"red \"Paket Çay A\" için maksimum stok (10) uygulandı."});
    EXPECT_TRUE(grid().hasFocus());
}

TEST_P(OrderProductStepTest, AFailedListOffersARetryThatLoadsAgain) {
    openWizard();
    goTo(1);
    waitForGrid();
    // The failure has to be armed before the invalidation, because it is meant for the fetch that
    // the invalidation starts.
    gate_->failNext(QString());
    container().invalidate(ordersProductsControllerProvider.notifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return step().messageLabel()->text() == QStringLiteral("Ürünler yüklenemedi."); }, 60'000));
    ASSERT_EQ(step().messageLabel()->text(), (QStringLiteral("Ürünler yüklenemedi.")));
    EXPECT_TRUE(step().retryButton()->isVisible());
    step().retryButton()->click();
    // The step must switch back from the message to the grid, which this wait checks along with
    // the products.
    waitForGrid();
    EXPECT_GE(step().model()->productCount(), std::size_t(2));

    step().applyFilters({QStringLiteral("Böyle bir kategori yok"), std::nullopt, std::nullopt});
    ASSERT_TRUE(QTest::qWaitFor([&] { return step().messageLabel()->text() == QStringLiteral("Eşleşen ürün bulunamadı."); }, 60'000));
    ASSERT_EQ(step().messageLabel()->text(), (QStringLiteral("Eşleşen ürün bulunamadı.")));
    // An empty result uses the same label as a failure but offers no retry, as loading again would
    // find nothing new.
    EXPECT_FALSE(step().retryButton()->isVisible());
}

TEST_P(OrderProductStepTest, TheKeyboardMovesBetweenTilesAddsAndSteps) {
    openWizard();
    goTo(1);
    waitForGrid();
    grid().setFocus();
    grid().setCurrentIndex(step().model()->index(0));
    const QString first = step().model()->productAt(0)->id;
    const QString second = step().model()->productAt(1)->id;
    QTest::keyClick(&grid(), Qt::Key_Right);
    EXPECT_EQ(grid().currentIndex().row(), 1);
    QTest::keyClick(&grid(), Qt::Key_Left);
    // Which product comes first depends on the list's order. If it is the weighed one, the test
    // moves one tile right, since adding that product asks for a weight instead of counting up.
    const bool firstIsWeighed = first == productB().id;
    if (firstIsWeighed) QTest::keyClick(&grid(), Qt::Key_Right);
    const QString counted = firstIsWeighed ? second : first;
    QTest::keyClick(&grid(), Qt::Key_Space);
    QTest::keyClick(&grid(), Qt::Key_Plus);
    // Space puts the first piece in the cart and Plus adds another, giving 2.
    EXPECT_EQ(view_->state().quantityOf(counted), 2.0);
    QTest::keyClick(&grid(), Qt::Key_Return);
    settle();
    auto* field = grid().viewport()->findChild<InlineQuantityField*>();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 60'000));
    field->selectAll();
    typeText(field, QStringLiteral("4"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(view_->state().quantityOf(counted), 4.0);
    EXPECT_TRUE(grid().hasFocus());
    // Works because Return in the field gave the focus back to the grid: 4 - 1 = 3.
    QTest::keyClick(&grid(), Qt::Key_Minus);
    EXPECT_EQ(view_->state().quantityOf(counted), 3.0);
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderProductStepTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
