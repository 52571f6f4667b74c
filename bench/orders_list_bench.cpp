// The orders list on 50 000 orders of three lines, legacy and core: the first page, a refresh
// keeping 200 rows, the status counts and a search keystroke ("ka", in customers' names), each beside the
// bare repository call and the raw statement; a page at offset 5 000 beside its raw statement
// (offset paging costs the offset's length). Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include "bench_catalogue.h"
#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_order_shop.h"
#include "bench_routed_shop.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "providers/order_providers.h"
#include "providers/order_repository_providers.h"

namespace korvala {
namespace {

// Times each orders list figure at up to three depths: through OrdersController, through the
// repository, and as plain SQL on the same database. registerAll gives the depths of one figure
// names that differ only in their middle part, and printRatios starts from the "raw" names to find
// the others. The shop of each engine is shared, so the controller benchmarks either invalidate
// the controller or settle it before they measure. Loads that finish through the event loop are
// waited for with settle, which also stops the run when a load ends without a value.
const int kOrders = bench::sizedForRun(50'000);
constexpr int kCustomers = 2'000;
constexpr int kProducts = 300;

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) { seed(); }

    void seed() { bench::seedOrders(*this, {kOrders, kCustomers, kProducts, 17, 60'000}); }

    // Gives the connection beneath the repository: the core's target database when the shop has a
    // core, otherwise the gateway's SQLite connection. The raw statements thus read the same rows
    // as the other two depths.
    SqliteConnection& raw() { return core ? *core->targetDb() : container->read(dbGatewayProvider)->sqliteConnection(); }
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

// Waits out a load that resumes through the event loop.
void settle(const OrdersController& controller) {
    while (controller.state().isLoading()) QCoreApplication::processEvents();
    // Loading has ended but there is no value, so the load failed; timing it would give a
    // meaningless figure.
    if (!controller.state().value()) std::abort();
}

// Takes a task of any result type and does not wait for it. Callers learn the outcome from the
// controller's own state, through settle or isLoadingMore.
template <class Task>
void finish(Task task) {
    benchmark::DoNotOptimize(task.isReady());
}

void BM_FirstPage(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    for (auto _ : state) {
        // Without this the provider would hand back the controller that is already loaded, and
        // nothing would be read.
        container.invalidate(ordersControllerProvider.notifier);
        settle(*container.read(ordersControllerProvider.notifier));
    }
}

// One function for the bare side of four figures: the limit, offset and search text given at
// registration decide which.
void BM_BarePage(benchmark::State& state, bool isCore, int limit, int offset, QString search) {
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    for (auto _ : state) {
        OrderListFilter filter;
        filter.pageSize = limit;
        filter.offset = offset;
        // An empty text leaves the search unset, so the filter asks for the plain list.
        if (!search.isEmpty()) filter.search = search;
        benchmark::DoNotOptimize(orders->findFiltered(filter));
    }
}

// The floor: the page's orders with their customers, then their lines, in two statements.
void BM_RawPage(benchmark::State& state, bool isCore, int limit, int offset, QString search) {
    SqliteConnection& db = shop(isCore).raw();
    // A row whose is_deleted is NULL counts as not deleted, hence the second test. The search
    // narrows by customer name through a subquery.
    const QString where = search.isEmpty()
                              ? QStringLiteral("(o.is_deleted = 0 OR o.is_deleted IS NULL)")
                              : QStringLiteral("(o.is_deleted = 0 OR o.is_deleted IS NULL) AND o.customer_id IN "
                                               "(SELECT id FROM customers WHERE name LIKE ?)");
    std::vector<SqliteValue> args;
    // The arguments must follow the order of the placeholders: the search pattern, if there is
    // one, then limit and offset. "ka" becomes "%ka%" and matches anywhere in a name.
    if (!search.isEmpty()) args.emplace_back(u'%' + search + u'%');
    args.emplace_back(static_cast<std::int64_t>(limit));
    args.emplace_back(static_cast<std::int64_t>(offset));
    for (auto _ : state) {
        // This text is the same in every iteration, so it goes through queryCached, while the line
        // query below is built anew from the ids found. The left join keeps orders whose customer
        // row is absent.
        const auto rows = db.queryCached(QStringLiteral("SELECT o.*, c.name AS customer_name FROM orders o LEFT JOIN "
                                                        "customers c ON c.id = o.customer_id WHERE ") +
                                             where + QStringLiteral(" ORDER BY o.created_at DESC LIMIT ? OFFSET ?"),
                                         args);
        std::vector<SqliteValue> ids;
        for (const SqliteRow& row : rows) ids.emplace_back(row.textOr(QStringLiteral("id")));
        // With no orders there are no lines to fetch, and the list of marks below assumes at least
        // one id.
        if (ids.empty()) continue;
        QString marks = QStringLiteral("?");
        // Adds one mark for each further id, so three ids give "?,?,?" and the marks match the
        // bound values in number.
        for (std::size_t i = 1; i < ids.size(); ++i) marks += QStringLiteral(",?");
        benchmark::DoNotOptimize(db.query(QStringLiteral("SELECT * FROM order_items WHERE order_id IN (") + marks + u')', ids));
    }
}

void BM_Counts(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    const auto controller = container.read(ordersControllerProvider.notifier);
    // Waits for the controller's first page, so that its load does not fall into the count's time.
    settle(*controller);
    for (auto _ : state) benchmark::DoNotOptimize(controller->getStatusCounts());
}

void BM_BareCounts(benchmark::State& state, bool isCore) {
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(orders->getStatusCounts({}));
}

void BM_RawCounts(benchmark::State& state, bool isCore) {
    SqliteConnection& db = shop(isCore).raw();
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.queryCached(
            QStringLiteral("SELECT status, COUNT(*) AS n FROM orders WHERE is_deleted = 0 OR is_deleted IS NULL GROUP BY status")));
    }
}

void BM_Keystroke(benchmark::State& state, bool isCore) {
    const auto controller = shop(isCore).container->read(ordersControllerProvider.notifier);
    settle(*controller);
    for (auto _ : state) {
        // The same text reloads too, as a keystroke that leaves it unchanged does.
        finish(controller->applySearch(QStringLiteral("ka")));
        // The wait is inside the time: a keystroke is measured until the list it asks for has
        // arrived.
        settle(*controller);
    }
    // Clears the search, because the controller stays in the shared container and later benchmarks
    // would otherwise find the filtered list.
    finish(controller->applySearch(QString()));
    settle(*controller);
}

void BM_RefreshKeeping200(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    // Starts from a new controller, so that rows loaded by an earlier benchmark do not count
    // towards the 200.
    container.invalidate(ordersControllerProvider.notifier);
    const auto controller = container.read(ordersControllerProvider.notifier);
    settle(*controller);
    // Adds one page at a time and waits for each before asking for the next. With pages of 25, the
    // size used on the bare side, seven pages follow the first.
    while (controller->loadedCount() < 200) {
        finish(controller->loadNextPage());
        while (controller->isLoadingMore()) QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        finish(controller->refresh(true));
        settle(*controller);
    }
    // The refreshed list must still have exactly 200 rows. A refresh that fell back to the first
    // page would be quicker, but it is not what this figure stands for.
    if (controller->requiredOrders().size() != 200) std::abort();
}

// The bare and raw sides of a figure take the same limit, offset and text, so they read the same
// page. The offset figure has no controller side, and refresh_200 compares with a single read of
// 200 rows.
void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("first_page/controller/" + db).c_str(), BM_FirstPage, isCore);
        benchmark::RegisterBenchmark(("first_page/bare/" + db).c_str(), BM_BarePage, isCore, 25, 0, QString());
        benchmark::RegisterBenchmark(("first_page/raw/" + db).c_str(), BM_RawPage, isCore, 25, 0, QString());
        benchmark::RegisterBenchmark(("offset_5000/bare/" + db).c_str(), BM_BarePage, isCore, 25, 5000, QString());
        benchmark::RegisterBenchmark(("offset_5000/raw/" + db).c_str(), BM_RawPage, isCore, 25, 5000, QString());
        benchmark::RegisterBenchmark(("counts/controller/" + db).c_str(), BM_Counts, isCore);
        benchmark::RegisterBenchmark(("counts/bare/" + db).c_str(), BM_BareCounts, isCore);
        benchmark::RegisterBenchmark(("counts/raw/" + db).c_str(), BM_RawCounts, isCore);
        benchmark::RegisterBenchmark(("keystroke/controller/" + db).c_str(), BM_Keystroke, isCore);
        benchmark::RegisterBenchmark(("keystroke/bare/" + db).c_str(), BM_BarePage, isCore, 25, 0, QStringLiteral("ka"));
        benchmark::RegisterBenchmark(("keystroke/raw/" + db).c_str(), BM_RawPage, isCore, 25, 0, QStringLiteral("ka"));
        benchmark::RegisterBenchmark(("refresh_200/controller/" + db).c_str(), BM_RefreshKeeping200, isCore);
        benchmark::RegisterBenchmark(("refresh_200/bare/" + db).c_str(), BM_BarePage, isCore, 200, 0, QString());
        benchmark::RegisterBenchmark(("refresh_200/raw/" + db).c_str(), BM_RawPage, isCore, 200, 0, QString());
    }
}

void printRatios() {
    std::printf("\n%-32s %12s %10s %10s %8s %8s\n", "figure", "controller", "bare ms", "raw ms", "c/bare", "c/raw");
    for (const auto& [name, time] : bench::medians()) {
        // Each row of the table starts from a raw figure; a figure whose raw side did not run is
        // not printed.
        const auto slash = name.find("/raw/");
        if (slash == std::string::npos) continue;
        std::string bare = name, wrapped = name;
        // "/raw/" is five characters long, so "counts/raw/core" becomes "counts/bare/core" and
        // "counts/controller/core".
        bare.replace(slash, 5, "/bare/");
        wrapped.replace(slash, 5, "/controller/");
        const auto foundBare = bench::medians().find(bare);
        const auto foundWrapped = bench::medians().find(wrapped);
        // Medians are kept in nanoseconds. A side that did not run counts as 0, so the offset
        // figure shows 0.000 for its controller and 0.00 for both ratios.
        const double bareMs = foundBare == bench::medians().end() ? 0.0 : foundBare->second / 1e6;
        const double wrappedMs = foundWrapped == bench::medians().end() ? 0.0 : foundWrapped->second / 1e6;
        // Cuts the "/raw" out of the name but keeps the slash after it: "counts/raw/core" is
        // printed as "counts/core".
        std::printf("%-32s %12.3f %10.3f %10.3f %8.2f %8.2f\n", name.substr(0, slash).append(name.substr(slash + 4)).c_str(),
                    wrappedMs, bareMs, time / 1e6, bareMs > 0 ? wrappedMs / bareMs : 0.0, wrappedMs / (time / 1e6));
    }
    // The goals are only printed as a reminder; nothing here compares the figures with them.
    std::printf("goals: first page <= 20 ms and <= 1.5x bare; counts <= 50 ms; keystroke <= 50 ms\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // The controllers need an event loop but no widgets, so the core application is enough and no
    // display platform is chosen.
    QCoreApplication app(argc, argv);
    korvala::registerAll();
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
