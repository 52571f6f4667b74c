// The customer details page on one customer with 5 000 ledger rows and 40 plans, legacy and
// core: the page's model (month groups, row styles, open amounts) beside the bare select of
// those rows; the page's first build at 1280×720 and its rebuild after one collection beside
// the bare ledger read through its provider. Prints the figures, the ratios and the goals.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench_median_reporter.h"
#include "bench_engine_shops.h"
#include "bench_routed_shop.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_financial_transaction_repository.h"
#include "domain/repositories/i_installment_repository.h"
#include "presentation/controllers/customer_ledger_view.h"
#include "presentation/pages/customer_details/customer_ledger_list.h"
#include "presentation/pages/customer_details_page.h"
#include "providers/customer_providers.h"
#include "providers/installment_providers.h"
#include "providers/customer_repository_providers.h"
#include "providers/ledger_repository_providers.h"

namespace korvala {
namespace {

const QString kCustomer = QStringLiteral("cust-0");

int rowCount() { return bench::sizedForRun(5000); }
int planCount() { return bench::sizedForRun(40); }

FinancialTransactionEntity ledgerRow(int index) {
    FinancialTransactionEntity row;
    row.id = QStringLiteral("txn-%1").arg(index, 5, 10, QLatin1Char('0'));
    row.customerId = kCustomer;
    // Two years of a busy account: mostly credit sales and collections.
    row.createdAt = Timestamp::fromLocal(2024, 1, 1, 9, 0, 0).plusMicroseconds(std::int64_t(index) * 3 * 3600 * 1000000LL);
    const double amount = 50.0 + (index % 37) * 12.25;
    switch (index % 6) {
        case 0:
        case 1:
            row.type = QStringLiteral("sale");
            row.amount = amount;
            row.debtAmount = amount;
            row.metadata = Json{{"description", "Vadeli satış [pm:credit] | META: {\"k\":1}"}};
            break;
        case 2:
            row.type = QStringLiteral("sale");
            row.amount = amount;
            row.paidAmount = amount;
            break;
        case 3:
            row.type = QStringLiteral("collection");
            row.amount = amount * 1.5;
            row.paidAmount = amount * 1.5;
            row.metadata = Json{{"notes", "Elden tahsilat"}};
            break;
        case 4:
            row.type = QStringLiteral("manual_debt");
            row.amount = amount / 2;
            row.metadata = Json{{"description", "Elle borç [adv:x1]"}, {"source", "manual"}};
            break;
        default:
            row.type = QStringLiteral("refund");
            row.amount = amount / 4;
            row.referenceId = QStringLiteral("sale-%1").arg(index);
            break;
    }
    return row;
}

struct Shop : bench::RoutedShop {
    explicit Shop(bool isCore) : RoutedShop(isCore, false) {
        const auto customers = container->read(customerRepositoryProvider);
        const auto ledger = container->read(financialTransactionRepositoryProvider);
        const auto installments = container->read(installmentRepositoryProvider);
        inOneTransaction([&] {
            CustomerEntity customer;
            customer.id = kCustomer;
            customer.name = QStringLiteral("Şükrü Çağlayan Gümüşoğlu");
            customer.phone = QStringLiteral("+905321112233");
            customer.balance = -25000.0;
            customer.createdAt = Timestamp::fromLocal(2024, 1, 1, 9, 0, 0);
            customers->create(customer);
            for (int i = 0; i < rowCount(); ++i) ledger->create(ledgerRow(i));
            for (int i = 0; i < planCount(); ++i) {
                InstallmentPlanRequest request;
                request.customerId = kCustomer;
                request.totalAmount = 12000.0 + i * 12.0;
                request.installmentCount = 12;
                request.firstDueDate = Timestamp::fromLocal(2025, 1 + i % 12, 10, 12, 0, 0);
                request.description = QStringLiteral("Plan %1 — Beyaz Eşya").arg(i);
                request.paymentMethod = QStringLiteral("cash");
                installments->createPlan(request);
            }
        });
        rows = ledger->getByCustomerId(kCustomer);
        if (int(rows.size()) < rowCount()) std::abort();
    }

    std::vector<FinancialTransactionEntity> rows;
    int collections = 0;
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

void dropCustomer(ProviderContainer& container) {
    customerDetailProvider.invalidate(container, kCustomer);
    customerBalanceDetailsProvider.invalidate(container, kCustomer);
    customerTransactionsProvider.invalidate(container, kCustomer);
    customerInstallmentsProvider.invalidate(container, kCustomer);
    customerInstallmentPlansProvider.invalidate(container, kCustomer);
}

void BM_PageModel(benchmark::State& state, bool isCore) {
    const Shop& own = shop(isCore);
    for (auto _ : state) benchmark::DoNotOptimize(customer_ledger::groupByMonth(own.rows, -25000.0));
}

void BM_RawSelect(benchmark::State& state, bool isCore) {
    const auto ledger = shop(isCore).container->read(financialTransactionRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(ledger->getByCustomerId(kCustomer));
}

void BM_ProviderRead(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    for (auto _ : state) {
        customerTransactionsProvider.invalidate(*own.container, kCustomer);
        benchmark::DoNotOptimize(own.container->read(customerTransactionsProvider.of(kCustomer))->newest.rows.size());
    }
}

void BM_FirstBuild(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    for (auto _ : state) {
        dropCustomer(*own.container);
        auto page = std::make_unique<CustomerDetailsPage>(*own.container, kCustomer);
        page->resize(1280, 720);
        page->show();
        // The polish, layout and first paint it posted, as the event loop would run them.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page->ledgerModel()->rowCount());
        state.PauseTiming();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_RebuildAfterCollection(benchmark::State& state, bool isCore) {
    Shop& own = shop(isCore);
    const auto ledger = own.container->read(financialTransactionRepositoryProvider);
    CustomerDetailsPage page(*own.container, kCustomer);
    page.resize(1280, 720);
    page.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        FinancialTransactionEntity collection = ledgerRow(3);
        collection.id = QStringLiteral("bench-collection-%1").arg(++own.collections);
        collection.createdAt = Timestamp::fromLocal(2026, 6, 1, 9, 0, 0);
        ledger->create(collection);
        state.ResumeTiming();
        // What the collection page's return makes the page do: read it all again and redraw.
        dropCustomer(*own.container);
        QCoreApplication::processEvents();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (page.ledgerModel()->rowCount() < rowCount()) std::abort();
}

void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        benchmark::RegisterBenchmark(("page_model/" + db).c_str(), BM_PageModel, isCore);
        benchmark::RegisterBenchmark(("raw_select/" + db).c_str(), BM_RawSelect, isCore);
        benchmark::RegisterBenchmark(("page_first_build/" + db).c_str(), BM_FirstBuild, isCore);
        benchmark::RegisterBenchmark(("page_rebuild_after_collection/" + db).c_str(), BM_RebuildAfterCollection, isCore);
        benchmark::RegisterBenchmark(("bare_provider_read/" + db).c_str(), BM_ProviderRead, isCore);
    }
}

void printFigures() {
    std::printf("\n%-40s %10s\n", "figure (median)", "ms");
    for (const auto& [name, time] : bench::medians()) std::printf("%-40s %10.3f\n", name.c_str(), time / 1e6);
    for (const std::string db : {"legacy", "core"}) {
        const auto& figures = bench::medians();
        const auto at = [&figures](const std::string& name) {
            const auto found = figures.find(name);
            return found == figures.end() ? 0.0 : found->second;
        };
        const double raw = at("raw_select/" + db);
        const double read = at("bare_provider_read/" + db);
        const double model = at("page_model/" + db);
        const double first = at("page_first_build/" + db);
        const double rebuild = at("page_rebuild_after_collection/" + db);
        std::printf("%s: model / raw select %.2f×, first build / provider read %.2f×, rebuild / provider read %.2f×\n",
                    db.c_str(), raw > 0 ? model / raw : 0.0, read > 0 ? first / read : 0.0, read > 0 ? rebuild / read : 0.0);
        if (model / 1e6 > 50 || (raw > 0 && model > 3 * raw)) std::printf("  goal missed: model <= 50 ms and <= 3x the raw select\n");
        if (first / 1e6 > 100) std::printf("  goal missed: first build <= 100 ms\n");
        if (rebuild / 1e6 > 50) std::printf("  goal missed: rebuild <= 50 ms\n");
    }
    std::printf("goals: model <= 50 ms and <= 3x the raw select; first build <= 100 ms; rebuild <= 50 ms\n");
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
