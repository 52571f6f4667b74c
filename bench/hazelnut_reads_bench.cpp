// The producer's hazelnut history (500 escrows, 1 500 cuts, 300 returns) and the open-escrow
// list (20 000 escrows) on a legacy and a core file, each beside the same queries run through
// bare sqlite3. Prints the repository / bare-SQL ratios at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench_median_reporter.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/repositories/core_next_hazelnut_repository.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/sqlite_hazelnut_repository.h"

namespace korvala {
namespace {

// Times the hazelnut repository's reads against hand-written SQL that steps through and reads its
// result rows as text. Both sides work on one seeded file per engine: HazelnutShop writes the
// rows, opens the repository on the file and then a second, read-only handle for the bare queries.
// The first call of shop() builds both engines' files before a timed loop starts, and every
// benchmark shares them, so none may write. printRatios finds the medians again by benchmark name,
// which ties it to the BENCHMARK_CAPTURE names.
constexpr int kEscrows = 500;
constexpr int kCuts = 1500;
constexpr int kReturns = 300;
// The total number of escrow rows, the producer's 500 included. Every tenth row has nothing
// remaining, so a list of escrows with remaining_kg above 0 holds 18,000 of them.
constexpr int kOpenEscrows = 20'000;

// One distinct minute per row gives ORDER BY created_at an unambiguous order. Minute 19,999 is 15
// September, 05:19. The product is 64-bit because an int would overflow from minute 35,792 on.
QString timeOf(int minute) {
    return Timestamp::fromLocal(2025, 9, 1, 8).plusMilliseconds(std::int64_t{minute} * 60'000).toLocalIso();
}

// Runs in a single transaction, so the roughly 22,000 inserts are not committed one by one. The
// warehouse comes first because each later row names 'w1'. No customers row is written.
void seed(SqliteConnection& db) {
    SqliteTransaction seeding(db);
    db.execute(QStringLiteral("INSERT OR IGNORE INTO warehouses (id, name, created_at, updated_at) "
                              "VALUES ('w1', 'Silo 1', '2025-09-01T08:00:00.000', '2025-09-01T08:00:00.000')"));
    SqliteStatement escrow = db.prepare(QStringLiteral(
        "INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, receipt_no, gross_kg, sack_count, tare_kg, "
        "net_kg, rendiment, remaining_kg, status, created_at, updated_at) "
        "VALUES (?, ?, 'w1', ?, 1024.0, 20, 24.0, 1000.0, 52.5, ?, 'active', ?, ?)"));
    for (int i = 0; i < kOpenEscrows; ++i) {
        const QString id = QStringLiteral("e%1").arg(i);
        // The first 500 rows belong to the producer and the others are spread over c0 to c399: row
        // 500 goes to c100, row 799 to c399, row 800 to c0.
        const QString customer = i < kEscrows ? QStringLiteral("producer") : QStringLiteral("c%1").arg(i % 400);
        escrow.bind(1, id).bind(2, customer).bind(3, QStringLiteral("EM-%1").arg(i));
        // Rows 0, 10, 20 and so on get 0 kg but keep the status 'active', so only remaining_kg
        // tells an open escrow from a used one.
        escrow.bind(4, i % 10 == 0 ? 0.0 : 400.0).bind(5, timeOf(i)).bind(6, timeOf(i));
        escrow.step();
        escrow.reset();
    }
    SqliteStatement cut = db.prepare(QStringLiteral(
        "INSERT INTO hazelnut_price_cuts (id, escrow_id, customer_id, cut_kg, rendiment, base_price_50, effective_price, "
        "gross_amount, total_amount, settlement_type, created_at) "
        "VALUES (?, ?, 'producer', 200.0, 52.5, 200.0, 210.0, 42000.0, 41076.0, 'CASH_PAID', ?)"));
    // 1,500 cuts over 500 escrows make three each: e0 gets p0, p500 and p1000. Cut i is dated at
    // minute i + 5, so the first cut of an escrow falls five minutes after it.
    for (int i = 0; i < kCuts; ++i) {
        cut.bind(1, QStringLiteral("p%1").arg(i)).bind(2, QStringLiteral("e%1").arg(i % kEscrows)).bind(3, timeOf(i + 5));
        cut.step();
        cut.reset();
    }
    SqliteStatement movement = db.prepare(QStringLiteral(
        "INSERT INTO warehouse_hazelnut_movements (id, warehouse_id, movement_type, quantity_kg, rendiment, "
        "balance_kg_after, average_rendiment_after, reference_id, created_at) "
        "VALUES (?, 'w1', 'RETURN_OUT', 50.0, 52.5, 1000.0, 50.0, ?, ?)"));
    // One return each for e0 to e299. The other 200 producer escrows have none, so the returns
    // query also looks up ids without a match.
    for (int i = 0; i < kReturns; ++i) {
        movement.bind(1, QStringLiteral("m%1").arg(i)).bind(2, QStringLiteral("e%1").arg(i)).bind(3, timeOf(i + 9));
        movement.step();
        movement.reset();
    }
    seeding.commit();
}

// One file, its repository and a bare read-only handle on the same file.
struct HazelnutShop {
    // Members are destroyed in reverse order, so the directory is removed only after the
    // repository, gateway and databases that use files in it are gone. The gateway is likewise
    // declared after the manager and events it is built on.
    QTemporaryDir dir;
    EventPublisher events;
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<DbGatewayImpl> gateway;
    std::shared_ptr<CoreAppDatabase> core;
    std::unique_ptr<SqliteHazelnutRepository> repository;
    sqlite3* raw = nullptr;

    // Seeds the file before the repository and the bare handle are made. The core repository is
    // held through the legacy repository's type, so the benchmarks call both engines the same way.
    explicit HazelnutShop(bool isCore) {
        QString path;
        if (isCore) {
            path = dir.filePath(QStringLiteral("core.db"));
            core = CoreAppDatabase::open(path);
            seed(*core->targetDb());
            repository = std::make_unique<CoreNextHazelnutRepository>(core->targetDb());
        } else {
            DatabaseManagerOptions options;
            const QString root = dir.path();
            // Captures the path by value, because the local string is gone once this constructor
            // ends while the manager may still hold the options.
            options.applicationSupportFolder = [root] { return root; };
            options.inMemory = false;
            manager = std::make_unique<DatabaseManager>(std::move(options));
            seed(manager->getDatabase());
            path = manager->getLegacyDatabasePath();
            gateway = std::make_unique<DbGatewayImpl>(*manager, events);
            repository = std::make_unique<SqliteHazelnutRepository>(*gateway);
        }
        // Comes last because a read-only open does not create a file: the path must already lead
        // to the database written above.
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    }
    ~HazelnutShop() { sqlite3_close(raw); }
};

// Both statics are built on the first call, whichever engine is asked for. Callers fetch the shop
// before their loop, which keeps the seeding out of the timings.
HazelnutShop& shop(bool isCore) {
    static HazelnutShop legacy(false);
    static HazelnutShop coreShop(true);
    return isCore ? coreShop : legacy;
}

// On an SQL error it marks the benchmark as skipped with SQLite's message and returns null; the
// caller must then return without stepping.
sqlite3_stmt* prepareBare(sqlite3* raw, const std::string& sql, benchmark::State& state) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError((std::string("prepare: ") + sqlite3_errmsg(raw)).c_str());
        return nullptr;
    }
    return statement;
}

int runBare(sqlite3_stmt* statement) {
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // Reading each column as text makes SQLite fetch and convert the value, so the bare side
        // pays for reading the data and not just for finding the rows.
        for (int c = 0; c < sqlite3_column_count(statement); ++c) benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        ++rows;
    }
    // Makes the statement ready for the next pass. Bindings survive a reset, and new ones may only
    // be bound after it.
    sqlite3_reset(statement);
    return rows;
}

// Ends in a space so that a WHERE clause can be appended directly.
const std::string kEscrowsSql =
    "SELECT e.*, w.name AS warehouse_name FROM customer_hazelnut_escrow e LEFT JOIN warehouses w ON w.id = e.warehouse_id ";

void BM_Repository_History(benchmark::State& state, bool isCore) {
    HazelnutShop& s = shop(isCore);
    for (auto _ : state) {
        const auto lines = s.repository->getCustomerEscrowMovements(QStringLiteral("producer"));
        state.counters["lines"] = static_cast<double>(lines.size());
    }
}

void BM_BareSql_History(benchmark::State& state, bool isCore) {
    HazelnutShop& s = shop(isCore);
    sqlite3_stmt* escrows = prepareBare(s.raw, kEscrowsSql + "WHERE e.customer_id = ? ORDER BY e.created_at DESC", state);
    sqlite3_stmt* cuts = prepareBare(s.raw,
                                     "SELECT p.*, c.name AS customer_name, c.phone AS customer_phone, c.tax_number AS "
                                     "customer_tax_number, c.tax_office AS customer_tax_office FROM hazelnut_price_cuts p "
                                     "LEFT JOIN customers c ON c.id = p.customer_id WHERE p.customer_id = ? "
                                     "ORDER BY p.created_at DESC",
                                     state);
    std::string returnsSql = "SELECT * FROM warehouse_hazelnut_movements WHERE movement_type = 'RETURN_OUT' AND reference_id IN (?";
    // One placeholder is already in the text, so 499 more make 500, one per producer escrow.
    for (int i = 1; i < kEscrows; ++i) returnsSql.append(",?");
    returnsSql.push_back(')');
    sqlite3_stmt* returns = prepareBare(s.raw, returnsSql, state);
    if (!escrows || !cuts || !returns) return;
    // SQLITE_STATIC tells SQLite not to copy the bytes, so this vector has to stay alive and
    // unchanged while the statement is used.
    std::vector<QByteArray> ids;
    for (int i = 0; i < kEscrows; ++i) ids.push_back(QByteArrayLiteral("e") + QByteArray::number(i));
    for (auto _ : state) {
        sqlite3_bind_text(escrows, 1, "producer", -1, SQLITE_STATIC);
        sqlite3_bind_text(cuts, 1, "producer", -1, SQLITE_STATIC);
        // Binding is repeated inside the timed loop, so all 502 binds count as part of the bare
        // query's cost.
        for (int i = 0; i < kEscrows; ++i) sqlite3_bind_text(returns, i + 1, ids[i].constData(), -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(runBare(escrows) + runBare(cuts) + runBare(returns));
    }
    sqlite3_finalize(escrows);
    sqlite3_finalize(cuts);
    sqlite3_finalize(returns);
}

void BM_Repository_ActiveEscrows(benchmark::State& state, bool isCore) {
    HazelnutShop& s = shop(isCore);
    for (auto _ : state) benchmark::DoNotOptimize(s.repository->getAllActiveEscrows().size());
}

void BM_BareSql_ActiveEscrows(benchmark::State& state, bool isCore) {
    HazelnutShop& s = shop(isCore);
    sqlite3_stmt* statement = prepareBare(s.raw, kEscrowsSql + "WHERE e.remaining_kg > 0 ORDER BY e.created_at DESC", state);
    if (!statement) return;
    for (auto _ : state) benchmark::DoNotOptimize(runBare(statement));
    sqlite3_finalize(statement);
}

BENCHMARK_CAPTURE(BM_Repository_History, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_History, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_History, core, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_History, core, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_ActiveEscrows, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_ActiveEscrows, legacy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repository_ActiveEscrows, core, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSql_ActiveEscrows, core, true)->Unit(benchmark::kMillisecond);

void printRatios() {
    const auto& figures = bench::medians();
    for (const char* read : {"History", "ActiveEscrows"}) {
        for (const char* file : {"legacy", "core"}) {
            const auto repository = figures.find(std::string("BM_Repository_") + read + "/" + file);
            const auto bare = figures.find(std::string("BM_BareSql_") + read + "/" + file);
            // A benchmark left out by a filter has no median; its pair is skipped, as is a zero
            // that would end up as the divisor.
            if (repository == figures.end() || bare == figures.end() || bare->second <= 0) continue;
            const double ratio = repository->second / bare->second;
            // The medians are printed as ms without conversion, which relies on kMillisecond in
            // the registrations. 15 ms over 10 ms gives 1.50 and still meets the goal; 15.1 ms
            // gives 1.51 and misses it.
            std::printf("ratio %-14s %-6s repository %.2f ms / bare SQL %.2f ms = %.2f%s\n", read, file, repository->second,
                        bare->second, ratio, ratio > 1.5 ? "  GOAL MISSED (<= 1.5x)" : "");
        }
    }
}

}  // namespace
}  // namespace korvala

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    korvala::bench::runWithMedians(argc, argv, korvala::printRatios, [] {});
    return 0;
}
