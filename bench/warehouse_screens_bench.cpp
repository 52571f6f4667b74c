// The warehouse screens offscreen, legacy and core: the details page of a warehouse with 20 000
// movements from its first build to its first paint beside the bare movement read; one search
// keystroke to the painted list beside filtering the same rows alone; the warehouses tab with 50
// warehouses built and painted beside the bare warehouse read. Prints the ratios and the goals.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "presentation/controllers/warehouse_screens_model.h"
#include "presentation/pages/warehouse_details_page.h"
#include "presentation/widgets/hazelnut/warehouses_tab_view.h"
#include "providers/hazelnut_providers.h"

namespace korvala {
namespace {

// The seeding loops and the checks that abort a round read the same two counts, so a smaller run
// still expects exactly the rows it wrote.
const int kMovements = bench::sizedForRun(20'000);
const int kWarehouses = bench::sizedForRun(50);
const QSize kScreen(1280, 720);

// A shop whose file is filled by plain SQL in the constructor, before a provider reads it. The
// rows go straight into the database of the chosen engine, so both engines measure the same data.
struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) {
        SqliteConnection& file = core ? *core->targetDb() : manager->getDatabase();
        inOneTransaction([&] {
            // The legacy file's own main warehouse goes: the tab shows exactly the seeded ones.
            file.execute(QStringLiteral("DELETE FROM warehouses"));
            // Stock cycles through 0 to 19 500 kg and so stays below the 20 000 kg capacity;
            // warehouse 41 gets 500 * 1 = 500 kg and an average of 48 + 6 = 54.
            for (int w = 0; w < kWarehouses; ++w) {
                file.execute(QStringLiteral("INSERT INTO warehouses (id, name, location, capacity_kg, current_stock_kg, "
                                            "average_rendiment, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                             {QStringLiteral("w%1").arg(w), QStringLiteral("Çarşamba Silosu %1").arg(w),
                              QStringLiteral("Sanayi Mah. No: %1").arg(w), 20000.0, 500.0 * (w % 40), 48.0 + w % 7,
                              QStringLiteral("2025-09-01T09:00:00.000"), QStringLiteral("2025-09-01T09:00:00.000")});
            }
            // The six kinds take turns through i % 6 below; a kind added here needs that divisor
            // changed with it.
            static const char* kinds[] = {"ESCROW_IN", "SALE_OUT", "TRANSFER_OUT", "PURCHASE_IN", "TRANSFER_IN", "RETURN_OUT"};
            // Every movement belongs to 'w1', the second warehouse seeded above, and that is the
            // id the benchmarks open. The warehouse and both rendiment values are literals, which
            // leaves six parameters to bind.
            SqliteStatement row = file.prepare(QStringLiteral(
                "INSERT INTO warehouse_hazelnut_movements (id, warehouse_id, movement_type, quantity_kg, rendiment, "
                "balance_kg_after, average_rendiment_after, description, created_at) VALUES (?, 'w1', ?, ?, 51.5, ?, 51.5, ?, ?)"));
            for (int i = 0; i < kMovements; ++i) {
                row.bind(1, QStringLiteral("m%1").arg(i));
                row.bind(2, QString::fromLatin1(kinds[i % 6]));
                // Quantities run from 100 to 999 kg and then repeat: movement 950 gets 150 kg.
                row.bind(3, 100.0 + i % 900);
                row.bind(4, 5000.0 + i);
                row.bind(5, QStringLiteral("İrsaliye %1 Işıklı Fındık Fabrikası").arg(i));
                // Movements lie one minute apart, so number 60 comes an hour after the first. The
                // index is widened before the multiplication because a 32-bit product would
                // overflow from i = 35 792 on.
                row.bind(6, Timestamp::fromLocal(2025, 9, 1, 8).plusMilliseconds(std::int64_t{i} * 60'000).toLocalIso());
                row.step();
                // The one prepared statement serves all rows: it has to be reset after each step,
                // and all six values are bound again on the next turn.
                row.reset();
            }
        });
    }
    // Invalidates the warehouse list and the three reads kept for w1, so that the next page or tab
    // cannot be served from an earlier round's result. A further provider read by those screens
    // would have to be added here.
    void dropReads() {
        container->invalidate(warehousesProvider);
        warehouseDetailProvider.invalidate(*container, QStringLiteral("w1"));
        warehouseMovementsProvider.invalidate(*container, QStringLiteral("w1"));
        warehouseEscrowsProvider.invalidate(*container, QStringLiteral("w1"));
    }
};

// Named here so that main can hand over a callback that clears the map.
std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }
Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

// Each round reads the file again, as a page opened anew does.
void BM_PageFirstPaint(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    for (auto _ : state) {
        state.PauseTiming();
        own.dropReads();
        state.ResumeTiming();
        WarehouseDetailsPage page(*own.container, QStringLiteral("w1"));
        page.resize(kScreen);
        // The rows have to be in the model without an event loop having run. A page still empty at
        // this point would paint fast and give a flattering figure, so the run stops instead.
        if (page.movementModel()->rowCount() != kMovements) std::abort();
        // grab() renders the widget into a pixmap without showing it, which forces the layout and
        // the paint to happen here and not in a later event.
        benchmark::DoNotOptimize(page.grab());
    }
}
// The repository is fetched before the loop, so a round holds just the read, the building of the
// entities and their release.
void BM_MovementsRead(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const std::shared_ptr<IHazelnutRepository> repository = own.container->read(hazelnutRepositoryProvider);
    for (auto _ : state) {
        const std::vector<WarehouseHazelnutMovementEntity> rows = repository->getWarehouseMovements(QStringLiteral("w1"));
        if (static_cast<int>(rows.size()) != kMovements) std::abort();
    }
}

// Gives a different text on each consecutive call, so setText always has a real change to report.
// The number wraps at 997: calls 1 and 998 both give "ışıklı 1".
QString query(int typed) { return QStringLiteral("ışıklı %1").arg(typed % 997); }

// One page serves all rounds. It is built and painted once before the clock starts, so a round
// holds the filter and the repaint but not the first build.
void BM_Keystroke(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    WarehouseDetailsPage page(*own.container, QStringLiteral("w1"));
    page.resize(kScreen);
    page.grab();
    int typed = 0;
    for (auto _ : state) {
        page.movementSearch()->setText(query(++typed));
        // Only the list's viewport is drawn, within the round itself; without the grab the repaint
        // would wait for an event loop that never runs here.
        benchmark::DoNotOptimize(page.movementList()->viewport()->grab());
    }
}
// The filter alone, over the same w1 movements and the same sequence of queries as the keystroke
// figure.
void BM_Filter(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const warehouse_screens::MovementSearchIndex index(own.container->read(warehouseMovementsProvider.of(QStringLiteral("w1"))));
    // One call with another word comes first, which keeps any work done only on the first search
    // out of the rounds.
    benchmark::DoNotOptimize(index.matching(QStringLiteral("ALL"), QStringLiteral("ilk")));
    int typed = 0;
    for (auto _ : state) benchmark::DoNotOptimize(index.matching(QStringLiteral("ALL"), query(++typed)));
}

// Works like the details page figure: cached reads are dropped off the clock, then building,
// painting and destroying the tab are timed. The card count guards against timing a tab that is
// not filled yet.
void BM_TabFirstPaint(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    for (auto _ : state) {
        state.PauseTiming();
        own.dropReads();
        state.ResumeTiming();
        WarehousesTabView tab(*own.container);
        tab.resize(kScreen);
        if (static_cast<int>(tab.cards().size()) != kWarehouses) std::abort();
        benchmark::DoNotOptimize(tab.grab());
    }
}
void BM_WarehousesRead(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const std::shared_ptr<IHazelnutRepository> repository = own.container->read(hazelnutRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(repository->getWarehouses());
}

// The two names of a pair differ only in their middle part, as in "keystroke/controller/core" and
// "keystroke/bare/core". printRatios also picks the goal by how the name begins, so a renamed
// figure may need a change there.
void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        // Nanoseconds, as the paired figures read them.
        benchmark::RegisterBenchmark(("details_first_paint/controller/" + db).c_str(), BM_PageFirstPaint, isCore);
        benchmark::RegisterBenchmark(("details_first_paint/bare/" + db).c_str(), BM_MovementsRead, isCore);
        benchmark::RegisterBenchmark(("keystroke/controller/" + db).c_str(), BM_Keystroke, isCore);
        benchmark::RegisterBenchmark(("keystroke/bare/" + db).c_str(), BM_Filter, isCore);
        benchmark::RegisterBenchmark(("tab_first_paint/controller/" + db).c_str(), BM_TabFirstPaint, isCore);
        benchmark::RegisterBenchmark(("tab_first_paint/bare/" + db).c_str(), BM_WarehousesRead, isCore);
    }
}

void printRatios() {
    std::printf("\n%-28s %12s %10s %8s\n", "figure", "screen ms", "bare ms", "s/bare");
    for (const bench::PairedFigure& pair : bench::controllerBarePairs()) {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        const bool isKeystroke = pair.name.rfind("keystroke", 0) == 0;
        const double goal = isKeystroke ? 30.0 : 200.0;
        // The goal is held against the screen's own time, not the ratio: 45 ms misses for a
        // keystroke but passes for a first paint.
        std::printf("%-28s %12.3f %10.3f %8.2f%s\n", pair.name.c_str(), pair.controllerMs, pair.bareMs,
                    pair.controllerMs / pair.bareMs, pair.controllerMs > goal ? "  GOAL MISSED" : "");
    }
    std::printf("goals: a search keystroke to the painted list <= 30 ms, a first build to the first paint (the details page\n"
                "of 20 000 movements, the tab of 50 warehouses) <= 200 ms; bare: the repository read, or the filter alone\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the default must be set
    // before that. A platform the caller has already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvala::registerAll();
    // The benchmarks must be registered before this call. The last argument releases the seeded
    // shops.
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
