/*
 * Drives the whole home page the way a user and the sync service would, and checks its states, its
 * feed and its shortcut tiles. The lifecycle cases attach a listener to the page's controller and
 * compare the sequence of states, which also reveals a reload too many or a loading state in
 * between. The feed and utility cases tap or press keys and compare what the recording openers
 * received. Events are settled after an action, since reloads and rebuilt widgets arrive through
 * the event loop.
 */
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include "app/home/home_fixture.h"
#include "app/onboarding_screens/debug_capture.h"
#include "presentation/pages/home/hero_executive_metrics.h"
#include "presentation/pages/home/home_dashboard_cards.h"
#include "presentation/pages/home/operations_feed.h"
#include "presentation/pages/home/order_pipeline_card.h"
#include "presentation/pages/home/quick_utilities_card.h"
#include "presentation/widgets/elided_label.h"
#include "presentation/widgets/pos_header.h"
#include "presentation/widgets/pos_page_layout.h"

namespace korvala::testing {
namespace {

// Writes what the page shows, one entry per state, so a test compares the whole story.
class HomeLifecycleTest : public HomeTest {
protected:
    // Logs "loading", "error" or the sale count for each new state. The false at the end keeps the
    // current state out, so the log holds only what happens after this call. The subscription is a
    // member because the listener has to last beyond this function.
    void record(HomePage& page) {
        subscription_ = page.controller().addListener(
            [this](const HomePageState& state) {
                switch (state.body) {
                    case HomePageState::Body::loading: log_ << QStringLiteral("loading"); return;
                    case HomePageState::Body::error: log_ << QStringLiteral("error"); return;
                    case HomePageState::Body::data:
                        log_ << QStringLiteral("sales %1").arg(state.shown->value()->summary.saleCount);
                        return;
                }
            },
            false);
    }
    // The receipts card's line carries the sale count, which tells old figures from new ones.
    QString shownSubLine() const { return page_->metrics()->cards()[1]->subLineLabel()->fullText(); }
    // Plays one sync status to the page. Settling after each one lets the page see every step of a
    // pass, such as syncing and then success, as a change of its own. Leaving out the count sends
    // a status without one.
    void sync(SyncStatus status, std::optional<int> count = std::nullopt) {
        SyncState next;
        next.status = status;
        next.lastSyncedCount = count;
        sync_->setState(next);
        settle();
    }

    QStringList log_;
    ListenerSubscription subscription_;
};

TEST_P(HomeLifecycleTest, ACachedValueShowsAtOnceAndTheReloadAfterTheFirstFrameReplacesIt) {
    addSale(sale(QStringLiteral("s1"), 10000, 10000).at(local(10, 9).toLocalIso()));
    // Reading the provider now stores a result with one sale. The second sale is written
    // afterwards, so the kept figure and the file disagree, and the count on screen tells which
    // one the page is showing.
    container_->read(dashboardProvider);  // an earlier home page left its figures
    addSale(sale(QStringLiteral("s2"), 5000, 5000).at(local(10, 10).toLocalIso()));

    // The page is built by hand because open() would settle the events and run the reload before
    // the kept figures could be checked.
    page_ = std::make_unique<HomePage>(*container_, recordingOptions());
    record(*page_);
    page_->resize(1280, 720);
    page_->show();
    EXPECT_EQ(page_->body()->currentWidget(), page_->dataView());
    EXPECT_EQ(shownSubLine(), QStringLiteral("1 Fiş Satışı + Cari Tahsilat")) << "the kept figures, before the first frame";
    settle();
    // The log has no "loading" entry: the kept figures stay on screen until the new ones replace
    // them.
    EXPECT_EQ(log_, QStringList{QStringLiteral("sales 2")});
    EXPECT_EQ(shownSubLine(), QStringLiteral("2 Fiş Satışı + Cari Tahsilat"));
    // The reload hangs on the first frame, so another paint must not start a second one.
    page_->update();
    settle();
    EXPECT_EQ(log_.size(), 1) << "one reload per page, not one per paint";
}

TEST_P(HomeLifecycleTest, OnlyASyncPassThatBroughtChangesReloads) {
    open();
    record(*page_);
    // Written after the page has loaded, so a reload shows itself as "sales 1"; until then the log
    // must stay empty.
    addSale(sale(QStringLiteral("s1"), 10000, 10000).at(local(10, 9).toLocalIso()));
    // A reload needs both a step from syncing to success and a count above zero. The passes below
    // break one condition at a time: a count of 0, a success that follows an error, and a success
    // without a count. The last one meets both.
    sync(SyncStatus::syncing);
    sync(SyncStatus::success, 0);
    EXPECT_TRUE(log_.isEmpty()) << "a pass that synchronised nothing";
    sync(SyncStatus::syncing);
    sync(SyncStatus::error);
    sync(SyncStatus::success, 3);
    EXPECT_TRUE(log_.isEmpty()) << "success right after an error is no finished pass";
    sync(SyncStatus::syncing);
    sync(SyncStatus::success);
    EXPECT_TRUE(log_.isEmpty()) << "no count counts as none";
    sync(SyncStatus::syncing);
    sync(SyncStatus::success, 3);
    EXPECT_EQ(log_, QStringList{QStringLiteral("sales 1")});
    page_->hide();  // another tab of the shell in front
    sync(SyncStatus::syncing);
    sync(SyncStatus::success, 1);
    EXPECT_EQ(log_.size(), 2) << "the page listens while hidden";
}

TEST_P(HomeLifecycleTest, AFailedLoadShowsTheErrorViewLogsItAndTekrarDeneBringsTheFiguresBack) {
    addSale(sale(QStringLiteral("s1"), 10000, 10000).at(local(10, 9).toLocalIso()));
    open();
    record(*page_);
    // F5 adds the first "sales 1" to the log, again without "loading", so the figures do not
    // vanish during a refresh.
    QTest::keyClick(page_.get(), Qt::Key_F5);
    settle();
    EXPECT_EQ(page_->body()->currentWidget(), page_->dataView()) << "a refresh keeps the figures";

    // Renaming the table makes the real query fail, and renaming it back repairs it with the sale
    // still inside.
    shop().execute(QStringLiteral("ALTER TABLE sales RENAME TO sales_away"));
    {
        // The capture covers only this one refresh, so exactly one [HomePage] line is expected;
        // the later retries fall outside it.
        DebugCapture capture;
        page_->layoutFrame()->header()->findChild<QToolButton*>(QStringLiteral("posHeaderRefresh"))->click();
        settle();
        EXPECT_TRUE(capture.contains(QStringLiteral("[HomePage] Ana sayfa verileri alınamadı:")));
        EXPECT_EQ(capture.captured().filter(QStringLiteral("[HomePage]")).size(), 1);
    }
    // The body's current widget is a container around the error view, not the view itself, hence
    // the search among its children.
    EXPECT_EQ(page_->body()->currentWidget()->findChild<DashboardErrorView*>(), page_->errorView());
    const QStringList texts = [&] {
        QStringList all;
        for (QLabel* label : page_->errorView()->findChildren<QLabel*>()) all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains(DashboardErrorView::title));
    EXPECT_TRUE(texts.contains(DashboardErrorView::line));
    // SQLite names the missing table in its message, so the word "sales" in a label would mean the
    // raw error had reached the screen.
    EXPECT_FALSE(texts.join(' ').contains(QStringLiteral("sales"))) << "the error's own text stays in the log";

    page_->errorView()->retryButton()->click();
    settle();
    EXPECT_EQ(log_.back(), QStringLiteral("error")) << "still failing: the error view stays";
    shop().execute(QStringLiteral("ALTER TABLE sales_away RENAME TO sales"));
    page_->errorView()->retryButton()->click();
    settle();
    // One entry per load, in order: F5, the failed header refresh, the failed retry and the retry
    // after the repair.
    EXPECT_EQ(log_, (QStringList{QStringLiteral("sales 1"), QStringLiteral("error"), QStringLiteral("error"),
                                 QStringLiteral("sales 1")}));
    EXPECT_EQ(page_->body()->currentWidget(), page_->dataView());
}

TEST_P(HomeLifecycleTest, TheFeedTabSurvivesOtherTabsAndNewFigures) {
    addSale(sale(QStringLiteral("sale-00000001-aa11bb"), 10000, 10000).at(local(10, 9).toLocalIso()));
    open();
    page_->feed()->tabButton(1)->tap();
    settle();
    ASSERT_EQ(page_->feed()->selectedTab(), 1);
    page_->hide();
    // A pass that brought two changes reloads the page while it is hidden, so the selected tab has
    // to survive both the hiding and the new figures.
    sync(SyncStatus::syncing);
    sync(SyncStatus::success, 2);
    page_->show();
    settle();
    EXPECT_EQ(page_->feed()->selectedTab(), 1);

    // The arrow keys move the selection between the two tabs: left from 1 to 0, right back to 1.
    QTest::keyClick(page_->feed()->tabButton(1), Qt::Key_Left);
    settle();
    EXPECT_EQ(page_->feed()->selectedTab(), 0);
    QTest::keyClick(page_->feed()->tabButton(0), Qt::Key_Right);
    settle();
    EXPECT_EQ(page_->feed()->selectedTab(), 1);
}

// The lifecycle does not depend on the kind of file, and some cases alter the sales table
// directly, so these run on the legacy file alone.
INSTANTIATE_TEST_SUITE_P(Legacy, HomeLifecycleTest, ::testing::Values(ShopFile::legacy),
                         [](const ::testing::TestParamInfo<ShopFile>& info) { return std::string(nameOf(info.param)); });

// Adds nothing to the fixture; the separate name lets the feed run on both kinds of file, as gtest
// instantiates parameters per suite.
class HomeFeedTest : public HomeTest {};

TEST_P(HomeFeedTest, TabsRowsAndWhatATapOpens) {
    open();
    EXPECT_EQ(page_->feed()->tabButton(0)->label()->fullText(), QStringLiteral("Son Siparişler (0)"));
    EXPECT_EQ(page_->feed()->tabButton(1)->label()->fullText(), QStringLiteral("Son Satışlar (0)"));
    ASSERT_NE(page_->feed()->emptyLabel(), nullptr);
    EXPECT_EQ(page_->feed()->emptyLabel()->text(), QStringLiteral("Henüz sipariş kaydı bulunmuyor."));
    page_->feed()->tabButton(1)->tap();
    settle();
    EXPECT_EQ(page_->feed()->emptyLabel()->text(), QStringLiteral("Henüz satış kaydı bulunmuyor."));

    // Seven sales on the hour from 8:00 to 14:00. The feed loads the five newest, so the tab says
    // 5 rather than 7 and the first row is number 6, at 14:00.
    for (int i = 0; i < 7; ++i) {
        addSale(sale(QStringLiteral("sale-0000000%1-ab12c%1").arg(i), 1000 + i, 1000).at(local(10, 8 + i).toLocalIso()));
    }
    // A status the page does not know must still give a row, with the badge "Diğer".
    addOrder(QStringLiteral("ord-a"), "weird_state", 25050, local(10, 9));
    page_->controller().reload();
    settle();
    EXPECT_EQ(page_->feed()->tabButton(1)->label()->fullText(), QStringLiteral("Son Satışlar (5)")) << "what was loaded";
    ASSERT_EQ(page_->feed()->rows().size(), 5u);
    HomeTapArea* newest = page_->feed()->rows().front();
    // The receipt number is the end of the sale's id in capitals: sale-00000006-ab12c6 becomes
    // S-AB12C6. The address opened below uses the full id.
    EXPECT_EQ(newest->findChild<ElidedLabel*>(QStringLiteral("feedSaleDetail"))->fullText(),
              QStringLiteral("14:00 · Fiş: S-AB12C6"));
    EXPECT_EQ(newest->findChild<QLabel*>(QStringLiteral("feedPaymentPill"))->text(), QStringLiteral("Nakit"));
    // A focused row answers Return like a tap; the order row further down is tried with the mouse.
    newest->setFocus();
    QTest::keyClick(newest, Qt::Key_Return);
    EXPECT_EQ(opened_, QStringList{QStringLiteral("push /sales/detail/sale-00000006-ab12c6")});

    page_->feed()->tabButton(0)->tap();
    settle();
    // rows() holds the rows of the selected tab only, so it goes from five sales to one order and
    // the row has to be fetched anew.
    ASSERT_EQ(page_->feed()->rows().size(), 1u);
    HomeTapArea* order = page_->feed()->rows().front();
    EXPECT_EQ(order->findChild<OrderCompactBadge*>()->text(), QStringLiteral("● Diğer"));
    EXPECT_EQ(order->findChild<QLabel*>(QStringLiteral("feedOrderAmount"))->text(), QStringLiteral("₺250,50"));
    QTest::mouseClick(order, Qt::LeftButton);
    EXPECT_EQ(opened_.back(), QStringLiteral("order ord-a"));
}

TEST_P(HomeFeedTest, WithoutTheOrderDetailsTheRowsAreShownButDisabled) {
    addOrder(QStringLiteral("ord-a"), "created", 1000, local(10, 9));
    HomePageOptions options = recordingOptions();
    // Without this opener the order rows remain readable but cannot be used: they are disabled,
    // explain it in their tooltip and let a click pass without effect.
    options.openOrder = nullptr;
    open({1280, 720}, std::move(options));
    HomeTapArea* order = page_->feed()->rows().front();
    EXPECT_FALSE(order->isEnabled());
    EXPECT_EQ(order->toolTip(), QStringLiteral("Bu özellik henüz kullanılamıyor."));
    QTest::mouseClick(order, Qt::LeftButton);
    EXPECT_TRUE(opened_.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, HomeFeedTest, ::testing::Values(ShopFile::legacy, ShopFile::core),
                         [](const ::testing::TestParamInfo<ShopFile>& info) { return std::string(nameOf(info.param)); });

// An empty fixture again, so that the tiles get a suite and an instantiation of their own.
class HomeUtilitiesTest : public HomeTest {};

TEST_P(HomeUtilitiesTest, EachUserGetsAllFourTilesAndTheGuardDecidesOnTap) {
    // A case names the user, the tile to press and one of two outcomes: the entry expected in
    // opened_, or, when refusal is set, the right the dialog must name. Tiles 0 to 3 are
    // collection, reports, hardware and calculators.
    const struct {
        const char* name;
        AuthUser user;
        int tile;
        QString opened;
        const char* refusal;
    } cases[] = {
        {"a cashier without the reports", frameUser(UserRole::cashier), 1, QString(), "Raporlar Yetkisi"},
        {"a cashier with the reports", frameUser(UserRole::cashier, {QStringLiteral("reports:view")}), 1,
         QStringLiteral("push /reports"), nullptr},
        {"a sysadmin without the printer right", frameUser(UserRole::sysadmin), 2, QStringLiteral("push /hardware"), nullptr},
        {"anyone collects", frameUser(UserRole::cashier), 0, QStringLiteral("quick collection"), nullptr},
        {"anyone calculates", frameUser(UserRole::cashier), 3, QStringLiteral("push /calculators"), nullptr},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The user changes while the page stays open, so the guard must go by the rights at the
        // time of the tap, not those at opening.
        users_->setState(c.user);
        opened_.clear();
        // Missing rights do not disable a tile; the user learns of them from the dialog after the
        // tap.
        for (UtilityTile* tile : page_->utilities()->tiles()) EXPECT_TRUE(tile->isEnabled());
        UtilityTile* tile = page_->utilities()->tiles()[static_cast<std::size_t>(c.tile)];
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Return);
        settle();
        // Read once and before the checks, as this also closes the dialog and leaves none open for
        // the next case.
        const QString refusal = refusalText();
        if (c.refusal) {
            EXPECT_TRUE(refusal.contains(QStringLiteral("(İşlem: ") + QString::fromUtf8(c.refusal) + QLatin1Char(')'))) << refusal.toStdString();
            EXPECT_TRUE(opened_.isEmpty());
        } else {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            EXPECT_EQ(opened_, QStringList{c.opened});
        }
    }
}

TEST_P(HomeUtilitiesTest, AMissingOpenerDisablesItsTileAndTheScanner) {
    HomePageOptions options = recordingOptions();
    // A missing opener, unlike a missing right, disables the control up front. Only the parts
    // concerned are affected: the calculators tile stays usable.
    options.openQuickCollection = nullptr;
    options.openScanner = nullptr;
    open({1280, 720}, std::move(options));
    UtilityTile* collect = page_->utilities()->tiles()[0];
    EXPECT_FALSE(collect->isEnabled());
    EXPECT_EQ(collect->toolTip(), QStringLiteral("Bu özellik henüz kullanılamıyor."));
    EXPECT_TRUE(page_->utilities()->tiles()[3]->isEnabled());
    EXPECT_FALSE(page_->scannerButton()->isEnabled());
    EXPECT_EQ(page_->scannerButton()->toolTip(), QStringLiteral("Bu özellik henüz kullanılamıyor."));

    // The second page has all its openers, and its scanner button shows its normal tooltip again.
    // Nothing was pressed on the first page, so opened_ holds exactly the one scanner entry.
    HomePageOptions full = recordingOptions();
    open({1280, 720}, std::move(full));
    EXPECT_EQ(page_->scannerButton()->toolTip(), QStringLiteral("QR / Barkod Oku"));
    page_->scannerButton()->click();
    EXPECT_EQ(opened_, QStringList{QStringLiteral("scanner")});
}

INSTANTIATE_TEST_SUITE_P(Legacy, HomeUtilitiesTest, ::testing::Values(ShopFile::legacy),
                         [](const ::testing::TestParamInfo<ShopFile>& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace korvala::testing
