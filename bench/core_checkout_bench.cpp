// A counter sale through the checkout use case beside the same rows written with raw sqlite3
// in one transaction, and a long run of sales to show the cost per sale stays flat.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <string_view>

#include "bench_statement_count.h"
#include "bench_shops.h"

namespace korvala {
namespace {

// Times a counter sale through the checkout use case and sets it against a hand-written sqlite3
// transaction. Each benchmark opens a shop of its own and feeds it sale after sale, so later sales
// meet a file that already holds the earlier ones. Two further runs count the statements of one
// sale and follow the cost per sale over a long series. The reporter keeps the times as the runs
// finish and divides the first two once all are done, finding them by their registered names.
constexpr int lineCount = bench::kLines;

using Shop = bench::CoreShop;

void BM_CheckoutUseCase(benchmark::State& state) {
    Shop shop("use_case.db");
    const CoreCheckoutUseCase checkout(shop.database);
    for (auto _ : state) {
        // Building the request is kept off the clock, so the figure covers execute alone.
        state.PauseTiming();
        const CheckoutRequest request = shop.nextRequest();
        state.ResumeTiming();
        benchmark::DoNotOptimize(checkout.execute(request));
    }
}
BENCHMARK(BM_CheckoutUseCase)->Unit(benchmark::kMicrosecond);

// The same rows, prepared once and bound by hand: the floor the use case is compared with.
void BM_RawSqliteSameRows(benchmark::State& state) {
    Shop shop("raw.db");
    sqlite3* db = shop.database->targetDb()->handle();
    // Prepared once ahead of the loop, so the timed part holds binding and stepping but no SQL
    // parsing. The persistent flag tells sqlite that the statement will be kept and reused many
    // times.
    const auto prepare = [db](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        return statement;
    };
    // The fixed amounts agree with each other: 9020 paid plus 2000 owed makes 11020, and the VAT
    // inside it at 20 % is 11020 * 20 / 120 = 1837 rounded. The ledger row and the balance update
    // below carry the same 2000.
    sqlite3_stmt* sale = prepare("INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, discount_cents, vat_total_cents, "
                                 "total_cents, paid_cents, debt_cents, status, idempotency_key, created_at) "
                                 "VALUES (?, ?, 'C1', 11020, 0, 1837, 11020, 9020, 2000, 'COMPLETED', ?, 1)");
    sqlite3_stmt* item = prepare("INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, "
                                 "quantity, discount_cents, vat_rate, total_cents) VALUES (?, ?, ?, 'B', 'Ürün', 1000, 2, 0, 20, 2000)");
    sqlite3_stmt* stockRead = prepare("SELECT stock_quantity, track_stock FROM products WHERE id = ?");
    sqlite3_stmt* stock = prepare("UPDATE products SET stock_quantity = stock_quantity - 2, sold_quantity = sold_quantity + 2, "
                                  "updated_at = 1 WHERE id = ?");
    sqlite3_stmt* movement = prepare("INSERT INTO stock_movements (id, product_id, reference_id, reference_type, quantity_delta, "
                                     "previous_stock, new_stock, reason, created_by, created_at) "
                                     "VALUES (?, ?, ?, 'SALE', -2, 10, 8, 'Perakende Satış', 'user-1', 1)");
    sqlite3_stmt* payment = prepare("INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) VALUES (?, ?, ?, 1000, 1)");
    sqlite3_stmt* customerRead = prepare("SELECT * FROM customers WHERE id = 'C1' AND is_deleted = 0 LIMIT 1");
    sqlite3_stmt* ledger = prepare("INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                                   "balance_after_cents, description, created_at) VALUES (?, 'C1', ?, 'debitSale', 2000, -2000, 'Fiş', 1)");
    sqlite3_stmt* balance = prepare("UPDATE customers SET balance_cents = balance_cents - 2000, updated_at = 1 WHERE id = 'C1'");
    sqlite3_stmt* outbox = prepare("INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, "
                                   "client_timestamp, group_id, causal_sequence) VALUES (?, ?, ?, 'UPSERT', ?, 1, ?, ?)");
    const std::string payload(900, 'x');
    const auto join = [](const char* head, const std::string& tail) {
        std::string joined(head);
        joined += tail;
        return joined;
    };
    // Steps until no row is left, so a SELECT is read to its end and a write finishes on its first
    // step. The reset is what lets the statement be bound again on the next pass; bindings survive
    // it, so each varying parameter is bound anew before a run.
    const auto run = [](sqlite3_stmt* statement) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_reset(statement);
    };
    // SQLITE_TRANSIENT makes sqlite copy the bytes during the call. Callers pass temporaries such
    // as the result of join, which are gone before the statement is stepped.
    const auto text = [](sqlite3_stmt* statement, int index, const std::string& value) {
        sqlite3_bind_text(statement, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    };
    // Lives outside the loop, so the ids S1, S2 and so on stay distinct across iterations, along
    // with the row ids built from them.
    int counter = 0;
    for (auto _ : state) {
        const std::string saleId = join("S", std::to_string(++counter));
        // Takes the write lock at the start, and puts the whole sale under one commit instead of
        // one per statement.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        text(sale, 1, saleId);
        text(sale, 2, join("R", saleId));
        text(sale, 3, join("K", saleId));
        run(sale);
        for (int line = 0; line < lineCount; ++line) {
            const std::string product = join("P", std::to_string(line));
            text(item, 1, saleId + "-i" + std::to_string(line));
            text(item, 2, saleId);
            text(item, 3, product);
            run(item);
            // The row read is dropped: the step is here for its cost, and the movement below
            // writes its fixed 10 and 8 whatever the stock is.
            text(stockRead, 1, product);
            run(stockRead);
            text(stock, 1, product);
            run(stock);
            text(movement, 1, saleId + "-m" + std::to_string(line));
            text(movement, 2, product);
            text(movement, 3, saleId);
            run(movement);
        }
        // The type serves as both the id's suffix and the stored payment type, so sale S1 gets
        // S1-creditCard and S1-onAccount.
        for (const char* type : {"creditCard", "onAccount"}) {
            text(payment, 1, saleId + "-" + type);
            text(payment, 2, saleId);
            text(payment, 3, type);
            run(payment);
        }
        run(customerRead);
        text(ledger, 1, join("tx-fin-", saleId));
        text(ledger, 2, saleId);
        run(ledger);
        run(balance);
        // Two queued rows per sale share the sale's id as their group, and the sequence puts the
        // sale (1) ahead of its financial transaction (2).
        for (int sequence = 1; sequence <= 2; ++sequence) {
            text(outbox, 1, saleId + "-e" + std::to_string(sequence));
            text(outbox, 2, sequence == 1 ? "sale" : "financial_transaction");
            text(outbox, 3, saleId);
            text(outbox, 4, payload);
            text(outbox, 5, saleId);
            sqlite3_bind_int(outbox, 6, sequence);
            run(outbox);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Finalized while the shop still holds the connection, since sqlite3_close refuses to close
    // one that has open statements.
    for (sqlite3_stmt* statement : {sale, item, stockRead, stock, movement, payment, customerRead, ledger, balance, outbox}) {
        sqlite3_finalize(statement);
    }
}
BENCHMARK(BM_RawSqliteSameRows)->Unit(benchmark::kMicrosecond);

// Statements of one sale on a file of 200 sales (bench::countStatement).
void BM_CheckoutStatements(benchmark::State& state) {
    Shop shop("statements.db");
    const CoreCheckoutUseCase checkout(shop.database);
    // These sales run before the trace is set, so they fill the file without entering the count.
    for (int sale = 0; sale < 200; ++sale) checkout.execute(shop.nextRequest());
    sqlite3* db = shop.database->targetDb()->handle();
    int statements = 0;
    for (auto _ : state) {
        const CheckoutRequest request = shop.nextRequest();
        // Zeroed for each sale, so the counter reports the last one alone and not a sum.
        statements = 0;
        // The trace belongs to this connection and gets the address of the local count. It is
        // taken off right after the sale, before that local goes out of scope.
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, bench::countStatement, &statements);
        benchmark::DoNotOptimize(checkout.execute(request));
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
    }
    state.counters["statements"] = statements;
}
BENCHMARK(BM_CheckoutStatements)->Iterations(1);

// 10 000 sales in a row; the counters compare the first and the last thousand, in wall time
// (fsync waits included) and in processor time.
void BM_TenThousandCheckouts(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        Shop shop("long_run.db");
        const CoreCheckoutUseCase checkout(shop.database);
        std::vector<double> wallPerSale;
        std::vector<double> cpuPerSale;
        Clock::duration wall{};
        std::clock_t cpu = 0;
        for (int sale = 1; sale <= 10'000; ++sale) {
            const CheckoutRequest request = shop.nextRequest();
            // The request is ready before either clock is read, so both sums cover execute without
            // the shop's own work. The benchmark's overall time does include that work and the
            // opening of the shop.
            const auto start = Clock::now();
            const std::clock_t cpuStart = std::clock();
            benchmark::DoNotOptimize(checkout.execute(request));
            cpu += std::clock() - cpuStart;
            wall += Clock::now() - start;
            // Closes a block at sales 1000, 2000 up to 10 000, giving ten entries: the front
            // covers sales 1 to 1000, the back 9001 to 10 000. A block of 250 ms is 250 000 us, or
            // 250 us per sale.
            if (sale % 1000 == 0) {
                wallPerSale.push_back(std::chrono::duration<double, std::micro>(wall).count() / 1000.0);
                cpuPerSale.push_back(static_cast<double>(cpu) * 1e6 / CLOCKS_PER_SEC / 1000.0);
                // Both sums restart here, otherwise each block would also carry the ones before
                // it.
                wall = {};
                cpu = 0;
            }
        }
        std::string series;
        for (double value : cpuPerSale) series += std::to_string(static_cast<int>(value)) + " ";
        state.SetLabel("cpu us per sale by thousand: " + series);
        state.counters["first_1000_wall_us"] = wallPerSale.front();
        state.counters["last_1000_wall_us"] = wallPerSale.back();
        state.counters["first_1000_cpu_us"] = cpuPerSale.front();
        state.counters["last_1000_cpu_us"] = cpuPerSale.back();
    }
}
BENCHMARK(BM_TenThousandCheckouts)->Iterations(1)->Unit(benchmark::kSecond);

// Console output as usual, plus the use case's time over the raw floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the time per iteration under the run's name; with repetitions a later run replaces the
    // earlier one, while aggregates have names of their own.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The lookup needs the exact names. A fixed iteration count or an argument on either
        // benchmark would add a suffix to its name, and the ratio would no longer be printed.
        const auto useCase = times_.find("BM_CheckoutUseCase");
        const auto raw = times_.find("BM_RawSqliteSameRows");
        // A filter that leaves out either benchmark means no ratio line. Both are registered in
        // microseconds, so the units cancel: 300 over 150 prints 2.00.
        if (useCase != times_.end() && raw != times_.end() && raw->second > 0) {
            std::printf("checkout use case / raw sqlite3 = %.2f (goal: at most 2)\n", useCase->second / raw->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvala::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
