// The product form on 20 000 products in 2 000 categories with a 2 000-entry VAT list, legacy and
// core: its first build to the first paint beside the bare category pool read, its rebuild after
// one typed character, and a save beside the bare ProductsController::addProduct. Prints the
// ratios at the end; goals: first build <= 50 ms, rebuild <= 16 ms, save <= 1.5 x the bare call.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QCoro/QCoroTask>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "bench_catalogue.h"
#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/i_settings_repository.h"
#include "platform/uuid.h"
#include "presentation/controllers/product_form_notifier.h"
#include "presentation/pages/product_form_page.h"
#include "presentation/pages/product_form_sections.h"
#include "presentation/widgets/app_notification_host.h"
#include "presentation/widgets/product_image.h"
#include "providers/product_form_services.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/settings_repository_providers.h"
#include "providers/settings_providers.h"

namespace korvala {
namespace {

// Times a form page and its notifier against the bare calls under them, once on each of two
// database engines. Each engine has one Shop, a container over a seeded catalogue, which its
// benchmarks share, so products added by the save runs stay for whatever runs later. Setup stays
// outside the timed loops or is done with the clock paused. Each run is registered under a name,
// and its median is looked up by that same string for the ratios, so the two must change together.
constexpr int kProducts = 20'000;
constexpr int kCategories = 2'000;

// Pads the number to four digits, so 7 gives "Kategori 0007". Products, the VAT list and the saves
// all take their names from here, which keeps them matching character for character.
QString categoryName(int i) { return QStringLiteral("Kategori %1").arg(i, 4, 10, QLatin1Char('0')); }

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore)
        : RoutedShop(isCore, false, {appDocumentsDirectoryProvider.overrideWithValue(std::make_shared<QString>(QString()))}) {
        // The folder is known once the shop's own folder is made.
        *appFolder() = dir.filePath(QStringLiteral("support"));
        const auto products = container->read(productRepositoryProvider);
        // A fixed seed gives both engines the same names and prices.
        std::mt19937 random(17);
        inOneTransaction([&] {
            for (int i = 0; i < kProducts; ++i) {
                ProductEntity product;
                product.id = bench::barcodeOf(i);
                product.name = QStringLiteral("%1 %2 %3").arg(bench::wordFrom(random, 3), bench::wordFrom(random, 2)).arg(i);
                product.price = static_cast<double>(random() % 10000) / 100.0;
                product.quantity = 10;
                // The categories go round: products 0, 2000, 4000 and so on share category 0,
                // which makes ten products in each of the 2 000.
                product.category = categoryName(i % kCategories);
                products->create(product);
            }
        });
        Json list = Json::array();
        for (int i = 0; i < kCategories; ++i) {
            Json element = Json::object();
            element["name"] = toStd(categoryName(i));
            element["rate"] = 1;
            list.push_back(std::move(element));
        }
        const auto settings = container->read(settingsRepositoryProvider);
        Settings stored = settings->getSettings();
        stored.vatCategories = dumpJson(list);
        settings->updateSettings(stored);
        // The list was written through the repository, past the notifier, so the notifier is
        // dropped and built again to pick it up.
        container->invalidate(settingsNotifierProvider.notifier);
        container->read(settingsNotifierProvider.notifier);
        // The list controller is built as on a running counter; its categories fill the pool.
        QCoro::waitFor(container->read(productsControllerProvider.notifier)->whenBuilt());
        QCoreApplication::processEvents();
    }
    // The override hands out a shared string, so the path assigned through this pointer in the
    // constructor reaches later readers of the provider too.
    std::shared_ptr<QString> appFolder() { return container->read(appDocumentsDirectoryProvider); }

    // The page has no parent, so the caller owns it; the callers here put it in a unique_ptr. The
    // fixed size keeps the painted area alike from run to run, and leaving and notices do nothing.
    ProductFormPage* openForm() {
        ProductFormPage::Options options;
        options.leave = [] {};
        options.notify = [](AppNotice) {};
        auto* page = new ProductFormPage(*container, false, std::nullopt, options);
        page->resize(1024, 600);
        page->show();
        return page;
    }

    // Next unused index: seeding took 0 to 19 999, so the first save gets 20 000. Both save
    // benchmarks count it up, which keeps their barcodes apart within one shop.
    int nextBarcode = kProducts;
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

void BM_FormFirstBuild(benchmark::State& state, bool isCore) {
    Shop& s = shop(isCore);
    for (auto _ : state) {
        // Without this the second iteration would find the pool already read, and only the first
        // would pay for it.
        s.container->invalidate(categoryPoolProvider);
        std::unique_ptr<ProductFormPage> page(s.openForm());
        // Grabbing renders the page into a pixmap, so the paint is finished inside the measured
        // time.
        benchmark::DoNotOptimize(page->grab());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}

void BM_BarePoolRead(benchmark::State& state, bool isCore) {
    Shop& s = shop(isCore);
    for (auto _ : state) {
        s.container->invalidate(categoryPoolProvider);
        if (s.container->read(categoryPoolProvider)->size() < kCategories) std::abort();
    }
}

// One character typed into the name field, then the page painted again.
void BM_FormRebuild(benchmark::State& state, bool isCore) {
    Shop& s = shop(isCore);
    std::unique_ptr<ProductFormPage> page(s.openForm());
    QLineEdit* name = page->sections()->field(ProductFormField::name)->edit();
    name->setFocus();
    bool isTyping = true;
    for (auto _ : state) {
        // Letter and backspace take turns: the field goes from empty to "a" and back, so the text
        // stays short however many iterations run.
        QKeyEvent press(QEvent::KeyPress, isTyping ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                        isTyping ? QStringLiteral("a") : QString());
        // sendEvent returns after the field has handled the key, so the grab paints the new state.
        QApplication::sendEvent(name, &press);
        benchmark::DoNotOptimize(page->grab());
        isTyping = !isTyping;
    }
    // An odd count of iterations leaves "a", an even one nothing; anything longer means the
    // backspaces did not take effect.
    if (page->notifier().state().text(ProductFormField::name).size() > 1) std::abort();
}

void BM_FormSave(benchmark::State& state, bool isCore) {
    Shop& s = shop(isCore);
    RandomUuidSource uuids;
    for (auto _ : state) {
        state.PauseTiming();
        // Each save gets a fresh notifier, built and filled with the clock stopped, so the fields'
        // own handling is kept out of the figure.
        auto form = std::make_shared<ProductFormNotifier>(productFormServices(*s.container, &uuids), false, std::nullopt);
        form->setText(ProductFormField::name, QStringLiteral("Yeni Ürün %1").arg(s.nextBarcode));
        form->setText(ProductFormField::price, QStringLiteral("12,50"));
        form->setText(ProductFormField::quantity, QStringLiteral("4"));
        // The index moves on only here, after the name has used it, so name and barcode carry the
        // same number.
        form->setText(ProductFormField::barcode, bench::barcodeOf(s.nextBarcode++));
        form->selectCategory(categoryName(7), {});
        state.ResumeTiming();
        if (QCoro::waitFor(form->save()).kind != ProductFormNotifier::SaveOutcome::Kind::saved) std::abort();
    }
}

void BM_BareAddProduct(benchmark::State& state, bool isCore) {
    Shop& s = shop(isCore);
    for (auto _ : state) {
        state.PauseTiming();
        ProductEntity product;
        product.id = bench::barcodeOf(s.nextBarcode++);
        product.name = QStringLiteral("Yeni Ürün %1").arg(product.id);
        product.price = 12.5;
        product.quantity = 4;
        product.category = categoryName(7);
        // The rate the VAT list holds for this category, so the bare product resembles the one the
        // form saves.
        product.vat = 1;
        const auto controller = s.container->read(productsControllerProvider.notifier);
        state.ResumeTiming();
        QCoro::waitFor(controller->addProduct(product));
    }
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("first_build/form/" + db).c_str(), BM_FormFirstBuild, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("first_build/bare/" + db).c_str(), BM_BarePoolRead, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("rebuild/form/" + db).c_str(), BM_FormRebuild, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("save/form/" + db).c_str(), BM_FormSave, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("save/bare/" + db).c_str(), BM_BareAddProduct, isCore)->Unit(benchmark::kMillisecond);
    }
}

void printRatios() {
    std::printf("\n%-28s %12s %12s %8s %s\n", "figure", "form ms", "bare ms", "ratio", "goal");
    for (const std::string db : {"legacy", "core"}) {
        // Medians in the figures' own unit, milliseconds.
        const auto figure = [](const std::string& name) {
            const auto found = bench::medians().find(name);
            // A figure that did not run, for instance under a benchmark filter, shows as -1.
            return found == bench::medians().end() ? -1.0 : found->second;
        };
        const double build = figure("first_build/form/" + db);
        const double pool = figure("first_build/bare/" + db);
        const double rebuild = figure("rebuild/form/" + db);
        const double save = figure("save/form/" + db);
        const double bare = figure("save/bare/" + db);
        // The ratio is form over bare, so 30 ms against 20 ms prints 1.50; with no bare figure it
        // prints 0.00 instead of dividing by it.
        std::printf("%-28s %12.3f %12.3f %8.2f %s\n", ("first_build/" + db).c_str(), build, pool,
                    pool > 0 ? build / pool : 0.0, "form <= 50 ms");
        std::printf("%-28s %12.3f %12s %8s %s\n", ("rebuild/" + db).c_str(), rebuild, "-", "-", "<= 16 ms");
        std::printf("%-28s %12.3f %12.3f %8.2f %s\n", ("save/" + db).c_str(), save, bare, bare > 0 ? save / bare : 0.0,
                    "ratio <= 1.5");
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    korvala::registerAll();
    // The last callback empties the shops, so that their containers and databases can go while the
    // QApplication still exists.
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
