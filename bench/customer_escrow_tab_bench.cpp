// The producer's escrow tab on a legacy and a core file with 300 escrows and 2 000 history
// lines: the tab's first build to its first paint at 1280×720 beside reading its four lists
// alone, and one drop of the escrows to the tab painted again beside reading the escrows alone.
// Prints the figures, the ratios and the goals.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "domain/repositories/i_customer_repository.h"
#include "infrastructure/database/db_gateway.h"
#include "presentation/widgets/hazelnut/customer_escrow_tab_view.h"
#include "providers/hazelnut_providers.h"
#include "providers/customer_repository_providers.h"

namespace korvala {
namespace {

const QString kProducer = QStringLiteral("producer-1");

int escrowCount() { return bench::sizedForRun(300); }
int cutCount() { return bench::sizedForRun(1700); }

QString dayOf(int index) {
    return Timestamp::fromLocal(2024, 8, 1, 9, 0, 0).plusMilliseconds(std::int64_t(index) * 7 * 3600 * 1000).toLocalIso();
}

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) {
        customer.id = kProducer;
        customer.name = QStringLiteral("Gülsüm Karaağaçlı Öztürk");
        customer.phone = QStringLiteral("+905321112233");
        customer.balance = -12500.0;
        container->read(customerRepositoryProvider)->create(customer);
        SqliteConnection& file = core ? *core->targetDb() : container->read(dbGatewayProvider)->sqliteConnection();
        inOneTransaction([&] {
            file.execute(QStringLiteral("INSERT INTO warehouses (id, name, capacity_kg, current_stock_kg, average_rendiment, "
                                            "is_active, created_at, updated_at) VALUES ('w1', 'Merkez Depo', 900000, 500000, 50, 1, ?, ?)"),
                             {dayOf(0), dayOf(0)});
            for (int i = 0; i < escrowCount(); ++i) {
                // A third are closed, stored at 0 kg.
                const double remaining = i % 3 == 0 ? 0.0 : 400.0 + i % 17;
                file.execute(
                    QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, receipt_no, gross_kg, sack_count, "
                                   "tare_kg, net_kg, rendiment, remaining_kg, status, notes, created_at, updated_at) VALUES "
                                   "(?, ?, 'w1', ?, 1020, 20, 20, 1000, ?, ?, 'active', ?, ?, ?)"),
                    {QStringLiteral("escrow-%1").arg(i), kProducer, QStringLiteral("KNT-%1").arg(i), 48.0 + i % 9, remaining,
                     QStringLiteral("Kuru ürün [adv:a%1] | META:{\"k\":1}").arg(i), dayOf(i * 6), dayOf(i * 6)});
            }
            for (int i = 0; i < cutCount(); ++i) {
                file.execute(
                    QStringLiteral("INSERT INTO hazelnut_price_cuts (id, escrow_id, customer_id, cut_kg, rendiment, base_price_50, "
                                   "effective_price, is_direct_purchase, gross_amount, stopaj_rate, stopaj_amount, total_amount, "
                                   "settlement_type, notes, created_at) VALUES (?, ?, ?, 10, 52, 80, 83.2, 0, 832, 2, 16.64, 815.36, "
                                   "?, ?, ?)"),
                    {QStringLiteral("cut-%1").arg(i), QStringLiteral("escrow-%1").arg(i % escrowCount()), kProducer,
                     i % 2 ? QStringLiteral("OFFSET_DEBT") : QStringLiteral("ACCOUNT_CREDIT"),
                     i % 5 ? QString() : QStringLiteral("otomatik avans mahsubu"), dayOf(i + 3)});
            }
        });
        const auto movements = container->read(customerEscrowMovementsProvider.of(kProducer));
        if (int(movements->size()) < escrowCount() + cutCount()) std::abort();
    }

    void dropLists() {
        customerEscrowsProvider.invalidate(*container, kProducer);
        customerPriceCutsProvider.invalidate(*container, kProducer);
        customerEscrowMovementsProvider.invalidate(*container, kProducer);
        customerActiveAdvancesProvider.invalidate(*container, kProducer);
    }

    CustomerEntity customer;
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

// The page's scroll view, with the tab as its content.
std::unique_ptr<QScrollArea> hostOf(Shop& own) {
    auto host = std::make_unique<QScrollArea>();
    host->setWidgetResizable(true);
    host->resize(1280, 720);
    host->setWidget(new CustomerEscrowTabView(*own.container, own.customer));
    host->show();
    QCoreApplication::processEvents();
    host->viewport()->repaint();
    return host;
}

void BM_ListReads(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    for (auto _ : state) {
        own.dropLists();
        benchmark::DoNotOptimize(own.container->read(customerEscrowsProvider.of(kProducer))->size());
        benchmark::DoNotOptimize(own.container->read(customerPriceCutsProvider.of(kProducer))->size());
        benchmark::DoNotOptimize(own.container->read(customerEscrowMovementsProvider.of(kProducer))->size());
        benchmark::DoNotOptimize(own.container->read(customerActiveAdvancesProvider.of(kProducer))->size());
    }
}

void BM_EscrowsRead(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    for (auto _ : state) {
        customerEscrowsProvider.invalidate(*own.container, kProducer);
        benchmark::DoNotOptimize(own.container->read(customerEscrowsProvider.of(kProducer))->size());
    }
}

void BM_FirstPaint(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    for (auto _ : state) {
        own.dropLists();
        std::unique_ptr<QScrollArea> host = hostOf(own);
        state.PauseTiming();
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_RebuildAfterEscrowDrop(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    std::unique_ptr<QScrollArea> host = hostOf(own);
    auto* view = static_cast<CustomerEscrowTabView*>(host->widget());
    for (auto _ : state) {
        const int renders = view->renderCount();
        customerEscrowsProvider.invalidate(*own.container, kProducer);
        QCoreApplication::processEvents();
        host->viewport()->repaint();
        if (view->renderCount() == renders) std::abort();
    }
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("bare_four_list_reads/" + db).c_str(), BM_ListReads, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("bare_escrows_read/" + db).c_str(), BM_EscrowsRead, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("tab_first_paint/" + db).c_str(), BM_FirstPaint, isCore)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("tab_rebuild_after_escrows_drop/" + db).c_str(), BM_RebuildAfterEscrowDrop, isCore)->Unit(benchmark::kMillisecond);
    }
}

void printFigures() {
    std::printf("\n%-24s %12s %12s %8s %s\n", "figure", "page ms", "bare ms", "ratio", "goal");
    for (const std::string db : {"legacy", "core"}) {
        bench::printGoalRow("first_paint/" + db, "tab_first_paint/" + db, "bare_four_list_reads/" + db, 150, 0, "<= 150 ms");
        bench::printGoalRow("rebuild/" + db, "tab_rebuild_after_escrows_drop/" + db, "bare_escrows_read/" + db, 50, 0,
                            "<= 50 ms");
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvala::registerAll();
    korvala::bench::runWithMedians(argc, argv, korvala::printFigures, [] { korvala::shops().clear(); });
    return 0;
}
