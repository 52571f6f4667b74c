/*
 * Turns a location into a stack of pages: resolve runs the redirect until it lets a route through,
 * buildPage makes the widget, and settle shows the top entry and announces it. go builds the stack
 * anew with the parent pages beneath, push adds one entry whose wait record its caller awaits, and
 * pop takes the top entry off. Each of them settles the stack before resuming a waiting pusher,
 * because that code runs on the spot and may navigate again.
 */
#include "config/router.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/errors.h"

namespace korvala {

namespace {

// More hops than any rule of the redirect needs: a longer chain is a loop.
constexpr int kMaxRedirects = 8;

bool isAlwaysShown(const RouteDefinition& route) {
    return route.pattern == QStringLiteral("/") || route.pattern == QStringLiteral("/login");
}

// What stands where a route's page is not there yet, or could not be built.
QWidget* neutralPage(const QString& text = {}) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("routerNeutralPage"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(text.isEmpty() ? QStringLiteral("Korvala") : text, page);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    layout->addWidget(title);
    return page;
}

}  // namespace

Router::Router(RouteRedirect redirect, QObject* parent)
    : QObject(parent),
      redirect_(std::move(redirect)),
      isReporting_(qEnvironmentVariableIsSet("KORVALA_RUNNER_REPORT")),
      stack_(new QStackedWidget),
      stackGuard_(stack_) {
    stack_->setObjectName(QStringLiteral("routerStack"));
    // Stands until the first location settles, so the window is never blank while it waits.
    startPage_ = neutralPage();
    stack_->addWidget(startPage_);
}

Router::~Router() {
    std::vector<Entry> gone = std::exchange(entries_, {});
    // The pushers resume from the event loop, never inside this destructor.
    for (Entry& entry : gone) {
        if (!entry.wait) continue;
        // The timer's context is the application and the lambda owns a share of the record, so
        // this works after the router is gone.
        QTimer::singleShot(0, QCoreApplication::instance(), [wait = entry.wait] { complete(wait, QVariant()); });
    }
    delete stackGuard_.data();
}

void Router::registerPage(const QString& pattern, PageFactory factory) {
    if (!routeWithPattern(pattern)) throw ArgumentError(QStringLiteral("route_unknown: ") + pattern);
    factories_[pattern] = std::move(factory);
}

const Router::PageFactory* Router::pageFactory(const QString& pattern) const {
    const auto found = factories_.find(pattern);
    return found == factories_.end() ? nullptr : &found->second;
}

void Router::setShellFactory(ShellFactory factory) { shellFactory_ = std::move(factory); }

void Router::start() { go(QStringLiteral("/")); }

bool Router::hasPage(const RouteDefinition& route) const {
    return route.shellIndex >= 0 || isAlwaysShown(route) || factories_.count(route.pattern) != 0;
}

// An answer of none, or of the same location, ends the chain. If "/orders" is sent to "/login" and
// that is let through, the second hop returns "/login" without the caller's record. A location
// without a page that is not moved on, or eight moves in a row, ends in the login route, taken
// from the table without asking the redirect.
RouteState Router::resolve(const QString& asked, std::any extra) const {
    QString location = asked;
    for (int hop = 0; hop < kMaxRedirects; ++hop) {
        std::optional<RouteState> match = matchRoute(location);
        const bool isAvailable = match && hasPage(*match->route);
        const std::optional<QString> next = redirect_(location, isAvailable ? &match->route->guard : nullptr);
        if (!next || *next == location) {
            if (!isAvailable) break;
            // The caller's record is for the page it asked for, not for where it was sent.
            if (hop == 0) match->extra = std::move(extra);
            return *match;
        }
        location = *next;
    }
    qWarning().noquote() << "[Router] no way to a page from" << asked;
    return *matchRoute(QStringLiteral("/login"));
}

// The shell is made for the first branch and again after replaceStack dropped it. If the factory
// yields no widget, buildPage treats the branch like an ordinary page and the next branch asks
// again.
QWidget* Router::ensureShell() {
    if (!shellWidget_) {
        shell_ = shellFactory_(stack_);
        shellWidget_ = shell_ ? shell_->shellWidget() : nullptr;
        if (shellWidget_) stack_->addWidget(shellWidget_);
    }
    return shellWidget_;
}

QWidget* Router::buildPage(const RouteState& state) {
    if (state.route->shellIndex >= 0 && shellFactory_) {
        if (QWidget* shell = ensureShell()) {
            shell_->showBranch(state);
            return shell;
        }
    }
    QWidget* page = nullptr;
    if (const PageFactory* factory = pageFactory(state.route->pattern)) {
        // A factory that throws costs its own view, not the navigation: the entry still goes on
        // the stack with a neutral page. One that returns null ends the same way.
        try {
            page = (*factory)(state);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[Router] page of" << state.location << "failed:" << error.what();
            page = neutralPage(QStringLiteral("Sayfa açılamadı."));
        }
    }
    if (!page) page = neutralPage();
    stack_->addWidget(page);
    return page;
}

Router::Entry Router::makeEntry(RouteState state) {
    Entry entry;
    // Built before the move, as buildPage reads the state that the next line empties.
    entry.page = buildPage(state);
    entry.state = std::move(state);
    return entry;
}

void Router::go(const QString& location, std::any extra) {
    if (!stackGuard_) return;
    RouteState target = resolve(location, std::move(extra));
    // For "/settings/data/contacts" the chain becomes "/settings", "/settings/data",
    // "/settings/data/contacts", bottom first. A parent the redirect would move is left out, but
    // the walk goes on to that parent's own parent.
    std::vector<RouteState> chain{std::move(target)};
    // The pages a route stands on, each only where its own guard lets the user in.
    for (const RouteDefinition* under = routeWithPattern(chain.front().route->parent); under;
         under = routeWithPattern(under->parent)) {
        if (!hasPage(*under) || redirect_(under->pattern, &under->guard)) continue;
        std::optional<RouteState> state = matchRoute(under->pattern);
        if (state) chain.insert(chain.begin(), std::move(*state));
    }
    std::vector<Entry> next;
    // The old entries still stand while these pages are built, so ensureShell can hand back the
    // existing shell for the new bottom entry.
    for (RouteState& state : chain) next.push_back(makeEntry(std::move(state)));
    replaceStack(std::move(next));
}

void Router::replaceStack(std::vector<Entry> next) {
    std::vector<Entry> gone = std::exchange(entries_, std::move(next));
    // The old and the new bottom entry may hold the same shell widget, so it is spared in the loop
    // and dropped afterwards if the new stack does not start with it.
    const bool keepsShell = !entries_.empty() && shellWidget_ && entries_.front().page == shellWidget_;
    for (Entry& entry : gone) {
        if (entry.page && entry.page != shellWidget_) {
            stack_->removeWidget(entry.page);
            // Deferred, as the navigation may come from a signal of this very page.
            entry.page->deleteLater();
        }
    }
    if (!keepsShell && shellWidget_) {
        stack_->removeWidget(shellWidget_);
        shellWidget_->deleteLater();
        shellWidget_ = nullptr;
        shell_ = nullptr;
    }
    settle();
    for (Entry& entry : gone) {
        if (entry.wait) complete(entry.wait, QVariant());
    }
}

std::shared_ptr<Router::PushWait> Router::pushEntry(const QString& location, std::any extra) {
    if (!stackGuard_) return nullptr;
    RouteState target = resolve(location, std::move(extra));
    // A branch lives in the one shell at the bottom of the stack.
    if (target.route->shellIndex >= 0 || entries_.empty()) {
        go(target.location, std::move(target.extra));
        return nullptr;
    }
    Entry entry = makeEntry(std::move(target));
    entry.wait = std::make_shared<PushWait>();
    std::shared_ptr<PushWait> wait = entry.wait;
    entries_.push_back(std::move(entry));
    settle();
    return wait;
}

QCoro::Task<QVariant> Router::push(QString location, std::any extra) {
    // pushEntry announces the location, and a slot may close the entry before the await; the
    // record is then done and the coroutine does not suspend. `wait` keeps the record alive after
    // the entry is gone.
    const std::shared_ptr<PushWait> wait = pushEntry(location, std::move(extra));
    if (!wait) co_return QVariant();
    PushAwaiter awaiter{wait.get()};
    co_await awaiter;
    co_return wait->result;
}

QCoro::Task<QVariant> Router::pushNamed(QString name, QMap<QString, QString> pathParameters,
                                        QMap<QString, QString> queryParameters, std::any extra) {
    const std::optional<QString> location = locationOfNamed(name, pathParameters, queryParameters);
    // No such route: the redirect sends it where an unknown path goes.
    const std::shared_ptr<PushWait> wait =
        pushEntry(location.value_or(QStringLiteral("/unknown-route/") + name), std::move(extra));
    if (!wait) co_return QVariant();
    PushAwaiter awaiter{wait.get()};
    co_await awaiter;
    co_return wait->result;
}

void Router::pop(QVariant result) {
    if (!stackGuard_) return;
    if (!canPop()) {
        qDebug().noquote() << "[Router] pop on the first page ignored";
        return;
    }
    // The top page cannot be the shell here: a branch row has no parent and is not pushed, so it
    // stands at the bottom.
    Entry top = std::move(entries_.back());
    entries_.pop_back();
    if (top.page) {
        stack_->removeWidget(top.page);
        top.page->deleteLater();
    }
    settle();
    if (top.wait) complete(top.wait, std::move(result));
}

void Router::refresh() {
    if (!stackGuard_) return;
    for (const Entry& entry : entries_) {
        const bool isAvailable = hasPage(*entry.state.route);
        const std::optional<QString> next = redirect_(entry.state.location, isAvailable ? &entry.state.route->guard : nullptr);
        if (next && *next != entry.state.location) {
            // Return at once, since go replaces the entries this loop runs over.
            go(*next);
            return;
        }
    }
}

QString Router::location() const { return entries_.empty() ? QString() : entries_.back().state.location; }

// Points into the entry vector, so it is valid until the next navigation.
const RouteState* Router::current() const { return entries_.empty() ? nullptr : &entries_.back().state; }

QWidget* Router::currentPage() const { return entries_.empty() ? nullptr : entries_.back().page.data(); }

void Router::settle() {
    if (entries_.empty()) return;
    const Entry& top = entries_.back();
    if (top.page) stack_->setCurrentWidget(top.page);
    if (QWidget* start = std::exchange(startPage_, nullptr)) {
        stack_->removeWidget(start);
        start->deleteLater();
    }
    // The shell shows the branch again when the pages above it close.
    if (shellWidget_ && top.page == shellWidget_) shell_->showBranch(top.state);
    // A copy, since a slot of locationSettled may navigate and so remove the entry `top` refers
    // to.
    const QString settled = top.state.location;
    qDebug().noquote() << "[Router] route" << settled;
    if (isReporting_) {
        QTextStream out(stdout);
        out << "route " << settled << Qt::endl;
    }
    emit locationSettled(settled);
}

void Router::complete(const std::shared_ptr<PushWait>& wait, QVariant result) {
    // The flag is set and the handle taken out before resuming, so a second call has nothing to
    // do. Without a waiter yet, the result stays in the record for await_ready to find.
    if (wait->isDone) return;
    wait->isDone = true;
    wait->result = std::move(result);
    if (auto handle = std::exchange(wait->waiter, {})) handle.resume();
}

}  // namespace korvala
