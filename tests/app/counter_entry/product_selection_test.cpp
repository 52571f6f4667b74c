/*
 * Checks the ways into the cart that need no scanned code: tapping a product, weighing it and
 * weighing it again, along with the conditions under which the page refuses an action or a scan. A
 * weighing passes through the page, the scripted scale and back to the page, so the answers change
 * the cart, hide the page or destroy the controller in the middle to show what is checked after
 * the dialog. Refusals appear as red banners in the shared log, and cartText proves that nothing
 * else changed. The last test covers the number texts and needs no fixture.
 */
#include <gtest/gtest.h>

#include "app/counter_entry/counter_entry_fixture.h"
#include "domain/repositories/product_entity.h"
#include "providers/shell_providers.h"
#include "support/run_task.h"

namespace korvala::testing {
namespace {

QString joinedLines(const QStringList& list) { return list.join(QLatin1Char('\n')); }

// Catalogue taps, one more of a line and weighing again: the roads without a scanned code.
class ProductSelectionTest : public CounterEntryTest {
protected:
    void SetUp() override {
        CounterEntryTest::SetUp();
        addStockProduct(stocked(QStringLiteral("04567"), QStringLiteral("Kaşar"), 250.0, 1.2, true, 50));
        addStockProduct(stocked(QStringLiteral("08888"), QStringLiteral("Gazoz"), 15.0, 2.0, false));
        // Nothing in stock and tracking off: with tracking on, the first tap would already be
        // refused.
        ProductEntity loose = stocked(QStringLiteral("07777"), QStringLiteral("Poşet"), 0.5, 0.0, false);
        loose.trackStock = false;
        addStockProduct(loose);
        soundOn();
    }
    // Runs the task to its end and then settles, so that the cart can be read directly afterwards.
    void run(QCoro::Task<> task) {
        runTask(std::move(task));
        settle();
    }
};

TEST_P(ProductSelectionTest, CatalogueTapsAddSilentlyUpToTheStock) {
    // The stock is 2, so two taps fit and the third is refused. The product is read from the
    // repository for each tap.
    run(page().handleProductSelected(stored(QStringLiteral("08888"))));
    run(page().handleProductSelected(stored(QStringLiteral("08888"))));
    EXPECT_EQ(joinedLines(takeLog()), QString());  // no sound, no banner on this road
    run(page().handleProductSelected(stored(QStringLiteral("08888"))));
    EXPECT_EQ(joinedLines(takeLog()), QStringLiteral("red Gazoz için yetersiz stok (Mevcut: 2 adet)."));
    // Stock not tracked: never refused, even at nothing in stock.
    for (int i = 0; i < 3; ++i) run(page().handleProductSelected(stored(QStringLiteral("07777"))));
    EXPECT_EQ(joinedLines(takeLog()), QString());
    EXPECT_EQ(cartText(), QStringLiteral("08888=2 07777=3 | -"));
}

TEST_P(ProductSelectionTest, WeighingAddsTheAnsweredGramsCheckedAgainstTheCartAfterTheDialog) {
    struct Case {
        const char* name;
        std::int64_t inCart;
        // Grams another hand puts in the cart while the dialog is open.
        std::int64_t addedMeanwhile;
        // Grams the scale gives back; nullopt is a cancelled dialog.
        std::optional<std::int64_t> answer;
        QStringList log;
        QString cart;
    };
    // The limit is 1200 g. 700 + 500 just fits and 700 + 501 is refused. With 800 g added while
    // the dialog is open, 800 + 500 = 1300 is refused, though 500 would have fitted the empty cart
    // seen before it. At 1200 g not even one more gram fits, so the banner comes without a scale
    // question.
    const std::vector<Case> cases{
        {"answered grams are added", 0, 0, 300, {QStringLiteral("scale Kaşar")}, QStringLiteral("04567=300 | -")},
        {"added to the grams in the cart", 700, 0, 500, {QStringLiteral("scale Kaşar")}, QStringLiteral("04567=1200 | -")},
        {"cancelled adds nothing", 700, 0, std::nullopt, {QStringLiteral("scale Kaşar")}, QStringLiteral("04567=700 | -")},
        {"more than the stock", 700, 0, 501,
         {QStringLiteral("scale Kaşar"), QStringLiteral("red Kaşar için yetersiz stok (Mevcut: 1,2 kg).")},
         QStringLiteral("04567=700 | -")},
        {"the cart is read again after the dialog", 0, 800, 500,
         {QStringLiteral("scale Kaşar"), QStringLiteral("red Kaşar için yetersiz stok (Mevcut: 1,2 kg).")},
         QStringLiteral("04567=800 | -")},
        {"a full line asks no scale", 1200, 0, 1,
         {QStringLiteral("red Kaşar için yetersiz stok (Mevcut: 1,2 kg).")}, QStringLiteral("04567=1200 | -")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flow().clearCart();
        if (c.inCart > 0) inCart(QStringLiteral("04567"), c.inCart);
        const std::int64_t addedMeanwhile = c.addedMeanwhile;
        const std::optional<std::int64_t> answer = c.answer;
        // Runs inside weigh(), after the page's first stock check and before its second, which is
        // where another hand could change the cart.
        scale_->answer([this, addedMeanwhile, answer](const ProductEntity& product) {
            if (addedMeanwhile > 0) flow().addMeasuredToCart(product, addedMeanwhile);
            return answer;
        });
        takeLog();
        run(page().handleProductSelected(stored(QStringLiteral("04567"))));
        EXPECT_EQ(joinedLines(takeLog()), joinedLines(c.log));
        EXPECT_EQ(cartText(), c.cart);
        // The case that asks no scale leaves its answer in the queue, where it would be taken for
        // a later case's question.
        scale_->clear();
    }
}

TEST_P(ProductSelectionTest, WeighingAgainChecksOneGramFirstThenOnlyTheNewWeight) {
    inCart(QStringLiteral("04567"), 1200);  // the whole stock: an added weighing would be refused unasked
    // The new weight replaces the old one: 1100 g is accepted although 1200 + 1100 would be far
    // over the stock.
    scale_->answer(std::int64_t{1100});
    run(page().handleReweighProduct(stored(QStringLiteral("04567"))));
    EXPECT_EQ(joinedLines(takeLog()), QStringLiteral("scale Kaşar"));
    EXPECT_EQ(cartText(), QStringLiteral("04567=1100 | -"));
    // 1300 g is over the stock by itself, so the line keeps its 1100 g.
    scale_->answer(std::int64_t{1300});
    run(page().handleReweighProduct(stored(QStringLiteral("04567"))));
    EXPECT_EQ(joinedLines(takeLog()),
              joinedLines({QStringLiteral("scale Kaşar"), QStringLiteral("red Kaşar için yetersiz stok (Mevcut: 1,2 kg).")}));
    EXPECT_EQ(cartText(), QStringLiteral("04567=1100 | -"));
}

TEST_P(ProductSelectionTest, APageClosedWhileTheScaleIsOpenTakesNoWeight) {
    // 400 g would fit the stock, so only the hidden page can be the reason that the weight is
    // dropped, and it is dropped without a banner.
    scale_->answer([this](const ProductEntity&) {
        page().setPageShown(false);
        return std::optional<std::int64_t>(400);
    });
    run(page().handleProductSelected(stored(QStringLiteral("04567"))));
    EXPECT_EQ(joinedLines(takeLog()), QStringLiteral("scale Kaşar"));
    EXPECT_EQ(cartText(), QStringLiteral(" | -"));
}

TEST_P(ProductSelectionTest, AControllerEndedWhileTheScaleIsOpenTouchesNothing) {
    // Destroys the controller while its own task waits for the scale. The scale itself lives on
    // because the fixture also holds it. The checks below use the log and the flow, not page(),
    // which would build a new controller.
    scale_->answer([this](const ProductEntity&) {
        page_.reset();
        return std::optional<std::int64_t>(400);
    });
    run(page().handleProductSelected(stored(QStringLiteral("04567"))));
    EXPECT_EQ(joinedLines(takeLog()), QStringLiteral("scale Kaşar"));
    EXPECT_EQ(cartText(), QStringLiteral(" | -"));
}

TEST_P(ProductSelectionTest, RefusedActionsTouchNeitherCartNorScale) {
    struct Case {
        const char* name;
        // Calls page() each time it runs, so the same cases also reach the controller that is
        // built after the reset below.
        std::function<void()> act;
        QString action;
    };
    const std::vector<Case> cases{
        {"scan", [this] { page().onBarcodeScanned(QStringLiteral("08888")); }, QStringLiteral("Barkodla ürün ekleme")},
        {"tap", [this] { run(page().handleProductSelected(stored(QStringLiteral("04567")))); },
         QStringLiteral("Ürün ekleme")},
        {"reweigh", [this] { run(page().handleReweighProduct(stored(QStringLiteral("04567")))); },
         QStringLiteral("Tartı güncelleme")},
    };
    int cleared = 0;
    page().setSearchFieldClearer([&cleared] { ++cleared; });
    // If a refused action did ask the scale, it would get 100 g, and both the log and the cart
    // would show it.
    scale_->answer(std::int64_t{100});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holdMaintenanceLock();
        c.act();
        // The lock is released before takeLog settles, so the scan, which is not waited for, has
        // to be refused within act() itself.
        releaseMaintenanceLock();
        EXPECT_EQ(joinedLines(takeLog()),
                  QStringLiteral("red Sistem Bakım Modunda: ") + c.action + QStringLiteral(" geçici olarak durduruldu."));
    }
    // A signed-in user without the right to sell.
    user_->permissions.clear();
    // The page goes first because its services come from the container. Both are built anew at the
    // next use, now for a user without permissions.
    page_.reset();
    container_.reset();
    // The clearer belonged to the old controller and has to be set again, or the count below would
    // prove nothing for the second round.
    page().setSearchFieldClearer([&cleared] { ++cleared; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(joinedLines(takeLog()),
                  QStringLiteral("red Yetki Hatası: ") + c.action + QStringLiteral(" için satış oluşturma yetkisi gereklidir."));
    }
    EXPECT_EQ(cartText(), QStringLiteral(" | -"));
    // An accepted scan empties the search; a refused one leaves it alone.
    EXPECT_EQ(cleared, 0);
}

TEST_P(ProductSelectionTest, ScansAreTakenOnTheSalesTabWithNothingAboveAndNoSaleBeingPaid) {
    StateController<int>& tab = *container().read(activeShellIndexProvider.notifier);
    // Index 1 is the sales tab; on the other four a scan is not taken.
    for (int index : {0, 2, 3, 4}) {
        tab.setState(index);
        EXPECT_FALSE(page().canHandleBarcodeScan()) << index;
    }
    tab.setState(1);
    EXPECT_TRUE(page().canHandleBarcodeScan());
    // Each condition is switched on alone and off again, so a false result has one cause and the
    // following true shows that nothing sticks.
    page().setDialogAbovePage(true);
    EXPECT_FALSE(page().canHandleBarcodeScan());
    page().setDialogAbovePage(false);
    EXPECT_TRUE(page().canHandleBarcodeScan());
    // While a sale is being paid the scanner's keys wait like every other key.
    inCart(QStringLiteral("08888"), 1);
    flow().setSubmitting(true);
    EXPECT_FALSE(page().canHandleBarcodeScan());
    flow().setSubmitting(false);
    EXPECT_TRUE(page().canHandleBarcodeScan());
}

INSTANTIATE_TEST_SUITE_P(Backends, ProductSelectionTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

TEST(SalesPageEntryTexts, StockInKilogramsAndGramsOfAPriceLabel) {
    struct Case {
        double kilograms;
        const char* text;
    };
    // At most three decimals, rounded, with trailing zeros dropped: 12.3456 becomes "12,346" and
    // 3.0 becomes "3". The comma marks decimals and the dot thousands, as in "1.250,5".
    for (const Case& c : std::vector<Case>{{2.5, "2,5"}, {3.0, "3"}, {0.75, "0,75"}, {1.2, "1,2"}, {0.0005, "0,001"}, {12.3456, "12,346"}, {1250.5, "1.250,5"}}) {
        EXPECT_EQ(SalesPageController::stockKilogramText(c.kilograms), QString::fromUtf8(c.text)) << c.kilograms;
    }
    ProductEntity product;
    product.price = 250.0;  // per kilogram: 25 000 kuruş
    // The price is given in kuruş: 5000 / 25 000 is 0.2 kg, so 200 g.
    EXPECT_EQ(SalesPageController::gramsForPrice(5000, product), 200);
    EXPECT_EQ(SalesPageController::gramsForPrice(1, product), 0);     // 0.04 g
    EXPECT_EQ(SalesPageController::gramsForPrice(13, product), 1);    // 0.52 g rounds up
    // With a price of zero there is nothing to divide by, and the result is 0 grams.
    product.price = 0.0;
    EXPECT_EQ(SalesPageController::gramsForPrice(5000, product), 0);
}

}  // namespace
}  // namespace korvala::testing
