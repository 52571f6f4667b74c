// The orders tab on 20 000 orders of three lines, legacy and core, offscreen at 1280×720: the
// first build (first page laid out and painted) beside the bare first-page read and the paint
// of the same picture; the rebuild after one order's status change beside the bare read of that
// order; scrolling 2 000 cards, reporting the longest frame. Prints the ratios and the goals.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <chrono>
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
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "presentation/pages/orders/orders_list_view.h"
#include "presentation/pages/orders_page.h"
#include "providers/order_providers.h"
#include "providers/order_repository_providers.h"

namespace korvala {
namespace {

const int kOrders = bench::sizedForRun(20'000);
const int kScrolled = bench::sizedForRun(2'000);
constexpr int kCustomers = 1'000;
constexpr int kProducts = 200;

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) { seed(); }

    // Twelve orders a day, so groups hold several cards.
    void seed() { bench::seedOrders(*this, {kOrders, kCustomers, kProducts, 23, 7'200'000}); }
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

// Until the list shows cards; a page that never does is a broken bench.
void settleShown(OrdersPage& page) {
    for (int round = 0; round < 10'000; ++round) {
        QApplication::processEvents();
        if (page.body()->currentWidget() == page.list() && page.rows()->rowCount() > 0) return;
    }
    std::abort();
}

std::unique_ptr<OrdersPage> shownPage(ProviderContainer& container) {
    auto page = std::make_unique<OrdersPage>(container);
    page->resize(1280, 720);
    page->show();
    settleShown(*page);
    return page;
}

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* watched) : watched_(watched) { watched_->installEventFilter(this); }
    ~PaintCounter() override { watched_->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }

private:
    QWidget* watched_;
};

// A page built, shown, laid out and painted by its window's own first paint, as the user first
// sees it, with nothing painted again after: the bare side paints the same picture once. Gives
// the paints the list took.
int buildPage(ProviderContainer& container, std::unique_ptr<OrdersPage>& page) {
    page = std::make_unique<OrdersPage>(container);
    const PaintCounter counter(page->list()->viewport());
    page->resize(1280, 720);
    page->show();
    settleShown(*page);
    // The chips show their counts on the first picture too.
    const auto isDrawn = [&] { return counter.paints > 0 && orders_page::countOf(page->statusCounts(), orders_page::kAllStatus) > 0; };
    for (int round = 0; !isDrawn(); ++round) {
        if (round == 10'000) std::abort();
        QApplication::processEvents();
    }
    return counter.paints;
}

void BM_FirstBuild(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    int paints = 0;
    for (auto _ : state) {
        container.invalidate(ordersControllerProvider.notifier);
        std::unique_ptr<OrdersPage> page;
        paints += buildPage(container, page);
    }
    state.counters["list_paints"] = double(paints) / double(std::max<std::int64_t>(1, state.iterations()));
}

// The first build beside its floor in the same iteration: the page's read, with the chips'
// counts or without them, and one paint of the same picture (the page the build left), each done
// bare. Without the counts the floor is the goal's own (the bare read plus painting), taken in
// the same iterations so that the machine's drift falls on both sides alike. The last page goes
// before the next build, as the plain figure's page goes at the end of its iteration.
void BM_FirstBuildBesideFloor(benchmark::State& state, bool isCore, bool withCounts) {
    ProviderContainer& container = *shop(isCore).container;
    const auto orders = container.read(orderRepositoryProvider);
    std::unique_ptr<OrdersPage> built;
    bench::runPaired(
        state, std::string(withCounts ? "first_build_floor/" : "first_build_paired/") + (isCore ? "core" : "legacy"),
        [&] {
            built.reset();
            container.invalidate(ordersControllerProvider.notifier);
            buildPage(container, built);
        },
        [&] {
            OrderListFilter filter;
            filter.pageSize = OrdersController::kPageSize;
            benchmark::DoNotOptimize(orders->findFiltered(filter));
            if (withCounts) benchmark::DoNotOptimize(orders->getStatusCounts(OrderStatusCountQuery{}));
            benchmark::DoNotOptimize(built->grab());
        });
    built.reset();
}

void BM_BareFirstPage(benchmark::State& state, bool isCore) {
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    for (auto _ : state) {
        OrderListFilter filter;
        filter.pageSize = OrdersController::kPageSize;
        benchmark::DoNotOptimize(orders->findFiltered(filter));
    }
}

// The same first picture painted again, with nothing to read.
void BM_Paint(benchmark::State& state, bool isCore) {
    const auto page = shownPage(*shop(isCore).container);
    for (auto _ : state) benchmark::DoNotOptimize(page->grab());
}

// One order's new status reaching the shown list, as the controller shows it before storing:
// the list read again into groups, the counts, and the one card drawn again.
void BM_Rebuild(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    container.invalidate(ordersControllerProvider.notifier);
    const auto page = shownPage(container);
    const auto controller = container.read(ordersControllerProvider.notifier);
    std::vector<OrderEntity> orders = controller->requiredOrders().items();
    int changedRows = 0;
    const QMetaObject::Connection watching =
        QObject::connect(page->rows(), &QAbstractItemModel::dataChanged, [&changedRows](const QModelIndex& top, const QModelIndex& bottom) {
            changedRows += bottom.row() - top.row() + 1;
        });
    int resets = 0;
    const QMetaObject::Connection resetting =
        QObject::connect(page->rows(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    bool flip = false;
    for (auto _ : state) {
        orders[1].status = flip ? QStringLiteral("ready") : QStringLiteral("preparing");
        flip = !flip;
        controller->setOrdersData(orders);
        QApplication::processEvents();
    }
    QObject::disconnect(watching);
    QObject::disconnect(resetting);
    // Only the changed card (and its day's header, whose total may move) is drawn again.
    if (resets > 0 || changedRows > 2 * int(state.iterations())) std::abort();
    state.counters["rows_per_change"] = double(changedRows) / double(std::max<std::int64_t>(1, state.iterations()));
}

void BM_BareOrderRead(benchmark::State& state, bool isCore) {
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(orders->findById(QStringLiteral("ord-%1").arg(kOrders - 2)));
}

// The further page the scrolling brings at 2 000 cards.
void BM_BarePageAt2000(benchmark::State& state, bool isCore) {
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    for (auto _ : state) {
        OrderListFilter filter;
        filter.pageSize = OrdersController::kPageSize;
        filter.offset = kScrolled;
        benchmark::DoNotOptimize(orders->findFiltered(filter));
    }
}

// The chip counts, read after every new list.
void BM_BareCounts(benchmark::State& state, bool isCore) {
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(orders->getStatusCounts(OrderStatusCountQuery{}));
}

// 2 000 cards loaded page by page, then scrolled through a third of a screen at a time, further
// pages loading as the end nears; the longest frame counts.
void BM_Scroll(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    double longest = 0.0;
    double longestPlain = 0.0;
    double longestLoading = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        container.invalidate(ordersControllerProvider.notifier);
        const auto page = shownPage(container);
        const auto controller = container.read(ordersControllerProvider.notifier);
        while (controller->loadedCount() < kScrolled) {
            auto task = controller->loadNextPage();
            while (!task.isReady()) QApplication::processEvents();
        }
        QScrollBar* bar = page->list()->verticalScrollBar();
        // The list lays itself out a batch at a time: wait until its length holds still.
        for (int still = 0, last = -1; still < 5; ++still) {
            QApplication::processEvents();
            if (bar->maximum() != last) still = 0;
            last = bar->maximum();
        }
        bar->setValue(0);
        QApplication::processEvents();
        const int steps = bar->maximum() / 240 + 1;
        state.counters["frames"] = steps;
        state.ResumeTiming();
        for (int step = 0; step < steps; ++step) {
            const int rowsBefore = page->rows()->rowCount();
            const auto start = std::chrono::steady_clock::now();
            bar->setValue(bar->value() + 240);
            QApplication::processEvents();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, ms);
            // Apart: the frames that brought a further page, and the plain scrolling ones.
            if (page->rows()->rowCount() != rowsBefore) {
                longestLoading = std::max(longestLoading, ms);
            } else {
                longestPlain = std::max(longestPlain, ms);
            }
        }
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["longest_plain_ms"] = longestPlain;
    state.counters["longest_loading_ms"] = longestLoading;
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("first_build/page/" + db).c_str(), BM_FirstBuild, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("first_build/bare/" + db).c_str(), BM_BareFirstPage, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("first_build/paint/" + db).c_str(), BM_Paint, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("first_build_floor/" + db).c_str(), BM_FirstBuildBesideFloor, isCore, true)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("first_build_paired/" + db).c_str(), BM_FirstBuildBesideFloor, isCore, false)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("rebuild/page/" + db).c_str(), BM_Rebuild, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("rebuild/bare/" + db).c_str(), BM_BareOrderRead, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("counts/bare/" + db).c_str(), BM_BareCounts, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("page_at_2000/bare/" + db).c_str(), BM_BarePageAt2000, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("scroll_2000/page/" + db).c_str(), BM_Scroll, isCore)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

void printRatios() {
    std::printf("\n%-28s %10s %10s %10s %8s %s\n", "figure", "page ms", "bare ms", "paint ms", "ratio", "goal");
    for (const auto& [name, time] : bench::medians()) {
        const auto slash = name.find("/page/");
        if (slash == std::string::npos || name.rfind("scroll", 0) == 0) continue;
        const auto other = [&](const char* kind) {
            std::string key = name;
            key.replace(slash, 6, std::string("/") + kind + "/");
            const auto found = bench::medians().find(key);
            return found == bench::medians().end() ? 0.0 : found->second;
        };
        const double bare = other("bare");
        const double paint = other("paint");
        const bool isFirst = name.rfind("first_build", 0) == 0;
        std::printf("%-28s %10.3f %10.3f %10.3f %8.2f %s\n", name.c_str(), time, bare, paint,
                    time / std::max(1e-9, bare + paint), isFirst ? "<= 2x (bare + paint), <= 50 ms" : "<= 16 ms");
    }
    // The reported run is each figure's last call; the calls before it only sized it.
    for (const char* figure : {"first_build_paired/", "first_build_floor/"}) {
        const bool isGoal = std::string(figure) == "first_build_paired/";
        for (const char* db : {"legacy", "core"}) {
            const std::string name = figure + std::string(db);
            const auto ratios = bench::pairedRatios().find(name);
            const auto floor = bench::pairedRatios().find(name + " bare_ms");
            if (ratios == bench::pairedRatios().end() || floor == bench::pairedRatios().end()) continue;
            std::printf("%-28s %10.3f %10.3f %-34s %8.2f%s\n", name.c_str(), ratios->second.back() * floor->second.back(),
                        floor->second.back(), isGoal ? "(read and one paint, bare)" : "(read, counts and one paint, bare)",
                        ratios->second.back(), isGoal ? " <= 2x" : "");
        }
    }
    std::printf("scroll_2000: longest frame in the counters above; goal <= 32 ms\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    korvala::registerAll();
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
