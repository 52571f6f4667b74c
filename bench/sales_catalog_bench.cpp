// The counter catalogue's first page on a 100 000-product legacy file: the list read, its 150
// cards laid out and painted offscreen, beside the bare findFiltered of that page. Goal: at
// most twice the bare read. Prints both figures and the ratio at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "domain/repositories/i_product_repository.h"
#include "infrastructure/database/database_manager.h"
#include "bench_catalogue.h"
#include "bench_median_reporter.h"
#include "platform/shared_preferences.h"
#include "platform/sqlite.h"
#include "platform/state/provider_container.h"
#include "presentation/widgets/product_image.h"
#include "presentation/widgets/sales/catalog_panel.h"
#include "presentation/widgets/sales/catalog_product_grid.h"
#include "providers/database_providers.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {
namespace {

constexpr int kProducts = 100'000;
constexpr int kPage = 150;
const char* const kCategories[] = {"Gıda", "İçecek", "Temizlik", "Kuruyemiş", "Şarküteri", "Kırtasiye", "Genel"};

using bench::wordFrom;

// A legacy file of 100 000 products of every look: in stock, low, out, weighed, untracked.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<ProviderContainer> container;

    Shop() {
        const QString root = dir.path();
        DatabaseManagerOptions options;
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        manager = std::make_unique<DatabaseManager>(std::move(options));
        seed(manager->getDatabase());
        DatabaseManager* raw = manager.get();
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseManagerProvider.overrideWithValue(std::shared_ptr<DatabaseManager>(raw, [](DatabaseManager*) {})),
            sharedPreferencesProvider.overrideWithValue(
                std::make_shared<SharedPreferences>(dir.filePath(QStringLiteral("prefs.json")))),
            appDocumentsDirectoryProvider.overrideWithValue(std::make_shared<QString>(root)),
        });
    }

    static void seed(SqliteConnection& db) {
        std::mt19937 random(7);
        SqliteTransaction seeding(db);
        SqliteStatement insert = db.prepare(QStringLiteral(
            "INSERT INTO products (id, name, price, price_minor, quantity, min_stock, category, sale_type, unit, "
            "track_stock, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '2025-01-01T00:00:00.000', "
            "'2025-01-01T00:00:00.000')"));
        for (int i = 0; i < kProducts; ++i) {
            const std::int64_t cents = 50 + static_cast<std::int64_t>(random() % 50000);
            const bool isWeighed = i % 9 == 0;
            insert.reset();
            insert.bind(1, QStringLiteral("869%1").arg(i, 10, 10, QChar(u'0')))
                .bind(2, QStringLiteral("%1 %2 %3").arg(wordFrom(random, 3), wordFrom(random, 2)).arg(i % 300))
                .bind(3, static_cast<double>(cents) / 100.0)
                .bind(4, cents)
                .bind(5, static_cast<std::int64_t>(random() % 40) - 3)
                .bind(6, static_cast<std::int64_t>(i % 4 == 0 ? 0 : 5))
                .bind(7, QString::fromUtf8(kCategories[i % std::size(kCategories)]))
                .bind(8, isWeighed ? QStringLiteral("weighed") : QStringLiteral("piece"))
                .bind(9, isWeighed ? QStringLiteral("kg") : QStringLiteral("adet"))
                .bind(10, i % 13 != 0);
            insert.step();
        }
        seeding.commit();
    }
};

// Ended in main, while the application still runs.
std::unique_ptr<Shop>& shopSlot() {
    static std::unique_ptr<Shop> instance;
    return instance;
}

Shop& shop() {
    if (!shopSlot()) shopSlot() = std::make_unique<Shop>();
    return *shopSlot();
}

using bench::medians;

// The panel as the counter's wide layout shows it, tall enough that every card of the first
// page is on screen and painted.
struct PanelOnScreen {
    CatalogPanel panel;
    QImage canvas;

    explicit PanelOnScreen(ProviderContainer& container) : panel(container, CatalogPanel::Inputs{}) {
        panel.resize(691, 800);
        panel.show();
        settle(kPage);
        const QListView* grid = panel.gridView();
        const QRect last = grid->visualRect(panel.model()->index(kPage - 1));
        panel.resize(691, last.bottom() + 40);
        QCoreApplication::processEvents();
        canvas = QImage(panel.size(), QImage::Format_ARGB32_Premultiplied);
    }

    void settle(std::size_t cards) {
        while (panel.model()->productCount() != cards) QCoreApplication::processEvents();
    }

    // A new list (the model starts afresh), laid out. Only the panel's own queued redraw is
    // delivered: the category names the list reads after its first page come later, on their own.
    void loadFirstPage(ProviderContainer& container) {
        container.invalidate(salesProductsControllerProvider.notifier);
        container.read(salesProductsControllerProvider.notifier);
        QCoreApplication::sendPostedEvents(&panel, QEvent::MetaCall);
        if (panel.model()->productCount() != kPage) std::abort();
        panel.gridView()->doItemsLayout();
    }
    void paint() {
        QPainter painter(&canvas);
        // Only the cards and what holds them: the window background of a panel shown alone is no
        // part of the counter screen.
        panel.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
};

void BM_CatalogFirstPage(benchmark::State& state) {
    ProviderContainer& container = *shop().container;
    PanelOnScreen screen(container);
    const QRect last = screen.panel.gridView()->visualRect(screen.panel.model()->index(kPage - 1));
    if (!screen.panel.gridView()->viewport()->rect().contains(last)) std::abort();
    for (auto _ : state) {
        screen.loadFirstPage(container);
        screen.paint();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["columns"] = screen.panel.columnCount();
}

// The category names the list reads after its first page, for the figure above.
void BM_BareCategories(benchmark::State& state) {
    const auto products = shop().container->read(productRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(products->getCategories());
}

// The two halves of the figure above, to see where its time goes.
void BM_CatalogListOnly(benchmark::State& state) {
    ProviderContainer& container = *shop().container;
    PanelOnScreen screen(container);
    for (auto _ : state) {
        screen.loadFirstPage(container);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_CatalogPaintOnly(benchmark::State& state) {
    PanelOnScreen screen(*shop().container);
    for (auto _ : state) screen.paint();
}

void BM_BareFirstPage(benchmark::State& state) {
    const auto products = shop().container->read(productRepositoryProvider);
    for (auto _ : state) {
        ProductListFilter filter;
        filter.limit = kPage;
        benchmark::DoNotOptimize(products->findFiltered(filter));
    }
}


void printRatio() {
    const auto catalogue = medians().find("catalog_first_page/cards");
    const auto bare = medians().find("catalog_first_page/bare");
    if (catalogue == medians().end() || bare == medians().end()) return;
    std::printf("\n%-30s %12s %12s %8s\n", "figure", "cards ms", "bare ms", "ratio");
    // The figures are in the benches' own unit, milliseconds.
    std::printf("%-30s %12.3f %12.3f %8.2f  (goal <= 2.00)\n", "first page of 150", catalogue->second, bare->second,
                catalogue->second / bare->second);
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("catalog_first_page/cards", korvala::BM_CatalogFirstPage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalog_first_page/bare", korvala::BM_BareFirstPage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalog_parts/bare_categories", korvala::BM_BareCategories)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalog_parts/list_and_layout", korvala::BM_CatalogListOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("catalog_parts/paint", korvala::BM_CatalogPaintOnly)->Unit(benchmark::kMillisecond);
    korvala::bench::runWithMedians(argc, argv, korvala::printRatio, [] { korvala::shopSlot().reset(); });
    return 0;
}
