// The sales history on 20 000 sales of 4 lines, legacy and core: a refresh of the first page and
// the next page read at offset 2 000, with and without a three-letter search, each rendered
// offscreen, beside the bare findFiltered of the same page in the same run. Prints the ratios.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "domain/repositories/i_sale_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "presentation/controllers/sales_history_controller.h"
#include "presentation/pages/sales_history_page.h"
#include "providers/sale_repository_providers.h"
#include "providers/sales_providers.h"

namespace korvala {
namespace {

constexpr int kSales = 20'000;
constexpr int kLinesPerSale = 4;
constexpr int kProducts = 200;
constexpr int kCustomers = 500;
constexpr int kDeepOffset = 2'000;
// Matches one customer in eight, and on the legacy file about one line in eight too; the core
// search reads no lines, so the customers alone give it more than 2 025 hits.
const QString kSearch = QStringLiteral("kal");

const char* const kWords[] = {"Fındık", "Kalem", "Çay", "Şeker", "Kahve", "Lokum", "Üzüm", "Defter"};
const char* const kNames[] = {"Ayşe", "Kalender", "Mehmet", "Şule", "Gül", "İsmail", "Özge", "Ümit"};
const char* const kMethods[] = {"cash", "card", "debt", "karma"};

QString localIso(int minute) {
    return QStringLiteral("2026-%1-%2T%3:%4:00.000")
        .arg(1 + minute / 40'000 % 12, 2, 10, QChar(u'0'))
        .arg(1 + minute / 1'440 % 28, 2, 10, QChar(u'0'))
        .arg(minute / 60 % 24, 2, 10, QChar(u'0'))
        .arg(minute % 60, 2, 10, QChar(u'0'));
}

// Every tenth sale is a walk-in.
SqliteValue customerOf(int sale) {
    return sale % 10 == 0 ? SqliteValue() : SqliteValue(QStringLiteral("C%1").arg(sale % kCustomers));
}

// One shop on either database, wired as the start-up routing does, with the history page open.
struct Shop : bench::RoutedShop {
    std::unique_ptr<SalesHistoryPage> page;

    explicit Shop(bool isCore) : RoutedShop(isCore, true) {
        if (isCore) {
            core->transaction([&](SqliteConnection& db) { seedCore(db); });
        } else {
            inOneTransaction([&] { seedLegacy(manager->getDatabase()); });
        }
        page = std::make_unique<SalesHistoryPage>(*container);
        page->resize(900, 700);
        page->show();
        QApplication::processEvents();
    }

    static void seedLegacy(SqliteConnection& db) {
        std::mt19937 random(7);
        for (int i = 0; i < kProducts; ++i) {
            db.execute(QStringLiteral("INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
                                      "VALUES (?, ?, 12.5, 1000, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                       {QStringLiteral("P%1").arg(i), QStringLiteral("%1 %2").arg(QString::fromUtf8(kWords[i % 8])).arg(i)});
        }
        for (int i = 0; i < kCustomers; ++i) {
            db.execute(QStringLiteral("INSERT INTO customers (id, name, phone, created_at, updated_at) VALUES (?, ?, ?, "
                                      "'2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                       {QStringLiteral("C%1").arg(i), QStringLiteral("%1 Yılmaz %2").arg(QString::fromUtf8(kNames[i % 8])).arg(i),
                        QStringLiteral("0532%1").arg(i, 7, 10, QChar(u'0'))});
        }
        for (int sale = 0; sale < kSales; ++sale) {
            const QString id = QStringLiteral("sale-%1").arg(sale, 6, 10, QChar(u'0'));
            const QString at = localIso(sale * 7);
            db.execute(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, paid_amount, payment_method, "
                                      "status, created_at, updated_at) VALUES (?, ?, 50, 50, ?, 'completed', ?, ?)"),
                       {id, customerOf(sale), QString::fromLatin1(kMethods[sale % 4]), at, at});
            for (int line = 0; line < kLinesPerSale; ++line) {
                const int product = static_cast<int>(random() % kProducts);
                db.execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, "
                                          "unit_price, subtotal, created_at) VALUES (?, ?, ?, ?, 1, 12.5, 12.5, ?)"),
                           {id + QStringLiteral("-%1").arg(line), id, QStringLiteral("P%1").arg(product),
                            QStringLiteral("%1 %2").arg(QString::fromUtf8(kWords[product % 8])).arg(product), at});
            }
        }
    }

    static void seedCore(SqliteConnection& db) {
        std::mt19937 random(7);
        for (int i = 0; i < kProducts; ++i) {
            db.execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, stock_quantity, updated_at) "
                                      "VALUES (?, ?, ?, 1250, 1000, 0)"),
                       {QStringLiteral("P%1").arg(i), QStringLiteral("B%1").arg(i),
                        QStringLiteral("%1 %2").arg(QString::fromUtf8(kWords[i % 8])).arg(i)});
        }
        for (int i = 0; i < kCustomers; ++i) {
            db.execute(QStringLiteral("INSERT INTO customers (id, name, phone, updated_at) VALUES (?, ?, ?, 0)"),
                       {QStringLiteral("C%1").arg(i), QStringLiteral("%1 Yılmaz %2").arg(QString::fromUtf8(kNames[i % 8])).arg(i),
                        QStringLiteral("0532%1").arg(i, 7, 10, QChar(u'0'))});
        }
        const std::int64_t start = 1'767'225'600'000;  // 2026-01-01 UTC, in milliseconds
        for (int sale = 0; sale < kSales; ++sale) {
            const QString id = QStringLiteral("sale-%1").arg(sale, 6, 10, QChar(u'0'));
            const std::int64_t at = start + std::int64_t{sale} * 420'000;
            db.execute(QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, total_cents, "
                                      "paid_cents, created_at) VALUES (?, ?, ?, 5000, 5000, 5000, ?)"),
                       {id, QStringLiteral("RCP-%1").arg(sale), customerOf(sale), at});
            db.execute(QStringLiteral("INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) "
                                      "VALUES (?, ?, ?, 5000, ?)"),
                       {id + QStringLiteral("-pay"), id, sale % 2 == 0 ? QStringLiteral("cash") : QStringLiteral("creditCard"), at});
            for (int line = 0; line < kLinesPerSale; ++line) {
                const int product = static_cast<int>(random() % kProducts);
                db.execute(QStringLiteral("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, "
                                          "unit_price_cents, quantity, vat_rate, total_cents) VALUES (?, ?, ?, ?, ?, 1250, 1, "
                                          "20, 1250)"),
                           {id + QStringLiteral("-%1").arg(line), id, QStringLiteral("P%1").arg(product),
                            QStringLiteral("B%1").arg(product),
                            QStringLiteral("%1 %2").arg(QString::fromUtf8(kWords[product % 8])).arg(product)});
            }
        }
    }

    SalesHistoryController& history() { return *container->read(salesHistoryControllerProvider.notifier); }
    // The queued redraw runs first, so the picture shows the rows just read; drawing is left out
    // for the figure beside it, which shows what the page costs before drawing.
    void render(bool isDrawn) {
        QApplication::processEvents();
        if (isDrawn) draw();
    }
    // Into one kept picture, as the window's backing store is kept: a new picture per drawing
    // would count the faulting in of its memory, which the heap gives back between pages.
    void draw() {
        if (canvas.size() != page->size()) canvas = QPixmap(page->size());
        static_cast<QWidget&>(*page).render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        benchmark::DoNotOptimize(canvas);
    }
    QPixmap canvas;
    // The untimed pages shown and their repaint done, so none of it is counted as the next page's.
    void settle() {
        for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
    }
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

std::optional<QString> searchOf(bool isSearched) { return isSearched ? std::optional(kSearch) : std::nullopt; }

// Pull to refresh: the first page read again and shown.
void BM_RefreshFirstPage(benchmark::State& state, bool isCore, bool isSearched, bool isDrawn) {
    Shop& shop = korvala::shop(isCore);
    shop.history().applySearch(searchOf(isSearched));
    for (auto _ : state) {
        shop.history().refresh();
        shop.render(isDrawn);
    }
    if (shop.history().state().value()->size() != SalesHistoryController::pageSize) std::abort();
}

// The next page once 2 000 rows are on screen; the pages before it are read untimed.
void BM_PageAtDeepOffset(benchmark::State& state, bool isCore, bool isSearched, bool isDrawn) {
    Shop& shop = korvala::shop(isCore);
    shop.history().applySearch(searchOf(isSearched));
    for (auto _ : state) {
        state.PauseTiming();
        shop.history().refresh();
        while (shop.history().offset() < kDeepOffset && shop.history().hasMore()) shop.history().loadNextPage();
        if (shop.history().offset() != kDeepOffset) std::abort();
        shop.settle();
        state.ResumeTiming();
        shop.history().loadNextPage();
        shop.render(isDrawn);
    }
    if (shop.history().offset() != kDeepOffset + SalesHistoryController::pageSize) std::abort();
}

// One bare paint of the rows shown: the page drawn again with nothing changed, after the deep page.
void BM_BarePaint(benchmark::State& state, bool isCore, bool isSearched) {
    Shop& shop = korvala::shop(isCore);
    shop.history().applySearch(searchOf(isSearched));
    while (shop.history().offset() < kDeepOffset + SalesHistoryController::pageSize && shop.history().hasMore()) {
        shop.history().loadNextPage();
    }
    shop.render(true);
    for (auto _ : state) shop.draw();
}

void BM_BareQuery(benchmark::State& state, bool isCore, bool isSearched, int offset) {
    const std::shared_ptr<ISaleRepository> sales = shop(isCore).container->read(saleRepositoryProvider);
    SaleListFilter filter;
    filter.limit = SalesHistoryController::pageSize;
    filter.offset = offset;
    filter.search = searchOf(isSearched);
    for (auto _ : state) benchmark::DoNotOptimize(sales->findFiltered(filter));
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        for (const bool isSearched : {false, true}) {
            const std::string search = isSearched ? "search" : "all";
            for (const bool isDrawn : {true, false}) {
                const std::string page = isDrawn ? "/page/" : "/page_nograb/";
                benchmark::RegisterBenchmark(("first_page_" + search + page + db).c_str(), BM_RefreshFirstPage, isCore,
                                             isSearched, isDrawn)
                    ->Unit(benchmark::kMillisecond);
                // Each run first reads 80 pages untimed, so the count is fixed.
                benchmark::RegisterBenchmark(("offset2000_" + search + page + db).c_str(), BM_PageAtDeepOffset, isCore,
                                             isSearched, isDrawn)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(15);
            }
            benchmark::RegisterBenchmark(("first_page_" + search + "/bare/" + db).c_str(), BM_BareQuery, isCore,
                                         isSearched, 0)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("offset2000_" + search + "/bare/" + db).c_str(), BM_BareQuery, isCore,
                                         isSearched, kDeepOffset)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("offset2000_" + search + "/paint/" + db).c_str(), BM_BarePaint, isCore, isSearched)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

void printRatios() {
    const auto& figures = bench::medians();
    std::printf("\n%-34s %10s %10s %10s %8s %6s\n", "figure", "page ms", "query ms", "floor ms", "ratio", "goal");
    for (const auto& [name, time] : figures) {
        std::string bare = name;
        std::string paint = name;
        bool isDrawn = false;
        if (const auto slash = name.find("/page/"); slash != std::string::npos) {
            bare.replace(slash, 6, "/bare/");
            paint.replace(slash, 6, "/paint/");
            isDrawn = true;
        } else if (const auto undrawn = name.find("/page_nograb/"); undrawn != std::string::npos) {
            bare.replace(undrawn, 13, "/bare/");
        } else {
            continue;
        }
        const auto found = figures.find(bare);
        if (found == figures.end()) continue;
        // The floor of a drawn deep page is the bare read and one bare paint of the rows shown.
        const auto painted = figures.find(paint);
        const bool hasPaintFloor = isDrawn && name.rfind("offset2000_", 0) == 0 && painted != figures.end();
        const double floor = found->second + (hasPaintFloor ? painted->second : 0.0);
        const double ratio = time / floor;
        const double goal = hasPaintFloor ? 1.5 : 1.2;
        std::printf("%-34s %10.3f %10.3f %10.3f %8.2f %6s\n", name.c_str(), time, found->second, floor, ratio,
                    ratio <= goal ? "met" : "missed");
    }
    std::printf("goals: a drawn deep page <= 1.5x its floor (the bare read and one bare paint); the others <= 1.2x the read\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir telemetry;
    korvala::TelemetryService::setInstance(
        std::make_unique<korvala::TelemetryService>(telemetry.filePath(QStringLiteral("telemetry.jsonl"))));
    korvala::registerAll();
    benchmark::Initialize(&argc, argv);
    korvala::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    korvala::printRatios();
    korvala::shops().clear();
    korvala::TelemetryService::setInstance(nullptr);
    benchmark::Shutdown();
    return 0;
}
