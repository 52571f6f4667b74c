/*
 * Tests how the reports page picks its day and period, first as bare date rules and then through
 * the widgets. The rule tests call the reports_page functions directly, one of them under another
 * time zone. The page tests open the page on the fixture's fixed 11 March 2025, act by key, click
 * or dialog, and compare the controls with what the page and its tabs then hold. The last one goes
 * through the router, as the back button depends on how the page was reached.
 */
#include <QCalendarWidget>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>
#include <ctime>

#include "app/reports_page/reports_page_fixture.h"
#include "config/router.h"
#include "presentation/controllers/reports_page_model.h"
#include "presentation/pages/reports/reports_controls.h"
#include "presentation/widgets/reports/sales_tab.h"
#include "providers/app_pages.h"

namespace korvala::testing {
namespace {

// The process's zone for one test; the suite runs in Istanbul, which no longer changes clocks.
class ZoneForTest {
public:
    // Changes the zone of the whole process until the object is destroyed. tzset() has to follow
    // the change of TZ, as it is what makes the C library take up the new value.
    explicit ZoneForTest(const char* zone) : previous_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneForTest() {
        qputenv("TZ", previous_);
        tzset();
    }

private:
    QByteArray previous_;
};

// Berlin's clocks go forward on 30 March 2025 and back on 26 October: days of 23 and 25 hours.
TEST(ReportsPageRules, TheDayStepsByCalendarDayAcrossAClockChange) {
    // The object needs a name: an unnamed one would be destroyed at the end of this statement, and
    // the loop would run in the old zone.
    ZoneForTest berlin("Europe/Berlin");
    // Each row is a day, a step and the day expected. Steps of 24 hours would miss: from midnight
    // on 31 March back 24 hours is 23:00 on 29 March, a day too far, and from midnight on 26
    // October forward is 23:00 of the same day.
    for (const auto& [from, delta, to] : {std::tuple{QDate(2025, 3, 31), -1, QDate(2025, 3, 30)},
                                          std::tuple{QDate(2025, 3, 30), -1, QDate(2025, 3, 29)},
                                          std::tuple{QDate(2025, 3, 29), 1, QDate(2025, 3, 30)},
                                          std::tuple{QDate(2025, 10, 26), 1, QDate(2025, 10, 27)},
                                          std::tuple{QDate(2025, 10, 27), -1, QDate(2025, 10, 26)}}) {
        SCOPED_TRACE(from.toString(Qt::ISODate).toStdString());
        const QDate stepped = reports_page::stepDay(from, delta);
        EXPECT_EQ(stepped, to);
        // The key is that day's local midnight.
        const QDateTime midnight = QDateTime::fromMSecsSinceEpoch(reports_page::dayStart(stepped).epochMilliseconds());
        EXPECT_EQ(midnight.date(), to);
        EXPECT_EQ(midnight.time(), QTime(0, 0));
    }
}

TEST(ReportsPageRules, PickerBoundsAndTheCustomRangeInOrder) {
    const QDate today(2025, 3, 11);
    // A day after today, here 2 April against 11 March, opens the picker on today; a day within
    // the bounds, like 1 March below, is kept.
    reports_page::PickerBounds day = reports_page::dayPickerBounds(QDate(2025, 4, 2), today);
    EXPECT_EQ(day.first, QDate(2023, 1, 1));
    EXPECT_EQ(day.last, today);
    EXPECT_EQ(day.initial, today);
    EXPECT_EQ(reports_page::dayPickerBounds(QDate(2025, 3, 1), today).initial, QDate(2025, 3, 1));
    // Only the end is pulled back, from 31 March to today's 11 March, as the start already lies
    // within the bounds.
    const reports_page::RangePickerBounds range =
        reports_page::rangePickerBounds(DateRange::custom(QDate(2025, 3, 1), QDate(2025, 3, 31)), today);
    EXPECT_EQ(range.first, QDate(2023, 1, 1));
    EXPECT_EQ(range.initialStart, QDate(2025, 3, 1));
    EXPECT_EQ(range.initialEnd, today);
    // Days given in reverse are swapped, not refused: 9 to 2 March becomes 2 to 9 March.
    const DateRange backwards = reports_page::customPeriod(QDate(2025, 3, 9), QDate(2025, 3, 2));
    EXPECT_EQ(backwards.firstDay(), QDate(2025, 3, 2));
    EXPECT_EQ(backwards.lastDay(), QDate(2025, 3, 9));
    EXPECT_EQ(backwards.preset, DateRangePreset::custom);
    EXPECT_EQ(reports_page::dayLabel(QDate(2025, 3, 10), false), QStringLiteral("10 Mart 2025, Pazartesi"));
}

using ReportsPageBehaviourTest = ReportsPageTest;

TEST_P(ReportsPageBehaviourTest, TabsSwitchTheControlsAndCtrlTabSteps) {
    ReportsPage& page = openReports();
    ReportsControls* controls = page.controls();
    EXPECT_EQ(controls->shownSelector(), controls->daySelector());
    page.setCurrentTab(1);
    EXPECT_EQ(controls->shownSelector(), controls->rangeSelector());
    EXPECT_EQ(page.tabView()->currentWidget()->findChild<SalesTab*>(), page.salesTab());
    page.setCurrentTab(2);
    // The third tab takes neither a day nor a period, so no selector is shown.
    EXPECT_EQ(controls->shownSelector(), nullptr);
    controls->tabBar()->setFocus();
    // Steps on from the last tab, so this also checks that the step wraps round to the first.
    QTest::keyClick(controls->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(page.currentTab(), 0);
    EXPECT_EQ(controls->shownSelector(), controls->daySelector());
    EXPECT_EQ(page.tabView()->currentWidget(), page.endOfDayTab());
}

TEST_P(ReportsPageBehaviourTest, TheDaySelectorOnTodayAndADayBefore) {
    ReportsPage& page = openReports();
    SingleDaySelector* day = page.controls()->daySelector();
    EXPECT_EQ(page.selectedDay(), QDate(2025, 3, 11));
    EXPECT_EQ(day->dayLabel()->text(), QStringLiteral("11 Mart 2025, Salı"));
    EXPECT_FALSE(day->nextButton()->isEnabled());
    EXPECT_TRUE(day->todayBadge()->isVisibleTo(&page));
    EXPECT_FALSE(day->todayButton()->isVisibleTo(&page));

    int reloads = 0;
    // Counting starts before the key press; otherwise the reload that the press causes could be
    // missed.
    const ListenerSubscription counting = countReloads(QDate(2025, 3, 10), reloads);
    day->dayLabel()->setFocus();
    QTest::keyClick(day->dayLabel(), Qt::Key_Left);
    settle();
    EXPECT_EQ(page.selectedDay(), QDate(2025, 3, 10));
    EXPECT_EQ(page.endOfDayTab()->selectedDate(), QDate(2025, 3, 10));
    EXPECT_GE(reloads, 1);  // a chosen day is read afresh
    EXPECT_TRUE(day->nextButton()->isEnabled());
    EXPECT_FALSE(day->todayBadge()->isVisibleTo(&page));
    EXPECT_TRUE(day->todayButton()->isVisibleTo(&page));
    EXPECT_EQ(day->todayButton()->text(), QStringLiteral("Bugüne Dön"));
    QTest::keyClick(day->dayLabel(), Qt::Key_Right);
    EXPECT_EQ(page.selectedDay(), QDate(2025, 3, 11));
    QTest::keyClick(day->dayLabel(), Qt::Key_Right);  // never past today
    EXPECT_EQ(page.selectedDay(), QDate(2025, 3, 11));

    // Enter opens the picker, bounded by 1 January 2023 and today.
    QTest::keyClick(day->dayLabel(), Qt::Key_Return);
    auto* picker = page.findChild<DayPickerDialog*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2023, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2025, 3, 11));
    picker->calendar()->setSelectedDate(QDate(2025, 2, 14));
    // Setting the selected date does not emit activated(), which the calendar sends on a double
    // click or Enter, so the test emits it to make the choice.
    emit picker->calendar()->activated(QDate(2025, 2, 14));
    settle();
    EXPECT_EQ(page.selectedDay(), QDate(2025, 2, 14));
    // Looked up again because the dialog may be gone after the choice, and the old pointer with
    // it.
    picker = page.findChild<DayPickerDialog*>();
    if (picker) picker->reject();
}

TEST_P(ReportsPageBehaviourTest, ChipsLightByPresetAndTheRangePickerOrdersItsDays) {
    ReportsPage& page = openReports();
    page.setCurrentTab(1);
    DateRangeSelector* range = page.controls()->rangeSelector();
    // Reads the chips afresh at each call, and returns a list so that two lit at once would show
    // up as well.
    const auto lit = [&] {
        QStringList shown;
        for (QPushButton* chip : range->chips()) {
            if (chip->isChecked()) shown << chip->text();
        }
        return shown;
    };
    EXPECT_EQ(lit(), QStringList{QStringLiteral("Bu Ay")});
    range->chips()[0]->click();
    settle();
    EXPECT_EQ(page.selectedPeriod().preset, DateRangePreset::today);
    EXPECT_EQ(lit(), QStringList{QStringLiteral("Bugün")});
    EXPECT_EQ(page.salesTab()->model().period(), DateRange::today(clock_));

    // Today's bounds picked as a custom range light no chip.
    page.selectRange(DateRange::custom(QDate(2025, 3, 11), QDate(2025, 3, 11)));
    EXPECT_TRUE(lit().isEmpty());
    EXPECT_EQ(range->customButton()->text(), QStringLiteral("✓"));

    RangePickerDialog* picker = range->openPicker();
    EXPECT_EQ(picker->startCalendar()->minimumDate(), QDate(2023, 1, 1));
    EXPECT_EQ(picker->endCalendar()->maximumDate(), QDate(2025, 3, 11));
    // The start is set after the end, 9 and 2 March, and applying must put them in order.
    picker->startCalendar()->setSelectedDate(QDate(2025, 3, 9));
    picker->endCalendar()->setSelectedDate(QDate(2025, 3, 2));
    picker->applyButton()->click();
    settle();
    EXPECT_EQ(page.selectedPeriod().firstDay(), QDate(2025, 3, 2));
    EXPECT_EQ(page.selectedPeriod().lastDay(), QDate(2025, 3, 9));
    EXPECT_EQ(page.salesTab()->model().periodLabel(), QStringLiteral("Özel Aralık"));

    // Cancelling must leave the applied period as it was.
    picker = range->openPicker();
    picker->cancelButton()->click();
    settle();
    EXPECT_EQ(page.selectedPeriod().lastDay(), QDate(2025, 3, 9));
}

TEST_P(ReportsPageBehaviourTest, CompactBelow720) {
    // 719 is the widest compact page; the resize to 720 further down must switch the open page
    // back to the full texts.
    ReportsPage& page = openReports(QSize(719, 600));
    EXPECT_TRUE(page.isCompact());
    EXPECT_EQ(page.controls()->tabBar()->tabText(1), QStringLiteral("Satış && Ürün"));  // "&&" shows one ampersand
    EXPECT_TRUE(page.exportMenu()->isCompact());
    // Moves off today first, since the button back to today is shown only on another day.
    page.selectEodDate(QDate(2025, 3, 10));
    EXPECT_EQ(page.controls()->daySelector()->todayButton()->text(), QStringLiteral("Bugün"));
    EXPECT_EQ(page.controls()->daySelector()->dayLabel()->text(), QStringLiteral("10 Mar 2025, Pzt"));
    page.resize(720, 600);
    settle();
    EXPECT_FALSE(page.isCompact());
    EXPECT_EQ(page.controls()->tabBar()->tabText(1), QStringLiteral("Satış && Ürün Analizi"));
}

// The back button shows only when the page was pushed over another one.
TEST_P(ReportsPageBehaviourTest, TheBackButtonOnlyWhenPushed) {
    Router& router = routedWindow();
    auto* first = qobject_cast<ReportsPage*>(router.currentPage());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->backButton()->isVisibleTo(first));

    // Leaves the reports page, so that the wait below can end only on the page that is pushed
    // next.
    router.go(QStringLiteral("/calculators"));
    settle();
    // The router is passed as an argument and not captured: the lambda object is gone after this
    // statement, while a coroutine keeps its parameters in its own frame. The push runs as a
    // background task so that the test can go on to click the back button.
    GuardedTaskRunner::start(&router, [](Router* r) -> QCoro::Task<> {
        QCoro::Task<QVariant> pushed = r->push(QStringLiteral("/reports"));
        co_await std::move(pushed);
    }(&router), QStringLiteral("test push"));
    // The push finishes at some later turn of the event loop, so the page is waited for before its
    // pointer is taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<ReportsPage*>(router.currentPage()) != nullptr; }, 60'000));
    auto* pushed = qobject_cast<ReportsPage*>(router.currentPage());
    settle();
    EXPECT_TRUE(pushed->backButton()->isVisibleTo(pushed));
    pushed->backButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.location() == QStringLiteral("/calculators"); }, 60'000));
}

// The alias gives these tests a suite name of their own, apart from the fixture class that other
// suites build on, and it is that name which is instantiated here.
INSTANTIATE_TEST_SUITE_P(Files, ReportsPageBehaviourTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
