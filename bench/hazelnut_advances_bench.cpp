// A direct purchase settled against debt over two open advances, and the open-advance list over
// a producer ledger of 20 000 rows, on a legacy and a core file; each beside bare sqlite3 doing
// the same rows (or the same two queries) in one transaction on the same file. Writes run with
// synchronous=OFF on both sides, so the figures leave the fsync wait out. Prints the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_hazelnut_shop.h"
#include "bench_median_reporter.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"
#include "platform/uuid.h"

namespace korvala {
namespace {

// Handed to the shared shop fixture as the size of the producer's ledger. The legacy listing
// queries read or filter the producer's rows, so raising it makes both the repository and the bare
// side slower.
constexpr int kLedgerRows = 20'000;

// "producer" and "buyer": the producer has two large advances first (they stay open over many
// purchases), then sales and collections to 20 000 ledger rows.
struct AdvanceShop : bench::HazelnutShop {
    explicit AdvanceShop(bool core_) : HazelnutShop(core_, {"producer", "buyer"}, kLedgerRows) {}
};

// Holds one shop per file kind for the whole run, empty until shop() fills it. It returns the
// pointer itself by reference, so that shop() can create the shop in place and main can destroy it
// through the same access.
std::unique_ptr<AdvanceShop>& slot(bool isCore) {
    static std::unique_ptr<AdvanceShop> legacy;
    static std::unique_ptr<AdvanceShop> coreShop;
    return isCore ? coreShop : legacy;
}
// Builds the shop on the first request and returns the same one afterwards, so every benchmark of
// one kind works on the same file and sees the rows earlier ones left. The benchmarks call it
// before their timed loop, which keeps the filling of the ledger out of the figures.
AdvanceShop& shop(bool isCore) {
    std::unique_ptr<AdvanceShop>& s = slot(isCore);
    if (!s) s = std::make_unique<AdvanceShop>(isCore);
    return *s;
}

// Borrows the connection and the benchmark state for one benchmark function. It owns neither, nor
// the statements it prepares: the caller finalizes those before the connection closes.
struct Bare {
    sqlite3* db;
    benchmark::State& state;
    // On a failed prepare sqlite sets the statement to null and the benchmark is marked as skipped
    // with sqlite's message. Callers test for null and return before their loop.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            state.SkipWithError((std::string("prepare: ") + sqlite3_errmsg(db)).c_str());
        }
        return statement;
    }
};

// Steps through the whole result and fetches each column as text, so that the bare side also pays
// for reading the values and not only for finding the rows. The reset lets the next iteration bind
// and run the same statement again.
int readAll(sqlite3_stmt* statement) {
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        ++rows;
    }
    sqlite3_reset(statement);
    return rows;
}

void exec(sqlite3_stmt* statement) {
    sqlite3_step(statement);
    // A statement that has been stepped must be reset before new values can be bound to it, and
    // each one is reused in every iteration.
    sqlite3_reset(statement);
}

// The core query returns all ledger entries of the customer, while the legacy one narrows them to
// advances in SQL. The LIKE pattern starts with a wildcard, so no ordinary index can answer it and
// the metadata of each candidate row is scanned. Both forms take the customer as ?1, so callers
// bind them alike.
const char* advancesSql(bool isCore) {
    return isCore ? "SELECT id, entry_type, amount_cents, description, created_at FROM ledger_entries "
                    "WHERE customer_id = ?1 ORDER BY created_at ASC"
                  : "SELECT id, metadata, payment_method, created_at, paid_amount FROM financial_transactions "
                    "WHERE customer_id = ?1 AND type = 'manual_debt' AND is_deleted = 0 AND "
                    "metadata LIKE '%\"source\":\"hazelnut_advance\"%' ORDER BY created_at ASC";
}
// On a core file the balance is one stored value, so this reads at most a single row if the id is
// unique; on a legacy file it reads every undeleted transaction of the customer.
const char* ledgerSql(bool isCore) {
    return isCore ? "SELECT balance_cents FROM customers WHERE id = ?1"
                  : "SELECT id, type, amount, paid_amount, debt_amount, description, metadata, created_at "
                    "FROM financial_transactions WHERE customer_id = ?1 AND is_deleted = 0 ORDER BY created_at ASC";
}

void BM_Repository_OpenAdvances(benchmark::State& state, bool isCore) {
    AdvanceShop& s = shop(isCore);
    for (auto _ : state) {
        const auto open = s.repository->getActiveCustomerAdvances(QStringLiteral("producer"));
        // The fixture's two advances must both still be open, otherwise the timing would be for a
        // different amount of work.
        if (open.size() != 2) state.SkipWithError("two open advances expected");
        benchmark::DoNotOptimize(open.data());
    }
}

void BM_BareSql_OpenAdvances(benchmark::State& state, bool isCore) {
    AdvanceShop& s = shop(isCore);
    Bare bare{s.raw, state};
    sqlite3_stmt* advances = bare.prepare(advancesSql(isCore));
    sqlite3_stmt* ledger = bare.prepare(ledgerSql(isCore));
    if (!advances || !ledger) return;
    for (auto _ : state) {
        // One transaction around both queries gives them the same view of the file and saves
        // starting a read transaction for each.
        sqlite3_exec(s.raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(advances, 1, "producer", -1, SQLITE_STATIC);
        sqlite3_bind_text(ledger, 1, "producer", -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(readAll(advances) + readAll(ledger));
        sqlite3_exec(s.raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(advances);
    sqlite3_finalize(ledger);
}

// The figures behind the literals in BM_BareSql_DirectPurchase: 1030 kg less 10 sacks of 3 kg is
// 1000 kg net; a price of 1 at 50 becomes 1 * 52 / 50 = 1.04 at rendiment 52, so the gross is
// 1040. Taking off 2 % (20.80) and 0.2 % (2.08) leaves 1017.12. Change a value here and those
// literals must follow.
DirectPurchaseRequest purchase() {
    DirectPurchaseRequest r;
    r.customerId = QStringLiteral("producer");
    r.customerName = QStringLiteral("Hüseyin Çelik");
    r.warehouseId = QStringLiteral("w1");
    r.grossKg = 1030;
    r.sackCount = 10;
    r.tarePerSackKg = 3;
    r.rendiment = 52;
    r.basePrice50 = 1;
    r.stopajRate = 2;
    r.borsaRate = 0.2;
    r.settlementType = QStringLiteral("OFFSET_DEBT");
    return r;
}

void BM_Repository_DirectPurchase(benchmark::State& state, bool isCore) {
    AdvanceShop& s = shop(isCore);
    for (auto _ : state) benchmark::DoNotOptimize(s.repository->recordDirectPurchase(purchase()).priceCut.id);
}

// The purchase's statements by hand: the warehouse, the escrow, the movement, the two listing
// queries, the debt, the payment, the price cut and six outbox rows, in one transaction.
void BM_BareSql_DirectPurchase(benchmark::State& state, bool isCore) {
    AdvanceShop& s = shop(isCore);
    Bare bare{s.raw, state};
    // Must run before the insert into this table is prepared, since sqlite resolves table names at
    // prepare time. The library may call this function several times on one file, hence IF NOT
    // EXISTS.
    sqlite3_exec(s.raw, "CREATE TABLE IF NOT EXISTS bare_outbox (id INTEGER PRIMARY KEY, entity_type TEXT, entity_id TEXT, payload TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* warehouse = bare.prepare("SELECT * FROM warehouses WHERE id = 'w1'");
    sqlite3_stmt* stock = bare.prepare("UPDATE warehouses SET current_stock_kg = current_stock_kg + 1000, updated_at = ?1 WHERE id = 'w1'");
    // ?1 fills both the id and the receipt number and ?2 both timestamps, so two binds are enough.
    // The row starts closed with nothing remaining because the purchase cuts all 1000 kg at once.
    sqlite3_stmt* escrow = bare.prepare(
        "INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, receipt_no, gross_kg, sack_count, tare_kg, net_kg, "
        "rendiment, remaining_kg, status, created_at, updated_at) VALUES (?1, 'producer', 'w1', ?1, 1030, 10, 30, 1000, 52, 0, "
        "'closed', ?2, ?2)");
    sqlite3_stmt* movement = bare.prepare(
        "INSERT INTO warehouse_hazelnut_movements (id, warehouse_id, movement_type, quantity_kg, rendiment, balance_kg_after, "
        "average_rendiment_after, reference_id, description, created_at) VALUES (?1, 'w1', 'PURCHASE_IN', 1000, 52, 0, 51, ?1, "
        "'Doğrudan Fındık Alımı', ?2)");
    sqlite3_stmt* advances = bare.prepare(advancesSql(isCore));
    sqlite3_stmt* ledger = bare.prepare(ledgerSql(isCore));
    // The core form has only ?1, its created_at being a literal, while the legacy form also takes
    // the time as ?2. The binding loop below checks the parameter count for this reason. 101712 is
    // 1017.12 in cents.
    sqlite3_stmt* payment = bare.prepare(
        isCore ? "INSERT INTO ledger_entries (id, customer_id, entry_type, amount_cents, balance_after_cents, description, "
                 "created_at) VALUES (?1, 'producer', 'PAYMENT', 101712, 0, 'Doğrudan Fındık Alımı (Borçtan Düşüm)', 0)"
               : "INSERT INTO financial_transactions (id, customer_id, type, amount, amount_minor, paid_amount, paid_amount_minor, "
                 "description, metadata, created_at, logical_clock, device_id, is_synced) VALUES (?1, 'producer', 'payment', "
                 "1017.12, 101712, 1017.12, 101712, 'Doğrudan Fındık Alımı (Borçtan Düşüm)', '{}', ?2, 1, 'local-device', 0)");
    sqlite3_stmt* cut = bare.prepare(
        "INSERT INTO hazelnut_price_cuts (id, escrow_id, customer_id, cut_kg, rendiment, base_price_50, effective_price, "
        "is_direct_purchase, gross_amount, total_amount, settlement_type, created_at) VALUES (?1, ?1, 'producer', 1000, 52, 1, "
        "1.04, 1, 1040, 1017.12, 'OFFSET_DEBT', ?2)");
    sqlite3_stmt* outbox = bare.prepare("INSERT INTO bare_outbox (entity_type, entity_id, payload) VALUES ('row', ?1, ?2)");
    if (!warehouse || !stock || !escrow || !movement || !advances || !ledger || !payment || !cut || !outbox) return;
    // Built once outside the timed loop. It outlives every use of the outbox statement, so it can
    // be bound with SQLITE_STATIC and without a copy.
    const std::string payload(600, 'x');
    for (auto _ : state) {
        const std::string id = uuidV4().toStdString();
        const std::string now = SystemClock::instance().now().toLocalIso().toStdString();
        // Takes the write lock at the start, so the warehouse read does not begin as a read
        // transaction that must be upgraded at the first update.
        sqlite3_exec(s.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        readAll(warehouse);
        sqlite3_bind_text(stock, 1, now.c_str(), -1, SQLITE_TRANSIENT);
        exec(stock);
        // Payment comes last, so the two listing queries run after the other inserts but before
        // this purchase's own payment is in the ledger.
        for (sqlite3_stmt* statement : {escrow, movement, cut, payment}) {
            // The uuid differs per purchase and the statement's address per table, so no id
            // repeats. The joined string is a temporary that is gone before exec steps the
            // statement, so sqlite has to copy it (SQLITE_TRANSIENT).
            sqlite3_bind_text(statement, 1, (id + std::to_string(reinterpret_cast<std::uintptr_t>(statement))).c_str(), -1,
                              SQLITE_TRANSIENT);
            if (sqlite3_bind_parameter_count(statement) > 1) sqlite3_bind_text(statement, 2, now.c_str(), -1, SQLITE_TRANSIENT);
            if (statement == payment) {
                sqlite3_bind_text(advances, 1, "producer", -1, SQLITE_STATIC);
                sqlite3_bind_text(ledger, 1, "producer", -1, SQLITE_STATIC);
                benchmark::DoNotOptimize(readAll(advances) + readAll(ledger));
            }
            exec(statement);
        }
        // The six rows share one entity_id; the integer primary key, which sqlite assigns, tells
        // them apart.
        for (int i = 0; i < 6; ++i) {
            sqlite3_bind_text(outbox, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(outbox, 2, payload.c_str(), -1, SQLITE_STATIC);
            exec(outbox);
        }
        sqlite3_exec(s.raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* statement : {warehouse, stock, escrow, movement, advances, ledger, payment, cut, outbox}) sqlite3_finalize(statement);
}

// The capture names become part of the benchmark names, as in "BM_Repository_OpenAdvances/legacy",
// and printRatios looks them up by that text. By default benchmarks run in the order registered,
// so the listings of a file are timed before purchases add rows to it.
BENCHMARK_CAPTURE(BM_Repository_OpenAdvances, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_OpenAdvances, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_OpenAdvances, core, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_OpenAdvances, core, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_DirectPurchase, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_DirectPurchase, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_DirectPurchase, core, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_DirectPurchase, core, true)->Unit(benchmark::kMillisecond);

// Pairs each repository figure with the bare one of the same operation and file. A ratio of 1.50,
// say 6 ms against 4 ms, means the repository takes half as long again as the plain statements.
void printRatios() {
    const auto& figures = bench::medians();
    for (const char* read : {"OpenAdvances", "DirectPurchase"}) {
        for (const char* file : {"legacy", "core"}) {
            const auto repository = figures.find(std::string("BM_Repository_") + read + "/" + file);
            const auto bare = figures.find(std::string("BM_BareSql_") + read + "/" + file);
            // A benchmark filter on the command line can leave either side without a figure; such
            // a pair is passed over, as is a zero median that could not be divided by.
            if (repository == figures.end() || bare == figures.end() || bare->second <= 0) continue;
            std::printf("ratio %-15s %-6s repository %.2f ms / bare SQL %.2f ms = %.2f\n", read, file, repository->second,
                        bare->second, repository->second / bare->second);
        }
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The last callback destroys both shops explicitly instead of leaving them to static
    // destruction, which would come after the application object is gone. Resetting a slot that
    // was never filled does nothing.
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {
        korvala::slot(false).reset();
        korvala::slot(true).reset();
    });
    return 0;
}
