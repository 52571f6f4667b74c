/*
 * Drives a Router from a ProviderContainer and checks where navigation lands as the user, the
 * permissions and the gate change. The user is a plain state overriding the current user, so
 * setting it makes the router apply its guards again. Pages are labels that print the parameters,
 * query and record they were given, and a signal spy keeps the settled locations in order. Pushes
 * run through recordPush(), whose shared outcome shows whether the awaiting coroutine has ended.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>

#include "config/router.h"
#include "frame_fixture.h"

namespace korvala {
namespace {

using testing::frameTestUserProvider;
using testing::frameUser;
using testing::PushOutcome;
using testing::recordPush;

// The record a page was opened with.
struct CustomerRecord {
    QString name;
};

class RouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{testing::signedInUserFromTestState()});
        users_ = container_->read(frameTestUserProvider.notifier);
        router_ = container_->read(routerProvider);
        // Only these patterns get a page. /sales/history is a route without one, and the
        // unknown-path test relies on that.
        for (const char* pattern : {"/login", "/register", "/customers/detail/:id", "/customers/edit/:id", "/customers",
                                    "/reports", "/orders/detail/:id", "/settings", "/settings/about"}) {
            router_->registerPage(QString::fromLatin1(pattern), [this](const RouteState& state) { return page(state); });
        }
        settled_ = std::make_unique<QSignalSpy>(router_.get(), &Router::locationSettled);
    }
    void TearDown() override {
        settled_.reset();
        router_.reset();
        container_.reset();
        // No event loop runs here, so objects waiting in deleteLater() are deleted by hand before
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget* page(const RouteState& state) {
        // The pointer form of any_cast gives null for an empty extra or another type instead of
        // throwing, and the label then reads record=yok.
        const auto* record = std::any_cast<CustomerRecord>(&state.extra);
        auto* label = new QLabel;
        label->setObjectName(state.route->pattern);
        // A page that needs its record and gets none says so itself.
        label->setText(QStringLiteral("id=%1 status=%2 record=%3")
                           .arg(state.pathParameters.value("id"), state.queryParameters.value("status"),
                                record ? record->name : QStringLiteral("yok")));
        return label;
    }
    QString shownText() const {
        const auto* label = qobject_cast<QLabel*>(router_->widget()->currentWidget());
        return label ? label->text() : QString();
    }
    // The settled locations in order, one line.
    std::string takeSettled() {
        QStringList locations;
        for (const QList<QVariant>& call : *settled_) locations << call.at(0).toString();
        settled_->clear();
        return locations.join(QStringLiteral(" ")).toStdString();
    }
    // Also changes a user already signed in: the id depends on the role alone, so the same role
    // with another list is the same user with new rights. A non-empty list replaces the role's
    // defaults.
    void signIn(UserRole role, QStringList permissions = {}) { users_->setState(frameUser(role, std::move(permissions))); }
    // The task recordPush() returns is dropped; the coroutine runs on by itself, and its copy of
    // the shared pointer keeps the outcome valid however late the route closes.
    std::shared_ptr<PushOutcome> push(const QString& location, std::any extra = {}) {
        auto outcome = std::make_shared<PushOutcome>();
        recordPush(router_->push(location, std::move(extra)), outcome);
        return outcome;
    }

    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<StateController<std::optional<AuthUser>>> users_;
    std::shared_ptr<Router> router_;
    std::unique_ptr<QSignalSpy> settled_;
};

TEST_F(RouterTest, StartsBySessionAndFollowsSignInAndOutAtOnce) {
    router_->start();
    EXPECT_EQ(router_->location(), "/login");
    EXPECT_FALSE(router_->canPop());

    signIn(UserRole::manager);
    // No events are processed between the state change and this check, so the redirect cannot
    // depend on the event loop.
    EXPECT_EQ(router_->location(), "/") << "a signed-in user leaves the sign-in page";

    router_->go(QStringLiteral("/customers/edit/5"));
    EXPECT_EQ(router_->depth(), 2) << "the list stands under the form";
    // The right is lost while the form is open: moved off at once.
    signIn(UserRole::manager, {"customers:view"});
    // The list under the form still passes with customers:view, yet the router goes home rather
    // than back to it.
    EXPECT_EQ(router_->location(), "/");
    users_->setState(std::nullopt);
    EXPECT_EQ(router_->location(), "/login");
    // One entry per move: start, sign-in, the form, the lost right, sign-out. The list placed
    // under the form settles nothing of its own.
    EXPECT_EQ(takeSettled(), "/login / /customers/edit/5 / /login");

    // The post-sign-in gate lets a new shop finish its registration.
    container_->read(pendingAuthPostFlowGateProvider.notifier)->set(true);
    router_->go(QStringLiteral("/register"));
    signIn(UserRole::owner);
    EXPECT_EQ(router_->location(), "/register");
    // Closing the gate is enough to move the signed-in user off /register, without a navigation
    // call.
    container_->read(pendingAuthPostFlowGateProvider.notifier)->set(false);
    EXPECT_EQ(router_->location(), "/");
}

TEST_F(RouterTest, PushEndsWhenItsRouteClosesAndPagesGetParametersQueriesAndRecords) {
    signIn(UserRole::admin);
    router_->start();
    router_->go(QStringLiteral("/customers"));
    EXPECT_FALSE(router_->canPop());
    router_->pop();  // nothing under the first page
    EXPECT_EQ(router_->location(), "/customers");

    const auto detail = push(QStringLiteral("/customers/detail/c%C3%A7-7?status=borclu"), CustomerRecord{"Ayşe"});
    EXPECT_FALSE(detail->isDone);
    EXPECT_TRUE(router_->canPop());
    EXPECT_EQ(shownText(), "id=cç-7 status=borclu record=Ayşe");

    const auto edit = push(QStringLiteral("/customers/edit/7"));
    // The new page gets only what its own push carried; the record given to the detail page is not
    // passed on.
    EXPECT_EQ(shownText(), "id=7 status= record=yok");
    router_->pop(QStringLiteral("kaydedildi"));
    // The pop resumes the awaiting coroutine before it returns, and only the top push ends.
    EXPECT_TRUE(edit->isDone);
    EXPECT_EQ(edit->result.toString(), "kaydedildi");
    EXPECT_FALSE(detail->isDone);

    router_->pop();
    EXPECT_TRUE(detail->isDone);
    EXPECT_FALSE(detail->result.isValid()) << "closed without a result";
    EXPECT_EQ(router_->location(), "/customers");

    // By name, with its parameters; a go() ends the pushes it removes.
    auto named = std::make_shared<PushOutcome>();
    recordPush(router_->pushNamed(QStringLiteral("orderDetail"), {{"id", "s 9"}}, {{"status", "hazır"}}), named);
    // Named parameters arrive raw and are encoded into the location: the space becomes %20 and ı
    // becomes %C4%B1. The page gets them decoded again.
    EXPECT_EQ(router_->location(), "/orders/detail/s%209?status=haz%C4%B1r");
    EXPECT_EQ(shownText(), "id=s 9 status=hazır record=yok");
    router_->go(QStringLiteral("/reports"));
    EXPECT_TRUE(named->isDone);
    // The pop on the bottom page left no entry, while each later pop settles once more on the page
    // it uncovers.
    EXPECT_EQ(takeSettled(),
              "/ /customers /customers/detail/c%C3%A7-7?status=borclu /customers/edit/7 "
              "/customers/detail/c%C3%A7-7?status=borclu /customers /orders/detail/s%209?status=haz%C4%B1r /reports");
}

TEST_F(RouterTest, APushMeetsTheSameGuardsAndUnknownPathsLeadHome) {
    signIn(UserRole::cashier);
    router_->go(QStringLiteral("/customers"));

    // A cashier may not see reports: the push lands on home and ends at once.
    const auto reports = push(QStringLiteral("/reports"));
    EXPECT_TRUE(reports->isDone);
    EXPECT_EQ(router_->location(), "/");

    struct Case {
        const char* location;
        const char* expected;
    };
    for (const Case& item : std::vector<Case>{{"/yok", "/"},
                                               {"/customers/detail/", "/"},
                                               {"/sales/history", "/"},  // a route whose page is not registered
                                               {"/settings/about", "/settings/about"}}) {
        SCOPED_TRACE(item.location);
        // Back to /customers before each case, so that the location checked below comes from this
        // push and not from the case before.
        router_->go(QStringLiteral("/customers"));
        const auto outcome = push(QString::fromLatin1(item.location));
        EXPECT_EQ(router_->location(), item.expected);
    }
    // A go() puts a route's page under it only where the guard lets the user in.
    router_->go(QStringLiteral("/settings/about"));
    EXPECT_EQ(router_->depth(), 2);
    signIn(UserRole::cashier, {"sales:view"});
    EXPECT_EQ(router_->location(), "/");

    users_->setState(std::nullopt);
    const auto signedOut = push(QStringLiteral("/customers/detail/3"));
    EXPECT_EQ(router_->location(), "/login");
    router_->pushNamed(QStringLiteral("boyle-bir-ad-yok"));
    EXPECT_EQ(router_->location(), "/login");
}

TEST_F(RouterTest, APushOutlivingTheRouterEndsWithoutAResult) {
    signIn(UserRole::owner);
    router_->go(QStringLiteral("/customers"));
    const auto pending = push(QStringLiteral("/customers/detail/1"));
    settled_.reset();
    router_.reset();
    container_.reset();
    // Destroying the router does not resume the coroutine on the spot; it ends with an invalid
    // QVariant once events are processed.
    EXPECT_FALSE(pending->isDone);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pending->isDone);
    EXPECT_FALSE(pending->result.isValid());
}

}  // namespace
}  // namespace korvala
