// The counter's product and customer lists on 20 000 products and 5 000 customers, legacy and
// core, each figure beside the bare repository call it wraps. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "bench_catalogue.h"
#include "bench_median_reporter.h"
#include "bench_routed_shop.h"
#include "core_next/infrastructure/routing/dual_database_routing_coordinator.h"
#include "domain/repositories/customer_search_service.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway.h"
#include "platform/shared_preferences.h"
#include "platform/state/provider_container.h"
#include "providers/customer_providers.h"
#include "providers/database_providers.h"
#include "providers/product_providers.h"
#include "providers/repository_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {
namespace {

constexpr int kProducts = 20'000;
constexpr int kCustomers = 5'000;
using bench::barcodeOf;
using bench::wordFrom;

// One shop on either database, wired as the start-up routing does.
struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) { seed(); }

    void seed() {
        const auto products = container->read(productRepositoryProvider);
        const auto customers = container->read(customerRepositoryProvider);
        std::mt19937 random(11);
        inOneTransaction([&] {
            bench::createProducts(*products, kProducts, random);
            for (int i = 0; i < kCustomers; ++i) {
                CustomerEntity customer;
                customer.id = QStringLiteral("cust-%1").arg(i);
                customer.name = wordFrom(random, 2) + u' ' + wordFrom(random, 3);
                customer.phone = QStringLiteral("+90532%1").arg(i, 7, 10, QChar(u'0'));
                customers->create(customer);
            }
        });
    }
};

std::map<QString, std::unique_ptr<Shop>>& shops() {
    static std::map<QString, std::unique_ptr<Shop>> all;
    return all;
}

Shop& shop(bool isCore) {
    auto& slot = shops()[isCore ? QStringLiteral("core") : QStringLiteral("legacy")];
    if (!slot) slot = std::make_unique<Shop>(isCore);
    return *slot;
}

void shownProducts(ProviderContainer& container) {
    const auto controller = container.read(salesProductsControllerProvider.notifier);
    if (!controller->state().value() || controller->state().value()->empty()) std::abort();
}

void BM_SalesProductsFirstPage(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    for (auto _ : state) {
        container.invalidate(salesProductsControllerProvider.notifier);
        shownProducts(container);
    }
}

void BM_BareFirstPage(benchmark::State& state, bool isCore) {
    const auto products = shop(isCore).container->read(productRepositoryProvider);
    for (auto _ : state) {
        ProductListFilter filter;
        benchmark::DoNotOptimize(products->findFiltered(filter));
    }
}

// Writing the search text rebuilds the list; the first page is shown when the read returns.
void BM_SearchKeystroke(benchmark::State& state, bool isCore, QString text) {
    ProviderContainer& container = *shop(isCore).container;
    const auto search = container.read(salesProductSearchQueryProvider.notifier);
    bool flip = false;
    for (auto _ : state) {
        search->setState(flip ? text : text + u' ');
        flip = !flip;
        benchmark::DoNotOptimize(container.read(salesProductsControllerProvider.notifier)->state());
    }
    search->setState(QString());
}

void BM_BareSearch(benchmark::State& state, bool isCore, QString text) {
    const auto products = shop(isCore).container->read(productRepositoryProvider);
    for (auto _ : state) {
        ProductListFilter filter;
        filter.search = text;
        benchmark::DoNotOptimize(products->findFiltered(filter));
    }
}

void BM_FindByBarcode(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    const auto controller = container.read(salesProductsControllerProvider.notifier);
    int i = 0;
    for (auto _ : state) {
        if (!controller->findProductByIdOrBarcode(barcodeOf(i++ % kProducts))) std::abort();
    }
}

void BM_BareFindById(benchmark::State& state, bool isCore) {
    const auto products = shop(isCore).container->read(productRepositoryProvider);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(products->findById(barcodeOf(i++ % kProducts)));
}

void BM_SalesCustomersFirstPage(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    for (auto _ : state) {
        container.invalidate(salesCustomersControllerProvider.notifier);
        benchmark::DoNotOptimize(container.read(salesCustomersControllerProvider.notifier)->state());
    }
}

void BM_SalesCustomersKeystroke(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    const auto search = container.read(salesCustomerSearchQueryProvider.notifier);
    bool flip = false;
    for (auto _ : state) {
        search->setState(flip ? QStringLiteral("ka") : QStringLiteral("ke"));
        flip = !flip;
        benchmark::DoNotOptimize(container.read(salesCustomersControllerProvider.notifier)->state());
    }
    search->setState(QString());
}

void BM_BareCustomerPage(benchmark::State& state, bool isCore, QString text) {
    const auto service = shop(isCore).container->read(customerSearchServiceProvider);
    for (auto _ : state) benchmark::DoNotOptimize(service->searchCustomers(50, 0, text));
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("first_page/controller/" + db).c_str(), BM_SalesProductsFirstPage, isCore);
        benchmark::RegisterBenchmark(("first_page/bare/" + db).c_str(), BM_BareFirstPage, isCore);
        for (const QString& text : {QStringLiteral("ka"), QStringLiteral("kalem")}) {
            const std::string letters = std::to_string(text.size());
            benchmark::RegisterBenchmark(("keystroke" + letters + "/controller/" + db).c_str(), BM_SearchKeystroke, isCore, text);
            benchmark::RegisterBenchmark(("keystroke" + letters + "/bare/" + db).c_str(), BM_BareSearch, isCore, text);
        }
        benchmark::RegisterBenchmark(("barcode/controller/" + db).c_str(), BM_FindByBarcode, isCore);
        benchmark::RegisterBenchmark(("barcode/bare/" + db).c_str(), BM_BareFindById, isCore);
        benchmark::RegisterBenchmark(("customers_first_page/controller/" + db).c_str(), BM_SalesCustomersFirstPage, isCore);
        benchmark::RegisterBenchmark(("customers_first_page/bare/" + db).c_str(), BM_BareCustomerPage, isCore, QString());
        benchmark::RegisterBenchmark(("customers_keystroke/controller/" + db).c_str(), BM_SalesCustomersKeystroke, isCore);
        benchmark::RegisterBenchmark(("customers_keystroke/bare/" + db).c_str(), BM_BareCustomerPage, isCore,
                                     QStringLiteral("ka"));
    }
}

void printRatios() {
    std::printf("\n%-34s %12s %12s %8s\n", "figure", "wrapped ms", "bare ms", "ratio");
    for (const auto& [name, time] : bench::medians()) {
        const auto slash = name.find("/controller/");
        if (slash == std::string::npos) continue;
        std::string bare = name;
        bare.replace(slash, 12, "/bare/");
        const auto found = bench::medians().find(bare);
        if (found == bench::medians().end()) continue;
        std::printf("%-34s %12.3f %12.3f %8.2f\n", name.c_str(), time / 1e6, found->second / 1e6, time / found->second);
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    korvala::registerAll();
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
