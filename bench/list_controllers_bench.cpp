// The counter's product and customer lists on 20 000 products and 5 000 customers, legacy and
// core, each figure beside the bare repository call it wraps; the legacy customer keystroke also
// on 50 000 customers and beside one raw statement choosing the page. Prints the ratios at the end.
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
#include "providers/customer_repository_providers.h"
#include "providers/database_providers.h"
#include "providers/product_providers.h"
#include "providers/product_repository_providers.h"
#include "providers/shared_preferences_providers.h"

namespace korvala {
namespace {

// Most figures come in pairs: one benchmark drives a provider controller, a second makes the
// repository or service call beneath it. The pairing rests on the registered names alone:
// registerAll spells them, the reporter files medians under them, and printRatios swaps
// "/controller/" for "/bare/" to find the partner. The benchmarks share shops that are built and
// seeded on first request, so state left in a container reaches later benchmarks, and the
// keystroke ones therefore put their query back when done. Registration has to come before the
// run, and the ratios are printed from what the run collected.
constexpr int kProducts = 20'000;
constexpr int kCustomers = 5'000;
constexpr int kManyCustomers = 50'000;
using bench::barcodeOf;
using bench::wordFrom;

// One shop on either database, wired as the start-up routing does.
struct Shop : bench::RoutedShop {
    // seed() reads the container of the base class and the member customerCount. Both are ready
    // because bases and members are initialised before the constructor body runs.
    Shop(bool isCore, int customerCount) : RoutedShop(isCore, false), customerCount(customerCount) { seed(); }

    int customerCount;

    // Fills the shop through the repositories its own container supplies, so the rows land in
    // whichever database the routing chose. The fixed seed 11 restarts the same number sequence
    // for every shop. Products draw from it before customers, so changing that order or kProducts
    // also changes the customer names.
    void seed() {
        const auto products = container->read(productRepositoryProvider);
        const auto customers = container->read(customerRepositoryProvider);
        std::mt19937 random(11);
        // One transaction around the whole seeding spares a commit for each of the tens of
        // thousands of rows.
        inOneTransaction([&] {
            bench::createProducts(*products, kProducts, random);
            for (int i = 0; i < customerCount; ++i) {
                CustomerEntity customer;
                customer.id = QStringLiteral("cust-%1").arg(i);
                customer.name = wordFrom(random, 2) + u' ' + wordFrom(random, 3);
                // The index is padded with zeros to seven digits, so i = 42 gives +905320000042.
                // Numbers stay distinct and equally long for any i below ten million.
                customer.phone = QStringLiteral("+90532%1").arg(i, 7, 10, QChar(u'0'));
                customers->create(customer);
            }
        });
    }
};

// Owns the shops for the whole run. The map is a function-local static, created at the first call.
// The callback handed over in main empties it, so that shops can go while QCoreApplication still
// exists instead of at static destruction.
std::map<QString, std::unique_ptr<Shop>>& shops() {
    static std::map<QString, std::unique_ptr<Shop>> all;
    return all;
}

// Returns the shop for a database and size, building it at the first request: shop(true) uses the
// key "core5000", shop(false, 50000) the key "legacy50000". Benchmarks call this before their
// timing loop, which keeps the costly seeding out of the figures, and repeated runs of a benchmark
// reuse the same shop.
Shop& shop(bool isCore, int customers = kCustomers) {
    auto& slot = shops()[(isCore ? QStringLiteral("core") : QStringLiteral("legacy")) + QString::number(customers)];
    if (!slot) slot = std::make_unique<Shop>(isCore, customers);
    return *slot;
}

// Reads the controller and stops the program when its list is missing or empty, so a fast figure
// for showing nothing can't pass as a result. This also demands that the page be there as soon as
// the read returns; a list that arrived later would abort here.
void shownProducts(ProviderContainer& container) {
    const auto controller = container.read(salesProductsControllerProvider.notifier);
    if (!controller->state().value() || controller->state().value()->empty()) std::abort();
}

void BM_SalesProductsFirstPage(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    for (auto _ : state) {
        // Discards the built controller so that the following read has to load the page again.
        // Without it, iterations after the first would time the reading of a finished state.
        container.invalidate(salesProductsControllerProvider.notifier);
        shownProducts(container);
    }
}

void BM_BareFirstPage(benchmark::State& state, bool isCore) {
    const auto products = shop(isCore).container->read(productRepositoryProvider);
    for (auto _ : state) {
        ProductListFilter filter;
        // DoNotOptimize keeps the compiler from dropping a result nobody uses.
        benchmark::DoNotOptimize(products->findFiltered(filter));
    }
}

// Writing the search text rebuilds the list; the first page is shown when the read returns.
void BM_SearchKeystroke(benchmark::State& state, bool isCore, QString text) {
    ProviderContainer& container = *shop(isCore).container;
    const auto search = container.read(salesProductSearchQueryProvider.notifier);
    bool flip = false;
    for (auto _ : state) {
        // Alternates two spellings so that each write differs from the one before: for "ka" the
        // sequence is "ka ", "ka", "ka ". Writing the same value again might count as no change
        // and leave the list as it was.
        search->setState(flip ? text : text + u' ');
        flip = !flip;
        benchmark::DoNotOptimize(container.read(salesProductsControllerProvider.notifier)->state());
    }
    // The container is shared, so the query is put back; otherwise the next benchmark on this shop
    // would start with this text still in the search box.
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
    // Fetched once outside the loop, so only the lookup is timed and not the building of the
    // controller.
    const auto controller = container.read(salesProductsControllerProvider.notifier);
    int i = 0;
    for (auto _ : state) {
        // The modulo walks through the catalogue and starts over: after index 19999 comes 0. Each
        // code belongs to the seeded range, so a miss means the lookup or the seeding is broken
        // and the run stops.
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

void BM_SalesCustomersKeystroke(benchmark::State& state, bool isCore, int customers) {
    ProviderContainer& container = *shop(isCore, customers).container;
    const auto search = container.read(salesCustomerSearchQueryProvider.notifier);
    bool flip = false;
    for (auto _ : state) {
        // Two different texts make every write a change, as in the product keystroke. The first
        // iteration writes "ke", the second "ka"; the bare and raw counterparts search for "ka".
        search->setState(flip ? QStringLiteral("ka") : QStringLiteral("ke"));
        flip = !flip;
        benchmark::DoNotOptimize(container.read(salesCustomersControllerProvider.notifier)->state());
    }
    search->setState(QString());
}

void BM_BareCustomerPage(benchmark::State& state, bool isCore, QString text, int customers) {
    const auto service = shop(isCore, customers).container->read(customerSearchServiceProvider);
    // The 50 is the page size that the raw statement's LIMIT also uses. Change them together, or
    // the two figures no longer describe equal pages.
    for (auto _ : state) benchmark::DoNotOptimize(service->searchCustomers(50, 0, text));
}

// The floor: one statement choosing the page of names holding the text, rows read whole.
void BM_RawCustomerPage(benchmark::State& state, int customers) {
    // Goes past the repositories to the connection of the legacy shop. The reference is borrowed
    // from the gateway, so the shop has to outlive its use.
    SqliteConnection& db = shop(false, customers).container->read(dbGatewayProvider)->sqliteConnection();
    int rows = 0;
    for (auto _ : state) {
        // The text is bound as a parameter, so one cached statement serves every iteration. The
        // leading wildcard means an index on name can't narrow the match to a range. COALESCE lets
        // rows with a NULL is_deleted count as not deleted.
        rows = static_cast<int>(db.queryCached(QStringLiteral("SELECT * FROM customers WHERE is_active = 1 AND "
                                                              "COALESCE(is_deleted, 0) = 0 AND name LIKE ? "
                                                              "ORDER BY name LIMIT 50"),
                                               {QStringLiteral("%ka%")})
                                    .size());
    }
    // Shows the row count of the last iteration beside the time, at most 50, so that a figure for
    // an empty page can be recognised.
    state.counters["rows"] = rows;
}

// Registers the benchmarks under names of the form figure/controller/database and
// figure/bare/database. The library copies the extra arguments into the benchmark, so loop locals
// such as text and code may end before anything runs.
void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("first_page/controller/" + db).c_str(), BM_SalesProductsFirstPage, isCore);
        benchmark::RegisterBenchmark(("first_page/bare/" + db).c_str(), BM_BareFirstPage, isCore);
        for (const QString& text : {QStringLiteral("ka"), QStringLiteral("kalem")}) {
            // The text length becomes part of the name: "ka" gives keystroke2, "kalem" keystroke5.
            // Another text of the same length would share a name, and the medians are kept by
            // name.
            const std::string letters = std::to_string(text.size());
            benchmark::RegisterBenchmark(("keystroke" + letters + "/controller/" + db).c_str(), BM_SearchKeystroke, isCore, text);
            benchmark::RegisterBenchmark(("keystroke" + letters + "/bare/" + db).c_str(), BM_BareSearch, isCore, text);
        }
        // A 13-digit code typed (or scanned) into the search box.
        const QString code = barcodeOf(kProducts / 2);
        benchmark::RegisterBenchmark(("keystroke_code/controller/" + db).c_str(), BM_SearchKeystroke, isCore, code);
        benchmark::RegisterBenchmark(("keystroke_code/bare/" + db).c_str(), BM_BareSearch, isCore, code);
        benchmark::RegisterBenchmark(("barcode/controller/" + db).c_str(), BM_FindByBarcode, isCore);
        benchmark::RegisterBenchmark(("barcode/bare/" + db).c_str(), BM_BareFindById, isCore);
        benchmark::RegisterBenchmark(("customers_first_page/controller/" + db).c_str(), BM_SalesCustomersFirstPage, isCore);
        benchmark::RegisterBenchmark(("customers_first_page/bare/" + db).c_str(), BM_BareCustomerPage, isCore, QString(),
                                     kCustomers);
        benchmark::RegisterBenchmark(("customers_keystroke/controller/" + db).c_str(), BM_SalesCustomersKeystroke, isCore,
                                     kCustomers);
        benchmark::RegisterBenchmark(("customers_keystroke/bare/" + db).c_str(), BM_BareCustomerPage, isCore,
                                     QStringLiteral("ka"), kCustomers);
    }
    for (const int customers : {kCustomers, kManyCustomers}) {
        const std::string size = "legacy-" + std::to_string(customers);
        // At 5 000 customers the controller and bare figures are already registered above under
        // plain "legacy", so only the raw statement is added for that size.
        if (customers != kCustomers) {
            benchmark::RegisterBenchmark(("customers_keystroke/controller/" + size).c_str(), BM_SalesCustomersKeystroke,
                                         false, customers);
            benchmark::RegisterBenchmark(("customers_keystroke/bare/" + size).c_str(), BM_BareCustomerPage, false,
                                         QStringLiteral("ka"), customers);
        }
        benchmark::RegisterBenchmark(("customers_keystroke/raw/" + size).c_str(), BM_RawCustomerPage, customers);
    }
}

// Prints three groups of ratios from the medians. A row whose partner has no median, as when a
// filter left it out, is skipped without a message, so renaming a benchmark can make its row
// vanish.
void printRatios() {
    std::printf("\n%-40s %12s %12s %8s\n", "figure", "wrapped ms", "bare ms", "ratio");
    for (const auto& [name, time] : bench::medians()) {
        const auto slash = name.find("/controller/");
        if (slash == std::string::npos) continue;
        std::string bare = name;
        // 12 is the length of "/controller/". In "first_page/controller/core" the match starts at
        // 10, and the result is "first_page/bare/core".
        bare.replace(slash, 12, "/bare/");
        const auto found = bench::medians().find(bare);
        if (found == bench::medians().end()) continue;
        // Medians are in nanoseconds, so dividing by 1e6 gives milliseconds: 2 500 000 against 1
        // 250 000 prints 2.500, 1.250 and a ratio of 2.00.
        std::printf("%-40s %12.3f %12.3f %8.2f\n", name.c_str(), time / 1e6, found->second / 1e6, time / found->second);
    }
    // The typed code beside the barcode index's own lookup.
    for (const char* db : {"legacy", "core"}) {
        const auto typed = bench::medians().find(std::string("keystroke_code/controller/") + db);
        const auto index = bench::medians().find(std::string("barcode/bare/") + db);
        if (typed == bench::medians().end() || index == bench::medians().end()) continue;
        std::printf("%-40s %12.3f %12.3f %8.2f  (goal <= 20 ms)\n", (std::string("keystroke_code/index-floor/") + db).c_str(),
                    typed->second / 1e6, index->second / 1e6, typed->second / index->second);
    }
    // The legacy keystroke beside the raw statement choosing its page, per size.
    for (const int customers : {kCustomers, kManyCustomers}) {
        const std::string size = "legacy-" + std::to_string(customers);
        const auto raw = bench::medians().find("customers_keystroke/raw/" + size);
        // The wrapped figure for 5 000 customers is stored under plain "legacy", while the one for
        // 50 000 carries its size as "legacy-50000".
        const auto wrapped = bench::medians().find(
            customers == kCustomers ? std::string("customers_keystroke/controller/legacy")
                                    : "customers_keystroke/controller/" + size);
        if (raw == bench::medians().end() || wrapped == bench::medians().end()) continue;
        std::printf("%-40s %12.3f %12.3f %8.2f  (goal %s ms)\n", ("customers_keystroke/raw-floor/" + size).c_str(),
                    wrapped->second / 1e6, raw->second / 1e6, wrapped->second / raw->second,
                    customers == kCustomers ? "<= 20" : "<= 50");
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    korvala::registerAll();
    // The goals are only printed, so a missed one doesn't change the exit code.
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] { korvala::shops().clear(); });
    return 0;
}
