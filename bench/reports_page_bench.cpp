// The reports page over a year of 100 000 sales and 5 000 debtors on a legacy and on a routed
// core file, on the shop's busy day: each tab's first paint beside the bare service calls it
// makes, the two in turn; a switch back to a loaded tab; the rebuild after a sync pass that
// changed one sale beside the calls it repeats, in turn; the "Son 3 Ay" sales workbook beside the
// bare writer on the same rows, in turn, and on the core file its floor (raw reads and the
// writer) in the same iterations. Prints every figure and ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroFuture>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <optional>

#include "bench_end_of_day_shop.h"
#include "bench_window_paint.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "infrastructure/sync_v4/invalidate_synced_providers.h"
#include "presentation/controllers/report_controller.h"
#include "presentation/controllers/report_export.h"
#include "presentation/pages/reports_page.h"
#include "providers/report_providers.h"
#include "domain/repositories/i_sale_repository.h"
#include "providers/sale_repository_providers.h"

namespace korvala {
namespace {

const ManualClock& busyDay() {
    static const ManualClock clock(Timestamp::fromLocal(2025, 3, 10, 18));
    return clock;
}

QTemporaryDir& exportDir() {
    static QTemporaryDir dir;
    return dir;
}

std::map<bool, std::unique_ptr<CashBenchShop>>& pageShops() {
    static std::map<bool, std::unique_ptr<CashBenchShop>> all;
    return all;
}

// The shared year of sales, the page's clock on the busy day, 5 000 debtors, and exports
// written into a folder of the run and shared with nobody.
CashBenchShop& pageShop(bool isCore) {
    auto& slot = pageShops()[isCore];
    if (!slot) {
        std::vector<ProviderOverride> extra;
        extra.push_back(reportClockProvider.overrideWithValue(
            std::shared_ptr<const Clock>(&busyDay(), [](const Clock*) {})));
        extra.push_back(reportExportSeamsProvider.overrideWith([](Ref&) {
            auto seams = std::make_shared<ReportExportSeams>();
            seams->folder = ExportFolder(exportDir().filePath(QStringLiteral("exports")));
            seams->clock = &busyDay();
            seams->share = [](QString, QString) -> QCoro::Task<> { co_return; };
            return std::shared_ptr<const ReportExportSeams>(seams);
        }));
        // The core file's sales are the ones its workbook reads.
        slot = std::make_unique<CashBenchShop>(isCore, std::move(extra), true);
        slot->addDebtors(bench::sizedForRun(5'000));
    }
    return *slot;
}

DateRange month() { return DateRange::thisMonth(busyDay()); }

// Every value the page reads, dropped as a sync pass of everything would.
void forgetAll(ProviderContainer& container) {
    invalidateSyncedProviders(container, [] { return true; }, std::nullopt);
}

void paint(QWidget&) { benchmark::DoNotOptimize(bench::paintQueued()); }

const char* const kTabs[] = {"end_of_day", "sales", "receivables"};

ReportsPageOptions quiet() {
    ReportsPageOptions options;
    options.notify = [](AppNotice) {};
    options.openMessages = [] {};
    return options;
}

// The calls behind each tab, bare: the day's closing report; the month's four sales figures;
// the aging summary and rows.
void bareTab(ReportService& service, EndOfDayRepository& endOfDay, const DateRange& range, int tab) {
    if (tab == 0) benchmark::DoNotOptimize(endOfDay.getReport(kDay).movements.size());
    if (tab == 1) {
        benchmark::DoNotOptimize(service.getSummary(range).totalSales);
        benchmark::DoNotOptimize(service.getRevenueChart(range).size());
        benchmark::DoNotOptimize(service.getCategoryBreakdown(range).size());
        benchmark::DoNotOptimize(service.getTopProducts(range).size());
    }
    if (tab == 2) {
        benchmark::DoNotOptimize(service.getAgingSummary().debtorCount);
        benchmark::DoNotOptimize(service.getDebtAging().size());
    }
}

// From chosen to painted, on each tab, beside that tab's bare calls in turn. The page opens on
// the closing day: for it, the page built, laid out at 1280×720 and drawn; for the other two, the
// page already open and the tab chosen for the first time (built, read and drawn).
void BM_FirstPaint(benchmark::State& state, bool isCore, int tab) {
    ProviderContainer& container = pageShop(isCore).container();
    const std::shared_ptr<ReportService> service = container.read(reportServiceProvider);
    const std::shared_ptr<EndOfDayRepository> endOfDay = container.read(endOfDayRepositoryProvider);
    const DateRange range = month();
    std::optional<ReportsPage> opened;
    // Every value dropped, and for the later tabs the page open on its first.
    const auto prepare = [&] {
        opened.reset();
        forgetAll(container);
        QApplication::processEvents();
        if (tab == 0) return;
        opened.emplace(container, nullptr, quiet());
        opened->resize(1280, 720);
        opened->show();
        paint(*opened);
    };
    prepare();
    bench::runPaired(
        state, "first_paint_" + std::string(kTabs[tab]) + "/" + (isCore ? "core" : "legacy"),
        [&] {
            if (tab == 0) {
                opened.emplace(container, nullptr, quiet());
                opened->resize(1280, 720);
                opened->show();
            } else {
                opened->setCurrentTab(tab);
            }
            paint(*opened);
        },
        [&] { bareTab(*service, *endOfDay, range, tab); },
        // Closing the page is not part of its first paint, on any tab.
        prepare);
    opened.reset();
}

// The page at 1280×720 with each tab chosen and painted once, back on the first.
void showEveryTab(ReportsPage& page) {
    page.resize(1280, 720);
    page.show();
    for (const int tab : {1, 2, 0}) {
        page.setCurrentTab(tab);
        paint(page);
    }
}

// Back to a tab already loaded and painted.
void BM_SwitchBack(benchmark::State& state, bool isCore) {
    ProviderContainer& container = pageShop(isCore).container();
    forgetAll(container);
    ReportsPage page(container, nullptr, quiet());
    showEveryTab(page);
    int next = 1;
    for (auto _ : state) {
        page.setCurrentTab(next);
        paint(page);
        next = next == 1 ? 2 : 1;
    }
}

// What the rebuild repeats, bare: the day, the month's figures and the aging.
void bareRebuild(ReportService& service, EndOfDayRepository& endOfDay, const DateRange& range) {
    for (const int tab : {0, 1, 2}) bareTab(service, endOfDay, range, tab);
}

// One sale changed, then the pass's refresh: every shown tab reads again and the page paints;
// beside it, in turn, the calls it repeats, bare.
void BM_SyncRebuild(benchmark::State& state, bool isCore) {
    CashBenchShop& shop = pageShop(isCore);
    ProviderContainer& container = shop.container();
    const std::shared_ptr<ReportService> service = container.read(reportServiceProvider);
    const std::shared_ptr<EndOfDayRepository> endOfDay = container.read(endOfDayRepositoryProvider);
    const DateRange range = month();
    forgetAll(container);
    ReportsPage page(container, nullptr, quiet());
    showEveryTab(page);
    // The day's last sale.
    const QString changed = QStringLiteral("s%1").arg(bench::sizedForRun(100'000) - 1);
    int round = 0;
    const auto change = [&] {
        ++round;
        shop.db().execute(shop.isCore ? QStringLiteral("UPDATE sales SET total_cents = ? WHERE id = ?")
                                      : QStringLiteral("UPDATE sales SET total_amount = ? WHERE id = ?"),
                          {shop.isCore ? SqliteValue(std::int64_t{4000 + round % 2}) : SqliteValue(40.0 + (round % 2) / 100.0),
                           changed});
    };
    change();
    bench::runPaired(
        state, std::string("sync_rebuild/") + (isCore ? "core" : "legacy"),
        [&] {
            invalidateSyncedProviders(container, [] { return true; }, QSet<QString>{QStringLiteral("sale")});
            paint(page);
        },
        [&] { bareRebuild(*service, *endOfDay, range); }, change);
}

// The core file's floor of the page's workbook: the period's sales with their payments and lines
// read by raw statements, every value fetched, then the writer on the entities read before the
// clock starts; the two steps the export must take, bare.
void floorWorkbook(CashBenchShop& shop, const DateRange& range, DocumentExportService& writer, const std::vector<SaleEntity>& sales) {
    const std::vector<SqliteValue> bounds{range.start.epochMilliseconds(), range.end.epochMilliseconds()};
    const auto fetchEvery = [](const SqliteStatement& row) {
        for (int column = 0; column < row.columnCount(); ++column) benchmark::DoNotOptimize(row.columnValue(column));
    };
    SqliteConnection& db = shop.db();
    db.queryEachCached(QStringLiteral("SELECT s.id, s.receipt_no, s.customer_id, s.total_cents, s.paid_cents, s.discount_cents, "
                                      "s.status, s.created_at, s.idempotency_key, sp.payment_type FROM sales s "
                                      "LEFT JOIN sale_payments sp ON sp.sale_id = s.id "
                                      "WHERE s.created_at >= ? AND s.created_at <= ? ORDER BY s.created_at DESC"),
                       bounds, fetchEvery);
    db.queryEachCached(QStringLiteral("SELECT si.* FROM sales s JOIN sale_items si ON si.sale_id = s.id "
                                      "WHERE s.created_at >= ? AND s.created_at <= ?"),
                       bounds, fetchEvery);
    benchmark::DoNotOptimize(QCoro::waitFor(writer.exportSalesReportExcel(sales, QStringLiteral("Son 3 Ay"))));
}

// "Satış raporu" of "Son 3 Ay" through the controller (the sales read, the workbook written),
// beside the writer alone on the same rows read before the clock starts, in turn in each
// iteration; on the core file the floor too, in the same iteration, outside both times.
void BM_SalesWorkbook(benchmark::State& state, bool isCore) {
    CashBenchShop& shop = pageShop(isCore);
    ProviderContainer& container = shop.container();
    const DateRange range = DateRange::last3Months(busyDay());
    const std::shared_ptr<ReportController> controller = container.read(reportControllerProvider);
    const std::vector<SaleEntity> sales = container.read(saleRepositoryProvider)->getSalesByDateRange(range.start, range.end);
    DocumentExportService bare(ExportFolder(exportDir().filePath(QStringLiteral("bare"))), busyDay());
    DocumentExportService floor(ExportFolder(exportDir().filePath(QStringLiteral("floor"))), busyDay());
    double floorSeconds = 0;
    bench::runPaired(
        state, std::string("workbook/") + (isCore ? "core" : "legacy"),
        [&] { QCoro::waitFor(controller->exportReport(kDay, range, QStringLiteral("sales"))); },
        [&] { benchmark::DoNotOptimize(QCoro::waitFor(bare.exportSalesReportExcel(sales, QStringLiteral("Son 3 Ay")))); },
        [&] {
            if (!isCore) return;
            const auto start = std::chrono::steady_clock::now();
            floorWorkbook(shop, range, floor, sales);
            floorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    state.counters["sales"] = static_cast<double>(sales.size());
    if (isCore) bench::floorRuns()["workbook/core"].push_back(floorSeconds / static_cast<double>(state.iterations()) * 1e3);
}

void registerAll() {
    // The shared shop's own helpers are not figures here.
    static_cast<void>(&BM_BareReport);
    static_cast<void>(&shop);
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        for (int tab = 0; tab < 3; ++tab) {
            benchmark::RegisterBenchmark(("first_paint_" + std::string(kTabs[tab]) + "/" + db).c_str(), BM_FirstPaint, isCore, tab)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("switch_back/page/" + db).c_str(), BM_SwitchBack, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("sync_rebuild/" + db).c_str(), BM_SyncRebuild, isCore)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        // A workbook takes about a second with its twin: enough iterations for a median.
        benchmark::RegisterBenchmark(("workbook/" + db).c_str(), BM_SalesWorkbook, isCore)
            ->UseManualTime()
            ->Iterations(6)
            ->Unit(benchmark::kMillisecond);
    }
}

// A paired workbook figure: its fixed iterations leave "/manual_time" out of the median's name.
void workbookRow(const std::string& name) {
    const auto page = bench::medians().find(name);
    const auto ratios = bench::pairedRatios().find(name);
    const auto bare = bench::pairedRatios().find(name + " bare_ms");
    if (page == bench::medians().end() || ratios == bench::pairedRatios().end() || bare == bench::pairedRatios().end()) return;
    const double ratio = bench::middleOf(ratios->second);
    std::printf("%-24s %12.3f %12.3f %8.2f %s%s\n", name.c_str(), page->second, bench::middleOf(bare->second), ratio, "<= 1.3x",
                ratio <= 1.3 ? "" : "  MISSED");
}

void printRatios() {
    std::printf("\nload %s\n%-24s %12s %12s %8s %s\n", qPrintable(bench::loadAverage()), "figure", "page ms", "bare ms", "ratio", "goal");
    const auto row = bench::printGoalRow;
    for (const std::string db : {"legacy", "core"}) {
        for (const char* tab : kTabs) {
            bench::printPairedRow(std::string("first_paint_") + tab + "/" + db, 500, 1.5, "<= 1.5x and <= 500 ms");
        }
        row("switch_back/" + db, "switch_back/page/" + db, "", 50, 0, "<= 50 ms");
        bench::printPairedRow("sync_rebuild/" + db, 0, 1.5, "<= 1.5x");
        workbookRow("workbook/" + db);
    }
    // The floor beside the bare writer of the same iterations: what the read the export must do
    // adds to the writer alone.
    const auto floor = bench::floorRuns().find("workbook/core");
    const auto bare = bench::pairedRatios().find("workbook/core bare_ms");
    if (floor != bench::floorRuns().end() && bare != bench::pairedRatios().end()) {
        const double floorMs = bench::middleOf(floor->second);
        const double bareMs = bench::middleOf(bare->second);
        std::printf("%-24s %12.3f %12.3f %8.2f %s\n", "workbook_floor/core", floorMs, bareMs, floorMs / bareMs,
                    "floor: raw read + writer");
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    korvala::registerAll();
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {
        korvala::pageShops().clear();
        korvala::shops().clear();
    });
    return 0;
}
