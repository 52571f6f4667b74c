// The home page on a year of a busy shop, legacy and core: 100 000 sales, 20 000 orders and
// 100 000 products. From the tab shown to the first paint with figures, beside the eight bare
// dashboard queries of the same run (each also on its own); and the figures rebuilt after a
// sync pass that changed one sale, beside the same bare queries. Prints the ratios and goals.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <QStackedWidget>
#include <cstdio>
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
#include "infrastructure/sync_v4/sync_state.h"
#include "platform/sqlite.h"
#include "presentation/controllers/dashboard_controller.h"
#include "presentation/pages/home_page.h"
#include "providers/dashboard_providers.h"

namespace korvala {
namespace {

// Times the home page and the bare dashboard queries against one seeded shop per engine, so that
// the page's own cost shows as a ratio. main registers the benchmarks for both engines and hands
// printRatios to the runner, which works from the medians by benchmark name. The page benchmarks
// and the query benchmarks draw on the same provider container of a shop. BM_Rebuild writes to
// that shop's database, so its last change stays in place for whatever runs later on the same
// engine. The names built in registerAll and those looked up in printRatios must stay equal,
// letter for letter.
const int kSales = bench::sizedForRun(100'000);
const int kOrders = bench::sizedForRun(20'000);
const int kProducts = bench::sizedForRun(100'000);
constexpr int kCustomers = 1'000;
// The LL suffixes matter: the year is 31 536 000 000 ms, which does not fit in 32 bits.
constexpr std::int64_t kYearMs = 365LL * 86'400'000LL;

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) {
        // Must run before seedSales, whose stock update only touches product rows that already
        // exist and which inserts none itself. At 20 000 orders the last value spaces them 1 576
        // 800 ms apart, about 26 minutes.
        bench::seedOrders(*this, {kOrders, kCustomers, kProducts, 29, kYearMs / kOrders});
        seedSales();
    }
    // The test on core chooses the database here and, in the methods below, the SQL and the value
    // types too. A statement written for one engine must not reach the other, as the column names
    // and money units differ.
    SqliteConnection& db() { return core ? *core->targetDb() : manager->getDatabase(); }

    // A year of sales up to now, one line each, the latest today; a few products run low.
    void seedSales() {
        SqliteConnection& c = db();
        // One transaction around all inserts; without it SQLite would commit every statement
        // separately and seeding would take far longer.
        SqliteTransaction transaction(c);
        // Core keeps money in whole cents (4000), legacy in currency units (40). The core
        // statement has three parameters and the legacy one four, because legacy also fills
        // updated_at.
        SqliteStatement sale = c.prepare(
            core ? QStringLiteral("INSERT INTO sales (id, receipt_no, subtotal_cents, total_cents, paid_cents, debt_cents, created_at) "
                                  "VALUES (?, ?, 4000, 4000, 4000, 0, ?)")
                 : QStringLiteral("INSERT INTO sales (id, receipt_no, total_amount, paid_amount, payment_method, created_at, updated_at) "
                                  "VALUES (?, ?, 40, 40, 'cash', ?, ?)"));
        SqliteStatement line = c.prepare(
            core ? QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, vat_rate, "
                                  "total_cents) VALUES (?, ?, ?, ?, 'Fındık', 4000, 1, 4000)")
                 : QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, subtotal, "
                                  "created_at) VALUES (?, ?, ?, 'Fındık', 1, 40, 40, ?)"));
        // Read once, so that all sales are spaced from the same instant however long the inserts
        // take.
        const Timestamp now = SystemClock::instance().now();
        for (int i = 0; i < kSales; ++i) {
            const QString id = QStringLiteral("sale-%1").arg(i, 8, 10, QChar(u'0'));
            // With 100 000 sales the step is 315 360 ms, about 274 sales a day. Sale 0 lies
            // exactly 365 days back and the last one 315 360 ms, a little over five minutes,
            // before now.
            const Timestamp at = now.plusMilliseconds(-(kYearMs / kSales) * (kSales - i));
            const SqliteValue stored = core ? SqliteValue(at.epochMilliseconds()) : SqliteValue(at.toLocalIso());
            // The modulo keeps the index within the catalogue. With 100 000 sales and as many
            // products, each product is sold once.
            const QString product = bench::barcodeOf(i % kProducts);
            sale.bind(1, id).bind(2, QStringLiteral("R-%1").arg(i)).bind(3, stored);
            if (!core) sale.bind(4, stored);
            sale.step();
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // both statements are reset before the next round.
            sale.reset();
            line.bind(1, id + QStringLiteral("-1")).bind(2, id).bind(3, product);
            // The fourth parameter differs by engine: the barcode in core, created_at in legacy.
            line.bind(4, core ? SqliteValue(product) : stored);
            line.step();
            line.reset();
        }
        // Picks every 5000th rowid: 20 products when the rowids run from 1 to 100 000.
        c.execute(core ? QStringLiteral("UPDATE products SET stock_quantity = 2 WHERE rowid % 5000 = 0")
                       : QStringLiteral("UPDATE products SET quantity = 2 WHERE rowid % 5000 = 0"));
        transaction.commit();
        // Comes after the load so that the query planner's statistics describe the full tables,
        // not empty ones.
        c.execute(QStringLiteral("ANALYZE"));
    }
    // A sync pass brought a new total for one sale.
    void changeOneSale(int round) {
        // The total alternates, so two successive rounds write different values: round 1 stores
        // 4001 cents or 40.01, round 2 goes back to 4000 or 40.0. The id is padded to eight digits
        // exactly as in seedSales; with any other format the update would match no row and change
        // nothing.
        db().execute(core ? QStringLiteral("UPDATE sales SET total_cents = ? WHERE id = ?")
                          : QStringLiteral("UPDATE sales SET total_amount = ? WHERE id = ?"),
                     {core ? SqliteValue(std::int64_t{4000 + round % 2}) : SqliteValue(40.0 + (round % 2) / 100.0),
                      QStringLiteral("sale-%1").arg(kSales - 1, 8, 10, QChar(u'0'))});
    }
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

std::shared_ptr<IDashboardRepository> repositoryOf(bool isCore) {
    return shop(isCore).container->read(dashboardRepositoryProvider);
}

// The page as the shell builds it, without the router: nothing is opened here.
HomePageOptions benchOptions(std::shared_ptr<StateController<SyncState>> sync = nullptr) {
    HomePageOptions options;
    // Null for BM_FirstPaint, which needs no sync; BM_Rebuild passes the controller it drives
    // itself.
    options.sync = std::move(sync);
    return options;
}

// Until the body shows figures; a page that never does is a broken bench.
void settleShown(HomePage& page) {
    // The limit counts passes of the event loop, not time. Both conditions are needed: the stack
    // must have switched to the data view and the metrics must be there.
    for (int round = 0; round < 10'000; ++round) {
        QApplication::processEvents();
        if (page.body()->currentWidget() == page.dataView() && page.metrics()) return;
    }
    std::abort();
}

void BM_FirstPaint(benchmark::State& state, bool isCore) {
    // Fetched ahead of the loop, so any work done to provide the shop stays out of the timing.
    ProviderContainer& container = *shop(isCore).container;
    for (auto _ : state) {
        // Drops the dashboard value of the previous round; otherwise a new page could show figures
        // without reading them again.
        container.invalidate(dashboardProvider);
        HomePage page(container, benchOptions());
        page.resize(1280, 720);
        page.show();
        settleShown(page);
        // Grabbing renders the widget into a pixmap, so the painting is done within the timed part
        // even with no screen.
        benchmark::DoNotOptimize(page.grab());
        state.PauseTiming();
        // The reload after the first frame belongs to the next figure, not this one.
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        state.ResumeTiming();
    }
}

// Registered under two names, first_paint/bare and rebuild/bare, so each page figure is compared
// with a median of its own.
void BM_BareQueries(benchmark::State& state, bool isCore) {
    const auto repository = repositoryOf(isCore);
    for (auto _ : state) {
        benchmark::DoNotOptimize(repository->getTodaySummary());
        benchmark::DoNotOptimize(repository->getWeeklyTrend());
        benchmark::DoNotOptimize(repository->getTopProducts(5));
        benchmark::DoNotOptimize(repository->getCategoryShares());
        benchmark::DoNotOptimize(repository->getRecentSales(5));
        benchmark::DoNotOptimize(repository->getLowStockProducts(5, 5));
        benchmark::DoNotOptimize(repository->getOrderSummary());
        benchmark::DoNotOptimize(repository->getRecentOrders(5));
    }
}

// The number is an index into kQueryNames, so the cases must keep that order: 2 is top_products
// and runs getTopProducts. The limits repeat those of BM_BareQueries, which keeps the single
// figures comparable with the sum.
void BM_OneQuery(benchmark::State& state, bool isCore, int which) {
    const auto repository = repositoryOf(isCore);
    for (auto _ : state) {
        switch (which) {
            case 0: benchmark::DoNotOptimize(repository->getTodaySummary()); break;
            case 1: benchmark::DoNotOptimize(repository->getWeeklyTrend()); break;
            case 2: benchmark::DoNotOptimize(repository->getTopProducts(5)); break;
            case 3: benchmark::DoNotOptimize(repository->getCategoryShares()); break;
            case 4: benchmark::DoNotOptimize(repository->getRecentSales(5)); break;
            case 5: benchmark::DoNotOptimize(repository->getLowStockProducts(5, 5)); break;
            case 6: benchmark::DoNotOptimize(repository->getOrderSummary()); break;
            default: benchmark::DoNotOptimize(repository->getRecentOrders(5)); break;
        }
    }
}

// One sale changed by a pass that then ends in success: the page reads and shows again.
void BM_Rebuild(benchmark::State& state, bool isCore) {
    Shop& s = shop(isCore);
    auto sync = std::make_shared<StateController<SyncState>>(SyncState{});
    HomePage page(*s.container, benchOptions(sync));
    page.resize(1280, 720);
    page.show();
    settleShown(page);
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Written while the clock is stopped: the figure covers the page's reaction, not the
        // database update.
        s.changeOneSale(++round);
        SyncState syncing;
        syncing.status = SyncStatus::syncing;
        // Each round ends on success, so the state has to leave it first; otherwise the next
        // success would not be a change from syncing.
        sync->setState(syncing);
        // Taken after the syncing state is set, so that only what follows the success can count as
        // a new result.
        const auto before = page.controller().state().shown;
        state.ResumeTiming();
        SyncState done;
        done.status = SyncStatus::success;
        done.lastSyncedCount = 1;
        sync->setState(done);
        QApplication::processEvents();
        // A single event pass has to bring the new figures. If the shown value is still the old
        // one, the run stops instead of timing a repaint of old data.
        if (page.controller().state().shown == before) std::abort();
        benchmark::DoNotOptimize(page.grab());
    }
}

// A further query needs an entry here, a case in BM_OneQuery, a call in BM_BareQueries and a
// higher loop bound in registerAll.
const char* const kQueryNames[] = {"today_summary", "weekly_trend", "top_products",  "category_shares",
                                   "recent_sales",  "low_stock",    "order_summary", "recent_orders"};

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("first_paint/page/" + db).c_str(), BM_FirstPaint, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("first_paint/bare/" + db).c_str(), BM_BareQueries, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("rebuild/page/" + db).c_str(), BM_Rebuild, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("rebuild/bare/" + db).c_str(), BM_BareQueries, isCore)->Unit(benchmark::kMillisecond);
        for (int which = 0; which < 8; ++which) {
            benchmark::RegisterBenchmark(("query/" + std::string(kQueryNames[which]) + "/" + db).c_str(), BM_OneQuery, isCore, which)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

void printRatios() {
    // A name without a median, for example one left out by a command-line filter, gives 0.0, so a
    // zero in the table means not measured.
    const auto figure = [](const std::string& name) {
        const auto found = bench::medians().find(name);
        return found == bench::medians().end() ? 0.0 : found->second;
    };
    std::printf("\n%-28s %10s %10s %8s %s\n", "figure", "page ms", "bare ms", "ratio", "goal");
    for (const char* db : {"legacy", "core"}) {
        const std::string suffix = std::string("/") + db;
        const double firstPage = figure("first_paint/page" + suffix);
        const double firstBare = figure("first_paint/bare" + suffix);
        const double rebuildPage = figure("rebuild/page" + suffix);
        const double rebuildBare = figure("rebuild/bare" + suffix);
        // The floor avoids a division by zero when the bare figure is absent.
        const double firstRatio = firstPage / std::max(1e-9, firstBare);
        const double rebuildRatio = rebuildPage / std::max(1e-9, rebuildBare);
        // Both goals must hold: 280 ms against 200 ms is 1.40x and passes, while 320 ms against
        // 300 ms is only 1.07x but is marked MISSED for exceeding 300 ms.
        std::printf("%-28s %10.3f %10.3f %8.2f %s%s\n", ("first_paint" + suffix).c_str(), firstPage, firstBare, firstRatio,
                    "<= 300 ms and <= 1.5x bare", firstPage > 300.0 || firstRatio > 1.5 ? "  MISSED" : "");
        std::printf("%-28s %10.3f %10.3f %8.2f %s%s\n", ("rebuild" + suffix).c_str(), rebuildPage, rebuildBare, rebuildRatio,
                    "<= 1.3x bare", rebuildRatio > 1.3 ? "  MISSED" : "");
        for (const char* query : kQueryNames) {
            std::printf("  %-26s %10.3f\n", (std::string(query) + suffix).c_str(), figure("query/" + std::string(query) + suffix));
        }
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so this must be
    // set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    korvala::registerAll();
    // The second callback empties the shops, which lets them be destroyed while the application
    // object still exists.
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
