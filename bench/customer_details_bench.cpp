// The customer details page on customers with 500, 5 000 and 50 000 ledger rows and 40 plans,
// legacy and core: the page's first build at 1280×720 and its rebuild after one collection,
// beside the floor under both, the bare read of one page of the ledger; the whole ledger's read
// and the model of one page beside it, the record with its debt dates and the stored figures
// (cards' totals, open debt). Prints each figure by its floor, the growth from the
// smallest ledger to the largest, and the goals.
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

// Fills one shop per engine with a customer for each ledger size, then times bare reads, the page
// model and the whole page against it. registerAll binds each benchmark to an engine and a size
// under a name, and printFigures looks the medians up by the same name, so the two must change
// together. The page benchmarks invalidate the customer's providers to make the page read again.
// The rebuild benchmark adds rows to the shared shop, so a ledger grows slightly while the program
// runs.
const int kLedgerSizes[] = {500, 5'000, 50'000};

// The number of rows really written, which may differ from the nominal size used in ids and
// benchmark names.
int rowCount(int size) { return bench::sizedForRun(size); }
int planCount() { return bench::sizedForRun(40); }
// Built from the nominal size, not from rowCount(), so the three customers stay distinct even if a
// run gives them equal row counts.
QString customerOf(int size) { return QStringLiteral("cust-%1").arg(size); }

// Makes a row from its size and index alone, so each run gets the same ledger. Each six
// consecutive rows hold two credit sales, a paid sale, a collection, a manual debt and a refund.
FinancialTransactionEntity ledgerRow(int size, int index) {
    FinancialTransactionEntity row;
    // The index is padded to five digits, enough for 49999, so ids sort in index order: row 42 of
    // the 500 ledger is "txn-500-00042".
    row.id = QStringLiteral("txn-%1-%2").arg(size).arg(index, 5, 10, QLatin1Char('0'));
    row.customerId = customerOf(size);
    // Two years of the account whatever its size: mostly credit sales and collections.
    const std::int64_t span = 2LL * 365 * 24 * 3600 * 1000000LL;
    // The step shrinks as the ledger grows: 500 rows lie about 35 hours apart, 50 000 rows about
    // 21 minutes. More rows therefore mean denser months, not a longer history.
    row.createdAt = Timestamp::fromLocal(2024, 1, 1, 9, 0, 0).plusMicroseconds(span / rowCount(size) * index);
    // Amounts run from 50.00 to 491.00. The cycle of 37 shares no factor with the cycle of six
    // types, so every type meets every amount in a long ledger.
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
        // Only remainder 5 gets here.
        default:
            row.type = QStringLiteral("refund");
            row.amount = amount / 4;
            row.referenceId = QStringLiteral("sale-%1-%2").arg(size).arg(index);
            break;
    }
    return row;
}

struct Shop : bench::RoutedShop {
    // Fills the customers, ledgers and plans, then reads each ledger back before any benchmark can
    // use the shop.
    explicit Shop(bool isCore) : RoutedShop(isCore, false) {
        const auto customers = container->read(customerRepositoryProvider);
        const auto ledger = container->read(financialTransactionRepositoryProvider);
        const auto installments = container->read(installmentRepositoryProvider);
        // The whole fill shares one inOneTransaction call instead of opening one for each row.
        inOneTransaction([&] {
            for (const int size : kLedgerSizes) {
                CustomerEntity customer;
                customer.id = customerOf(size);
                customer.name = QStringLiteral("Şükrü Çağlayan Gümüşoğlu");
                customer.phone = QStringLiteral("+905321112233");
                customer.balance = -25000.0;
                customer.createdAt = Timestamp::fromLocal(2024, 1, 1, 9, 0, 0);
                customers->create(customer);
                for (int i = 0; i < rowCount(size); ++i) ledger->create(ledgerRow(size, i));
                for (int i = 0; i < planCount(); ++i) {
                    InstallmentPlanRequest request;
                    request.customerId = customer.id;
                    // Each total divides evenly by the 12 instalments: plan 3 has 12036, or 1003
                    // each.
                    request.totalAmount = 12000.0 + i * 12.0;
                    request.installmentCount = 12;
                    // First due dates cycle through the months of 2025, so plan 13 starts on 10
                    // February and the plans do not all fall due together.
                    request.firstDueDate = Timestamp::fromLocal(2025, 1 + i % 12, 10, 12, 0, 0);
                    request.description = QStringLiteral("Plan %1 — Beyaz Eşya").arg(i);
                    request.paymentMethod = QStringLiteral("cash");
                    installments->createPlan(request);
                }
            }
        });
        for (const int size : kLedgerSizes) {
            // A short ledger would give flattering times, so the program stops here rather than
            // measure it. Extra rows are accepted.
            if (int(ledger->getByCustomerId(customerOf(size)).size()) < rowCount(size)) std::abort();
        }
    }

    // Numbers the collections added by the rebuild benchmark. It lives in the shop because the
    // library may call a benchmark function several times, and a counter local to that function
    // would repeat ids.
    int collections = 0;
};

std::map<bool, std::unique_ptr<Shop>>& shops() { return bench::shopsPerEngine<Shop>(); }

Shop& shop(bool isCore) { return bench::shopOf<Shop>(isCore); }

// Invalidates the five providers for one customer id; entries of the other customers stay as they
// are. A provider the page starts to read for its customer belongs here too, or the page
// benchmarks would time a cached value.
void dropCustomer(ProviderContainer& container, const QString& id) {
    customerDetailProvider.invalidate(container, id);
    customerBalanceDetailsProvider.invalidate(container, id);
    customerTransactionsProvider.invalidate(container, id);
    customerInstallmentsProvider.invalidate(container, id);
    customerInstallmentPlansProvider.invalidate(container, id);
}

// The floor: one page of the ledger, read bare.
void BM_BarePage(benchmark::State& state, bool isCore, int size) {
    const auto ledger = shop(isCore).container->read(financialTransactionRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(ledger->getCustomerPage(customerOf(size), 0, kCustomerLedgerPageRows));
}

// The customer's record with its debt dates, the balance cards' totals and the open debt the
// page's rows take from the rest of the ledger: the figures the page reads beside its page.
void BM_RecordRead(benchmark::State& state, bool isCore, int size) {
    const auto customers = shop(isCore).container->read(customerRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(customers->findById(customerOf(size)));
}

void BM_FiguresRead(benchmark::State& state, bool isCore, int size) {
    const auto customers = shop(isCore).container->read(customerRepositoryProvider);
    const auto ledger = shop(isCore).container->read(financialTransactionRepositoryProvider);
    for (auto _ : state) {
        // The sum has no meaning of its own; it passes both results to DoNotOptimize at once.
        benchmark::DoNotOptimize(customers->getTotalDebt(customerOf(size)) + customers->getTotalPaid(customerOf(size)));
        benchmark::DoNotOptimize(ledger->getCustomerUnsettledDebt(customerOf(size)));
    }
}

// What the page read before it paged: the whole ledger.
void BM_WholeLedger(benchmark::State& state, bool isCore, int size) {
    const auto ledger = shop(isCore).container->read(financialTransactionRepositoryProvider);
    for (auto _ : state) benchmark::DoNotOptimize(ledger->getByCustomerId(customerOf(size)));
}

// The month groups, row styles and open amounts of the first page.
void BM_PageModel(benchmark::State& state, bool isCore, int size) {
    Shop& own = shop(isCore);
    // Collections may have been added by another benchmark, so the head is read anew. That read
    // stays outside the loop, which times the grouping alone.
    customerTransactionsProvider.invalidate(*own.container, customerOf(size));
    const auto head = own.container->read(customerTransactionsProvider.of(customerOf(size)));
    // The balance is the same -25000.0 that the fill gives the customer.
    for (auto _ : state) benchmark::DoNotOptimize(customer_ledger::groupByMonth(head->newest.rows, -25000.0, head->unsettled));
}

void BM_FirstBuild(benchmark::State& state, bool isCore, int size) {
    Shop& own = shop(isCore);
    for (auto _ : state) {
        // Invalidated inside the timed part, so every build pays for its reads as a first visit
        // does.
        dropCustomer(*own.container, customerOf(size));
        auto page = std::make_unique<CustomerDetailsPage>(*own.container, customerOf(size));
        page->resize(1280, 720);
        page->show();
        // The polish, layout and first paint it posted, as the event loop would run them.
        QCoreApplication::processEvents();
        // Reads the model through the finished page, which keeps the result in use.
        benchmark::DoNotOptimize(page->ledgerModel()->rowCount());
        // Tearing the page down is not part of a build, so the clock stops until it is gone.
        state.PauseTiming();
        page.reset();
        // processEvents() does not deliver DeferredDelete events when called outside a running
        // event loop. Without this line, objects released with deleteLater() would pile up from
        // one iteration to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_RebuildAfterCollection(benchmark::State& state, bool isCore, int size) {
    Shop& own = shop(isCore);
    const auto ledger = own.container->read(financialTransactionRepositoryProvider);
    // One page stays open for the whole run; the loop times how it refreshes, not how it is
    // constructed.
    CustomerDetailsPage page(*own.container, customerOf(size));
    page.resize(1280, 720);
    page.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        // Index 3 yields a collection (3 % 6 is 3) of 86.75 * 1.5 = 130.125. Its own id is already
        // in the ledger, hence the new one below.
        FinancialTransactionEntity collection = ledgerRow(size, 3);
        collection.id = QStringLiteral("bench-collection-%1").arg(++own.collections);
        // Later than every filled row, since those end in December 2025, so the collection belongs
        // among the newest rows.
        collection.createdAt = Timestamp::fromLocal(2026, 6, 1, 9, 0, 0);
        ledger->create(collection);
        // The write is over before the clock restarts; only the refresh it calls for is timed.
        state.ResumeTiming();
        // What the collection page's return makes the page do: read its customer again and redraw.
        dropCustomer(*own.container, customerOf(size));
        QCoreApplication::processEvents();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // Expects a full page of rows, or the whole ledger where that is shorter than a page.
    if (page.ledgerModel()->rowCount() < std::min(rowCount(size), kCustomerLedgerPageRows)) std::abort();
}

// "/<size>", appended rather than prefixed: GCC 12 warns wrongly of an overlap on `"/" + string`.
std::string sizePart(int size) {
    std::string part = "/";
    part += std::to_string(size);
    return part;
}

// Names take the form figure/engine/size, such as "page_first_build/legacy/500", with the nominal
// size last.
void registerAll() {
    for (const bool isCore : {false, true}) {
        const std::string db = isCore ? "core" : "legacy";
        for (const int size : kLedgerSizes) {
            const std::string rows = sizePart(size);
            benchmark::RegisterBenchmark(("page_first_build/" + db + rows).c_str(), BM_FirstBuild, isCore, size);
            benchmark::RegisterBenchmark(("page_rebuild_after_collection/" + db + rows).c_str(), BM_RebuildAfterCollection, isCore, size);
            benchmark::RegisterBenchmark(("bare_page_read/" + db + rows).c_str(), BM_BarePage, isCore, size);
            benchmark::RegisterBenchmark(("page_model/" + db + rows).c_str(), BM_PageModel, isCore, size);
            benchmark::RegisterBenchmark(("whole_ledger_read/" + db + rows).c_str(), BM_WholeLedger, isCore, size);
            benchmark::RegisterBenchmark(("record_read/" + db + rows).c_str(), BM_RecordRead, isCore, size);
            benchmark::RegisterBenchmark(("figures_read/" + db + rows).c_str(), BM_FiguresRead, isCore, size);
        }
    }
}

void printFigures() {
    const auto& figures = bench::medians();
    // Turns a median from nanoseconds into milliseconds, so 30 000 000 becomes 30.0. A name
    // without a median, as when a filter leaves it out, gives 0.0.
    const auto at = [&figures](const std::string& name) {
        const auto found = figures.find(name);
        return found == figures.end() ? 0.0 : found->second / 1e6;
    };
    std::printf("\n%-16s %7s %12s %12s %12s %10s %12s %12s %12s\n", "ledger", "rows", "first build", "rebuild", "floor: page",
                "page model", "record", "figures", "whole read");
    for (const std::string db : {"legacy", "core"}) {
        for (const int size : kLedgerSizes) {
            const std::string rows = sizePart(size);
            // The rows column shows what was written, while the lookups go by the nominal size.
            std::printf("%-16s %7d %12.3f %12.3f %12.3f %10.3f %12.3f %12.3f %12.3f\n", db.c_str(), rowCount(size),
                        at("page_first_build/" + db + rows), at("page_rebuild_after_collection/" + db + rows),
                        at("bare_page_read/" + db + rows), at("page_model/" + db + rows), at("record_read/" + db + rows),
                        at("figures_read/" + db + rows), at("whole_ledger_read/" + db + rows));
        }
        const std::string smallest = sizePart(kLedgerSizes[0]);
        const std::string largest = sizePart(kLedgerSizes[std::size(kLedgerSizes) - 1]);
        for (const std::string figure : {"page_first_build/", "page_rebuild_after_collection/"}) {
            const double first = at(figure + db + smallest);
            const double last = at(figure + db + largest);
            // The floor is taken at the largest ledger too, so the ratio compares like with like.
            const double floor = at("bare_page_read/" + db + largest);
            // With 20 ms at the smallest ledger, 24 ms at the largest and a floor of 2 ms, this
            // prints 12.00× its floor and 1.20× the smallest's. A zero divisor prints as 0.00×.
            // The substr drops the figure name's trailing slash.
            std::printf("%s %s: %.3f ms at the largest ledger (%.2f× its floor), %.2f× the smallest's: %s\n", db.c_str(),
                        figure.substr(0, figure.size() - 1).c_str(), last, floor > 0 ? last / floor : 0.0,
                        first > 0 ? last / first : 0.0, last <= 30.0 ? "goal met" : "goal missed");
        }
    }
    std::printf("goal: first build and rebuild <= 30 ms at the largest ledger, and flat with its size\n");
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    // Set before QApplication reads it, and replaces whatever the environment holds, so the page
    // is never drawn on a real display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvala::registerAll();
    // The last argument releases the shops of both engines. app is declared earlier in main, so it
    // outlives the pages and containers used during the run.
    korvala::bench::runWithMedians(argc, argv, korvala::printFigures, [] { korvala::shops().clear(); });
    return 0;
}
