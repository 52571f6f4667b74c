/*
 * Checks that the application's own route table leads to the end-of-day page for the current date,
 * by taking the page factory from the router and calling it directly, without navigating.
 */
#include "config/router.h"
#include "panel_fixture.h"
#include "presentation/pages/end_of_day_page.h"
#include "providers/app_pages.h"

namespace korvala::testing {
namespace {

using CashRouteTest = DrawerTest;

// "/reports" of the application's pages is today's end-of-day page with its cash panel.
TEST_P(CashRouteTest, TheReportsRouteShowsTodaysEndOfDayPage) {
    // The callback answers with an empty optional whatever the location or guard.
    Router router([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
    registerAppPages(container(), router);
    const Router::PageFactory* factory = router.pageFactory(QStringLiteral("/reports"));
    ASSERT_NE(factory, nullptr);
    RouteState state;
    state.location = QStringLiteral("/reports");
    // The factory's widget is owned here; the page is searched for beneath it.
    std::unique_ptr<QWidget> host((*factory)(state));
    auto* page = host->findChild<EndOfDayPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selectedDate(), QDate::currentDate());
    EXPECT_EQ(page->cashPanel()->day(), QDate::currentDate());
}

INSTANTIATE_TEST_SUITE_P(Files, CashRouteTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
