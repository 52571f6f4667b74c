// One order on screen, legacy and core, offscreen at 1280×720: the details page first built for
// an order of 200 lines beside the bare read of that order; its rebuild after a status change;
// a scanner's resolution of a receipt payload beside the bare read. Prints the goals.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <map>
#include <memory>

#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_order_shop.h"
#include "bench_routed_shop.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/i_order_repository.h"
#include "presentation/controllers/orders_controller.h"
#include "presentation/controllers/qr_order_resolver.h"
#include "presentation/pages/order_details/order_details_page.h"
#include "providers/order_detail_providers.h"
#include "providers/order_providers.h"
#include "providers/order_repository_providers.h"

namespace korvala {
namespace {

const QString kBig = QStringLiteral("ord-big");

// Each Shop is seeded in full in its constructor, so a benchmark that gets one can read the big
// order at once.
struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) {
        bench::seedOrders(*this, {500, 50, 200, 31, 600'000});
        const auto orders = container->read(orderRepositoryProvider);
        // The result is dereferenced without a check, so the seeding above must already have
        // stored ord-1. The copy supplies the fields that are not overwritten below.
        OrderEntity order = *orders->findById(QStringLiteral("ord-1"));
        // The new id makes create() add a separate order, and ord-1 stays as seeded.
        order.id = kBig;
        order.orderNumber = QStringLiteral("SP-BIG");
        order.status = QStringLiteral("ready");
        order.items.clear();
        for (int line = 0; line < 200; ++line) {
            order.items.push_back(Json{{"product_id", bench::barcodeOf(line % 200).toStdString()},
                                       {"product_name", "Ürün"},
                                       {"quantity", 1 + line % 3},
                                       {"unit_price", 12.5},
                                       {"total_price", 12.5 * (1 + line % 3)}});
        }
        inOneTransaction([&] { orders->create(order); });
    }
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

void BM_FirstBuild(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    for (auto _ : state) {
        // Both values are dropped on each pass, so the page does not start from what the pass
        // before had read.
        orderDetailProvider.invalidate(container, kBig);
        orderPaymentInfoProvider.invalidate(container, kBig);
        // The page lives inside the loop, so its construction and its destruction both count in
        // the measured time.
        OrderDetailsPage page(container, kBig);
        page.resize(1280, 720);
        page.show();
        // Runs the events queued by show() within the timed pass; grab() then renders the widget
        // into a pixmap.
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.grab());
    }
}

void BM_BareRead(benchmark::State& state, bool isCore) {
    // The repository is fetched before the loop, which leaves only findById in the measured time.
    const auto orders = shop(isCore).container->read(orderRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(orders->findById(kBig));
}

// A status shown by the list reaches the open page: read again and drawn again.
void BM_Rebuild(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    // Built and shown once before the loop, so the first build stays out of the rebuild figure.
    OrderDetailsPage page(container, kBig);
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        orderDetailProvider.invalidate(container, kBig);
        page.render();
        QApplication::processEvents();
        benchmark::DoNotOptimize(flip);
    }
}

void BM_Resolve(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    const auto orders = container.read(ordersControllerProvider.notifier);
    QrOrderResolver::Lookups lookups;
    // Only the lookup by id is set; the other members of Lookups keep their defaults.
    lookups.findOrderById = [orders](const QString& id) { return orders->findOrderById(id); };
    const QrOrderResolver resolver(lookups);
    // The middle field repeats the value of kBig by hand, so the two must change together for the
    // bare read to stay comparable.
    for (auto _ : state) benchmark::DoNotOptimize(resolver.resolve(QStringLiteral("order|ord-big|2500.00")));
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        // Names follow figure/page/engine or figure/bare/engine, and printGoals relies on that
        // shape to pair them.
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("first_build/page/" + db).c_str(), BM_FirstBuild, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("first_build/bare/" + db).c_str(), BM_BareRead, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("rebuild/page/" + db).c_str(), BM_Rebuild, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("resolve/page/" + db).c_str(), BM_Resolve, isCore)->Unit(benchmark::kMillisecond);
        // The same bare read is registered again under resolve, because the pairing needs a
        // partner with the same prefix.
        benchmark::RegisterBenchmark(("resolve/bare/" + db).c_str(), BM_BareRead, isCore)->Unit(benchmark::kMillisecond);
    }
}

void printGoals() {
    std::printf("\n%-28s %10s %10s %s\n", "figure", "ms", "bare ms", "goal");
    for (const auto& [name, time] : bench::medians()) {
        // Only page figures get a row; bare ones appear as a column beside them.
        const auto slash = name.find("/page/");
        if (slash == std::string::npos) continue;
        std::string key = name;
        // Six is the length of "/page/": resolve/page/core becomes resolve/bare/core.
        key.replace(slash, 6, "/bare/");
        const auto found = bench::medians().find(key);
        // Rebuild has no bare partner, so its column shows 0.000.
        const double bare = found == bench::medians().end() ? 0.0 : found->second;
        // rfind with position 0 tests for a prefix. The goal is only printed as text, not compared
        // with the time.
        const char* goal = name.rfind("first_build", 0) == 0 ? "<= 30 ms"
                           : name.rfind("rebuild", 0) == 0   ? "<= 16 ms"
                                                             : "<= 2x bare";
        std::printf("%-28s %10.3f %10.3f %s\n", name.c_str(), time, bare, goal);
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, since the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setPalette(korvala::AppStyleSheet::palette(korvala::PosColorPalette::light()));
    korvala::registerAll();
    // The last callback empties the shop map, so shops need not wait for static destruction, when
    // the QApplication is already gone.
    korvala::bench::runWithMedians(argc, argv, korvala::printGoals, [] { korvala::shops().clear(); });
    return 0;
}
