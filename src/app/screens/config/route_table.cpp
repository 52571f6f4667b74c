/*
 * Holds the application's routes in one static table and translates between location strings and
 * its rows, in both directions. Matching splits a path into segments and hands back the first row
 * that fits, with decoded parameters; building a location fills a named row's pattern with encoded
 * ones. Rows name their parent by pattern text, so renaming a pattern means changing its children
 * too. The table is built once and then constant, so pointers to its rows stay valid.
 */
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "config/router.h"

namespace korvala {

namespace {

using Kind = RouteGuard::Kind;

RouteGuard anyone() { return {Kind::publicPath, {}}; }
RouteGuard signedIn() { return {Kind::signedIn, {}}; }
RouteGuard needs(const char* code) { return {Kind::permission, QString::fromLatin1(code)}; }

// `parent` must be the exact pattern of another row: a text that fits none silently ends the chain
// of pages below the route. The defaults make a top page outside the shell.
RouteDefinition route(const char* pattern, const char* name, RouteGuard guard, const char* parent = "",
                      int shellIndex = -1) {
    return {QString::fromLatin1(pattern), QString::fromLatin1(name), std::move(guard), shellIndex,
            QString::fromLatin1(parent)};
}

// Order decides between rows of equal length: "/customers/edit/collect" fits both
// "/customers/edit/:id" and "/customers/:id/collect", and the earlier edit row takes it with id
// "collect". Guards are not inherited: "/customers/:id/collect" asks for payments:record while its
// parent asks for customers:view.
std::vector<RouteDefinition> buildTable() {
    return {
        route("/", "home", signedIn(), "", 0),
        route("/login", "login", anyone()),
        route("/login/form", "login-form", anyone(), "/login"),
        route("/register", "register", anyone()),
        route("/forgot-password", "forgot-password", anyone()),
        route("/onboarding", "onboarding", anyone()),
        route("/onboarding/business", "onboardingBusiness", anyone(), "/onboarding"),
        route("/onboarding/admin", "onboardingAdmin", anyone(), "/onboarding"),
        route("/onboarding/success", "onboardingSuccess", anyone(), "/onboarding"),
        route("/onboarding/bootstrap", "onboardingBootstrap", anyone(), "/onboarding"),
        route("/sales", "", signedIn(), "", 1),
        route("/sales/history", "", signedIn(), "/sales"),
        route("/sales/detail/:id", "", signedIn(), "/sales"),
        route("/orders", "", needs("orders:view"), "", 2),
        route("/orders/detail/:id", "orderDetail", needs("orders:view"), "/orders"),
        route("/orders/new", "orderCreation", needs("orders:create"), "/orders"),
        route("/customers", "", needs("customers:view"), "", 3),
        route("/customers/add", "customerAdd", needs("customers:create"), "/customers"),
        route("/customers/edit/:id", "customerEdit", needs("customers:edit"), "/customers"),
        route("/customers/detail/:id", "customerDetail", needs("customers:view"), "/customers"),
        route("/customers/:id/collect", "customerCollect", needs("payments:record"), "/customers"),
        route("/products", "", needs("inventory:view"), "", 4),
        route("/products/add", "productAdd", needs("inventory:adjust"), "/products"),
        route("/products/edit/:id", "productEdit", needs("inventory:adjust"), "/products"),
        route("/products/warehouses/:id", "warehouseDetail", needs("inventory:view"), "/products"),
        route("/reports", "reports", needs("reports:view")),
        route("/reports/messages", "reportMessages", needs("reports:view"), "/reports"),
        route("/calculators", "calculators", signedIn()),
        route("/settings", "", needs("settings:view")),
        route("/settings/about", "about", needs("settings:view"), "/settings"),
        route("/settings/catalog", "catalogSettings", needs("inventory:adjust"), "/settings"),
        route("/settings/label-templates", "labelTemplates", needs("settings:printer"), "/settings"),
        route("/settings/gib-invoices", "gibInvoices", needs("payments:record"), "/settings"),
        route("/settings/catalog-import", "catalogImportWizard", needs("settings:database"), "/settings"),
        route("/settings/business", "businessInfo", needs("settings:receipt"), "/settings"),
        route("/settings/account", "account", signedIn(), "/settings"),
        route("/settings/users", "userManagement", needs("settings:users"), "/settings"),
        route("/admin", "admin", {Kind::adminRole, {}}),
        route("/admin/audit", "auditCenter", {Kind::adminRole, {}}, "/admin"),
        route("/admin/recovery", "recoveryCenter", {Kind::adminRole, {}}, "/admin"),
        route("/hardware", "", needs("settings:printer")),
        route("/settings/backups", "backups", needs("settings:database"), "/settings"),
        route("/settings/notifications", "notificationSettings", needs("settings:finance"), "/settings"),
        route("/settings/support", "support", needs("settings:view"), "/settings"),
        route("/settings/data", "dataTransfer", needs("settings:database"), "/settings"),
        route("/settings/data/contacts", "contactImport", needs("settings:database"), "/settings/data"),
    };
}

// The root has no segments; without the early return the split would give one empty segment. A
// trailing slash counts: "/sales/" gives "sales" and "", so it does not fit the one-segment
// "/sales".
QStringList segmentsOf(const QString& path) {
    if (path == QStringLiteral("/")) return {};
    return path.mid(1).split(QLatin1Char('/'));
}

bool isParameter(const QString& segment) { return segment.startsWith(QLatin1Char(':')); }

}  // namespace

const std::vector<RouteDefinition>& routeTable() {
    static const std::vector<RouteDefinition> table = buildTable();
    return table;
}

const RouteDefinition* routeNamed(const QString& name) {
    // Several rows have an empty name, so without this check an empty request would find the first
    // of them, "/sales".
    if (name.isEmpty()) return nullptr;
    for (const RouteDefinition& item : routeTable()) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

const RouteDefinition* routeWithPattern(const QString& pattern) {
    // The empty parent of a top page arrives here, and null ends the caller's walk up the parents.
    if (pattern.isEmpty()) return nullptr;
    for (const RouteDefinition& item : routeTable()) {
        if (item.pattern == pattern) return &item;
    }
    return nullptr;
}

// For "/orders/detail/a%2Fb?tab=1#x" the fragment goes first, then the query is cut off, which
// leaves route orderDetail, id "a/b" and tab "1". `location` keeps the whole text as asked, and
// `path` stays encoded.
std::optional<RouteState> matchRoute(const QString& location) {
    QString rest = location.section(QLatin1Char('#'), 0, 0);
    const qsizetype queryStart = rest.indexOf(QLatin1Char('?'));
    const QString path = queryStart < 0 ? rest : rest.left(queryStart);
    // A relative path or an empty string fits nothing; segmentsOf relies on the leading slash it
    // drops.
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    // Split before decoding, so an encoded "/" stays inside its segment.
    QStringList segments = segmentsOf(path);
    for (QString& segment : segments) segment = QUrl::fromPercentEncoding(segment.toUtf8());
    for (const RouteDefinition& item : routeTable()) {
        const QStringList pattern = segmentsOf(item.pattern);
        if (pattern.size() != segments.size()) continue;
        QMap<QString, QString> parameters;
        bool isMatch = true;
        for (qsizetype i = 0; i < pattern.size() && isMatch; ++i) {
            if (isParameter(pattern[i])) {
                // Tested after decoding, so "%20" counts as empty too. The stored value keeps its
                // surrounding spaces.
                isMatch = !segments[i].trimmed().isEmpty();
                parameters.insert(pattern[i].mid(1), segments[i]);
            } else {
                isMatch = pattern[i] == segments[i];
            }
        }
        if (!isMatch) continue;
        RouteState state;
        state.location = location;
        state.path = path;
        state.route = &item;
        state.pathParameters = std::move(parameters);
        if (queryStart >= 0) {
            const QUrlQuery query(rest.mid(queryStart + 1));
            // A repeated key keeps its last value, as insert overwrites: "?a=1&a=2" gives a = "2".
            for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) state.queryParameters.insert(key, value);
        }
        return state;
    }
    return std::nullopt;
}

std::optional<QString> locationOfNamed(const QString& name, const QMap<QString, QString>& pathParameters,
                                       const QMap<QString, QString>& queryParameters) {
    const RouteDefinition* item = routeNamed(name);
    if (!item) return std::nullopt;
    QStringList parts;
    for (const QString& segment : segmentsOf(item->pattern)) {
        if (!isParameter(segment)) {
            parts << segment;
            continue;
        }
        const QString value = pathParameters.value(segment.mid(1));
        // An absent key reads as an empty string, so missing and blank parameters end alike;
        // matchRoute would refuse such a location as well.
        if (value.trimmed().isEmpty()) return std::nullopt;
        // Encoding keeps a "/" of the value inside one segment: id "a/b" makes
        // "/orders/detail/a%2Fb", which matchRoute decodes back.
        parts << QString::fromUtf8(QUrl::toPercentEncoding(value));
    }
    // The home route has no parts and comes out as "/".
    QString location = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (!queryParameters.isEmpty()) {
        QUrlQuery query;
        for (auto item = queryParameters.begin(); item != queryParameters.end(); ++item) {
            // QUrlQuery takes its items as already percent-encoded, so a literal "%41" in a value
            // would read back as "A"; encoded here it goes in as "%2541" and survives.
            query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(item.key())),
                               QString::fromUtf8(QUrl::toPercentEncoding(item.value())));
        }
        location += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    }
    return location;
}

}  // namespace korvala
