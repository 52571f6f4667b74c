// The sales tab over a year of 100 000 sales on a legacy and on a routed core file: "Son 3 Ay"
// chosen to the tab's first paint with figures, beside the bare service calls for the same
// period; one frame of the bar growth with 92 bars; and the bar chart rebuilt after one new
// day's figures; and each report period (the month, "Son 3 Ay", the year) read bare through the
// four service calls, beside one raw pass over the period's sale rows; the year's day rows built
// once. Every sale has four lines of 200 products. Prints every figure and ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <cstdio>

#include "bench_end_of_day_shop.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "presentation/controllers/report_controller.h"
#include "presentation/pages/reports/products_tab.h"
#include "presentation/widgets/reports/sales_tab.h"
#include "presentation/widgets/revenue_bar_chart.h"
#include "providers/report_providers.h"

namespace korvala {
namespace {

// A real shop's lines: 200 products in 12 categories, four lines a sale (the sale's total).
void addSaleLines(CashBenchShop& bench) {
    SqliteConnection& db = bench.db();
    SqliteTransaction transaction(db);
    if (bench.isCore) {
        db.execute(QStringLiteral("INSERT INTO categories (id, name, updated_at) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                                  "SELECT i + 1 FROM n WHERE i < 11) SELECT 'bc' || i, 'Reyon ' || i, 0 FROM n"));
        db.execute(QStringLiteral("INSERT INTO products (id, barcode, name, category_id, price_cents, vat_rate, updated_at) "
                                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
                                  "SELECT 'bp' || i, '869' || i, 'Ürün ' || i, 'bc' || (i % 12), 1000, 20, 0 FROM n"));
    } else {
        db.execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, category, vat, created_at, updated_at) "
                                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
                                  "SELECT 'bp' || i, 'Ürün ' || i, 10, 100, 'Reyon ' || (i % 12), 20, 'x', 'x' FROM n"));
    }
    const QString lines = QStringLiteral("(SELECT 0 AS k UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3)");
    const QString product = QStringLiteral("'bp' || ((s.rowid * 7 + k * 53) % 200)");
    if (bench.isCore) {
        db.execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, quantity, "
                                  "vat_rate, total_cents) SELECT s.id || '-' || k, s.id, %1, '869', 'Ürün', 1000, 1, 20, 1000 FROM sales s, %2")
                       .arg(product, lines));
    } else {
        db.execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, subtotal, created_at) "
                                  "SELECT s.id || '-' || k, s.id, %1, 1, 10, 10, s.created_at FROM sales s, %2")
                       .arg(product, lines));
    }
    transaction.commit();
    db.execute(QStringLiteral("ANALYZE"));
}

// The shared shop with its sales' lines.
CashBenchShop& linedShop(bool isCore) {
    static std::map<bool, bool> lined;
    CashBenchShop& bench = shop(isCore);
    if (!lined[isCore]) {
        addSaleLines(bench);
        lined[isCore] = true;
    }
    return bench;
}

// "Son 3 Ay" as chosen on the shop's busy day.
DateRange lastThreeMonths() {
    ManualClock clock(Timestamp::fromLocal(2025, 3, 10, 18));
    return DateRange::last3Months(clock);
}

void forget(ProviderContainer& container, const DateRange& range) {
    reportSummaryProvider.invalidate(container, range);
    dailyRevenueProvider.invalidate(container, range);
    categoryRevenueProvider.invalidate(container, range);
    topProductsProvider.invalidate(container, range);
}

// Chosen to painted: the four reads through their providers, the tab and its best sellers
// built, laid out at 1280×720 and drawn once.
void BM_TabFirstPaint(benchmark::State& state, bool isCore) {
    ProviderContainer& container = linedShop(isCore).container();
    const DateRange range = lastThreeMonths();
    benchmark::DoNotOptimize(container.read(reportServiceProvider)->getSummary(range).totalSales);
    std::size_t days = 0;
    for (auto _ : state) {
        forget(container, range);
        SalesTab tab(container, range, new ProductsSection(container, range));
        tab.resize(1280, 720);
        tab.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(tab.grab());
        days = tab.model().daily() && tab.model().daily()->value() ? tab.model().daily()->value()->size() : 0;
    }
    state.counters["days"] = static_cast<double>(days);
}

// The same four service calls, bare.
void BM_BareCalls(benchmark::State& state, bool isCore) {
    const std::shared_ptr<ReportService> service = linedShop(isCore).container().read(reportServiceProvider);
    const DateRange range = lastThreeMonths();
    // The file's day rows are built once, at the first read after its sales were written.
    benchmark::DoNotOptimize(service->getSummary(range).totalSales);
    for (auto _ : state) {
        benchmark::DoNotOptimize(service->getSummary(range).totalSales);
        benchmark::DoNotOptimize(service->getRevenueChart(range).size());
        benchmark::DoNotOptimize(service->getCategoryBreakdown(range).size());
        benchmark::DoNotOptimize(service->getTopProducts(range).size());
    }
}

// The periods the shop chooses on its busy day: the month, "Son 3 Ay", and the whole year of sales.
const char* const kPeriods[] = {"month", "last3months", "year"};
DateRange periodNamed(int period) {
    const ManualClock clock(Timestamp::fromLocal(2025, 3, 10, 18));
    if (period == 0) return DateRange::thisMonth(clock);
    if (period == 1) return DateRange::last3Months(clock);
    return DateRange::custom(QDate(2024, 3, 11), QDate(2025, 3, 10));
}

// The same shop with the year before it too: every sale copied a year back, so a period's
// figures can be set beside those of a file with twice the history.
std::map<bool, std::unique_ptr<CashBenchShop>>& twoYearShops() {
    static std::map<bool, std::unique_ptr<CashBenchShop>> all;
    return all;
}
CashBenchShop& twoYearShop(bool isCore) {
    auto& slot = twoYearShops()[isCore];
    if (!slot) {
        slot = std::make_unique<CashBenchShop>(isCore);
        SqliteConnection& db = slot->db();
        if (isCore) {
            db.execute(QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, total_cents, paid_cents, debt_cents, "
                                      "created_at) SELECT 'y' || id, 'Y' || receipt_no, customer_id, subtotal_cents, total_cents, paid_cents, "
                                      "debt_cents, created_at - 365 * 86400000 FROM sales"));
        } else {
            db.execute(QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, total_amount, paid_amount, payment_method, created_at, "
                                      "updated_at) SELECT 'y' || id, 'Y' || receipt_no, customer_id, total_amount, paid_amount, payment_method, "
                                      "strftime('%Y-%m-%dT%H:%M:%f', created_at, '-365 days'), updated_at FROM sales"));
            db.execute(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, reference_id, "
                                      "payment_method, created_at) SELECT 'y' || id, type, customer_id, amount, paid_amount, 'y' || reference_id, "
                                      "payment_method, strftime('%Y-%m-%dT%H:%M:%f', created_at, '-365 days') FROM financial_transactions "
                                      "WHERE type = 'sale'"));
        }
        addSaleLines(*slot);
    }
    return *slot;
}

// The four calls the sales tab makes for one period, bare; with `years` 2, on the file with the
// year before it too.
void BM_PeriodCalls(benchmark::State& state, bool isCore, int period, int years) {
    const std::shared_ptr<ReportService> service =
        (years == 2 ? twoYearShop(isCore) : linedShop(isCore)).container().read(reportServiceProvider);
    const DateRange range = periodNamed(period);
    // The file's day rows are built once, at the first read after its sales were written.
    benchmark::DoNotOptimize(service->getSummary(range).totalSales);
    for (auto _ : state) {
        benchmark::DoNotOptimize(service->getSummary(range).totalSales);
        benchmark::DoNotOptimize(service->getRevenueChart(range).size());
        benchmark::DoNotOptimize(service->getCategoryBreakdown(range).size());
        benchmark::DoNotOptimize(service->getTopProducts(range).size());
    }
}

// The year read just after every day was marked, as after an upgrade or a restore: the day rows
// built once from every sale, line and ledger row.
void BM_PeriodRebuild(benchmark::State& state, bool isCore) {
    CashBenchShop& bench = linedShop(isCore);
    const std::shared_ptr<ReportService> service = bench.container().read(reportServiceProvider);
    const DateRange range = periodNamed(2);
    for (auto _ : state) {
        state.PauseTiming();
        bench.db().execute(QStringLiteral("INSERT OR IGNORE INTO report_days_dirty (day) SELECT day FROM report_days"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(service->getSummary(range).totalSales);
    }
}

// The floor beside it: one raw pass summing the period's sale rows on their date index.
void BM_PeriodFloor(benchmark::State& state, bool isCore, int period) {
    CashBenchShop& bench = linedShop(isCore);
    const DateRange range = periodNamed(period);
    const SqliteValue start = isCore ? SqliteValue(range.start.epochMilliseconds()) : SqliteValue(range.start.toLocalIso());
    const SqliteValue end = isCore ? SqliteValue(range.end.epochMilliseconds()) : SqliteValue(range.end.toLocalIso());
    const QString sql = isCore ? QStringLiteral("SELECT SUM(total_cents) FROM sales WHERE created_at >= ? AND created_at <= ?")
                               : QStringLiteral("SELECT SUM(total_amount) FROM sales WHERE created_at >= ? AND created_at <= ?");
    for (auto _ : state) {
        bench.db().queryEachCached(sql, {start, end}, [](const SqliteStatement& row) { benchmark::DoNotOptimize(row.columnValue(0)); });
    }
}

std::vector<DailyRevenue> days(int count) {
    std::vector<DailyRevenue> list;
    for (int i = 0; i < count; ++i) {
        const QDate date = QDate(2024, 12, 1).addDays(i);
        DailyRevenue day;
        day.date = Timestamp::fromLocal(date.year(), date.month(), date.day());
        day.totalAmount = MoneyCents(150000 + (i * 7919) % 90000);
        day.debt = MoneyCents((i * 104729) % 40000);
        day.count = 30 + i % 17;
        list.push_back(day);
    }
    return list;
}

// One frame of the growth: the painter's geometry and the canvas drawn at 1280 wide.
void BM_BarFrame(benchmark::State& state) {
    RevenueBarChart chart(days(92), 230, report_tabs::barGreen, report_tabs::barDebt);
    chart.animation()->stop();
    chart.resize(1232, RevenueBarChart::chartHeight);
    QImage canvas(chart.size(), QImage::Format_ARGB32_Premultiplied);
    double growth = 0;
    for (auto _ : state) {
        growth = growth >= 1 ? 0.05 : growth + 0.05;
        state.PauseTiming();
        canvas.fill(Qt::white);
        state.ResumeTiming();
        // The chart's own drawing: its parent paints the page background in the application.
        chart.setGrowth(growth);
        chart.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}

// A new list with one more day: the chart takes it and draws its first frame.
void BM_BarRebuild(benchmark::State& state) {
    RevenueBarChart chart(days(91), 230, report_tabs::barGreen, report_tabs::barDebt);
    chart.resize(1232, RevenueBarChart::chartHeight);
    QImage canvas(chart.size(), QImage::Format_ARGB32_Premultiplied);
    const std::vector<DailyRevenue> next = days(92);
    for (auto _ : state) {
        state.PauseTiming();
        canvas.fill(Qt::white);
        state.ResumeTiming();
        chart.setDays(next);
        chart.animation()->stop();
        chart.setGrowth(1.0);
        chart.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}

void registerAll() {
    // The shared shop's closing-report read is no figure of these tabs.
    static_cast<void>(&BM_BareReport);
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("tab/bare/" + db).c_str(), BM_BareCalls, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("tab/page/" + db).c_str(), BM_TabFirstPaint, isCore)->Unit(benchmark::kMillisecond);
    }
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        for (int period = 0; period < 3; ++period) {
            const std::string name = std::string(kPeriods[period]) + "/" + db;
            benchmark::RegisterBenchmark(("period/calls/" + name).c_str(), BM_PeriodCalls, isCore, period, 1)->Unit(benchmark::kMillisecond);
            if (period < 2) {
                benchmark::RegisterBenchmark(("period/two_years/" + name).c_str(), BM_PeriodCalls, isCore, period, 2)
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark(("period/floor/" + name).c_str(), BM_PeriodFloor, isCore, period)->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("period/rebuild/year/" + db).c_str(), BM_PeriodRebuild, isCore)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("bar_frame/page", BM_BarFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bar_rebuild/page", BM_BarRebuild)->Unit(benchmark::kMillisecond);
}

void printRatios() {
    std::printf("\n%-24s %12s %12s %8s %s\n", "figure", "page ms", "bare ms", "ratio", "goal");
    const auto row = bench::printGoalRow;
    for (const std::string db : {"legacy", "core"}) {
        row("first_paint/" + db, "tab/page/" + db, "tab/bare/" + db, 500, 1.5, "<= 1.5x and <= 500 ms");
    }
    for (const std::string db : {"legacy", "core"}) {
        for (const char* period : kPeriods) {
            const std::string name = std::string(period) + "/" + db;
            row("period/" + name, "period/calls/" + name, "period/floor/" + name, 150, 0, "<= 150 ms (bare: one raw pass)");
            // Flat with history: the same period on a file with a year more before it.
            row("period/2y_vs_1y/" + name, "period/two_years/" + name, "period/calls/" + name, 1e9, 1.1, "<= 1.1x of one year's");
        }
        // Once per file: the year's day rows built from every row, beside one raw pass.
        row("period/rebuild/year/" + db, "period/rebuild/year/" + db, "period/floor/year/" + db, 1e9, 0, "once (bare: one raw pass)");
    }
    row("bar_frame", "bar_frame/page", "", 4, 0, "<= 4 ms");
    row("bar_rebuild", "bar_rebuild/page", "", 16, 0, "<= 16 ms");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    korvala::registerAll();
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {
        korvala::twoYearShops().clear();
        korvala::shops().clear();
    });
    return 0;
}
