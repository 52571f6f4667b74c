/*
 * Tests the receivables tab from its rules up to its route. The rules tests call the filter, sort,
 * risk and width functions on hand-made aging rows, and a widget test resizes the overview and the
 * breakdown offscreen. The tab tests write dated debts through the fixture, open the reports page
 * and compare what the overview and the account list show. Those two areas load through separate
 * providers, so filters, failures and retries of one must leave the other alone. Debts must be
 * written before openReports(), and settle() comes between a click and the check of its result.
 */
#include <QLineEdit>
#include <QScrollBar>

#include "app/reports_page/reports_page_fixture.h"
#include "config/router.h"
#include "presentation/controllers/receivables_model.h"
#include "presentation/pages/reports/receivables_tab.h"
#include "presentation/widgets/reports/shared_report_widgets.h"
#include "providers/app_pages.h"

namespace korvala::testing {
namespace {

using namespace receivables;

// The amounts are cents, from the newest bucket to the oldest: a is 0 to 30 days and d is past 90.
DebtAgingRow row(const char* name, std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    return {QString::fromUtf8(name), MoneyCents(a), MoneyCents(b), MoneyCents(c), MoneyCents(d)};
}

// Keeps the order of the rows, so one comparison checks both which rows are there and how they are
// sorted.
QStringList names(const std::vector<DebtAgingRow>& rows) {
    QStringList shown;
    for (const DebtAgingRow& r : rows) shown << r.customerName;
    return shown;
}

// A debt in one bucket only: which filters keep it, and how it looks.
TEST(ReceivablesRules, EachBucketAgainstEachFilterAndItsRisk) {
    // overdue and critical say whether filters 1 and 2 keep the row. Filter 0 keeps each of them,
    // so it has no field.
    struct Case {
        DebtAgingRow row;
        bool overdue;
        bool critical;
        RiskLevel level;
        const char* caption;
    };
    const Case cases[] = {
        {row("genç", 5000, 0, 0, 0), false, false, RiskLevel::current, "Vadesi geçmemiş (0–30 gün)"},
        {row("otuz", 0, 5000, 0, 0), true, false, RiskLevel::overdue, "30+ gün gecikmiş bakiye"},
        {row("altmış", 0, 0, 5000, 0), true, false, RiskLevel::overdue, "30+ gün gecikmiş bakiye"},
        {row("doksan", 0, 0, 0, 1), true, true, RiskLevel::critical, "90+ gün kritik gecikme"},
        {row("karışık", 9000, 1, 0, 0), true, false, RiskLevel::overdue, "30+ gün gecikmiş bakiye"},
    };
    // The oldest bucket with money in it sets the risk, whatever the amounts: 9000 cents at 0 to
    // 30 days with 1 cent in the next bucket is overdue, and a single cent past 90 is critical.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.customerName.toStdString());
        EXPECT_EQ(filterRows({c.row}, {}, 0).size(), 1u);
        EXPECT_EQ(filterRows({c.row}, {}, 1).size(), c.overdue ? 1u : 0u);
        EXPECT_EQ(filterRows({c.row}, {}, 2).size(), c.critical ? 1u : 0u);
        EXPECT_EQ(riskLevel(c.row), c.level);
        EXPECT_EQ(riskCaption(c.level), QString::fromUtf8(c.caption));
    }
    // The flag picks between two palettes, so critical is 991B1B without it and D98282 with it.
    EXPECT_EQ(riskColour(RiskLevel::critical, false), QColor(0x99, 0x1B, 0x1B));
    EXPECT_EQ(riskColour(RiskLevel::critical, true), QColor(0xD9, 0x82, 0x82));
    EXPECT_EQ(riskColour(RiskLevel::overdue, true), QColor(0xF9, 0x73, 0x16));
    EXPECT_EQ(riskColour(RiskLevel::current, false), QColor(0x08, 0x6B, 0x48));
    EXPECT_EQ(bucketColour(Bucket::days31to60, false), QColor(0x92, 0x40, 0x0E));
    EXPECT_EQ(bucketColour(Bucket::days31to60, true), QColor(0xD4, 0xA7, 0x54));
}

TEST(ReceivablesRules, MostOverdueFirstThenTheLargestTotal) {
    const std::vector<DebtAgingRow> rows{row("A", 100000, 0, 0, 0), row("B", 0, 0, 0, 500), row("C", 0, 0, 0, 900),
                                         row("D", 0, 0, 0, 500), row("E", 0, 0, 200000, 0)};
    // B and D owe the same past 90; D's other buckets make its total larger.
    std::vector<DebtAgingRow> withTotals = rows;
    withTotals[3].days0to30 = MoneyCents(1);
    // C leads with 900 past 90. D and B tie at 500 there, and D's total of 501 beats 500. E and A
    // owe nothing past 90, so their totals decide, 200000 before 100000.
    EXPECT_EQ(names(sortRows(withTotals)), (QStringList{"C", "D", "B", "E", "A"}));
}

// The Turkish fold on both sides: dotted and dotless i, capitals and the trimmed field.
TEST(ReceivablesRules, TheSearchFoldsTurkishLettersBothWays) {
    const std::vector<DebtAgingRow> rows{row("IŞIK GIDA", 1, 0, 0, 0), row("Işık Market", 1, 0, 0, 0),
                                         row("İSMAİL ÇİFTÇİ", 1, 0, 0, 0), row("Ayşe Yıldız", 1, 0, 0, 0)};
    struct Case {
        const char* search;
        QStringList found;
    };
    const Case cases[] = {
        {"ışık", {"IŞIK GIDA", "Işık Market"}},
        {"IŞIK", {"IŞIK GIDA", "Işık Market"}},
        {"Işık", {"IŞIK GIDA", "Işık Market"}},
        {"isik", {"IŞIK GIDA", "Işık Market"}},
        {"ismail", {"İSMAİL ÇİFTÇİ"}},
        {"çiftçi", {"İSMAİL ÇİFTÇİ"}},
        {"YILDIZ", {"Ayşe Yıldız"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(names(filterRows(rows, QString::fromUtf8(c.search), 0)), c.found);
    }
}

TEST(ReceivablesRules, TilesAndBreakdownCellsPerLineByWidth) {
    // The limits belong to the wider layout: 600 still has four tiles and 340 still two cells. The
    // widths are rounded down after the gaps: with gaps of 10, (600 - 30) / 4 is 142.5 and gives
    // 142.
    EXPECT_EQ(tilesPerLine(600), 4);
    EXPECT_EQ(tilesPerLine(599), 2);
    EXPECT_EQ(tileWidth(600, 4), 142);
    EXPECT_EQ(tileWidth(400, 2), 195);
    EXPECT_EQ(breakdownColumns(340), 2);
    EXPECT_EQ(breakdownColumns(339), 1);
    EXPECT_EQ(breakdownCellWidth(340, 2), 166);
}

// The overview and the breakdown follow their own width offscreen.
TEST(ReceivablesWidgets, TheOverviewWrapsItsTilesAndTheBreakdownItsCells) {
    // The total adds the buckets: 10000 + 1 cents is shown as ₺100,01.
    AgingSummary summary;
    summary.total0to30 = MoneyCents(10000);
    summary.totalOver90 = MoneyCents(1);
    summary.debtorCount = 3;
    // The host is the parent of both widgets and deletes them when it goes out of scope.
    QWidget host;
    auto* overview = new AgingOverview(summary, &host);
    auto* breakdown = new DebtBreakdown(row("x", 1, 2, 3, 4), &host);
    // Qt holds back resize events for hidden widgets, so the host is shown before the sizes
    // change. The events are then processed before the columns are read.
    host.show();
    overview->resize(600, 200);
    breakdown->resize(340, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(overview->tilesPerLine(), 4);
    EXPECT_EQ(breakdown->columns(), 2);
    // One pixel below each limit is enough to wrap, and the same widgets must follow without being
    // rebuilt.
    overview->resize(599, 200);
    breakdown->resize(339, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(overview->tilesPerLine(), 2);
    EXPECT_EQ(breakdown->columns(), 1);
    EXPECT_EQ(overview->total()->text(), QStringLiteral("₺100,01"));
    EXPECT_EQ(overview->pill()->text().contains(QStringLiteral("3 borçlu cari")), true);
}

using ReceivablesTabTest = ReportsPageTest;

// The receivables tab has index 2 and is made current before its pointer is taken.
ReceivablesTab& tabOf(ReportsPage& page) {
    page.setCurrentTab(2);
    return *page.receivablesTab();
}

// Names the first widget in an area's layout, which tells a panel from an error card. An empty
// layout or an item without a widget gives an empty string.
QString shownName(QWidget* area) {
    QLayoutItem* item = area->layout()->count() > 0 ? area->layout()->itemAt(0) : nullptr;
    return item && item->widget() ? item->widget()->objectName() : QString();
}

TEST_P(ReceivablesTabTest, DebtorsOfRealFilesByRiskWithTheMendedSearch) {
    // Each debt is a pair of cents and age in days. c2 has two, 45 and 3 days old, so it covers
    // two buckets. All together they make 70000 cents, the ₺700,00 below.
    owes(QStringLiteral("c1"), QStringLiteral("IŞIK GIDA"), {{15000, 5}});
    owes(QStringLiteral("c2"), QStringLiteral("Çınar Fırın"), {{20000, 45}, {5000, 3}});
    owes(QStringLiteral("c3"), QStringLiteral("Öztürk Manav"), {{30000, 120}});
    ReceivablesTab& tab = tabOf(openReports());
    settle();
    ASSERT_EQ(shownName(tab.overviewArea()), QStringLiteral("reportPanel"));
    auto* overview = tab.overviewArea()->findChild<AgingOverview*>();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->total()->text(), QStringLiteral("₺700,00"));
    EXPECT_TRUE(overview->pill()->text().contains(QStringLiteral("3 borçlu cari")));
    EXPECT_EQ(overview->pill()->look().text, QColor(0xDC, 0x26, 0x26)) << overview->pill()->look().text.name().toStdString();

    std::vector<ReceivableRow*> rows = tab.rows();
    ASSERT_EQ(rows.size(), 3u);
    // The 120-day debt comes first. The other two owe nothing past 90 and follow by total, 25000
    // before 15000.
    EXPECT_EQ(rows[0]->name(), QStringLiteral("Öztürk Manav"));
    EXPECT_EQ(rows[0]->caption()->text(), QStringLiteral("90+ gün kritik gecikme"));
    EXPECT_EQ(rows[1]->name(), QStringLiteral("Çınar Fırın"));
    EXPECT_EQ(rows[1]->total()->text(), QStringLiteral("₺250,00"));
    EXPECT_EQ(rows[2]->name(), QStringLiteral("IŞIK GIDA"));

    // Enter on a line opens its breakdown.
    rows[1]->line()->setFocus();
    QTest::keyClick(rows[1]->line(), Qt::Key_Space);
    EXPECT_TRUE(rows[1]->isExpanded());
    EXPECT_TRUE(rows[1]->breakdown()->isVisibleTo(&tab));

    // The overdue filter drops the 5-day debtor and keeps c2 for its 45-day part. The tab is asked
    // for its rows again each time, because the pointers taken earlier belong to the list before
    // the filter.
    tab.filterSelector()->option(1)->click();
    settle();
    EXPECT_EQ(tab.rows().size(), 2u);
    tab.filterSelector()->option(2)->click();
    settle();
    ASSERT_EQ(tab.rows().size(), 1u);
    EXPECT_EQ(tab.rows()[0]->name(), QStringLiteral("Öztürk Manav"));

    // Going back to the first filter matters: the critical one would hide this 5-day debtor
    // whatever the search says. The spaces around the word must not count.
    tab.filterSelector()->option(0)->click();
    tab.searchField()->setText(QStringLiteral("  ışık "));
    settle();
    ASSERT_EQ(tab.rows().size(), 1u);
    EXPECT_EQ(tab.rows()[0]->name(), QStringLiteral("IŞIK GIDA"));

    tab.searchField()->setText(QStringLiteral("kimse"));
    settle();
    // A search without a match has its own text, different from the one for a shop where nobody
    // owes anything.
    auto* empty = element<ReportEmptyState>(tab.accountsArea(), "reportEmptyState");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("Filtreye uygun cari bulunamadı"));
    EXPECT_NE(tab.overviewArea()->findChild<AgingOverview*>(), nullptr);  // the overview is never filtered
}

TEST_P(ReceivablesTabTest, NoDebtorsShowsZerosAGreenPillAndNothingOwed) {
    ReceivablesTab& tab = tabOf(openReports());
    auto* overview = tab.overviewArea()->findChild<AgingOverview*>();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->total()->text(), QStringLiteral("₺0,00"));
    EXPECT_TRUE(overview->pill()->text().contains(QStringLiteral("0 borçlu cari")));
    // The pill's text colour changes with the debts: it is green here and red in the test with
    // three debtors.
    EXPECT_EQ(overview->pill()->look().text, QColor(0x11, 0x87, 0x5D)) << overview->pill()->look().text.name().toStdString();
    auto* empty = element<ReportEmptyState>(tab.accountsArea(), "reportEmptyState");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("Açık alacak yok"));
    EXPECT_EQ(empty->messageLabel()->text(), QStringLiteral("Tüm müşteri bakiyeleri kapalı görünüyor."));
}

// A long list is placed a step at a time as the user scrolls towards its end.
TEST_P(ReceivablesTabTest, ALongListGrowsAsItIsScrolled) {
    // One full step and 25 more, so the first step cannot hold them all.
    const int debtors = static_cast<int>(ReceivablesTab::kRowsPerStep) + 25;
    // A single transaction spares SQLite a commit for each of the many rows.
    inOneTransaction([&] {
        // The amounts rise with i, so no two totals tie and the debtor made last has to be the
        // first row.
        for (int i = 0; i < debtors; ++i) owes(QStringLiteral("d%1").arg(i), QStringLiteral("Borçlu %1").arg(i), {{1000 + i, 5}});
    });
    ReceivablesTab& tab = tabOf(openReports());
    EXPECT_EQ(tab.rows().size(), ReceivablesTab::kRowsPerStep);
    EXPECT_EQ(tab.rows().front()->name(), QStringLiteral("Borçlu %1").arg(debtors - 1));  // the largest first
    settle();
    QScrollBar* bar = tab.scroll()->verticalScrollBar();
    // Without room to scroll, setting the bar to its maximum would change nothing and the check
    // below would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(tab.rows().size(), static_cast<std::size_t>(debtors));
}

// Either value may fail while the other shows; each retry reloads its own.
TEST_P(ReceivablesTabTest, EachProviderFailsAlone) {
    owes(QStringLiteral("c1"), QStringLiteral("Kaya Bakkal"), {{15000, 5}});
    for (const bool summaryFails : {true, false}) {
        SCOPED_TRACE(summaryFails ? "summary" : "rows");
        // The lambdas hold the flag by shared pointer, so clearing it later changes the provider's
        // answer without another rebuild.
        auto failing = std::make_shared<bool>(true);
        std::vector<ProviderOverride> extra = overrides();
        if (summaryFails) {
            // While the flag is set the provider gives an error value. Afterwards it calls the
            // real function, so the retry button can succeed through the same override.
            extra.push_back(agingSummaryProvider.overrideWith([failing](Ref& ref) {
                return *failing ? std::make_shared<const AgingSummaryValue>(AgingSummaryValue::error(QStringLiteral("kilitli")))
                                : report_controller_detail::agingSummary(ref);
            }));
        } else {
            extra.push_back(debtAgingProvider.overrideWith([failing](Ref& ref) {
                return *failing ? std::make_shared<const DebtAgingValue>(DebtAgingValue::error(QStringLiteral("kilitli")))
                                : report_controller_detail::debtAging(ref);
            }));
        }
        // The page from the previous round is dropped before rebuild() puts the new overrides in
        // place.
        reports_.reset();
        rebuild(std::move(extra));
        ReceivablesTab& tab = tabOf(openReports());
        QWidget* failed = summaryFails ? tab.overviewArea() : tab.accountsArea();
        QWidget* working = summaryFails ? tab.accountsArea() : tab.overviewArea();
        auto* card = element<ReportErrorCard>(failed, "reportErrorCard");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->messageLabel()->text(), summaryFails ? QStringLiteral("Alacak özeti yüklenemedi.")
                                                              : QStringLiteral("Müşteri bakiyeleri yüklenemedi."));
        EXPECT_NE(shownName(working), QStringLiteral("reportErrorCard"));
        // Keeps the widget of the healthy area, so that the same pointer after the retry shows it
        // was not built again.
        QWidget* workingShown = working->layout()->itemAt(0)->widget();
        *failing = false;
        // The flag is cleared just before the click, so this retry is the first load that can
        // succeed.
        card->retryButton()->click();
        settle();
        EXPECT_EQ(shownName(failed), QStringLiteral("reportPanel"));
        EXPECT_EQ(working->layout()->itemAt(0)->widget(), workingShown);  // the other area was not reloaded
    }
}

// "Giden Mesajlar" opens the messages page over the reports page; Esc closes it.
TEST_P(ReceivablesTabTest, GidenMesajlarOpensTheMessagesRoute) {
    Router& router = routedWindow();
    // The cast gives null if the router is on some other page, which the next check reports before
    // the pointer is used.
    auto* page = qobject_cast<ReportsPage*>(router.currentPage());
    ASSERT_NE(page, nullptr);
    page->setCurrentTab(2);
    page->receivablesTab()->messagesButton()->click();
    // The route change may need the event loop, so the location is waited for and not read at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.location() == QStringLiteral("/reports/messages"); }, 60'000));
    QWidget* messages = router.currentPage();
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->objectName(), QStringLiteral("debtReminderReportPage"));
    // The cloud's answer comes before the page goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages->findChild<QWidget*>(QStringLiteral("messagesLoading")) == nullptr; }, 60'000));
    messages->setFocus();
    QTest::keyClick(messages, Qt::Key_Escape);
    // Escape has to lead back to the reports route and not merely hide the messages page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.location() == QStringLiteral("/reports"); }, 60'000));
}

// Both layouts run the same tab tests, so a debt must age and sort alike in either file.
INSTANTIATE_TEST_SUITE_P(Files, ReceivablesTabTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

}  // namespace
}  // namespace korvala::testing
