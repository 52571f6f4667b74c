/*
 * Opens the about and support pages by their hub entries and checks where the router ends up. The
 * fixture builds a container with a test user, registers both pages and a plain start page, and
 * leaves starting the router to the test. The same two entries are then tried with and without the
 * "settings:view" permission.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "about_support_fixture.h"
#include "app/frame/frame_fixture.h"
#include "config/router.h"
#include "presentation/controllers/settings_entry_registry.h"
#include "presentation/pages/settings/about_page.h"
#include "presentation/pages/settings/support_page.h"

namespace korvala::testing {
namespace {

// The hub's two entries open their pages through the router, whose guard asks for
// "settings:view".
class AboutSupportRoutesTest : public AboutSupportTest {
protected:
    // The base fixture goes first, because the overrides use its support_ and aboutServices().
    void SetUp() override {
        AboutSupportTest::SetUp();
        std::vector<ProviderOverride> overrides;
        overrides.push_back(signedInUserFromTestState());
        overrides.push_back(aboutControllerProvider.overrideWithValue(std::make_shared<AboutController>(aboutServices())));
        overrides.push_back(supportControllerProvider.overrideWithValue(support_));
        overrides.push_back(updateOfferProvider.notifier.overrideWithValue(std::make_shared<UpdateOfferNotifier>(nullptr, nullptr)));
        container_ = std::make_unique<ProviderContainer>(std::move(overrides));
        router_ = container_->read(routerProvider);
        registerAboutPage(*router_, *container_);
        registerSupportPage(*router_, *container_);
        // The start page is an empty widget, there so that each case has a neutral place to start
        // from.
        router_->registerPage(QStringLiteral("/"), [](const RouteState&) -> QWidget* { return new QWidget; });
    }
    // Taken down in reverse: the router came out of the container, and the container holds objects
    // built from the base fixture.
    void TearDown() override {
        router_.reset();
        container_.reset();
        AboutSupportTest::TearDown();
    }
    void signIn(const AuthUser& user) {
        container_->read(frameTestUserProvider.notifier)->setState(user);
        settle();
    }

    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<Router> router_;
};

TEST_F(AboutSupportRoutesTest, theHubEntriesOpenThePagesForWhoMayViewSettings) {
    struct Case {
        const char* key;
        QString path;
        std::function<bool(QWidget*)> isPage;
    };
    const std::vector<Case> cases = {
        {"about", QStringLiteral("/settings/about"), [](QWidget* page) { return dynamic_cast<AboutPage*>(page) != nullptr; }},
        {"support", QStringLiteral("/settings/support"),
         [](QWidget* page) { return dynamic_cast<SupportPage*>(page) != nullptr; }},
    };
    router_->start();
    // The role is cashier in both halves and the permission alone differs, so a difference in
    // outcome comes from the permission.
    signIn(frameUser(UserRole::cashier, {QStringLiteral("settings:view")}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Going back to "/" keeps a case from passing on the location that the one before it left.
        router_->go(QStringLiteral("/"));
        settle();
        ASSERT_TRUE(openSettingsEntry(nullptr, *container_, *router_, QString::fromLatin1(c.key)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return router_->location() == c.path; }, 60'000));
        EXPECT_TRUE(c.isPage(router_->currentPage()));
    }
    signIn(frameUser(UserRole::cashier, {QStringLiteral("sales:view")}));
    router_->go(QStringLiteral("/"));
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The returned value is not looked at here; what counts is the location. The posted calls
        // are drained first, as the check would pass trivially if a navigation were still waiting
        // to run.
        openSettingsEntry(nullptr, *container_, *router_, QString::fromLatin1(c.key));
        ASSERT_TRUE(drainPostedCalls());
        EXPECT_NE(router_->location(), c.path);
    }
}

}  // namespace
}  // namespace korvala::testing
