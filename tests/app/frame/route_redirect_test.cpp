#include <gtest/gtest.h>

#include <QStringList>

#include "config/router.h"
#include "domain/models/auth_user.h"
#include "presentation/controllers/route_redirect.h"

namespace korvala {
namespace {

AuthUser userWithRole(UserRole role, QStringList permissions = {}) {
    AuthUser user;
    user.id = QStringLiteral("u-") + userRoleName(role);
    user.name = userRoleLabel(role);
    user.role = role;
    user.permissions = std::move(permissions);
    return user;
}

// What the redirect does with a location, through the route table as the router uses it:
// "." lets it through, "/" sends home, "L" to the sign-in page.
QString outcome(const AuthUser* user, bool isGateOpen, const QString& location) {
    const std::optional<RouteState> match = matchRoute(location);
    const std::optional<QString> next = routeRedirect(user, isGateOpen, location, match ? &match->route->guard : nullptr);
    if (!next) return QStringLiteral(".");
    if (*next == QStringLiteral("/login")) return QStringLiteral("L");
    return *next;
}

// One of each kind: a permission of every category, the any-user routes, the admin page,
// the public and the gate paths, and a path no route has.
const QStringList kLocations{
    "/customers",                 // customers:view
    "/orders/detail/7",           // orders:view
    "/products/add",              // inventory:adjust
    "/reports",                   // reports:view
    "/customers/3/collect",       // payments:record
    "/sales",                     // any signed-in user
    "/hardware",                  // settings:printer (administration)
    "/settings/catalog-import",   // settings:database (administration)
    "/admin",
    "/calculators?tab=randiman",
    "/login",
    "/register",
    "/onboarding/business",
    "/yok/boyle-bir-sayfa",
};

struct RoleRow {
    const char* who;
    std::optional<AuthUser> user;
    QString gateClosed;  // one outcome per location above
    QString gateOpen;
};

TEST(RouteRedirectTest, EveryRoleAgainstEveryKindOfRouteWithTheGateOnAndOff) {
    const std::vector<RoleRow> rows{
        {"owner", userWithRole(UserRole::owner), "..........////", "........../../"},
        {"sysadmin", userWithRole(UserRole::sysadmin), "///./.....////", "///./...../../"},
        {"admin", userWithRole(UserRole::admin), "..........////", "........../../"},
        {"manager", userWithRole(UserRole::manager), ".......//.////", ".......//./../"},
        {"cashier", userWithRole(UserRole::cashier), ".///...//.////", ".///...//./../"},
        {"staff", userWithRole(UserRole::staff), ".////..//.////", ".////..//./../"},
        {"nobody", std::nullopt, "LLLLLLLLLL...L", "LLLLLLLLLL...L"},
        // An own list replaces the role's defaults, both ways.
        {"cashier with own list", userWithRole(UserRole::cashier, {"sales:view", "orders:view"}),
         "/.///.///.////", "/.///.///./../"},
    };
    for (const RoleRow& row : rows) {
        SCOPED_TRACE(row.who);
        for (const bool isGateOpen : {false, true}) {
            QString seen;
            for (const QString& location : kLocations) seen += outcome(row.user ? &*row.user : nullptr, isGateOpen, location);
            EXPECT_EQ(seen, isGateOpen ? row.gateOpen : row.gateClosed) << "gate " << (isGateOpen ? "open" : "closed");
        }
    }
}

TEST(RouteRedirectTest, BadPathsStillMeetTheGuards) {
    const AuthUser cashier = userWithRole(UserRole::cashier);
    struct Case {
        const char* location;
        const AuthUser* user;
        QString expected;
    };
    const std::vector<Case> cases{
        {"/customers/detail/", &cashier, "/"},               // empty :id is no route
        {"/customers/detail/%20", &cashier, "/"},            // nor is a blank one
        {"/orders?status=hazir&bilinmeyen=1", &cashier, "/"},  // unknown keys do not get round the guard
        {"/orders?status=hazir", nullptr, "L"},
        {"/%72eports", nullptr, "L"},                        // encoded letters name the same route
        {"/%72eports", &cashier, "/"},
        {"/register?x=1", &cashier, "/"},
        {"reports", &cashier, "/"},                          // not a path at all
        {"", nullptr, "L"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.location);
        EXPECT_EQ(outcome(item.user, false, QString::fromUtf8(item.location)), item.expected);
    }
}

TEST(RouteTableTest, MatchesParametersQueriesAndNames) {
    const std::optional<RouteState> collect = matchRoute(QStringLiteral("/customers/c%2F42/collect?from=detail#x"));
    ASSERT_TRUE(collect);
    EXPECT_EQ(collect->route->name, "customerCollect");
    EXPECT_EQ(collect->pathParameters.value("id"), "c/42");  // an encoded "/" stays in its segment
    EXPECT_EQ(collect->queryParameters.value("from"), "detail");
    EXPECT_EQ(collect->path, "/customers/c%2F42/collect");

    const std::optional<RouteState> orders = matchRoute(QStringLiteral("/orders?status=haz%C4%B1r"));
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->route->shellIndex, 2);
    EXPECT_EQ(orders->queryParameters.value("status"), "hazır");

    // Literal routes win over parameter ones of the same length.
    EXPECT_EQ(matchRoute(QStringLiteral("/customers/add"))->route->name, "customerAdd");
    EXPECT_EQ(matchRoute(QStringLiteral("/customers/edit/9"))->route->name, "customerEdit");

    EXPECT_EQ(locationOfNamed(QStringLiteral("customerEdit"), {{"id", "ç 1/2"}}),
              QStringLiteral("/customers/edit/%C3%A7%201%2F2"));
    EXPECT_EQ(matchRoute(*locationOfNamed(QStringLiteral("customerEdit"), {{"id", "ç 1/2"}}))->pathParameters.value("id"),
              "ç 1/2");
    EXPECT_EQ(locationOfNamed(QStringLiteral("calculators"), {}, {{"tab", "randiman"}}), "/calculators?tab=randiman");
    EXPECT_EQ(locationOfNamed(QStringLiteral("customerEdit"), {}), std::nullopt);
    EXPECT_EQ(locationOfNamed(QStringLiteral("yok"), {}), std::nullopt);

    // Every name is unique and every parent is a route.
    QStringList names;
    for (const RouteDefinition& route : routeTable()) {
        SCOPED_TRACE(route.pattern.toStdString());
        if (!route.name.isEmpty()) {
            EXPECT_FALSE(names.contains(route.name));
            names << route.name;
        }
        if (!route.parent.isEmpty()) {
            EXPECT_NE(routeWithPattern(route.parent), nullptr);
        }
        EXPECT_EQ(matchRoute(route.pattern.contains(':') ? QString(route.pattern).replace(":id", "5") : route.pattern)->route,
                  &route);
    }
}

}  // namespace
}  // namespace korvala
