// The products tab and the catalogue settings page on 100 000 products in 500 categories,
// legacy and core, the page at 1280×720: the first cards painted beside the bare read of that
// page; the rebuild after one price change beside the bare read; the first page with the
// category names read again and with them kept; selecting every matching id; the catalogue
// page's first build beside the bare category read; a rename moving 10 000 products with the
// VAT list beside the bare move. Prints the ratios and the goals at the end, and the floors of
// the cards and of the price change: the steps they cannot skip, done bare in the same iterations.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>

#include "bench_catalogue.h"
#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "config/number_formatting.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "domain/models/auth_user.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/controllers/catalog_settings_controller.h"
#include "presentation/controllers/products_controller.h"
#include "presentation/pages/products_page.h"
#include "presentation/pages/settings/catalog_settings_page.h"
#include "providers/auth_providers.h"
#include "providers/product_providers.h"
#include "providers/products_page_services.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/settings_providers.h"
#include "providers/sync_providers.h"
#include "infrastructure/sync_v4/sync_notifier.h"

namespace korvala {
namespace {

const int kProducts = bench::sizedForRun(100'000);
const int kMoved = bench::sizedForRun(10'000);
constexpr int kCategories = 500;
const QString kMovedA = QStringLiteral("Taşınan Reyon");
const QString kMovedB = QStringLiteral("Taşınan Raf");

std::vector<ProviderOverride> owner() {
    AuthUser user;
    user.id = QStringLiteral("u-owner");
    user.name = QStringLiteral("Patron");
    user.role = UserRole::owner;
    std::vector<ProviderOverride> overrides;
    overrides.push_back(currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user)));
    return overrides;
}

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false, owner()) { seed(); }

    void seed() {
        const auto products = container->read(productRepositoryProvider);
        std::mt19937 random(23);
        inOneTransaction([&] {
            for (int i = 0; i < kProducts; ++i) {
                ProductEntity product;
                product.id = bench::barcodeOf(i);
                product.name = QStringLiteral("%1 %2 %3").arg(bench::wordFrom(random, 3), bench::wordFrom(random, 2)).arg(i % 300);
                product.price = double(random() % 10000) / 100.0;
                product.quantity = double(i % 40);
                product.category = i < kMoved ? kMovedA : QStringLiteral("Reyon %1").arg(i % (kCategories - 1));
                product.vat = 20;
                products->create(product);
            }
        });
        Settings settings = container->read(settingsRepositoryProvider)->getSettings();
        settings.vatCategories = QStringLiteral("[]");
        container->read(settingsRepositoryProvider)->updateSettings(settings);
        container->read(settingsNotifierProvider.notifier)->loadSettings();
        list();
    }
    std::shared_ptr<ProductsController> list() {
        const std::shared_ptr<ProductsController> controller = container->read(productsControllerProvider.notifier);
        while (!controller->state().value()) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return controller;
    }
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

ProductListFilter firstPage() {
    ProductListFilter filter;
    filter.limit = ProductsController::kPageSize;
    return filter;
}

ProductsPageOptions quietPage() {
    ProductsPageOptions options;
    options.push = [](QString, std::any) {};
    options.notify = [](AppNotice) {};
    return options;
}

// The cells of the cards the list shows, in the page's coordinates.
std::vector<QRect> shownCells(const ProductsPage& page) {
    QListView* list = page.list();
    std::vector<QRect> cells;
    const QRect seen = list->viewport()->rect();
    for (int row = 0; row < page.cards()->rowCount(); ++row) {
        const QRect cell = list->visualRect(page.cards()->index(row));
        if (!cell.intersects(seen)) continue;
        cells.push_back(QRect(list->viewport()->mapTo(&page, cell.topLeft()), cell.size()));
    }
    return cells;
}

// One card with what a card must show, each by one bare call: its rounded box, the stock
// stripe, the picture's place, name, category, price, edit mark, badge and quantity; each text
// one line where it begins.
void paintBareCard(QPainter& painter, const QRect& cell, const ProductEntity& product, const PosColorPalette& colors) {
    const QRect card = cell.adjusted(0, 0, -12, -12);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.card);
    painter.drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);
    painter.fillRect(QRect(card.left() + 1, card.top() + 12, 4, card.height() - 24), PosFixedColors::brandGreen);
    painter.fillRect(QRect(card.left() + 16, card.top() + 14, 44, 44), colors.mutedSurface);
    const int text = card.left() + 72;
    const int right = card.right() - 110;
    painter.setPen(colors.textPrimary);
    painter.drawText(QPoint(text, card.top() + 28), product.name);
    painter.drawText(QPoint(text, card.top() + 50), product.category);
    painter.drawText(QPoint(right, card.top() + 32), NumberFormatting::toTurkishCurrency(product.price));
    painter.drawText(QPoint(card.right() - 24, card.top() + 32), QStringLiteral("✎"));
    painter.drawText(QPoint(right, card.top() + 62), QStringLiteral("Stokta"));
    painter.drawText(QPoint(right, card.top() + 82), QString::number(product.quantity));
}

// The cards the page showed, painted bare on a fresh picture of the page's size as often as the
// page drew them (once for the window, once for the grab).
double bareCardsPaintNs(const std::vector<ProductEntity>& page, const std::vector<QRect>& cells, QSize size) {
    const PosColorPalette& colors = PosColorPalette::light();
    QElapsedTimer clock;
    clock.start();
    for (int picture = 0; picture < 2; ++picture) {
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(colors.pageBackground);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        for (std::size_t index = 0; index < cells.size(); ++index) paintBareCard(painter, cells[index], page[index], colors);
    }
    return double(clock.nsecsElapsed());
}

// The floor under the page's first picture: the bare read of the page, then its cards painted.
double bareCardsFloorNs(IProductRepository& products, const std::vector<QRect>& cells, QSize size) {
    QElapsedTimer clock;
    clock.start();
    const std::vector<ProductEntity> page = products.findFiltered(firstPage());
    const double readNs = double(clock.nsecsElapsed());
    return readNs + bareCardsPaintNs(page, cells, size);
}

// From nothing to the page's first picture with its cards; the floor is measured in the same
// iteration, outside the page's time.
void BM_Cards(benchmark::State& state, bool isCore) {
    Shop& routed = shop(isCore);
    const auto products = routed.container->read(productRepositoryProvider);
    double floorNs = 0;
    for (auto _ : state) {
        routed.container->invalidate(productsControllerProvider.notifier);
        ProductsPage page(*routed.container, quietPage());
        page.resize(1280, 720);
        page.show();
        while (!routed.container->read(productsControllerProvider.notifier)->state().value()) QApplication::processEvents();
        QApplication::processEvents();
        if (page.cards()->rowCount() < ProductsController::kPageSize) std::abort();
        benchmark::DoNotOptimize(page.grab());
        state.PauseTiming();
        const std::vector<QRect> cells = shownCells(page);
        if (cells.empty()) std::abort();
        floorNs += bareCardsFloorNs(*products, cells, page.size());
        state.ResumeTiming();
    }
    bench::floorRuns()[std::string("cards/floor/") + (isCore ? "core" : "legacy")].push_back(floorNs / double(state.iterations()) / 1e6);
    state.counters["floor_ms"] = floorNs / double(state.iterations()) / 1e6;
}

void BM_BarePage(benchmark::State& state, bool isCore) {
    const auto products = shop(isCore).container->read(productRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(products->findFiltered(firstPage()));
}

// The local reads a sync pass must make however it ends, by raw sqlite3 on the shop's file:
// on the legacy file the unsynced rows without a live outbox row, at most 100 a table; on the
// core file the first 100 pending events in push order and the unresolved ones by kind.
class BarePassReads {
public:
    explicit BarePassReads(const QString& path, bool isCore) : isCore_(isCore) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
        step("PRAGMA cache_size = -32768");
    }
    ~BarePassReads() { sqlite3_close(db_); }
    BarePassReads(const BarePassReads&) = delete;
    BarePassReads& operator=(const BarePassReads&) = delete;

    void run() {
        if (isCore_) {
            step("SELECT * FROM (SELECT * FROM (SELECT e.*, e.client_timestamp AS group_start FROM sync_events e "
                 "WHERE e.group_id IS NULL AND (e.sync_state IN ('PENDING', 'TRANSIENT_ERROR') OR e.sync_state IS NULL) "
                 "ORDER BY e.client_timestamp, e.event_id LIMIT 100) UNION ALL SELECT * FROM (SELECT e.*, "
                 "(SELECT MIN(g.client_timestamp) FROM sync_events g WHERE g.group_id = e.group_id) AS group_start "
                 "FROM sync_events e WHERE e.group_id IS NOT NULL AND (e.sync_state IN ('PENDING', 'TRANSIENT_ERROR') "
                 "OR e.sync_state IS NULL) ORDER BY group_start, e.group_id, e.causal_sequence, e.client_timestamp "
                 "LIMIT 100)) ORDER BY group_start, COALESCE(group_id, event_id), causal_sequence, client_timestamp LIMIT 100");
            step("SELECT sync_state, entity_type, last_error, COUNT(*) FROM sync_events WHERE sync_state NOT IN "
                 "('SYNCED', 'RESOLVED_LOCAL') GROUP BY 1, 2, 3");
            return;
        }
        const std::pair<const char*, const char*> tables[] = {{"products", "product"}, {"customers", "customer"},
                                                              {"sales", "sale"}, {"orders", "order"},
                                                              {"financial_transactions", "financial_transaction"}};
        for (const auto& [table, type] : tables) {
            step((std::string("SELECT t.* FROM ") + table + " t WHERE (t.is_synced = 0 OR t.is_synced IS NULL) AND NOT "
                  "EXISTS (SELECT 1 FROM sync_outbox_v4 o WHERE o.entity_type = '" + type + "' AND o.entity_id = t.id "
                  "AND +o.state IN ('PENDING', 'SENDING', 'DEAD_LETTER')) LIMIT 100").c_str());
        }
    }

private:
    void step(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) std::abort();
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_finalize(statement);
    }

    sqlite3* db_ = nullptr;
    bool isCore_;
};

// One quick price change: the write, the list read again and the shown page drawn again. The
// floor, in the same iteration outside the page's time: the shown cards painted bare twice, and
// the sync pass's own reads bare whenever the write started one; the bare write and read, measured
// apart, are added when it is printed (a bare write here would grow the core file's queue of
// changes, which every later pass of the page's reads).
void BM_PriceChange(benchmark::State& state, bool isCore) {
    Shop& routed = shop(isCore);
    ProductsPage page(*routed.container, quietPage());
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    const auto products = routed.container->read(productRepositoryProvider);
    ProductEntity product = *products->findById(bench::barcodeOf(kMoved + 1));
    BarePassReads passReads(isCore ? routed.dir.filePath(QStringLiteral("core.db"))
                                   : routed.dir.filePath(QStringLiteral("databases/korvala_pos.db")),
                            isCore);
    // Its pages read once, as the page's own connection has them.
    passReads.run();
    int passes = 0;
    const ListenerSubscription counting = routed.container->read(syncProvider)->addListener(
        [&passes, wasSyncing = false](const SyncState& sync) mutable {
            const bool isSyncing = sync.status == SyncStatus::syncing;
            if (isSyncing && !wasSyncing) ++passes;
            wasSyncing = isSyncing;
        },
        false);
    bool flip = false;
    double floorNs = 0;
    for (auto _ : state) {
        product.price = flip ? 12.5 : 13.75;
        flip = !flip;
        const int passesBefore = passes;
        const std::shared_ptr<ProductsController> list = routed.container->read(productsControllerProvider.notifier);
        QCoro::waitFor(list->updateProduct(product));
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.grab());
        state.PauseTiming();
        const std::vector<QRect> cells = shownCells(page);
        const ProductList shown = *list->state().value();
        floorNs += bareCardsPaintNs(shown.items(), cells, page.size());
        QElapsedTimer clock;
        clock.start();
        if (passes != passesBefore) passReads.run();
        floorNs += double(clock.nsecsElapsed());
        state.ResumeTiming();
    }
    bench::floorRuns()[std::string("price_change/floor/") + (isCore ? "core" : "legacy")].push_back(floorNs / double(state.iterations()) / 1e6);
    state.counters["floor_ms"] = floorNs / double(state.iterations()) / 1e6;
    state.counters["passes"] = passes;
}

void BM_BarePriceChange(benchmark::State& state, bool isCore) {
    const auto products = shop(isCore).container->read(productRepositoryProvider);
    ProductEntity product = *products->findById(bench::barcodeOf(kMoved + 1));
    bool flip = false;
    for (auto _ : state) {
        product.price = flip ? 12.5 : 13.75;
        flip = !flip;
        products->update(product);
        benchmark::DoNotOptimize(products->findFiltered(firstPage()));
    }
}

// A list built anew for a filter: with the names read again after its first page, and kept.
void BM_FirstPageCategories(benchmark::State& state, bool isCore, bool isKept) {
    Shop& routed = shop(isCore);
    ProviderContainer& container = *routed.container;
    for (auto _ : state) {
        container.read(productCategoryCacheProvider)->isFresh = isKept;
        container.invalidate(productsControllerProvider.notifier);
        routed.list();
    }
}

void BM_SelectAll(benchmark::State& state, bool isCore) {
    const std::shared_ptr<ProductsController> list = shop(isCore).list();
    for (auto _ : state) {
        const std::set<QString> ids = list->findAllMatchingIds();
        if (int(ids.size()) != kProducts) std::abort();
    }
}

void BM_CatalogPage(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    for (auto _ : state) {
        CatalogSettingsPageOptions options;
        options.back = [] {};
        options.notify = [](AppNotice) {};
        CatalogSettingsPage page(container, options);
        page.resize(1280, 720);
        page.show();
        QApplication::processEvents();
        if (page.tiles().size() < std::size_t(std::min(kCategories, kProducts))) std::abort();
        benchmark::DoNotOptimize(page.grab());
    }
}

void BM_BareCategories(benchmark::State& state, bool isCore) {
    const auto products = shop(isCore).container->read(productRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(products->getCategories());
}

// The catalogue page's rename: the products and the VAT list in one transaction.
void BM_Rename(benchmark::State& state, bool isCore) {
    Shop& routed = shop(isCore);
    bool flip = false;
    for (auto _ : state) {
        const QString from = flip ? kMovedB : kMovedA;
        const QString to = flip ? kMovedA : kMovedB;
        flip = !flip;
        std::vector<Json> list;
        Json entry = Json::object();
        entry["name"] = toStd(from);
        entry["rate"] = 20;
        list.push_back(entry);
        CatalogSettingsController controller(catalogSettingsServices(*routed.container));
        const CatalogSettingsController::Outcome outcome =
            QCoro::waitFor(controller.save(catalog_settings::planEdit(list, 0, to, 20)));
        if (!outcome.isSaved) std::abort();
    }
}

void BM_BareRename(benchmark::State& state, bool isCore) {
    Shop& routed = shop(isCore);
    bool flip = false;
    for (auto _ : state) {
        const QString from = flip ? kMovedB : kMovedA;
        const QString to = flip ? kMovedA : kMovedB;
        flip = !flip;
        routed.container->read(productsControllerProvider.notifier)->updateCategoryProducts(to, from, std::nullopt);
    }
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("cards/page/" + db).c_str(), BM_Cards, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("cards/bare/" + db).c_str(), BM_BarePage, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("price_change/page/" + db).c_str(), BM_PriceChange, isCore)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("price_change/bare/" + db).c_str(), BM_BarePriceChange, isCore)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("first_page_categories/page/" + db).c_str(), BM_FirstPageCategories, isCore, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("first_page_categories/bare/" + db).c_str(), BM_FirstPageCategories, isCore, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("select_all/" + db).c_str(), BM_SelectAll, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("catalog_page/page/" + db).c_str(), BM_CatalogPage, isCore)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("catalog_page/bare/" + db).c_str(), BM_BareCategories, isCore)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("rename/page/" + db).c_str(), BM_Rename, isCore)
            ->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark(("rename/bare/" + db).c_str(), BM_BareRename, isCore)
            ->Unit(benchmark::kMillisecond)->Iterations(1);
    }
}

const char* goalOf(const std::string& name) {
    if (name.rfind("cards", 0) == 0) return "<= 2x bare";
    if (name.rfind("price_change", 0) == 0) return "<= 16";
    if (name.rfind("first_page_categories", 0) == 0) return "step <= 5";
    if (name.rfind("catalog_page", 0) == 0) return "<= 200";
    return "-";
}

void printRatios() {
    std::printf("\n%-40s %12s %12s %8s %12s\n", "figure", "page ms", "bare ms", "ratio", "goal ms");
    for (const auto& [name, time] : bench::medians()) {
        const auto slash = name.find("/page/");
        if (slash == std::string::npos) continue;
        std::string bare = name;
        bare.replace(slash, 6, "/bare/");
        const auto found = bench::medians().find(bare);
        if (found == bench::medians().end()) continue;
        std::printf("%-40s %12.3f %12.3f %8.2f %12s\n", name.c_str(), time, found->second, time / found->second,
                    goalOf(name));
    }
    for (const char* db : {"legacy", "core"}) {
        const auto found = bench::medians().find(std::string("select_all/") + db);
        if (found != bench::medians().end()) std::printf("%-40s %12.3f %12s %8s %12s\n", found->first.c_str(), found->second, "-", "-", "<= 1000");
    }
    for (const auto& [name, runs] : bench::floorRuns()) {
        const double floorMs = bench::middleOf(runs);
        std::string page = name;
        page.replace(page.find("/floor/"), 7, "/page/");
        std::string bare = name;
        bare.replace(bare.find("/floor/"), 7, "/bare/");
        const auto found = bench::medians().find(page);
        const auto bareFound = bench::medians().find(bare);
        if (found == bench::medians().end() || bareFound == bench::medians().end()) continue;
        const bool isCards = name.rfind("cards", 0) == 0;
        const double goalMs = isCards ? 2.0 * bareFound->second : 16.0;
        const double wholeMs = isCards ? floorMs : floorMs + bareFound->second;
        std::printf("%-40s %12.3f %12.3f %8.2f %12s\n", name.c_str(), found->second, wholeMs, found->second / wholeMs,
                    goalMs < wholeMs ? "out of reach" : "above floor");
    }
    std::printf("(first_page_categories: page keeps the names, bare reads them again; the step is their difference)\n");
    std::printf("(cards/floor: the bare read and the shown cards painted bare twice, as the page draws them)\n");
    std::printf("(price_change/floor: the bare write and read, the shown cards painted bare twice, and a sync pass's "
                "own reads by raw sqlite3 in each iteration whose write started a pass)\n");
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
