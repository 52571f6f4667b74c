// The customers tab on 20 000 customers, 8 000 of them with ledger debts and 500 with escrow
// lots, legacy and core: the first page under each order, a keystroke of two and of five
// letters, the balance summary, each beside the bare repository call it wraps; the page's first
// build and its rebuild after one collection beside the bare first-page read. Prints the
// ratios and the goals at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "bench_catalogue.h"
#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "config/theme/app_style_sheet.h"
#include "config/theme/pos_color_palette.h"
#include "domain/repositories/customer_search_service.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/services/payment_service.h"
#include "presentation/controllers/customers_controller.h"
#include "presentation/pages/customers_page.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/sales_providers.h"

namespace korvala {
namespace {

constexpr int kCustomers = 20'000;
constexpr int kDebtors = 8'000;
constexpr int kEscrowHolders = 500;
using bench::wordFrom;

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) { seed(); }

    QString firstName;

    SqliteConnection& file() { return core ? *core->targetDb() : container->read(dbGatewayProvider)->sqliteConnection(); }

    // A write the lists never read, outside the timed part: the page read after it is the read
    // a collection's refresh makes, not the page kept from the read before.
    void touchStore(benchmark::State& state) {
        state.PauseTiming();
        file().execute(QStringLiteral("INSERT INTO bench_touch (at) VALUES (1)"));
        state.ResumeTiming();
    }

    void seed() {
        const auto customers = container->read(customerRepositoryProvider);
        const auto payments = container->read(paymentServiceProvider);
        std::mt19937 random(17);
        inOneTransaction([&] {
            for (int i = 0; i < kCustomers; ++i) {
                CustomerEntity customer;
                customer.id = QStringLiteral("cust-%1").arg(i);
                customer.name = wordFrom(random, 2) + u' ' + wordFrom(random, 3);
                customer.phone = QStringLiteral("+90532%1").arg(i, 7, 10, QChar(u'0'));
                customers->create(customer);
                if (i == 0) firstName = customer.name;
            }
        });
        inOneTransaction([&] {
            for (int i = 0; i < kDebtors; ++i) {
                payments->recordManualDebt(QStringLiteral("cust-%1").arg(i * 2), QStringLiteral("açılış"),
                                           double(100 + i % 900) + 0.25);
            }
        });
        file().execute(QStringLiteral("INSERT INTO warehouses (id, name, location, capacity_kg, current_stock_kg, "
                                      "average_rendiment, is_active, created_at, updated_at) VALUES ('w1', 'Silo', "
                                      "'Giresun', 900000.0, 50000.0, 50.0, 1, '2025-09-01T09:00:00.000', "
                                      "'2025-09-01T09:00:00.000')"));
        file().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS bench_touch (at INTEGER)"));
        inOneTransaction([&] {
            for (int i = 0; i < kEscrowHolders; ++i) {
                file().execute(QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, "
                                              "receipt_no, gross_kg, sack_count, tare_kg, net_kg, rendiment, remaining_kg, "
                                              "status, notes, created_by, created_at, updated_at) VALUES (?, ?, 'w1', ?, "
                                              "124.0, 2, 24.0, 100.0, 52.5, ?, 'active', '', 'u-1', "
                                              "'2025-09-02T10:00:00.000', '2025-09-02T10:00:00.000')"),
                               {QStringLiteral("lot-%1").arg(i), QStringLiteral("cust-%1").arg(i * 40 + 1),
                                QStringLiteral("EM-%1").arg(i), double(10 + i % 90) + 0.5});
            }
        });
    }
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

void requireShown(ProviderContainer& container) {
    const auto& latest = container.read(customersControllerProvider.notifier)->state().latest();
    if (!latest || latest->empty()) std::abort();
}

void BM_FirstPage(benchmark::State& state, bool isCore, CustomerSortOption order) {
    Shop& routed = shop(isCore);
    ProviderContainer& container = *routed.container;
    container.read(customerSortOptionProvider.notifier)->setState(order);
    for (auto _ : state) {
        routed.touchStore(state);
        container.invalidate(customersControllerProvider.notifier);
        requireShown(container);
    }
    container.read(customerSortOptionProvider.notifier)->setState(CustomerSortOption::nameAsc);
}

void BM_BareFirstPage(benchmark::State& state, bool isCore, CustomerSortOption order) {
    Shop& routed = shop(isCore);
    const auto service = routed.container->read(customerSearchServiceProvider);
    for (auto _ : state) {
        routed.touchStore(state);
        benchmark::DoNotOptimize(service->searchCustomers(50, 0, QString(), CustomerBalanceFilter::all, order));
    }
}

// Writing the search text rebuilds the list; its first page is there when the read returns.
void BM_Keystroke(benchmark::State& state, bool isCore, int letters) {
    Shop& routed = shop(isCore);
    ProviderContainer& container = *routed.container;
    const QString text = routed.firstName.left(letters).toLower();
    const auto search = container.read(customerSearchQueryProvider.notifier);
    bool flip = false;
    for (auto _ : state) {
        search->setState(flip ? text : text + u' ');
        flip = !flip;
        benchmark::DoNotOptimize(container.read(customersControllerProvider.notifier)->state());
    }
    search->setState(QString());
}

void BM_BareKeystroke(benchmark::State& state, bool isCore, int letters) {
    Shop& routed = shop(isCore);
    const QString text = routed.firstName.left(letters).toLower();
    const auto service = routed.container->read(customerSearchServiceProvider);
    for (auto _ : state) benchmark::DoNotOptimize(service->searchCustomers(50, 0, text));
}

void BM_Summary(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    for (auto _ : state) {
        container.invalidate(customerBalanceSummaryProvider);
        benchmark::DoNotOptimize(container.read(customerBalanceSummaryProvider));
    }
}

void BM_BareSummary(benchmark::State& state, bool isCore) {
    const auto customers = shop(isCore).container->read(customerRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(customers->getBalanceSummary(QString()));
}

// From nothing to the page's first picture with its cards.
void BM_PageFirstBuild(benchmark::State& state, bool isCore) {
    ProviderContainer& container = *shop(isCore).container;
    for (auto _ : state) {
        container.invalidate(customersControllerProvider.notifier);
        container.invalidate(customerBalanceSummaryProvider);
        CustomersPage page(container, CustomersPageOptions{[](QString) {}, {}});
        page.resize(1280, 720);
        page.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.grab());
    }
}

// One collection's refresh: the lists and the summary rebuilt, the shown page drawn again.
void BM_PageRebuild(benchmark::State& state, bool isCore) {
    Shop& routed = shop(isCore);
    ProviderContainer& container = *routed.container;
    CustomersPage page(container, CustomersPageOptions{[](QString) {}, {}});
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        routed.touchStore(state);
        container.invalidate(customersControllerProvider.notifier);
        container.invalidate(customerBalanceSummaryProvider);
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.grab());
    }
}

void BM_BarePageRead(benchmark::State& state, bool isCore) {
    BM_BareFirstPage(state, isCore, CustomerSortOption::nameAsc);
}

const std::map<CustomerSortOption, std::string>& orderNames() {
    static const std::map<CustomerSortOption, std::string> names{
        {CustomerSortOption::nameAsc, "name_asc"},         {CustomerSortOption::nameDesc, "name_desc"},
        {CustomerSortOption::oldestDebt, "oldest_debt"},   {CustomerSortOption::newestDebt, "newest_debt"},
        {CustomerSortOption::highestDebt, "highest_debt"}, {CustomerSortOption::lowestDebt, "lowest_debt"},
        {CustomerSortOption::highestEscrow, "highest_escrow"}};
    return names;
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        for (const auto& [order, name] : orderNames()) {
            benchmark::RegisterBenchmark(("first_page_" + name + "/page/" + db).c_str(), BM_FirstPage, isCore, order);
            benchmark::RegisterBenchmark(("first_page_" + name + "/bare/" + db).c_str(), BM_BareFirstPage, isCore, order);
        }
        for (const int letters : {2, 5}) {
            const std::string figure = "keystroke" + std::to_string(letters);
            benchmark::RegisterBenchmark((figure + "/page/" + db).c_str(), BM_Keystroke, isCore, letters);
            benchmark::RegisterBenchmark((figure + "/bare/" + db).c_str(), BM_BareKeystroke, isCore, letters);
        }
        benchmark::RegisterBenchmark(("summary/page/" + db).c_str(), BM_Summary, isCore);
        benchmark::RegisterBenchmark(("summary/bare/" + db).c_str(), BM_BareSummary, isCore);
        benchmark::RegisterBenchmark(("page_first_build/page/" + db).c_str(), BM_PageFirstBuild, isCore)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("page_first_build/bare/" + db).c_str(), BM_BarePageRead, isCore);
        benchmark::RegisterBenchmark(("page_rebuild/page/" + db).c_str(), BM_PageRebuild, isCore)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("page_rebuild/bare/" + db).c_str(), BM_BarePageRead, isCore);
    }
}

const char* goalOf(const std::string& name) {
    if (name.rfind("first_page", 0) == 0) return "<= 30";
    if (name.rfind("keystroke", 0) == 0) return "<= 50";
    if (name.rfind("summary", 0) == 0) return "<= 30";
    if (name.rfind("page_rebuild", 0) == 0) return "<= 16";
    return "-";
}

void printRatios() {
    std::printf("\n%-44s %12s %12s %8s %10s\n", "figure", "page ms", "bare ms", "ratio", "goal ms");
    for (const auto& [name, time] : bench::medians()) {
        const auto slash = name.find("/page/");
        if (slash == std::string::npos) continue;
        std::string bare = name;
        bare.replace(slash, 6, "/bare/");
        const auto found = bench::medians().find(bare);
        if (found == bench::medians().end()) continue;
        // Page builds report in ms, the rest in ns.
        const bool inMs = name.rfind("page_", 0) == 0;
        const double pageMs = inMs ? time : time / 1e6;
        std::printf("%-44s %12.3f %12.3f %8.2f %10s\n", name.c_str(), pageMs, found->second / 1e6,
                    pageMs / (found->second / 1e6), goalOf(name));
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
