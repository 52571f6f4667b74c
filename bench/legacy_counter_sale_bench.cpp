// A 5-line cash counter sale through the legacy sales service (validation, stock check, sale
// and lines, ledger row with its triggers, stock moves, final status, outbox, held events,
// telemetry) beside the same rows written with raw sqlite3 statements in one transaction on
// the same connection, and beside the floor: the service's own rows and reads written bare. Prints
// the ratios; the goal is at most 2x raw.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "bench_statement_count.h"
#include "bench_legacy_counter_floor.h"
#include "bench_shops.h"
#include "domain/events/event_publisher.h"
#include "domain/services/inventory_service.h"
#include "domain/services/payment_service.h"
#include "domain/services/sales_service.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "infrastructure/repositories/sqlite_refund_mutation_store.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/uuid.h"

namespace {

using namespace korvala;

using bench::kLines;

using Shop = bench::LegacyShop;

// The counter and its shop are built before the loop, so only sell() is timed, and the sales of
// all iterations pile up in that one shop. The registered name has to stay the plain function
// name, because main() looks it up by that string for both printed ratios.
void BM_ServiceCashSale(benchmark::State& state) {
    bench::LegacyCounter counter;
    for (auto _ : state) benchmark::DoNotOptimize(counter.sell());
}
BENCHMARK(BM_ServiceCashSale)->Unit(benchmark::kMillisecond);

// Statements of one sale on a warm shop, trigger entries not counted; KORVALA_PRINT_STATEMENTS=1
// lists them, for finding what a sale repeats or what grows with the file.
int g_serviceStatements = 0;

// Three untraced sales run first, so what the shop or its connection does only on early sales is
// not counted. The trace is then set on the same connection handle the service sells through.
void BM_ServiceStatements(benchmark::State& state) {
    bench::LegacyCounter counter;
    for (int i = 0; i < 3; ++i) counter.sell();
    sqlite3* db = counter.shop.db().handle();
    for (auto _ : state) {
        // Zeroed inside the loop so that the value left for main() is the count of one sale and
        // not a sum over iterations.
        g_serviceStatements = 0;
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, bench::countStatement, &g_serviceStatements);
        benchmark::DoNotOptimize(counter.sell());
        // An empty mask with a null callback takes the trace off again, so statements run while
        // the counter is torn down do not add to the count.
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
    }
}
// One iteration is enough because the figure is a count, not a time.
BENCHMARK(BM_ServiceStatements)->Iterations(1);

// The service's own rows, reads and telemetry line written bare, on a shop of its own.
void BM_FloorCashSale(benchmark::State& state) {
    // The shop is warmed through the service first, and the floor is built on that same counter
    // afterwards, so its bare rows go into a shop that already holds three sales.
    bench::LegacyCounter counter;
    for (int i = 0; i < 3; ++i) counter.sell();
    bench::LegacyCounterFloor floor(counter);
    for (auto _ : state) floor.sell();
}
BENCHMARK(BM_FloorCashSale)->Unit(benchmark::kMillisecond);

// A prepared statement that is finalized with its scope. The binders return the statement so that
// a row reads as one chain ending in run(), which also makes it ready for the next row. Any
// failure aborts the program, so a broken statement cannot end up as a fast time in the ratio.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &handle, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
            std::abort();
        }
    }
    ~Statement() { sqlite3_finalize(handle); }
    Statement& text(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so callers may pass
        // strings built on the spot, such as the line ids.
        sqlite3_bind_text(handle, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& real(int index, double value) {
        sqlite3_bind_double(handle, index, value);
        return *this;
    }
    void run() {
        // Only statements that return no rows fit here: a SELECT would give SQLITE_ROW and be
        // treated as a failure.
        if (sqlite3_step(handle) != SQLITE_DONE) {
            std::fprintf(stderr, "step failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(handle)));
            std::abort();
        }
        // A statement that has been stepped must be reset before it can be bound again. Clearing
        // the bindings as well means a parameter forgotten in the next chain becomes NULL instead
        // of keeping the last row's value.
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
    }
};

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
}

void BM_RawSqlCashSale(benchmark::State& state) {
    // Declared before the statements, so they are finalized while the shop still exists.
    Shop shop(nullptr);
    sqlite3* db = shop.db().handle();
    // The fixed amounts agree with each other: a line is 2 x 10 = 20, and five lines make the
    // total of 100. A change to kLines needs a new total here and in the ledger row.
    Statement sale(db,
                   "INSERT INTO sales (id, customer_id, total_amount, paid_amount, discount_amount, payment_method, "
                   "status, created_at, updated_at, idempotency_key, is_synced, created_by) "
                   "VALUES (?, '', 100, 100, 0, 'cash', 'processing', ?, ?, ?, 0, 'Kasiyer')");
    Statement line(db,
                   "INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, subtotal, "
                   "created_at) VALUES (?, ?, ?, ?, 2, 10, 20, ?)");
    Statement posting(db,
                      "INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, "
                      "reference_id, payment_method, created_at, logical_clock, device_id, is_synced) "
                      "VALUES (?, 'sale', '', 100, 100, 0, ?, 'cash', ?, 1, 'device-1', 0)");
    Statement stock(db, "UPDATE products SET quantity = quantity - 2, updated_at = ? WHERE id = ?");
    Statement status(db, "UPDATE sales SET status = 'completed', updated_at = ? WHERE id = ?");
    Statement outbox(db,
                     "INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, state, "
                     "created_at) VALUES (?, ?, ?, 'UPSERT', ?, 'PENDING', ?)");
    const std::string now = "2026-03-10T11:30:00.000";
    // Numbers the sales from 1 within one call, giving sale-1, trans-1 and key-1, then sale-2 and
    // so on, so that ids do not repeat in this shop.
    long long n = 0;
    for (auto _ : state) {
        const std::string saleId = "sale-" + std::to_string(++n);
        const std::string postingId = "trans-" + std::to_string(n);
        // Takes the write lock at the start. With five lines the transaction is 17 statements:
        // begin, sale, 5 lines, ledger row, 5 stock updates, status, 2 outbox rows and commit,
        // before any trigger work.
        exec(db, "BEGIN IMMEDIATE");
        sale.text(1, saleId).text(2, now).text(3, now).text(4, "key-" + std::to_string(n)).run();
        for (int i = 0; i < kLines; ++i) {
            const std::string product = "869000000001" + std::to_string(i);
            line.text(1, saleId + "-" + std::to_string(i)).text(2, saleId).text(3, product).text(4, "Ürün").text(5, now).run();
        }
        posting.text(1, postingId).text(2, saleId).text(3, now).run();
        // The ids must be those of the shop's products, from 8690000000010 upwards: an UPDATE that
        // matches no row still ends in SQLITE_DONE, so run() would accept it.
        for (int i = 0; i < kLines; ++i) stock.text(1, now).text(2, "869000000001" + std::to_string(i)).run();
        status.text(1, now).text(2, saleId).run();
        outbox.text(1, "m-s-" + std::to_string(n)).text(2, "sale").text(3, saleId).text(4, "{}").text(5, now).run();
        outbox.text(1, "m-f-" + std::to_string(n)).text(2, "financial_transaction").text(3, postingId).text(4, "{}")
            .text(5, now)
            .run();
        exec(db, "COMMIT");
    }
}
BENCHMARK(BM_RawSqlCashSale)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The base class still prints the table; this override only notes the times on the way.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows such as mean and median are left out, and so are runs without
            // iterations. If a name is repeated, the last run is the one kept.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto service = reporter.perIteration.find("BM_ServiceCashSale");
    const auto raw = reporter.perIteration.find("BM_RawSqlCashSale");
    // A benchmark filter on the command line can leave either name out of the map, and then no
    // ratio is printed. Both times are in milliseconds, so 6 ms against 3 ms prints 2.00x.
    if (service != reporter.perIteration.end() && raw != reporter.perIteration.end() && raw->second > 0) {
        std::printf("service / raw sqlite3 = %.2fx (goal: at most 2x)\n", service->second / raw->second);
    }
    const auto floor = reporter.perIteration.find("BM_FloorCashSale");
    if (service != reporter.perIteration.end() && floor != reporter.perIteration.end() && raw != reporter.perIteration.end() &&
        floor->second > 0) {
        std::printf("floor (the same rows bare) / raw sqlite3 = %.2fx; service / floor = %.2fx\n",
                    floor->second / raw->second, service->second / floor->second);
    }
    // Stays zero, and so prints nothing, when the statement benchmark was filtered out.
    if (g_serviceStatements > 0) std::printf("service: %d statements per sale\n", g_serviceStatements);
    benchmark::Shutdown();
    return 0;
}
