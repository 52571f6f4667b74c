/*
 * Drives the sales tab as a user would, with clicks and keys, over a real database and print
 * store. Each test opens the tab for a fixed March period, waits until it has settled, and then
 * checks the widgets shown, the notices collected and the jobs queued. Read failures are produced
 * by renaming the sales table away, queue failures by dropping the print table. The last test goes
 * through the router instead, to show that the reports page builds the tab only when it is first
 * selected.
 */
#include <QChart>
#include <QLineSeries>
#include <QSplineSeries>
#include <QTabBar>
#include <QVariantAnimation>

#include "app/end_of_day_cash/page_fixture.h"
#include "config/router.h"
#include "presentation/pages/reports/products_tab.h"
#include "presentation/pages/reports_page.h"
#include "presentation/widgets/reports/sales_tab.h"
#include "presentation/widgets/reports/shared_report_widgets.h"
#include "presentation/widgets/revenue_bar_chart.h"
#include "presentation/widgets/sales_trend_chart.h"
#include "providers/app_pages.h"

namespace korvala::testing {
namespace {

// The sales tab of March 2025 over the end-of-day page's files and loopback printer; notices
// land in `notes_` as "green|orange <text>".
class SalesTabTest : public EndOfDayPageTest {
protected:
    // The tab was built on the container, so it has to go before the base fixture takes its part
    // down.
    void TearDown() override {
        tab_.reset();
        EndOfDayPageTest::TearDown();
    }
    static DateRange march() {
        DateRange range = DateRange::custom(QDate(2025, 3, 1), QDate(2025, 3, 31));
        // custom() sets its own preset. Replacing it gives fixed dates that still count as "this
        // month", which is why the printout says "Bu Ay" whatever the day of the run.
        range.preset = DateRangePreset::thisMonth;
        return range;
    }
    // The returned reference is valid until the next openTab() or the teardown, as both destroy
    // the tab.
    SalesTab& openTab(QSize size = QSize(1280, 720)) {
        tab_.reset();
        SalesTabOptions options;
        options.notify = [this](AppNotice notice) {
            // Only the debt orange counts as a warning; a notice with another background, or none,
            // is noted as green.
            const bool isOrange = notice.backgroundColor == std::optional<QColor>(report_tabs::debtOrange);
            notes_.append((isOrange ? QStringLiteral("orange ") : QStringLiteral("green ")) + notice.text);
        };
        tab_ = std::make_unique<SalesTab>(container(), march(), new ProductsSection(container(), march()), options);
        tab_->resize(size);
        tab_->show();
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tab_.get()));
        settle();
        return *tab_;
    }
    // Runs the event loop while waiting, and returns false if the printer is still busy after a
    // minute.
    bool waitPrinted(SalesTab& tab) { return QTest::qWaitFor([&] { return !tab.printer().isBusy(); }, 60'000); }
    static QString shownName(QWidget* area) {
        QWidget* shown = SalesTab::shown(area);
        return shown ? shown->objectName() : QString();
    }
    // Makes reads of sales fail without losing the rows, so bringSalesBack() can restore them in
    // the same test.
    void hideSales() {
        db().execute(QStringLiteral("ALTER TABLE sales RENAME TO sales_away"));
    }
    void bringSalesBack() { db().execute(QStringLiteral("ALTER TABLE sales_away RENAME TO sales")); }

    std::unique_ptr<SalesTab> tab_;
    QStringList notes_;
};

// The seeded day has sales but no category rows. The held categories are therefore present and
// empty, which is a different state from not loaded, and the report is printed without category
// lines.
TEST_P(SalesTabTest, TheXReportReachesThePrintStoreWithoutCategoryLines) {
    seedDay();
    SalesTab& tab = openTab();
    EXPECT_EQ(shownName(tab.summaryArea()), QStringLiteral("summaryMetrics"));
    EXPECT_EQ(shownName(tab.categoryArea()), QStringLiteral("reportEmptyState"));
    ASSERT_TRUE(tab.model().heldCategories());
    EXPECT_TRUE(tab.model().heldCategories()->empty());
    // Focus and Return are used so that the keyboard path is covered; other tests click or call
    // pressPrint().
    tab.printButton()->setFocus();
    QTest::keyClick(tab.printButton(), Qt::Key_Return);
    ASSERT_TRUE(waitPrinted(tab));
    EXPECT_EQ(notes_, QStringList{QStringLiteral("green X raporu yazdırma sırasına eklendi.")});
    const std::vector<Json> jobs = reportJobs("report");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(rowsOf(jobs[0]).isEmpty());
    const Json& document = jobs[0]["document"];
    EXPECT_EQ(document.value("number", ""), "X RAPORU");
    EXPECT_EQ(document.value("payment", ""), "Bu Ay");
    EXPECT_DOUBLE_EQ(document.value("total", 0.0), 2740.5);
    EXPECT_TRUE(tab.printButton()->isEnabled());
}

// Two quick presses queue one printout: the second finds the button busy.
TEST_P(SalesTabTest, TwoQuickPressesQueueOneJob) {
    // The later presses come by a direct call and by key while the first job is running, so the
    // guard has to hold in the print path as well as on the button.
    seedDay();
    SalesTab& tab = openTab();
    const QString idle = tab.printButton()->text();
    tab.printButton()->click();
    EXPECT_TRUE(tab.printer().isBusy());
    EXPECT_FALSE(tab.printButton()->isEnabled());
    EXPECT_NE(tab.printButton()->text(), idle);
    tab.pressPrint();
    QTest::keyClick(tab.printButton(), Qt::Key_Return);
    ASSERT_TRUE(waitPrinted(tab));
    // Gives a second job, had one been queued, the time to show up before the count.
    settle();
    EXPECT_EQ(reportJobs("report").size(), 1u);
    EXPECT_EQ(notes_.size(), 1);
    EXPECT_EQ(tab.printButton()->text(), idle);
}

TEST_P(SalesTabTest, NothingLoadedPrintsNothingAndEachAreaRetriesAlone) {
    seedDay();
    // Hidden before the tab opens, so the first load fails and no figures are held. Printing then
    // gives a notice and leaves the store empty.
    hideSales();
    SalesTab& tab = openTab();
    EXPECT_EQ(shownName(tab.summaryArea()), QStringLiteral("reportErrorCard"));
    auto* card = static_cast<ReportErrorCard*>(SalesTab::shown(tab.summaryArea()));
    EXPECT_EQ(card->messageLabel()->text(), QStringLiteral("Satış özeti yüklenemedi."));
    tab.pressPrint();
    ASSERT_TRUE(waitPrinted(tab));
    EXPECT_EQ(notes_, QStringList{QStringLiteral("green Rapor verileri henüz hazır değil.")});
    EXPECT_TRUE(reportJobs("report").empty());

    bringSalesBack();
    // The table is already back at this point. Had the retry reloaded the chart as well, its
    // widget would have been replaced, so the unchanged pointer shows that only the summary was
    // read again.
    QWidget* chartBefore = SalesTab::shown(tab.chartArea());
    card->retryButton()->click();
    settle();
    EXPECT_EQ(shownName(tab.summaryArea()), QStringLiteral("summaryMetrics"));
    EXPECT_EQ(SalesTab::shown(tab.chartArea()), chartBefore);  // the chart keeps its own state
}

TEST_P(SalesTabTest, AQueueFailureIsAWarningAndTheButtonComesBack) {
    seedDay();
    SalesTab& tab = openTab();
    // Dropped after the tab has loaded, so the figures are ready and the failure comes from
    // queueing the job.
    db().execute(QStringLiteral("DROP TABLE print_jobs"));
    tab.pressPrint();
    ASSERT_TRUE(waitPrinted(tab));
    ASSERT_EQ(notes_.size(), 1);
    // Only the start is compared, as the rest carries the error's own text.
    EXPECT_TRUE(notes_[0].startsWith(QStringLiteral("orange Yazdırma işlemi başlatılamadı: "))) << notes_[0].toStdString();
    EXPECT_TRUE(tab.printButton()->isEnabled());
}

// A reload keeps the figures it had; a held summary still prints after a failed reload.
TEST_P(SalesTabTest, AFailedReloadShowsItsCardButKeepsWhatPrints) {
    seedDay();
    SalesTab& tab = openTab();
    // Hidden only after a good first load, so there is a summary to keep. The 274050 cents below
    // are the 2740.5 that the X report prints.
    hideSales();
    tab.refresh();
    settle();
    EXPECT_EQ(shownName(tab.summaryArea()), QStringLiteral("reportErrorCard"));
    ASSERT_TRUE(tab.model().heldSummary());
    EXPECT_EQ(tab.model().heldSummary()->totalRevenue, MoneyCents(274050));
}

TEST_P(SalesTabTest, ChartModeSwitchAndTheBarChartsKeys) {
    seedDay();
    SalesTab& tab = openTab();
    auto* bars = tab.chartArea()->findChild<RevenueBarChart*>();
    ASSERT_NE(bars, nullptr);
    // The period has 31 days, but the chart gets only the one that has sales.
    EXPECT_EQ(bars->days().size(), 1u);
    EXPECT_EQ(bars->animation()->duration(), 600);
    EXPECT_EQ(tab.chartTitle()->text(), QStringLiteral("Günlük Satış"));
    bars->setFocus();
    // Right with nothing selected picks the first bar, and Left then stays there, as with one bar
    // it is both ends.
    QTest::keyClick(bars, Qt::Key_Right);
    EXPECT_EQ(bars->selected(), std::optional<int>(0));
    QTest::keyClick(bars, Qt::Key_Left);
    EXPECT_EQ(bars->selected(), std::optional<int>(0));

    tab.modeToggle()->segment(1)->click();
    settle();
    EXPECT_EQ(tab.chartTitle()->text(), QStringLiteral("Ciro ve Vadeli Eğilimi"));
    auto* trend = tab.chartArea()->findChild<SalesTrendChart*>();
    ASSERT_NE(trend, nullptr);
    EXPECT_EQ(qobject_cast<QSplineSeries*>(trend->revenueSeries()), nullptr);  // one day: straight
    EXPECT_TRUE(trend->revenueSeries()->pointsVisible());
    tab.modeToggle()->segment(1)->click();  // pressing the selected one keeps it
    tab.modeToggle()->segment(0)->click();
    settle();
    auto* again = tab.chartArea()->findChild<RevenueBarChart*>();
    ASSERT_NE(again, nullptr);
    // Switching back starts the 600 ms growth anew. The check relies on settle() returning before
    // that time is over.
    EXPECT_LT(again->growth(), 1.0);  // grows again from the base
}

// The cards follow their own width, not the window's. At 1024 the window is past the limit of 980,
// but the metrics inside it are narrower and get two on a line.
TEST_P(SalesTabTest, CardsPerLineFollowTheWidth) {
    seedDay();
    for (const auto& [width, perLine] : {std::pair{1280, 4}, {1024, 2}, {700, 2}, {480, 1}}) {
        SalesTab& tab = openTab(QSize(width, 700));
        auto* metrics = tab.findChild<SummaryMetrics*>();
        ASSERT_NE(metrics, nullptr);
        EXPECT_EQ(metrics->cardsPerLine(), report_tabs::cardsPerLine(metrics->width())) << width;
        EXPECT_EQ(report_tabs::cardsPerLine(metrics->width()), perLine) << width << " " << metrics->width();
    }
}

TEST_P(SalesTabTest, BestSellersOfAQuietPeriodAndAFailedRead) {
    // No day is seeded, so the list is empty by itself. Typing a search must leave the title about
    // missing data in place and not turn it into "no match".
    SalesTab& tab = openTab();
    auto* section = tab.findChild<ProductsSection*>();
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->shown()->objectName(), QStringLiteral("reportEmptyState"));
    EXPECT_EQ(static_cast<ReportEmptyState*>(section->shown())->titleLabel()->text(),
              QStringLiteral("Henüz ürün verisi yok"));
    QTest::keyClicks(section->searchField(), QStringLiteral("elma"));
    EXPECT_EQ(section->model().search(), QStringLiteral("elma"));
    EXPECT_EQ(static_cast<ReportEmptyState*>(section->shown())->titleLabel()->text(),
              QStringLiteral("Henüz ürün verisi yok"));
    section->sortToggle()->segment(1)->click();
    EXPECT_TRUE(section->model().isByQuantity());
    hideSales();
    section->model().retry();
    settle();
    ASSERT_EQ(section->shown()->objectName(), QStringLiteral("reportErrorCard"));
    EXPECT_EQ(static_cast<ReportErrorCard*>(section->shown())->messageLabel()->text(),
              QStringLiteral("Ürün performansı yüklenemedi."));
}

// "/reports" holds the end-of-day page, the sales tab of this month and the receivables.
TEST_P(SalesTabTest, TheReportsRouteOffersTheSalesTab) {
    Router router([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
    registerAppPages(container(), router);
    const Router::PageFactory* factory = router.pageFactory(QStringLiteral("/reports"));
    ASSERT_NE(factory, nullptr);
    RouteState state;
    state.location = QStringLiteral("/reports");
    std::unique_ptr<QWidget> host((*factory)(state));
    auto* page = qobject_cast<ReportsPage*>(host.get());
    ASSERT_NE(page, nullptr);
    auto* tabs = page->findChild<QTabBar*>(QStringLiteral("reportTabBar"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Günlük Kasa"));
    // Qt reads a single & in a tab's text as a shortcut mark, so it is doubled to be shown once.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Satış && Ürün Analizi"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Alacak && Risk"));
    EXPECT_EQ(page->salesTab(), nullptr);  // built when first shown
    page->setCurrentTab(1);
    SalesTab* sales = page->salesTab();
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->model().period().preset, DateRangePreset::thisMonth);
    // The page takes its period from the running date and not from march(), so the expected first
    // day is worked out from today.
    EXPECT_EQ(sales->model().period().firstDay(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    EXPECT_NE(sales->findChild<ProductsSection*>(), nullptr);
}

// Runs on the legacy backend only, and the helpers that hide tables go straight to db().
INSTANTIATE_TEST_SUITE_P(Files, SalesTabTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
