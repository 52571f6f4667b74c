// How the hot paths hold up as a shop's files grow, each beside raw sqlite3 doing the same rows:
// 10 000 legacy counter sales and 10 000 core checkouts timed per thousand, a catalogue of
// 100 000 products imported through the legacy repository, one- and two-letter searches and
// barcode lookups on it, and the legacy open of a file of about 100 MB with each step's share.
// A plain program (no repetitions): run it from a Release build; "--quick" shrinks every size;
// "core-unmerged" runs the checkouts with neither file checkpointing its log; "core-cached" with
// a page cache that holds both whole files.
#include <sqlite3.h>

#include <time.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>

#include "bench_legacy_counter_floor.h"
#include "bench_raw_statement.h"
#include "bench_shops.h"
#include "domain/events/event_publisher.h"
#include "domain/repositories/product_entity.h"
#include "domain/services/inventory_service.h"
#include "domain/services/payment_service.h"
#include "domain/services/sales_service.h"
#include "infrastructure/database/database_file_recovery.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_storage_support.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_customer_repository.h"
#include "infrastructure/repositories/sqlite_financial_transaction_repository.h"
#include "infrastructure/repositories/sqlite_product_repository.h"
#include "infrastructure/repositories/sqlite_refund_mutation_store.h"
#include "infrastructure/repositories/sqlite_sale_repository.h"
#include "infrastructure/services/telemetry_service.h"
#include "platform/uuid.h"

namespace korvala {
namespace {

using bench::CoreShop;
using bench::kLines;
using bench::LegacyShop;

// Measures how sales, catalogue work and file opening slow down with size, in parts that main
// picks by argument. The two sale parts hand their sides to runAlternating as callables, which
// fills one Series per side, and printSeries compares them. The catalogue part imports products
// once and runs its searches and lookups on that same shop. The open part grows a file on disk,
// then reopens it through new managers and times single steps on it. main must set g_sales and
// g_products before any part runs, since block and catalogue sizes are read from them.
int g_sales = 10'000;
// Changed by "--products=" and capped at 5000 by "--quick". Product i has barcodeOf(i) as its id,
// so valid lookups lie between 0 and this number minus one.
int g_products = 100'000;
// Products per transaction in the import. The cost of one commit is spread over this many rows, so
// changing it changes the rows per second.
constexpr int kImportBatch = 500;

// Read in nanoseconds, since whole milliseconds would round short searches and sales away.
double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Processor time of this thread: steadier than wall time on a shared machine.
double threadCpuMs() {
    timespec now{};
    // This clock counts the calling thread alone, so work that a measured call hands to another
    // thread shows in the wall time but not here.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// SQLITE_ROW and SQLITE_DONE are how a successful step ends, so they pass along with SQLITE_OK.
// Anything else aborts the program: a failed write would leave the two sides with different rows
// and make their ratio meaningless.
void check(int rc, sqlite3* db, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::abort();
}

using Raw = bench::RawStatement;

// The SQL text doubles as the label of the error message, so a failure names the statement that
// caused it.
void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

// ---- Per-thousand series

struct Series {
    // One entry per block, in the order the blocks ran, with the same index in both vectors.
    // runAlternating adds ten to each.
    std::vector<double> msPerSale;
    std::vector<double> cpuMsPerSale;
};

// The series must be non-empty and of equal length: the loop runs over measured's entries and uses
// the same index in raw and floor, and growth reads the first and last entry. Without a floor, its
// columns and totals are left out.
void printSeries(const char* title, const Series& measured, const Series& raw, const Series* floor = nullptr) {
    std::printf("\n%s: ms per sale by thousand (measured / raw sqlite3 = ratio; processor time the same way)\n",
                title);
    for (size_t i = 0; i < measured.msPerSale.size(); ++i) {
        std::printf("  %2zu: %7.3f / %7.3f = %5.2fx   cpu %7.3f / %7.3f = %5.2fx", i + 1, measured.msPerSale[i],
                    raw.msPerSale[i], measured.msPerSale[i] / raw.msPerSale[i], measured.cpuMsPerSale[i],
                    raw.cpuMsPerSale[i], measured.cpuMsPerSale[i] / raw.cpuMsPerSale[i]);
        if (floor) {
            std::printf("   floor %7.3f (cpu %7.3f): %5.2fx of raw, measured %5.2fx of it", floor->msPerSale[i],
                        floor->cpuMsPerSale[i], floor->msPerSale[i] / raw.msPerSale[i],
                        measured.msPerSale[i] / floor->msPerSale[i]);
        }
        std::printf("\n");
    }
    // The last block's mean over the first's: 1.20 ms after 1.00 ms gives 1.20x, past the goal of
    // 1.15x.
    const auto growth = [](const std::vector<double>& perSale) { return perSale.back() / perSale.front(); };
    constexpr double goal = 1.15;
    const double measuredGrowth = growth(measured.msPerSale);
    const double rawGrowth = growth(raw.msPerSale);
    // The measured growth divided by raw's shows what the code above SQLite adds to the slowdown.
    // If measured grows 1.30x and raw 1.20x in the same run, 1.08x is left.
    std::printf("  last / first thousand = %.2fx (goal <= %.2fx) beside raw's own %.2fx in the same run "
                "(measured / raw growth %.2fx); processor time: %.2fx, raw %.2fx\n",
                measuredGrowth, goal, rawGrowth, measuredGrowth / rawGrowth, growth(measured.cpuMsPerSale),
                growth(raw.cpuMsPerSale));
    // Where no floor was timed, raw's growth stands in for it in the goal check below.
    double floorGrowth = rawGrowth;
    if (floor) {
        floorGrowth = growth(floor->msPerSale);
        std::printf("  floor last / first = %.2fx, processor time %.2fx\n", floorGrowth,
                    growth(floor->cpuMsPerSale));
    }
    // The same rows written bare grow too: past the goal, no code above them can meet it on this file.
    if (floorGrowth > goal) {
        std::printf("  the floor's own growth %.2fx is past the goal %.2fx: the goal is below the floor\n", floorGrowth,
                    goal);
    }
    // Blocks hold the same number of sales, so the ratio of two sums of per-sale means equals the
    // ratio of the whole run times.
    const auto total = [](const std::vector<double>& perSale) {
        return std::accumulate(perSale.begin(), perSale.end(), 0.0);
    };
    // The 1.5x goal is printed just for a series with a floor, which here is the legacy counter
    // sale.
    std::printf("  all ten thousands: measured / raw %.2fx%s\n", total(measured.msPerSale) / total(raw.msPerSale),
                floor ? " (goal <= 1.5x)" : "");
    if (floor) {
        std::printf("  all ten thousands: floor / raw %.2fx, measured / floor %.2fx\n",
                    total(floor->msPerSale) / total(raw.msPerSale), total(measured.msPerSale) / total(floor->msPerSale));
    }
}

// Alternates blocks of `block` sales of the sides so all see the same machine.
void runAlternating(const std::function<void()>& measuredSale, const std::function<void()>& rawSale, Series& measured,
                    Series& raw, const std::function<void()>& floorSale = {}, Series* floor = nullptr) {
    // 10 000 sales make blocks of 1000. Under "--quick" a block is 100 sales, so the report's
    // "thousand" then stands for 100. g_sales must be at least 10, or the means below would divide
    // by zero.
    const int block = g_sales / 10;
    // Appends the mean wall and processor time of one block to its series. The callable is the
    // same in each block, so state it captures, such as a sale counter, carries on from one block
    // to the next.
    const auto timed = [block](const std::function<void()>& sell, Series& series) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        for (int i = 0; i < block; ++i) sell();
        series.msPerSale.push_back(msSince(timer) / block);
        series.cpuMsPerSale.push_back((threadCpuMs() - cpu) / block);
    };
    // The sides take turns block by block, so a slow spell of the machine or a warmer processor
    // touches neighbouring blocks of each side, not one side's whole run.
    for (int b = 0; b < 10; ++b) {
        timed(measuredSale, measured);
        timed(rawSale, raw);
        // The floor callable is empty by default, and calling an empty std::function throws, so
        // the pointer decides whether it runs.
        if (floor) timed(floorSale, *floor);
    }
}

// ---- Legacy counter sale

void legacySales() {
    // The service and the raw side write to separate shops, so neither grows the other's file or
    // waits for its lock.
    bench::LegacyCounter counter;
    LegacyShop rawShop(nullptr);
    sqlite3* db = rawShop.db().handle();
    // The raw statements are made once, ahead of the timing, so the raw sales don't pay for
    // parsing SQL. The sale goes in as 'processing' and the status UPDATE further down completes
    // it, so its row is written twice in a transaction.
    Raw sale(db, "INSERT INTO sales (id, customer_id, total_amount, paid_amount, discount_amount, payment_method, "
                 "status, created_at, updated_at, idempotency_key, is_synced, created_by) "
                 "VALUES (?, '', 100, 100, 0, 'cash', 'processing', ?, ?, ?, 0, 'Kasiyer')");
    Raw line(db, "INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, subtotal, "
                 "created_at) VALUES (?, ?, ?, 'Ürün', 2, 10, 20, ?)");
    Raw posting(db, "INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, "
                    "reference_id, payment_method, created_at, logical_clock, device_id, is_synced) "
                    "VALUES (?, 'sale', '', 100, 100, 0, ?, 'cash', ?, 1, 'device-1', 0)");
    Raw stock(db, "UPDATE products SET quantity = quantity - 2, updated_at = ? WHERE id = ?");
    Raw status(db, "UPDATE sales SET status = 'completed', updated_at = ? WHERE id = ?");
    Raw outbox(db, "INSERT INTO sync_outbox_v4 (mutation_id, entity_type, entity_id, operation, payload, state, "
                   "created_at) VALUES (?, ?, ?, 'UPSERT', ?, 'PENDING', ?)");
    const std::string now = "2026-03-10T11:30:00.000";
    // Shared by the warm-up, the traced sale and the timed blocks. It keeps counting up, so sale
    // ids and idempotency keys don't repeat within the file.
    long long n = 0;
    const auto rawSale = [&] {
        const std::string saleId = "sale-" + std::to_string(++n);
        const std::string postingId = "trans-" + std::to_string(n);
        // One transaction per sale, with the write lock taken at the start. Left to themselves,
        // the statements would each commit alone, and the raw side would be timing many commits
        // per sale. With five lines the lambda runs 15 writes, or 17 statements with BEGIN and
        // COMMIT.
        exec(db, "BEGIN IMMEDIATE");
        sale.text(1, saleId).text(2, now).text(3, now).text(4, "key-" + std::to_string(n)).run();
        for (int i = 0; i < kLines; ++i) {
            // Line ids extend the sale's id, as in "sale-7-0". The product id is a fixed prefix
            // plus the line's index, and the stock UPDATE below builds it the same way; the two
            // must stay alike.
            line.text(1, saleId + "-" + std::to_string(i)).text(2, saleId).text(3, "869000000001" + std::to_string(i))
                .text(4, now)
                .run();
        }
        posting.text(1, postingId).text(2, saleId).text(3, now).run();
        // Products with these ids must exist in the shop. An UPDATE that matches no row still
        // succeeds in SQLite, and the raw side would then do less work without any error.
        for (int i = 0; i < kLines; ++i) stock.text(1, now).text(2, "869000000001" + std::to_string(i)).run();
        status.text(1, now).text(2, saleId).run();
        outbox.text(1, "m-s-" + std::to_string(n)).text(2, "sale").text(3, saleId).text(4, "{}").text(5, now).run();
        outbox.text(1, "m-f-" + std::to_string(n)).text(2, "financial_transaction").text(3, postingId).text(4, "{}")
            .text(5, now)
            .run();
        exec(db, "COMMIT");
    };
    const auto serviceSale = [&] { counter.sell(); };
    // Statements per sale on each side; the trace's trigger entries ("-- TRIGGER ...") are not counted.
    struct Count {
        int statements = 0;
        bool list = false;
    };
    // The lambda captures nothing, so it converts to the plain function pointer that SQLite takes;
    // its state comes in through the context pointer. For a statement event the third argument is
    // the statement and the fourth its text.
    const auto trace = [](unsigned, void* context, void* statement, void* text) {
        if (std::string_view(static_cast<const char*>(text)).starts_with("--")) return 0;
        auto* count = static_cast<Count*>(context);
        ++count->statements;
        // sqlite3_sql gives the text with its placeholders, so the list shows the statements
        // without the bound values.
        if (count->list) std::fprintf(stderr, "  %s\n", sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
    };
    // Setting the environment variable KORVALA_LIST_STATEMENTS, to any value, lists the service's
    // statements on stderr. The raw side is counted without being listed.
    Count serviceCount{0, qEnvironmentVariableIsSet("KORVALA_LIST_STATEMENTS")}, rawCount;
    for (int i = 0; i < 3; ++i) serviceSale();  // warm-up: schema looks, caches
    rawSale();
    // The trace goes on after the warm-up, so statements that run just once on a new connection
    // are left out of the count.
    sqlite3_trace_v2(counter.shop.db().handle(), SQLITE_TRACE_STMT, trace, &serviceCount);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace, &rawCount);
    serviceSale();
    rawSale();
    // Both traces come off before the timed blocks, otherwise the callback's cost would be part of
    // each statement's time.
    sqlite3_trace_v2(counter.shop.db().handle(), 0, nullptr, nullptr);
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    std::printf("\nLegacy counter sale: %d statements, raw sqlite3 %d\n", serviceCount.statements, rawCount.statements);
    // The floor's rows grow as the service's do: both files take the same bytes per sale.
    bench::LegacyCounterFloor floorCounter(counter);
    // Four sales bring the floor level with the service, which by now has made three warm-up sales
    // and one traced sale.
    for (int i = 0; i < 4; ++i) floorCounter.sell();
    const auto floorSale = [&] { floorCounter.sell(); };
    Series measured, raw, floor;
    runAlternating(serviceSale, rawSale, measured, raw, floorSale, &floor);
    printSeries("Legacy counter sale (cash, 5 lines; floor: the service's own rows and reads, bare)", measured, raw,
                &floor);
}

// ---- Core checkout

// `isCheckpointed` false: both files leave their log unmerged for the whole run, which shows
// what of the growth is the automatic merge that a commit runs every thousand pages.
// `isCached`: both connections keep 512 MB of pages, past what the run writes, which shows what
// of the growth is the files outgrowing the core's own 32 MB cache of random-keyed pages.
void coreCheckouts(bool isCheckpointed, bool isCached = false) {
    CoreShop shop("use_case.db");
    // The raw side gets a core shop of its own under another file name, so both start from the
    // same schema and seed rows.
    CoreShop rawShop("raw.db");
    const CoreCheckoutUseCase checkout(shop.database);
    sqlite3* db = rawShop.database->targetDb()->handle();
    if (!isCheckpointed) {
        exec(shop.database->targetDb()->handle(), "PRAGMA wal_autocheckpoint = 0");
        exec(db, "PRAGMA wal_autocheckpoint = 0");
    }
    if (isCached) {
        // A negative cache_size is a size in KiB instead of a number of pages: 524288 KiB is 512
        // MB.
        exec(shop.database->targetDb()->handle(), "PRAGMA cache_size = -524288");
        exec(db, "PRAGMA cache_size = -524288");
    }
    // The amounts are constants; the keys are what varies. 9020 paid and 2000 of debt make up the
    // 11020 total, and the same 2000 appears in the ledger row and in the balance UPDATE.
    Raw sale(db, "INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, discount_cents, vat_total_cents, "
                 "total_cents, paid_cents, debt_cents, status, idempotency_key, created_at) "
                 "VALUES (?, ?, 'C1', 11020, 0, 1837, 11020, 9020, 2000, 'COMPLETED', ?, 1)");
    Raw item(db, "INSERT INTO sale_items (id, sale_id, product_id, barcode, product_name, unit_price_cents, quantity, "
                 "discount_cents, vat_rate, total_cents) VALUES (?, ?, ?, 'B', 'Ürün', 1000, 2, 0, 20, 2000)");
    // Run for its cost alone. The result isn't used, since the movement row stores fixed values
    // for the stock before and after.
    Raw stockRead(db, "SELECT stock_quantity, track_stock FROM products WHERE id = ?");
    Raw stock(db, "UPDATE products SET stock_quantity = stock_quantity - 2, sold_quantity = sold_quantity + 2, "
                  "updated_at = 1 WHERE id = ?");
    Raw movement(db, "INSERT INTO stock_movements (id, product_id, reference_id, reference_type, quantity_delta, "
                     "previous_stock, new_stock, reason, created_by, created_at) "
                     "VALUES (?, ?, ?, 'SALE', -2, 10, 8, 'Perakende Satış', 'user-1', 1)");
    Raw payment(db, "INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) "
                    "VALUES (?, ?, ?, 1000, 1)");
    Raw customerRead(db, "SELECT * FROM customers WHERE id = 'C1' AND is_deleted = 0 LIMIT 1");
    Raw ledger(db, "INSERT INTO ledger_entries (id, customer_id, reference_sale_id, entry_type, amount_cents, "
                   "balance_after_cents, description, created_at) VALUES (?, 'C1', ?, 'debitSale', 2000, -2000, 'Fiş', 1)");
    Raw balance(db, "UPDATE customers SET balance_cents = balance_cents - 2000, updated_at = 1 WHERE id = 'C1'");
    Raw outbox(db, "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, "
                   "client_timestamp, group_id, causal_sequence) VALUES (?, ?, ?, 'UPSERT', ?, 1, ?, ?)");
    // Both outbox rows of a sale carry this text, so payloads add 1800 bytes per sale to the raw
    // file.
    const std::string payload(900, 'x');
    RandomUuidSource uuids;
    // Random row keys, as the use case's UUIDs are.
    const auto key = [&uuids] { return uuids.next().toStdString(); };
    // Converted once ahead of the timing, so the raw sales don't pay for building these strings.
    // They run from P0 upwards and must match the ids of the shop's products, or the stock UPDATE
    // would change nothing.
    std::vector<std::string> productIds;
    for (int i = 0; i < kLines; ++i) productIds.push_back(QStringLiteral("P%1").arg(i).toStdString());
    // With five lines this makes 28 statements between BEGIN and COMMIT: the sale, four for each
    // line, two payments, the customer read, the ledger row, the balance and two outbox rows.
    const auto rawSale = [&] {
        const std::string saleId = key();
        exec(db, "BEGIN IMMEDIATE");
        sale.text(1, saleId).text(2, std::string("R").append(saleId)).text(3, key()).run();
        for (int i = 0; i < kLines; ++i) {
            const std::string& product = productIds[static_cast<size_t>(i)];
            item.text(1, key()).text(2, saleId).text(3, product).run();
            stockRead.text(1, product).run();
            stock.text(1, product).run();
            movement.text(1, key()).text(2, product).text(3, saleId).run();
        }
        for (const char* type : {"creditCard", "onAccount"}) payment.text(1, key()).text(2, saleId).text(3, type).run();
        customerRead.run();
        ledger.text(1, key()).text(2, saleId).run();
        balance.run();
        // The sale's two events share the sale id as their group and are numbered 1 and 2 within
        // it.
        for (int sequence = 1; sequence <= 2; ++sequence) {
            outbox.text(1, key()).text(2, sequence == 1 ? "sale" : "financial_transaction").text(3, saleId)
                .text(4, payload)
                .text(5, saleId);
            // The sequence is bound as an integer straight through the handle, while the other
            // values of this row are bound as text.
            sqlite3_bind_int(outbox.handle, 6, sequence);
            outbox.run();
        }
        exec(db, "COMMIT");
    };
    // The request is built inside the callable, so its cost counts as part of the measured sale.
    const auto useCaseSale = [&] { checkout.execute(shop.nextRequest()); };
    Series measured, raw;
    runAlternating(useCaseSale, rawSale, measured, raw);
    // The title tests the unmerged case first. main doesn't combine the two switches, so that
    // order hides nothing.
    printSeries(!isCheckpointed ? "Core checkout (5 lines, card and account), no automatic checkpoint on either file"
                : isCached      ? "Core checkout (5 lines, card and account), 512 MB page cache on both files"
                                : "Core checkout (5 lines, card and account)",
                measured, raw);
    // The log counts too, because without checkpoints most of the new rows sit there. QFileInfo
    // reports size 0 for a file that doesn't exist, so a missing log adds nothing.
    const auto megabytes = [](SqliteConnection& connection) {
        return static_cast<double>(QFileInfo(connection.path()).size() +
                                   QFileInfo(connection.path() + QStringLiteral("-wal")).size()) /
               (1024.0 * 1024.0);
    };
    std::printf("  files at the end: %.1f MB measured, %.1f MB raw (the core keeps 32 MB of pages)\n",
                megabytes(*shop.database->targetDb()), megabytes(*rawShop.database->targetDb()));
}

// ---- Catalogue: import, search, barcode lookup, open

QString barcodeOf(int i) { return QStringLiteral("868%1").arg(i, 10, 10, QLatin1Char('0')); }

// Takes its words from the caller's generator, so a product depends on i and on the draws made
// before it. Importing in another order gives other names.
ProductEntity catalogueProduct(int i, std::mt19937& random) {
    static const char* const words[] = {"Çikolatalı", "Gofret", "Şeker", "Ayçiçek", "Yağı", "Süt", "İnce", "Makarna",
                                        "Kırmızı", "Mercimek", "Öğütülmüş", "Kahve", "Ülker", "Pınar", "Ilık", "Su",
                                        "Beyaz", "Peynir", "Zeytin", "Domates", "Salça", "Bulgur", "Pirinç", "Çay"};
    // Both ends of the distribution are inclusive, hence the minus one.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(words)) - 1);
    ProductEntity product;
    product.id = barcodeOf(i);
    product.name = QStringLiteral("%1 %2 %3 %4")
                       .arg(QString::fromUtf8(words[pick(random)]), QString::fromUtf8(words[pick(random)]),
                            QString::fromUtf8(words[pick(random)]))
                       .arg(i % 997);
    product.description = QString::fromUtf8(words[pick(random)]);
    product.brand = QString::fromUtf8(words[pick(random)]);
    // Prices climb in steps of 0.25 and start over after 500 products: product 7 costs 11.75 and
    // the highest price is 134.75.
    product.price = 10 + (i % 500) / 4.0;
    product.quantity = 100;
    product.category = QStringLiteral("Gıda");
    product.vat = 10;
    return product;
}

// The volatile write gives the looked-up product a visible use, so the compiler can't drop the
// work behind it. An empty result adds nothing.
void benchmark_keep(const std::optional<ProductEntity>& product) {
    static volatile int sink = 0;
    if (product) sink = sink + static_cast<int>(product->id.size());
}

// Declared here because formerShortSearch calls it ahead of its definition.
double median(std::vector<double> values);

// The one- and two-letter search as the repository ran it before: a chain of REPLACE calls
// for every folded column and for the sort key. Timed in the same run, so the gain shows
// apart from how busy the machine is.
QString replaced(QString sql, const std::vector<std::pair<const char*, const char*>>& pairs) {
    // Each pair wraps the expression built so far, so the first pair ends up innermost and is
    // applied first. Two pairs on x give REPLACE(REPLACE(x, 'İ', 'i'), 'I', 'i'). The texts go
    // into the SQL unescaped, so they must be literals without a quote.
    for (const auto& [from, to] : pairs) {
        sql = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(sql, QString::fromUtf8(from), QString::fromUtf8(to));
    }
    return sql;
}

void formerShortSearch(SqliteConnection& db, QElapsedTimer& timer) {
    // SQLite's built-in LOWER changes ASCII letters alone, so the Turkish letters are folded by
    // REPLACE first. "ŞEKER" becomes "sEKER" and then, through LOWER, "seker".
    const std::vector<std::pair<const char*, const char*>> folds = {
        {"İ", "i"}, {"I", "i"}, {"ı", "i"}, {"Ş", "s"}, {"ş", "s"}, {"Ç", "c"}, {"ç", "c"},
        {"Ğ", "g"}, {"ğ", "g"}, {"Ü", "u"}, {"ü", "u"}, {"Ö", "o"}, {"ö", "o"}};
    const std::vector<std::pair<const char*, const char*>> capitals = {
        {"Ç", "ç"}, {"Ğ", "ğ"}, {"I", "ı"}, {"İ", "i"}, {"Ö", "ö"}, {"Ş", "ş"}, {"Ü", "ü"}};
    // '~' comes after the letters in ASCII, so a marked letter sorts behind its base letter and
    // ahead of the next one. "çay" becomes "c~ay", which falls after "cz" and before "d". The
    // dotless ı is written as "h~" and so lands between h and i.
    const std::vector<std::pair<const char*, const char*>> marked = {
        {"ç", "c~"}, {"ğ", "g~"}, {"ı", "h~"}, {"ö", "o~"}, {"ş", "s~"}, {"ü", "u~"}};
    const auto folded = [&](const char* column) {
        return QStringLiteral("LOWER(%1)").arg(replaced(QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(column)), folds));
    };
    // Three stages, from the inside out: Turkish capitals, LOWER, then the marks. "IŞIK" becomes
    // "ışıK", "ışık" and at last "h~s~h~k".
    const QString sortKey =
        replaced(QStringLiteral("LOWER(%1)").arg(replaced(QStringLiteral("COALESCE(name, '')"), capitals)), marked);
    const QString sql =
        QStringLiteral("SELECT * FROM products WHERE is_active = 1 AND (id IN (?) OR id LIKE ? ESCAPE '\\' OR sku "
                       "LIKE ? ESCAPE '\\' OR %1 LIKE ? ESCAPE '\\' OR %2 LIKE ? ESCAPE '\\' OR %3 LIKE ? ESCAPE "
                       "'\\' OR %4 LIKE ? ESCAPE '\\') ORDER BY %5 ASC, id ASC LIMIT 150 OFFSET 0")
            .arg(folded("name"), folded("description"), folded("brand"), folded("shelf_code"), sortKey);
    std::printf("  the former SQL of the same searches, median of 3:\n");
    // Both texts are already lower case and free of Turkish letters, so they can be compared with
    // the folded columns as they are.
    for (const char* text : {"a", "su"}) {
        const QString typed = QString::fromUtf8(text);
        const QString like = QStringLiteral("%") + typed + QStringLiteral("%");
        std::vector<double> times;
        for (int run = 0; run < 3; ++run) {
            timer.restart();
            // Seven values for seven placeholders: the typed text for the id match, then the LIKE
            // pattern for id, sku and the four folded columns. A column added to the SQL needs one
            // more value here.
            db.query(sql, {typed, like, like, like, like, like, like});
            times.push_back(msSince(timer));
        }
        std::printf("  \"%s\": %7.2f ms\n", text, median(times));
    }
}

// Takes a copy, so the caller's order is kept. The list must not be empty. An odd count gives the
// true middle; an even one gives the upper of the two middle values, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void catalogue() {
    LegacyShop shop(nullptr);
    SqliteProductRepository products(*shop.gateway);
    // The fixed seed makes runs of the same build and size import the same catalogue and look up
    // the same barcodes, so their figures can be compared.
    std::mt19937 random(7);
    QElapsedTimer timer;
    timer.start();
    for (int start = 0; start < g_products; start += kImportBatch) {
        shop.gateway->transaction([&] {
            // The upper bound is cut for the last batch: 1200 products go in as 500, 500 and 200.
            for (int i = start; i < std::min(g_products, start + kImportBatch); ++i) {
                products.create(catalogueProduct(i, random));
            }
        });
    }
    const double importMs = msSince(timer);
    // Statements of one more imported product inside a running transaction, trigger entries
    // ("-- TRIGGER ...") not counted: a raw import runs two (the row and its outbox entry).
    int importStatements = 0;
    // Takes index g_products, the first one the import left free, so the id is new. The trace
    // starts after the transaction has opened and stops before it commits, which keeps BEGIN and
    // COMMIT out of the count.
    shop.gateway->transaction([&] {
        sqlite3_trace_v2(
            shop.db().handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* context, void*, void* text) {
                if (!std::string_view(static_cast<const char*>(text)).starts_with("--")) ++*static_cast<int*>(context);
                return 0;
            },
            &importStatements);
        products.create(catalogueProduct(g_products, random));
        sqlite3_trace_v2(shop.db().handle(), 0, nullptr, nullptr);
    });
    // 100 000 products in 40 s are exactly the 2500 rows per second of the goal.
    std::printf("\nImport of %d products through the repository, %d per transaction: %.1f s, %.0f rows/s "
                "(goal >= 2500); %d statements per product, raw 2\n",
                g_products, kImportBatch, importMs / 1000, g_products / (importMs / 1000), importStatements);

    std::printf("\nSearch at %d products (150 per page), median of 7, wall and processor time:\n", g_products);
    // Texts of one and two letters carry the 50 ms goal. The longer ones are timed beside them
    // without a goal.
    for (const char* text : {"a", "ç", "ı", "su", "ka", "şe", "gof", "makarna"}) {
        ProductListFilter filter;
        filter.search = QString::fromUtf8(text);
        std::vector<double> times;
        std::vector<double> cpu;
        size_t found = 0;
        for (int run = 0; run < 7; ++run) {
            timer.restart();
            const double cpuStart = threadCpuMs();
            found = products.findFiltered(filter).size();
            cpu.push_back(threadCpuMs() - cpuStart);
            times.push_back(msSince(timer));
        }
        // The length is taken in characters, not bytes: "şe" is three bytes of UTF-8 but two
        // characters, so it still gets the goal.
        std::printf("  \"%s\": %7.2f ms, cpu %7.2f ms (%zu shown)%s\n", text, median(times), median(cpu), found,
                    QString::fromUtf8(text).size() <= 2 ? " (goal <= 50 ms)" : "");
    }

    formerShortSearch(shop.db(), timer);

    // Barcode lookups of random products, through the repository and raw with the same SQL.
    std::uniform_int_distribution<int> anyProduct(0, g_products - 1);
    // qEnvironmentVariableIntValue gives 0 for a variable that is unset or isn't a number, so both
    // cases fall back to 20 000 lookups.
    const int lookups = qEnvironmentVariableIntValue("KORVALA_BARCODE_LOOKUPS") > 0
                            ? qEnvironmentVariableIntValue("KORVALA_BARCODE_LOOKUPS")
                            : 20'000;
    std::vector<QString> codes;
    // The barcodes are drawn ahead of time, so neither side's figure includes making them, and
    // both sides look up the same codes in the same order.
    for (int i = 0; i < lookups; ++i) codes.push_back(barcodeOf(anyProduct(random)));
    // An untimed round first, so one-time work such as loading pages into the cache doesn't land
    // on the repository's figure.
    for (int i = 0; i < 500; ++i) benchmark_keep(products.getByBarcode(codes[static_cast<size_t>(i)]));
    timer.restart();
    double cpuStart = threadCpuMs();
    for (const QString& code : codes) benchmark_keep(products.getByBarcode(code));
    // Milliseconds for the whole loop become microseconds per lookup: 400 ms over 20 000 lookups
    // is 20 us.
    const double repositoryUs = msSince(timer) * 1000 / lookups;
    const double repositoryCpuUs = (threadCpuMs() - cpuStart) * 1000 / lookups;
    sqlite3* db = shop.db().handle();
    Raw byCode(db, "SELECT * FROM products WHERE is_active = 1 AND (id IN (?) OR sku IN (?))");
    timer.restart();
    cpuStart = threadCpuMs();
    double priceSum = 0;
    for (const QString& code : codes) {
        const std::string ean = code.toStdString();
        byCode.text(1, ean).text(2, ean);
        while (sqlite3_step(byCode.handle) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(byCode.handle);
            // Each column is read, and text becomes a QString, so the raw side also pays for
            // getting the values out of SQLite instead of just finding the row.
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(byCode.handle, c) == SQLITE_TEXT) {
                    priceSum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(byCode.handle, c)),
                                                  sqlite3_column_bytes(byCode.handle, c))
                                    .size();
                } else {
                    priceSum += sqlite3_column_double(byCode.handle, c);
                }
            }
        }
        // A statement has to be reset before it can be bound again; without this, the next
        // barcode's bindings would be refused.
        sqlite3_reset(byCode.handle);
    }
    const double rawUs = msSince(timer) * 1000 / lookups;
    const double rawCpuUs = (threadCpuMs() - cpuStart) * 1000 / lookups;
    // The last argument depends on priceSum, so the compiler can't drop the column reads as
    // unused.
    std::printf("\nBarcode lookup at %d products: repository %.1f us, raw sqlite3 %.1f us = %.2fx wall, %.2fx cpu "
                "(%.1f / %.1f us) (goal <= 1.3x)%s\n",
                g_products, repositoryUs, rawUs, repositoryUs / rawUs, repositoryCpuUs / rawCpuUs, repositoryCpuUs,
                rawCpuUs, priceSum < 0 ? "!" : "");
}

// ---- Legacy open

// Fills a legacy file to about `megabytes` with sales, lines, ledger rows and customers.
void growLegacyFile(SqliteConnection& db, int megabytes) {
    db.exec(QStringLiteral("BEGIN"));
    // The recursive query counts from 0 to 999, and printf pads to ten digits, so ids run from
    // 8690000000000 to 8690000000999. The sale lines below build their product ids in the same
    // way.
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO products (id, name, price, quantity, created_at, updated_at) "
        "SELECT '869' || printf('%010d', i), 'Ürün ' || i, 10, 100, '2025-01-01T00:00:00.000', "
        "'2025-01-01T00:00:00.000' FROM n"));
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO customers (id, name, phone, balance, created_at, updated_at) "
        "SELECT 'cust-' || i, 'MÜŞTERİ ' || i, '0555' || i, 0, '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000' "
        "FROM n"));
    db.exec(QStringLiteral("COMMIT"));
    int round = 0;
    // The size is that of the main file, without its log. Rounds are added whole, so the result
    // ends at or somewhat above the requested size.
    while (QFileInfo(db.path()).size() < static_cast<qint64>(megabytes) * 1024 * 1024) {
        ++round;
        db.exec(QStringLiteral("BEGIN"));
        // Each round adds 5000 sales, with the round number in the id so that rounds don't
        // collide. i % 2000 + 1 stays within cust-1 to cust-2000: sale 5000 goes to cust-1001.
        db.execute(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                       "INSERT INTO sales (id, customer_id, total_amount, paid_amount, discount_amount, payment_method, "
                       "status, created_at, updated_at, is_synced, created_by) "
                       "SELECT 'grow-' || ?1 || '-' || i, 'cust-' || (i % 2000 + 1), 100, 100, 0, 'cash', 'completed', "
                       "'2025-06-01T10:00:00.000', '2025-06-01T10:00:00.000', 1, 'Kasiyer' FROM n"),
                   {std::int64_t{round}});
        db.execute(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                       "INSERT INTO sale_items (id, sale_id, product_id, product_name, quantity, unit_price, subtotal, "
                       "created_at) SELECT 'gi-' || ?1 || '-' || i, 'grow-' || ?1 || '-' || ((i - 1) / 4 + 1), "
                       "'869' || printf('%010d', i % 1000), 'Ürün adı ' || i, 2, 10, 20, "
                       "'2025-06-01T10:00:00.000' FROM n"),
                   {std::int64_t{round}});
        db.exec(QStringLiteral("COMMIT"));
        // Moves the round's rows from the log into the main file, whose size the loop condition
        // reads.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    }
    // Merges what is left and cuts the log to zero bytes, so the size reported later covers the
    // rows.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// Each call builds a new manager on the same folder, so nothing kept by an earlier manager
// shortens the open. The timer covers getDatabase() alone; setting up and closing stay outside.
double timedOpen(const QString& root) {
    DatabaseManagerOptions options;
    options.applicationSupportFolder = [root] { return root; };
    options.inMemory = false;
    DatabaseManager manager(std::move(options));
    QElapsedTimer timer;
    timer.start();
    manager.getDatabase();
    const double ms = msSince(timer);
    manager.close();
    return ms;
}

void legacyOpen(int megabytes) {
    QTemporaryDir dir;
    QString path;
    {
        DatabaseManagerOptions options;
        const QString root = dir.path();
        // The folder is captured by value, because the options move into the manager and the
        // callback has to work for as long as that lives.
        options.applicationSupportFolder = [root] { return root; };
        options.inMemory = false;
        DatabaseManager manager(std::move(options));
        growLegacyFile(manager.getDatabase(), megabytes);
        // The path is asked for while the manager is still open; the checks and direct connections
        // below use it after the manager has gone.
        path = manager.getLegacyDatabasePath();
        manager.close();
    }
    const double size = static_cast<double>(QFileInfo(path).size()) / (1024 * 1024);
    // As a shop's file is at the day's first start: last written well before.
    const QDateTime lastWritten = QDateTime::currentDateTime().addSecs(-3600);
    // Sets the file's modification time and leaves its content alone.
    const auto age = [&path](const QDateTime& time) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite)) file.setFileTime(time, QFileDevice::FileModificationTime);
    };
    // A byte of the snapshot's last page, its time kept: a new copy puts the file's byte back.
    const QString snapshot = DatabaseFileRecovery::safeSnapshotPath(path);
    const auto mark = [&snapshot] {
        QFile file(snapshot);
        // Read before the write, which changes it. The flush below sends the buffered byte out
        // before the old time is put back; flushed later, it would move the time again.
        const QDateTime time = QFileInfo(snapshot).lastModified();
        if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size() - 1)) return;
        file.write("\xA5", 1);
        file.flush();
        file.setFileTime(time, QFileDevice::FileModificationTime);
    };
    // "no" means the mark is still there, "yes" that the last byte has been replaced. "?" stands
    // for a snapshot that couldn't be read, and the rounds below don't count it as copied.
    const auto copied = [&snapshot] {
        QFile file(snapshot);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - 1)) return "?";
        return file.read(1) == QByteArray("\xA5", 1) ? "no" : "yes";
    };
    // The first opens repair what the raw filling left (search names) and take the snapshot.
    age(lastWritten);
    timedOpen(dir.path());
    age(lastWritten);
    timedOpen(dir.path());
    // Five of each, alternating, medians quoted: the machine is shared.
    std::vector<double> unchangedTimes, changedTimes, quickTimes, foreignKeyTimes, reconcileTimes, copyTimes;
    int copiedWhenUnchanged = 0, copiedWhenChanged = 0;
    for (int round = 0; round < 5; ++round) {
        // Left as the last open left it: unchanged since the last snapshot.
        mark();
        unchangedTimes.push_back(timedOpen(dir.path()));
        if (std::strcmp(copied(), "yes") == 0) ++copiedWhenUnchanged;
        {
            SqliteConnection writer(path);
            // The round's number is the new value, so the row's content differs from the previous
            // round's. The writer's scope ends before the time is set, since closing a connection
            // can still write to the file.
            writer.execute(QStringLiteral("UPDATE sales SET notes = ? WHERE rowid = 1"), {QString::number(round)});
        }
        // A new time for each round, one minute after the last: the fifth is 5 minutes past
        // lastWritten, so it still lies about 55 minutes before the start of the rounds.
        age(lastWritten.addSecs(60 * (round + 1)));
        // Marked again, because the open above may have replaced the snapshot and the mark with
        // it.
        mark();
        changedTimes.push_back(timedOpen(dir.path()));
        if (std::strcmp(copied(), "yes") == 0) ++copiedWhenChanged;
        // Each step on its own, on the same file.
        SqliteConnection db(path);
        QElapsedTimer timer;
        timer.start();
        // The steps run on one direct connection, outside any manager, so each figure holds that
        // step without the rest of an open.
        DatabaseStorageSupport::quickIntegrityCheck(db);
        quickTimes.push_back(msSince(timer));
        timer.restart();
        db.query(QStringLiteral("PRAGMA foreign_key_check"));
        foreignKeyTimes.push_back(msSince(timer));
        timer.restart();
        DatabaseStorageSupport::reconcileAllCustomerBalances(db);
        reconcileTimes.push_back(msSince(timer));
        // Closed ahead of the copy, so that no connection of this round still has the file open
        // while it is copied.
        db.close();
        timer.restart();
        QFile::copy(path, path + QStringLiteral(".copy"));
        copyTimes.push_back(msSince(timer));
        // QFile::copy doesn't overwrite an existing file. Left in place, this copy would make the
        // next round's call fail at once and time nothing.
        QFile::remove(path + QStringLiteral(".copy"));
    }
    const double unchanged = median(unchangedTimes);
    const double changed = median(changedTimes);
    const double quick = median(quickTimes);
    const double foreignKeys = median(foreignKeyTimes);
    const double reconcile = median(reconcileTimes);
    const double copy = median(copyTimes);
    const QByteArray changedCopied = QByteArray::number(copiedWhenChanged) + "/5";
    const QByteArray unchangedCopied = QByteArray::number(copiedWhenUnchanged) + "/5";
    std::printf("\nLegacy open of a %.0f MB file, medians of 5: %.0f ms after a change (snapshot copied %s), "
                "%.0f ms unchanged (snapshot copied %s)\n",
                size, changed, changedCopied.constData(), unchanged, unchangedCopied.constData());
    // Each step was timed apart from the open, so the shares needn't add up to 100%. A step of 120
    // ms beside an open of 400 ms prints as 30%.
    std::printf("  steps alone, as share of the open after a change: quick_check %.0f ms (%.0f%%), "
                "foreign_key_check %.0f ms (%.0f%%, not in the open), balance reconciliation %.0f ms (%.0f%%), "
                "file copy %.0f ms (%.0f%%)\n",
                quick, 100 * quick / changed, foreignKeys, 100 * foreignKeys / changed, reconcile,
                100 * reconcile / changed, copy, 100 * copy / changed);
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Line buffering shows each finished line at once even when the output goes to a pipe or a
    // file, which helps in a long run.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool quick = false;
    QString only;
    // Any argument that isn't one of the two options names the part to run, and the last one wins.
    // A name that matches no part runs nothing.
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--quick")) quick = true;
        else if (argument.startsWith(QLatin1String("--products="))) korvala::g_products = argument.mid(11).toInt();
        else only = argument;
    }
    // Applied after the loop, so the order of the arguments doesn't matter. The product count is
    // capped, not replaced: "--products=2000" stays at 2000.
    if (quick) {
        korvala::g_sales = 1000;
        korvala::g_products = std::min(korvala::g_products, 5000);
    }
    if (only.isEmpty() || only == QLatin1String("legacy")) korvala::legacySales();
    if (only.isEmpty() || only == QLatin1String("core")) korvala::coreCheckouts(true);
    // The unmerged and cached variants run by name alone; a run without a part name leaves them
    // out.
    if (only == QLatin1String("core-unmerged")) korvala::coreCheckouts(false);
    if (only == QLatin1String("core-cached")) korvala::coreCheckouts(true, true);
    if (only.isEmpty() || only == QLatin1String("catalogue")) korvala::catalogue();
    // The size is in megabytes: 10 under "--quick", otherwise 100.
    if (only.isEmpty() || only == QLatin1String("open")) korvala::legacyOpen(quick ? 10 : 100);
    return 0;
}
