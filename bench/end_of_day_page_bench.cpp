// The end-of-day page of a busy day (600 sales and 2 500 movements) inside a year of 100 000
// sales, on a legacy and on a routed core file: the bare closing report beside the page's first
// paint; "Tümünü Göster" to the painted list of every movement; and, after one more expense,
// the page's reload of the day beside the bare read of it. Prints every figure and ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <cstdio>

#include "bench_end_of_day_shop.h"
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
// page built, one paint.
void BM_FirstPaint(benchmark::State& state, bool isCore) {
    ProviderContainer& container = shop(isCore).container();
    for (auto _ : state) {
        endOfDayReportProvider.invalidate(container, kDay);
        EndOfDayPage page(container, kDay);
        page.resize(1280, 720);
        page.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.grab());
    }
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
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.grab());
        cards = list.cards().size();
    }
    state.counters["cards"] = static_cast<double>(cards);
}

// One more expense, then the page reads the day again and paints; beside it the bare read.
void BM_Rebuild(benchmark::State& state, bool isCore, bool isPage) {
    CashBenchShop& bench = shop(isCore);
    ProviderContainer& container = bench.container();
    const std::shared_ptr<EndOfDayRepository> repository = container.read(endOfDayRepositoryProvider);
    std::optional<EndOfDayPage> page;
    if (isPage) {
        page.emplace(container, kDay);
        page->resize(1280, 720);
        page->show();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        state.PauseTiming();
        addExpense(bench);
        state.ResumeTiming();
        if (page) {
            page->refresh();
            QApplication::processEvents();
            benchmark::DoNotOptimize(page->grab());
        } else {
            benchmark::DoNotOptimize(repository->getReport(kDay).movements.size());
        }
    }
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("report/bare/" + db).c_str(), BM_BareReport, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("report/page/" + db).c_str(), BM_FirstPaint, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("show_all/page/" + db).c_str(), BM_ShowAll, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("rebuild/bare/" + db).c_str(), BM_Rebuild, isCore, false)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("rebuild/page/" + db).c_str(), BM_Rebuild, isCore, true)->Unit(benchmark::kMillisecond);
    }
}

QString load() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QStringLiteral("?");
}

void printRatios() {
    std::printf("\nload %s\n%-24s %12s %12s %8s %s\n", qPrintable(load()), "figure", "page ms", "bare ms", "ratio", "goal");
    const auto& figures = bench::medians();
    // `maxMs` 0: no bound in milliseconds; `maxRatio` 0: no bound on the ratio.
    const auto row = [&figures](const std::string& name, const std::string& page, const std::string& bare, double maxMs,
                                double maxRatio, const char* goal) {
        const auto p = figures.find(page);
        const auto b = figures.find(bare);
        if (p == figures.end()) return;
        const double ratio = b == figures.end() ? 0.0 : p->second / b->second;
        const bool isMet = (maxMs == 0 || p->second <= maxMs) && (maxRatio == 0 || ratio <= maxRatio);
        if (b == figures.end()) {
            std::printf("%-24s %12.3f %12s %8s %s%s\n", name.c_str(), p->second, "-", "-", goal, isMet ? "" : "  MISSED");
        } else {
            std::printf("%-24s %12.3f %12.3f %8.2f %s%s\n", name.c_str(), p->second, b->second, ratio, goal,
                        isMet ? "" : "  MISSED");
        }
    };
    for (const std::string db : {"legacy", "core"}) {
        row("first_paint/" + db, "report/page/" + db, "report/bare/" + db, 300, 2, "<= 2x and <= 300 ms");
        row("show_all/" + db, "show_all/page/" + db, "", 250, 0, "<= 250 ms");
        row("rebuild/" + db, "rebuild/page/" + db, "rebuild/bare/" + db, 0, 1.5, "<= 1.5x");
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
