// Legacy database: open of a 200 MB file, and single-row gateway inserts against raw sqlite3.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

#include "infrastructure/database/database_manager.h"
#include "infrastructure/database/database_storage_support.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "platform/sqlite.h"

using namespace korvala;

namespace {

// Created on first use and removed at exit. largeFile() calls this while its own static is being
// built, so the folder is complete first and is destroyed after that manager.
QTemporaryDir& benchRoot() {
    static QTemporaryDir dir;
    return dir;
}

// The folder is captured by value because the manager keeps the callback after this function has
// returned. The database has to be a real file: reopening it and measuring its size would mean
// nothing in memory.
std::unique_ptr<DatabaseManager> makeManager(const QString& root) {
    DatabaseManagerOptions options;
    options.applicationSupportFolder = [root] { return root; };
    options.inMemory = false;
    return std::make_unique<DatabaseManager>(std::move(options));
}

// A shop file of about 200 MB: customers, ledger postings (each with its trigger audit row)
// and sales with their notes.
DatabaseManager& largeFile() {
    // Built once per process, on the first call, which the benchmarks make before their timed
    // loop. The manager is handed out closed; a caller opens it with getDatabase() and closes it
    // again when done, so that the next benchmark starts from the same state.
    static std::unique_ptr<DatabaseManager> manager = [] {
        const QString root = benchRoot().filePath(QStringLiteral("large"));
        auto created = makeManager(root);
        SqliteConnection& db = created->getDatabase();
        // One transaction around all 485 000 generated rows, so the build pays for one commit.
        SqliteTransaction transaction(db);
        db.exec(QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5000) "
            "INSERT INTO customers (id, name, normalized_name, created_at, updated_at) "
            "SELECT 'c' || x, 'MÜŞTERİ ' || x, 'musteri ' || x, '2026-01-01T10:00:00.000', '2026-01-01T10:00:00.000' FROM n"));
        // Customers exist before the rows that name them. The expression x % 5000 + 1 stays within
        // c1 to c5000: x = 4999 gives c5000 and x = 5000 gives c1. That is 56 postings for each
        // customer, and every third posting is a payment.
        db.exec(QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 280000) "
            "INSERT INTO financial_transactions (id, type, customer_id, amount, paid_amount, debt_amount, reference_id, "
            "description, payment_method, created_at, is_synced) "
            "SELECT 'trans-' || x, CASE x % 3 WHEN 0 THEN 'payment' ELSE 'sale' END, 'c' || (x % 5000 + 1), "
            "100.0 + x % 50, x % 40, 60.0, 'sale-' || x, 'Satış açıklaması ' || x, 'veresiye', "
            "'2026-01-01T10:00:00.000', 1 FROM n"));
        // The printf call repeats one letter 300 times, so the notes alone add about 60 MB to the
        // file. The same customer formula gives each customer 40 sales.
        db.exec(QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200000) "
            "INSERT INTO sales (id, customer_id, receipt_no, total_amount, paid_amount, payment_method, notes, "
            "created_at, updated_at, is_synced) "
            "SELECT 'sale-' || x, 'c' || (x % 5000 + 1), 'R' || x, 100.0, 40.0, 'veresiye', "
            "printf('%.300c', 'n'), '2026-01-01T10:00:00.000', '2026-01-01T10:00:00.000', 1 FROM n"));
        transaction.commit();
        // Moves the write-ahead log into the main file and empties it, so the size read below
        // covers the rows. It has to come after the commit, since a checkpoint cannot run inside
        // an open write transaction.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        created->close();
        created->getDatabase();  // second start writes the snapshot, as on a shop computer
        created->close();
        const auto size = QFileInfo(created->getLegacyDatabasePath()).size();
        std::fprintf(stderr, "legacy file: %.1f MB\n", static_cast<double>(size) / (1024.0 * 1024.0));
        return created;
    }();
    return *manager;
}

void BM_OpenLargeLegacyFile(benchmark::State& state) {
    DatabaseManager& manager = largeFile();
    for (auto _ : state) {
        // Closing first makes getDatabase() do a real open in every iteration. The close is inside
        // the loop, so its time is part of the figure.
        manager.close();
        benchmark::DoNotOptimize(&manager.getDatabase());
    }
    manager.close();
}
// A fixed count keeps the library from repeating a slow operation until its usual minimum time is
// reached.
BENCHMARK(BM_OpenLargeLegacyFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void runCheck(benchmark::State& state, const char* pragma) {
    DatabaseManager& manager = largeFile();
    SqliteConnection& db = manager.getDatabase();
    for (auto _ : state) benchmark::DoNotOptimize(db.queryText(QString::fromLatin1(pragma)));
    manager.close();
}
void BM_IntegrityCheckLargeFile(benchmark::State& state) { runCheck(state, "PRAGMA integrity_check"); }
void BM_QuickCheckLargeFile(benchmark::State& state) { runCheck(state, "PRAGMA quick_check"); }
void BM_ForeignKeyCheckLargeFile(benchmark::State& state) { runCheck(state, "PRAGMA foreign_key_check"); }
void BM_BalanceReconciliationLargeFile(benchmark::State& state) {
    DatabaseManager& manager = largeFile();
    SqliteConnection& db = manager.getDatabase();
    for (auto _ : state) DatabaseStorageSupport::reconcileAllCustomerBalances(db);
    manager.close();
}
BENCHMARK(BM_ForeignKeyCheckLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BalanceReconciliationLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntegrityCheckLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QuickCheckLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kInserts = 10000;

// Carries the raw result over to the gateway benchmark. Zero means that the raw benchmark has not
// run in this process.
double& rawSecondsPerInsert() {
    static double seconds = 0;
    return seconds;
}

void BM_RawSqliteSingleRowInserts(benchmark::State& state) {
    const QString folder = benchRoot().filePath(QStringLiteral("raw"));
    QDir().mkpath(folder);
    const QByteArray path = QDir(folder).filePath(QStringLiteral("raw.db")).toUtf8();
    sqlite3* db = nullptr;
    sqlite3_open(path.constData(), &db);
    // With a write-ahead log and synchronous = FULL, each commit waits for the log to reach the
    // disk. Those waits belong to the price of a single-row insert, so relaxing the setting here
    // would change what the gateway is compared with.
    sqlite3_exec(db, "PRAGMA busy_timeout = 30000; PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                     "PRAGMA foreign_keys = ON; CREATE TABLE IF NOT EXISTS sync_cursor_v4 (key TEXT PRIMARY KEY, "
                     "cursor INTEGER NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO sync_cursor_v4 (key, cursor) VALUES (?, ?)", -1, &insert, nullptr);
    int round = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kInserts; ++i) {
            // A transaction for every row is the point of the measurement; grouping rows would
            // share one commit among many.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            // The round is part of the key because the column is a primary key: k1-0 and k2-0 can
            // both exist, while a bare row number would clash in a second iteration.
            const QByteArray key = QStringLiteral("k%1-%2").arg(round).arg(i).toUtf8();
            sqlite3_bind_text(insert, 1, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, i);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    // Wall-clock seconds for one insert, so waiting for the disk counts. For example 20 s for one
    // iteration of 10 000 rows gives 0.002.
    rawSecondsPerInsert() = static_cast<double>(timer.nsecsElapsed()) / 1e9 / (kInserts * static_cast<double>(state.iterations()));
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.counters["inserts_per_s"] =
        benchmark::Counter(static_cast<double>(kInserts) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Must stay registered ahead of the gateway benchmark, which reads the time stored here;
// benchmarks run in the order of registration.
BENCHMARK(BM_RawSqliteSingleRowInserts)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GatewaySingleRowInserts(benchmark::State& state) {
    const QString root = benchRoot().filePath(QStringLiteral("gateway"));
    auto manager = makeManager(root);
    // The publisher and the manager are declared before the gateway that refers to them, so they
    // outlive it.
    EventPublisher events;
    DbGatewayImpl gateway(*manager, events);
    int round = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kInserts; ++i) {
            // One transaction per row with the same key pattern as the raw loop, so the two differ
            // in the layers above SQLite and not in the number of commits.
            gateway.transaction([&] {
                gateway.insert(QStringLiteral("sync_cursor_v4"),
                               {{QStringLiteral("key"), QStringLiteral("k%1-%2").arg(round).arg(i)},
                                {QStringLiteral("cursor"), std::int64_t{i}}});
            });
        }
    }
    const double perInsert = static_cast<double>(timer.nsecsElapsed()) / 1e9 / (kInserts * static_cast<double>(state.iterations()));
    // Skipped when a filter left the raw benchmark out, which also avoids a division by zero. With
    // 0.003 s here against 0.002 s raw, the ratio is 1.50.
    if (rawSecondsPerInsert() > 0) {
        state.counters["ratio_to_raw"] = perInsert / rawSecondsPerInsert();
        std::fprintf(stderr, "gateway/raw time per insert: %.2f\n", perInsert / rawSecondsPerInsert());
    }
    state.counters["inserts_per_s"] =
        benchmark::Counter(static_cast<double>(kInserts) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GatewaySingleRowInserts)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
