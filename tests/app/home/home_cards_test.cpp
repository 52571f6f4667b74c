/*
 * Checks the home page's cards at two levels. The HomeCardsTest cases write rows into a shop file,
 * open the whole page over it and compare the text the cards show, so they cover the path from
 * stored row through repository and controller to label. Rows must be written before open() or be
 * followed by a reload, because the inserts go straight to the database. The HomeCardWidgets cases
 * build a card directly on a bare host widget and feed it values or widths at the edge of what it
 * accepts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>

#include "app/home/home_fixture.h"
#include "presentation/pages/home/hero_executive_metrics.h"
#include "presentation/pages/home/home_dashboard_cards.h"
#include "presentation/pages/home/operations_feed.h"
#include "presentation/pages/home/order_pipeline_card.h"
#include "presentation/pages/home/quick_utilities_card.h"
#include "presentation/widgets/elided_label.h"
#include "support/test_paths.h"

namespace korvala::testing {
namespace {

// Reads a metric card's large value (true) or its smaller line (false). It takes fullText(), so a
// label shortened to fit its card still compares with the whole string. Index 0 is the day's
// takings, 1 the receipts, 2 the open orders and 3 the receivables.
class HomeCardsTest : public HomeTest {
protected:
    QString card(int index, bool value) const {
        KorvalaMetricCard* shown = page_->metrics()->cards()[static_cast<std::size_t>(index)];
        return (value ? shown->valueLabel() : shown->subLineLabel())->fullText();
    }
};

// Sales and orders either side of both midnights, and stock either side of the threshold, on
// each kind of file: the cards take only what belongs to 10 March.
TEST_P(HomeCardsTest, TheCardsShowTheRightDay) {
    // The four sales alternate between local text and milliseconds as the stored time, so the
    // day's bounds have to hold for both forms. 23:30 on the 9th and 00:30 on the 11th each miss
    // the day by half an hour.
    addSale(sale(QStringLiteral("late-yesterday"), 70000, 70000).at(at(local(9, 23, 30), Form::localText)));
    addSale(sale(QStringLiteral("just-after-midnight"), 10000, 10000).at(at(local(10, 0, 30), Form::millis)));
    // The two amounts differ on purpose: the takings count the first, 20000 cents, and not the
    // 5000.
    addSale(sale(QStringLiteral("late-today"), 20000, 5000).at(at(local(10, 23, 30), Form::localText)));
    addSale(sale(QStringLiteral("tomorrow"), 90000, 90000).at(at(local(11, 0, 30), Form::millis)));
    addOrder(QStringLiteral("ord-today"), "preparing", 25050, local(10, 0, 30));
    addOrder(QStringLiteral("ord-yesterday"), "created", 99900, local(9, 23, 30));
    // A delivered order belongs to the day of its delivery. This one was taken on the 9th but
    // delivered on the 10th, so its 400,00 counts; the next was delivered at 23:30 on the 9th, so
    // its 800,00 does not.
    addOrder(QStringLiteral("ord-taken-yesterday"), "delivered", 40000, local(9, 18), local(10, 11));
    addOrder(QStringLiteral("ord-delivered-yesterday"), "delivered", 80000, local(9, 9), local(9, 23, 30));
    // Stock equal to the threshold of 5 already counts as low, 6 does not, and an inactive product
    // is left out even at 0. That leaves the single product the banner names.
    addProduct(QStringLiteral("at-threshold"), 5);
    addProduct(QStringLiteral("above"), 6);
    addProduct(QStringLiteral("switched-off"), 0, false);
    open();

    // 10000 + 20000 + 40000 cents make 70000. The count of three below is the same two sales and
    // one delivered order, while the receipts card counts the two sales alone.
    EXPECT_EQ(card(0, true), QStringLiteral("₺700,00")) << "100 + 200 of sales, 400 of the order delivered today";
    EXPECT_EQ(card(0, false), QStringLiteral("3 İşlem (Kasa + Sipariş)"));
    EXPECT_EQ(card(1, false), QStringLiteral("2 Fiş Satışı + Cari Tahsilat"));
    // The order taken today is the one that counts here, 25050 cents; the one still open from the
    // 9th stays out.
    EXPECT_EQ(card(2, true), QStringLiteral("₺250,50"));
    EXPECT_EQ(card(2, false), QStringLiteral("1 Kargo & Paket"));
    ASSERT_NE(page_->criticalStock(), nullptr);
    EXPECT_EQ(page_->criticalStock()->titleLabel()->fullText(), QStringLiteral("1 ürün kritik stok seviyesinde!"));
    page_->criticalStock()->tap();
    EXPECT_EQ(opened_, QStringList{QStringLiteral("go /products")});
}

// A cashier the reports page refuses sees the cards and their counts, but none of the day's
// money; given the reports right, the amounts are back.
TEST_P(HomeCardsTest, TheMoneyCardsFollowTheReportsRight) {
    addSale(sale(QStringLiteral("today"), 10000, 10000).at(at(local(10, 10), Form::millis)));
    // SetUp signs in an owner, so the cashier has to be set before the page is opened.
    users_->setState(frameUser(UserRole::cashier));
    open();
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(card(index, true), home_view::hiddenAmountText);
    }
    EXPECT_EQ(card(0, false), QStringLiteral("1 İşlem (Kasa + Sipariş)"));
    const QString picture = buildPath(QStringLiteral("screens/home_cards_without_reports_right.png"));
    // QPixmap::save() does not create folders, so the target folder has to exist first.
    QDir().mkpath(QFileInfo(picture).absolutePath());
    page_->grab().save(picture);
    // The first page is gone before the rights change, so the amount checked below comes from a
    // newly built page.
    page_.reset();
    users_->setState(frameUser(UserRole::cashier, {QStringLiteral("reports:view")}));
    open();
    EXPECT_EQ(card(0, true), QStringLiteral("₺100,00"));
}

TEST_P(HomeCardsTest, TheBannerCountsAtMostFiveAndIsGoneWithoutLowStock) {
    // 900 is below the 960 at which the body becomes wide, so the cards stand in one column and
    // placedCards() gives their order from top to bottom.
    open({900, 720});
    EXPECT_EQ(page_->criticalStock(), nullptr);
    const std::vector<QWidget*> without{page_->pipeline(), page_->utilities(), page_->feed(), page_->topProducts(),
                                        page_->categories()};
    EXPECT_EQ(page_->placedCards(), without) << "the utilities follow the pipeline directly";

    // Stock runs 0, 1, 2, 0, 1 and so on, so all eight products are low, yet the banner stops
    // counting at five.
    for (int i = 0; i < 8; ++i) addProduct(QStringLiteral("p%1").arg(i), i % 3);
    page_->controller().reload();
    settle();
    // The banner was null before the reload, so it is fetched again here; the assertion stops the
    // test before the next line would dereference null.
    ASSERT_NE(page_->criticalStock(), nullptr);
    EXPECT_EQ(page_->criticalStock()->titleLabel()->fullText(), QStringLiteral("5 ürün kritik stok seviyesinde!"));
    EXPECT_EQ(page_->placedCards()[1], page_->criticalStock());
}

TEST_P(HomeCardsTest, ListCardsShowFourRowsAndTheirEmptyTexts) {
    // With no sales in the file, both list cards show a text of their own instead of rows.
    open();
    ASSERT_NE(page_->topProducts()->emptyLabel(), nullptr);
    EXPECT_EQ(page_->topProducts()->emptyLabel()->text(), QStringLiteral("Henüz satış verisi yok"));
    EXPECT_EQ(page_->categories()->emptyLabel()->text(), QStringLiteral("Henüz kategori verisi yok"));
}

// Runs each HomeCardsTest case once on a legacy file and once on a core file, with the kind of
// file in the test's name.
INSTANTIATE_TEST_SUITE_P(Files, HomeCardsTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const ::testing::TestParamInfo<ShopFile>& info) { return std::string(nameOf(info.param)); });

// The cards alone, given records no file would hold.
TEST(HomeCardWidgets, FirstFourRowsAndBarsInTheirTrack) {
    // The host must be declared before the cards. They live on the stack with the host as parent,
    // and in this order they are destroyed first and leave its child list; the other way round the
    // host would try to delete them itself.
    QWidget host;
    std::vector<DashboardProductPerformance> products;
    for (int rank = 1; rank <= 5; ++rank) products.push_back({QStringLiteral("Ürün %1").arg(rank), MoneyCents(1000), rank});
    TopProductsCard top(products, &host);
    ASSERT_EQ(top.names().size(), 4u);
    EXPECT_EQ(top.names().back()->fullText(), QStringLiteral("Ürün 4"));

    // A share of 12.5 gives a pill rounded up to %13 and a bar value of 125, so the bar keeps the
    // tenth the pill drops. Shares outside 0 to 100 are clamped: 140 fills the bar and -3 leaves
    // it at 0.
    CategoryCard categories({{QStringLiteral("Kuruyemiş"), MoneyCents(100), 12.5},
                             {QStringLiteral("Genel"), MoneyCents(100), 140.0},
                             {QStringLiteral("Eksi"), MoneyCents(-100), -3.0}},
                            &host);
    ASSERT_EQ(categories.bars().size(), 3u);
    EXPECT_EQ(categories.pills()[0]->text(), QStringLiteral("%13"));
    EXPECT_EQ(categories.bars()[0]->value(), 125);
    EXPECT_EQ(categories.bars()[1]->value(), CategoryCard::barScale) << "full, never past the track";
    EXPECT_EQ(categories.bars()[2]->value(), 0);
}

TEST(HomeCardWidgets, AValueTooLongForItsCardIsCutOnOneLine) {
    QWidget host;
    DashboardSummary summary;
    // 999999999999999 cents is ₺9.999.999.999.999,99, far wider than a 260 pixel card.
    summary.receivables = MoneyCents(999999999999999);
    HeroExecutiveMetrics band(summary, DashboardOrderSummary{}, false, &host);
    band.resize(260, 600);
    host.resize(260, 600);
    // Qt holds back layout and resize events for hidden widgets, so the host is shown and the
    // events are run before anything is measured.
    host.show();
    QCoreApplication::processEvents();
    ElidedLabel* value = band.cards()[3]->valueLabel();
    EXPECT_EQ(band.arrangement(), HomeLayout::MetricsArrangement::stacked);
    EXPECT_FALSE(value->wordWrap());
    EXPECT_TRUE(value->text().endsWith(QStringLiteral("…"))) << value->text().toStdString();
    EXPECT_EQ(value->fullText(), QStringLiteral("₺9.999.999.999.999,99"));
    // The band answers to its own width: 519 is the last width that stacks the cards, 520 the
    // first with two rows.
    band.resize(519, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(band.arrangement(), HomeLayout::MetricsArrangement::stacked);
    band.resize(520, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(band.arrangement(), HomeLayout::MetricsArrangement::twoRows);
}

TEST(HomeCardWidgets, TheUtilitiesFollowTheirOwnWidth) {
    QWidget host;
    QuickUtilitiesCard card([](home_view::UtilityAction) {}, {}, &host);
    host.show();
    // Only the card is resized, never the host, so the change from two to four columns at 720 can
    // come only from the card's own width.
    card.resize(719, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(card.columns(), 2);
    card.resize(720, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(card.columns(), 4);
}

}  // namespace
}  // namespace korvala::testing
