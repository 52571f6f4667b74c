// The end-of-day page of a busy day (600 sales and 2 500 movements) inside a year of 100 000
// sales, on a legacy and on a routed core file: the page's first paint beside the bare closing
// report, the two in turn; "Tümünü Göster" to the painted list of every movement; and, after one
// more expense, the page's reload of the day beside the bare read of it, in turn. Each frame is
// the window's own paint, once. Prints every figure and ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>

#include "bench_end_of_day_shop.h"
#include "bench_window_paint.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "presentation/pages/end_of_day_movements_panel.h"
#include "presentation/pages/end_of_day_orders_and_receivables.h"
#include "presentation/pages/end_of_day_page.h"
#include "providers/end_of_day_providers.h"

namespace korvala {
namespace {

int expenseSerial = 0;

// One more expense of the day, written as the drawer would store it.
void addExpense(CashBenchShop& shop) {
    const QString id = QStringLiteral("bench-exp-%1").arg(++expenseSerial);
    const Timestamp at = Timestamp::fromLocal(2025, 3, 10, 17, 0);
    SqliteStatement insert = shop.db().prepare(
        shop.isCore ? QStringLiteral("INSERT INTO cash_expenses (id, amount_cents, category, description, expense_date, "
                                     "created_at) VALUES (?, 990, 'Çay', '', ?, ?)")
                    : QStringLiteral("INSERT INTO cash_expenses (id, amount, category, description, created_at, is_deleted) "
                                     "VALUES (?, 9.9, 'Çay', '', ?, 0)"));
    insert.bind(1, id);
    if (shop.isCore) {
        insert.bind(2, at.epochMilliseconds()).bind(3, at.epochMilliseconds());
    } else {
        insert.bind(2, at.toLocalIso());
    }
    insert.step();
}

// From nothing read to the page drawn at 1280×720: the day's report through its provider, the
// page built, its window's paint; beside it, in turn, the bare report.
void BM_FirstPaint(benchmark::State& state, bool isCore) {
    ProviderContainer& container = shop(isCore).container();
    const std::shared_ptr<EndOfDayRepository> repository = container.read(endOfDayRepositoryProvider);
    std::optional<EndOfDayPage> page;
    int paints = 0;
    bench::runPaired(
        state, std::string("first_paint/") + (isCore ? "core" : "legacy"),
        [&] {
            endOfDayReportProvider.invalidate(container, kDay);
            page.emplace(container, kDay);
            page->resize(1280, 720);
            page->show();
            paints = bench::paintQueued();
        },
        [&] { benchmark::DoNotOptimize(repository->getReport(kDay).movements.size()); },
        // Closing the page is not part of its first paint.
        [&] { page.reset(); });
    state.counters["paints"] = paints;
}

// "Tümünü Göster" pressed to every card laid out and the page painted again.
void BM_ShowAll(benchmark::State& state, bool isCore) {
    ProviderContainer& container = shop(isCore).container();
    EndOfDayPage page(container, kDay);
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    EndOfDayMovementsPanel& list = *page.operations()->movements();
    std::size_t cards = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.choose(MovementFilter::Key::all);
        QApplication::processEvents();
        state.ResumeTiming();
        list.showAll();
        bench::paintQueued();
        cards = list.cards().size();
    }
    state.counters["cards"] = static_cast<double>(cards);
}

// One more expense, then the page reads the day again and paints; beside it, in turn, the bare
// read of the day.
void BM_Rebuild(benchmark::State& state, bool isCore) {
    CashBenchShop& bench = shop(isCore);
    ProviderContainer& container = bench.container();
    const std::shared_ptr<EndOfDayRepository> repository = container.read(endOfDayRepositoryProvider);
    EndOfDayPage page(container, kDay);
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    addExpense(bench);
    int paints = 0;
    bench::runPaired(
        state, std::string("rebuild/") + (isCore ? "core" : "legacy"),
        [&] {
            page.refresh();
            paints = bench::paintQueued();
        },
        [&] { benchmark::DoNotOptimize(repository->getReport(kDay).movements.size()); }, [&] { addExpense(bench); });
    state.counters["paints"] = paints;
}

void registerAll() {
    // Each figure here times its bare read in turn with the page.
    static_cast<void>(&BM_BareReport);
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("first_paint/" + db).c_str(), BM_FirstPaint, isCore)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("show_all/page/" + db).c_str(), BM_ShowAll, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("rebuild/" + db).c_str(), BM_Rebuild, isCore)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
}

void printRatios() {
    std::printf("\nload %s\n%-24s %12s %12s %8s %s\n", qPrintable(bench::loadAverage()), "figure", "page ms", "bare ms", "ratio", "goal");
    const auto& figures = bench::medians();
    const auto paired = bench::printPairedRow;
    for (const std::string db : {"legacy", "core"}) {
        paired("first_paint/" + db, 300, 2, "<= 2x and <= 300 ms");
        const auto showAll = figures.find("show_all/page/" + db);
        if (showAll != figures.end()) {
            std::printf("%-24s %12.3f %12s %8s %s%s\n", ("show_all/" + db).c_str(), showAll->second, "-", "-", "<= 250 ms",
                        showAll->second <= 250 ? "" : "  MISSED");
        }
        paired("rebuild/" + db, 0, 1.5, "<= 1.5x");
    }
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
