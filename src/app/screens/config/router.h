#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <any>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/provider.h"

class QStackedWidget;

namespace korvala {

// Who may open a route. The rule itself is the redirect's (it knows users and rights).
struct RouteGuard {
    enum class Kind {
        publicPath,   // anyone; a signed-in user is sent home
        signedIn,     // any signed-in user
        permission,   // the permission code below
        adminRole,    // the admin, owner and sysadmin roles
    };
    Kind kind = Kind::signedIn;
    QString permission;
    bool operator==(const RouteGuard&) const = default;
};

struct RouteDefinition {
    QString pattern;  // "/customers/detail/:id"
    QString name;     // for push by name; empty when the route has none
    RouteGuard guard;
    int shellIndex = -1;  // the shell's tab for a branch, else -1
    QString parent;       // the page a go() puts under this one; empty for a top page
};

// Every route of the application, in match order (literal routes before parameter ones).
const std::vector<RouteDefinition>& routeTable();
const RouteDefinition* routeNamed(const QString& name);
const RouteDefinition* routeWithPattern(const QString& pattern);

// What a page is opened with.
struct RouteState {
    QString location;  // as asked, with its query: "/orders?status=ready"
    QString path;      // "/orders"
    const RouteDefinition* route = nullptr;
    QMap<QString, QString> pathParameters;   // percent-decoded
    QMap<QString, QString> queryParameters;  // percent-decoded; unknown keys kept
    std::any extra;                          // a record handed over by the caller, or empty
};

// The route of `location` with its parameters; none for a path no route has (an empty :id
// segment matches nothing). Pure.
std::optional<RouteState> matchRoute(const QString& location);
// The location of a named route: parameters put in place (percent-encoded), then the query.
// None when the name is unknown or a parameter is missing.
std::optional<QString> locationOfNamed(const QString& name, const QMap<QString, QString>& pathParameters,
                                       const QMap<QString, QString>& queryParameters = {});

// Where a navigation must go instead, or none to let it through. `guard` is null for a
// location without a page. See route_redirect.h for the rule the application uses.
using RouteRedirect = std::function<std::optional<QString>(const QString& location, const RouteGuard* guard)>;

// The frame the shell's branches stand in: one widget, kept while a branch is at the bottom
// of the stack and deleted with the stack otherwise.
class RouterShell {
public:
    virtual ~RouterShell() = default;
    virtual QWidget* shellWidget() = 0;
    // Called each time a branch location settles.
    virtual void showBranch(const RouteState& state) = 0;
};

// Navigation by paths over a QStackedWidget: one page per entry, the top one shown.
//
// Pages: each screen's owner registers the factory of its route's page before the first
// navigation (`router.registerPage("/reports", factory)`); a route without a page counts as
// unknown. The shell's branches ("/", "/sales", "/orders", "/customers", "/products") are
// shown in the shell, which takes their pages from `pageFactory`. "/" and "/login" always
// show, as a neutral page until theirs is registered.
//
// Every navigation, push included, passes the redirect until it lets the location through;
// `refresh` runs it again over the stack (the session or the gate changed). Each settled
// location is announced (`locationSettled`) and, with KORVALA_RUNNER_REPORT set, printed
// as "route <location>". Main thread only.
class Router final : public QObject {
    Q_OBJECT
public:
    // Builds the page of a route; the router owns it (parent set) and deletes it when the
    // entry leaves the stack.
    using PageFactory = std::function<QWidget*(const RouteState& state)>;
    using ShellFactory = std::function<RouterShell*(QWidget* parent)>;

    explicit Router(RouteRedirect redirect, QObject* parent = nullptr);
    ~Router() override;

    // The stack to place in the window; deleted with the router unless its parent went first.
    // Once the stack is gone, navigation does nothing.
    QStackedWidget* widget() const { return stack_; }

    // `pattern` is a route's pattern ("/customers/edit/:id"); ArgumentError for none. A later
    // registration replaces the earlier one.
    void registerPage(const QString& pattern, PageFactory factory);
    const PageFactory* pageFactory(const QString& pattern) const;
    void setShellFactory(ShellFactory factory);

    // The first location: "/" (the redirect sends someone signed out to "/login").
    void start();
    // Replaces the stack with the location (and the page its route stands on).
    void go(const QString& location, std::any extra = {});
    // Puts the location on top; ends with pop()'s result when that entry closes, with none
    // when it is removed otherwise or the router ends. A shell branch location is a go() and
    // ends at once. The result carries nothing of the router: it may outlive it.
    QCoro::Task<QVariant> push(QString location, std::any extra = {});
    // push() of a named route; a name or parameter that does not fit leads where an unknown
    // path does.
    QCoro::Task<QVariant> pushNamed(QString name, QMap<QString, QString> pathParameters = {},
                                    QMap<QString, QString> queryParameters = {}, std::any extra = {});
    // Closes the top entry with `result`; nothing when it is the only one.
    void pop(QVariant result = {});
    // Whether a previous page exists.
    bool canPop() const { return entries_.size() > 1; }
    // Runs the redirect again over each entry; the first one it moves leads to a go().
    void refresh();

    // The settled location; empty before the first navigation.
    QString location() const;
    const RouteState* current() const;
    QWidget* currentPage() const;
    int depth() const { return static_cast<int>(entries_.size()); }

signals:
    void locationSettled(const QString& location);

private:
    struct PushWait {
        QVariant result;
        bool isDone = false;
        std::coroutine_handle<> waiter;
    };
    struct PushAwaiter {
        PushWait* wait;
        bool await_ready() const noexcept { return wait->isDone; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wait->waiter = handle; }
        void await_resume() const noexcept {}
    };
    struct Entry {
        RouteState state;
        QPointer<QWidget> page;
        std::shared_ptr<PushWait> wait;
    };

    RouteState resolve(const QString& location, std::any extra) const;
    bool hasPage(const RouteDefinition& route) const;
    Entry makeEntry(RouteState state);
    QWidget* buildPage(const RouteState& state);
    QWidget* ensureShell();
    void replaceStack(std::vector<Entry> next);
    std::shared_ptr<PushWait> pushEntry(const QString& location, std::any extra);
    void releaseEntries(std::vector<Entry> gone, bool keepsShell);
    void settle();
    static void complete(const std::shared_ptr<PushWait>& wait, QVariant result);

    const RouteRedirect redirect_;
    const bool isReporting_;
    QStackedWidget* const stack_;
    // The window may delete the stack first.
    QPointer<QWidget> stackGuard_;
    std::map<QString, PageFactory> factories_;
    ShellFactory shellFactory_;
    QPointer<QWidget> startPage_;
    QPointer<QWidget> shellWidget_;
    RouterShell* shell_ = nullptr;
    std::vector<Entry> entries_;
};

namespace router_detail {
// Made with the providers: the redirect reads the session.
std::shared_ptr<Router> createRouter(Ref& ref);
}  // namespace router_detail

inline const Provider<Router> routerProvider{QStringLiteral("routerProvider"), router_detail::createRouter};

}  // namespace korvala
