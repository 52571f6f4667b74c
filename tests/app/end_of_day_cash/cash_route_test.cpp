#include "config/router.h"
#include "panel_fixture.h"
#include "presentation/pages/end_of_day_cash_host.h"
#include "providers/app_pages.h"

namespace korvala::testing {
namespace {

using CashRouteTest = DrawerTest;

// "/reports" of the application's pages is today's cash panel, its counted field focused.
TEST_P(CashRouteTest, TheReportsRouteShowsTodaysCashPanel) {
    Router router([](const QString&, const RouteGuard*) { return std::optional<QString>(); });
    registerAppPages(container(), router);
    const Router::PageFactory* factory = router.pageFactory(QStringLiteral("/reports"));
    ASSERT_NE(factory, nullptr);
    RouteState state;
    state.location = QStringLiteral("/reports");
    std::unique_ptr<QWidget> page((*factory)(state));
    auto* host = dynamic_cast<EndOfDayCashHost*>(page.get());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->panel()->day(), QDate::currentDate());
    // Keyboard first: the count is typed at once.
    host->resize(1024, 600);
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    EXPECT_TRUE(QTest::qWaitFor([host] { return QApplication::focusWidget() == host->panel()->countedField(); }, 2000));
}

INSTANTIATE_TEST_SUITE_P(Files, CashRouteTest, ::testing::Values(ListBackend::legacy), listBackendName);

}  // namespace
}  // namespace korvala::testing
