// One push cycle's local work (heal, select, mark in flight, apply a 100-row answer made in
// memory) on an outbox of 50 000 rows of which 100 are pending, beside the same statements
// sent straight to sqlite3 (captured from the processor's own connection).
#include <string_view>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "core_next/domain/models/sync_dtos.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "core_next/infrastructure/sync/sync_v4_http_client.h"
#include "core_next/infrastructure/sync/sync_v4_outbox_processor.h"
#include "core_next/infrastructure/sync/sync_v4_pull_ingestion_service.h"

namespace {

constexpr int kRows = 50'000;
// The pending rows are the last ones inserted, 49 901 to 50 000. kRequeue and the checks in
// cycle() depend on this number.
constexpr int kPending = 100;

// The callback stays on the connection after the capture; with this flag off it returns at once.
// The wrapped and raw runs share that connection, so both pay the same small cost.
bool capturing = false;
std::vector<std::string> captured;

int traceStatement(unsigned, void*, void* statement, void* text) {
    if (!capturing) return 0;
    // A trigger's run is reported as "-- TRIGGER <name>" on its firing statement, whose expanded
    // text is the firing statement's own: it replays by itself.
    if (text && std::string_view(static_cast<const char*>(text)).rfind("--", 0) == 0) return 0;
    // Null when memory runs out or the text is too long, and the statement is then skipped. The
    // string belongs to SQLite's allocator, hence sqlite3_free.
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql) captured.emplace_back(sql);
    sqlite3_free(sql);
    return 0;
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite error %d: %s\n", rc, sqlite3_errmsg(db));
        std::abort();
    }
}

// Steps every statement to its end, reading the rows as a caller would.
void replay(sqlite3* db, const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), db);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            // Asking for each column as text makes SQLite fetch and convert the value, a cost that
            // stepping alone would leave out.
            for (int column = 0; column < sqlite3_column_count(statement); ++column) sqlite3_column_text(statement, column);
        }
        // The loop ends on SQLITE_DONE or on an error, and check() tells them apart before the
        // statement is finalized.
        check(rc, db);
        sqlite3_finalize(statement);
    }
}

// The limit is kRows - kPending written out by hand, so it must change with those constants. It
// relies on row numbers starting at 1 in a new table; if it picked a different number of rows,
// cycle() would abort.
const char* kRequeue = "UPDATE sync_events SET sync_state = 'PENDING', attempts = 0, last_error = NULL WHERE rowid > 49900";

// Members are destroyed in reverse order: the processor goes before the client and database it was
// built on, and the directory with the file goes last.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<korvala::CoreAppDatabase> database;
    std::unique_ptr<korvala::core_next::SyncV4HttpClient> client;
    std::unique_ptr<korvala::core_next::SyncV4OutboxProcessor> processor;
    korvala::core_next::SyncPushResponseDto answer;
    std::vector<std::string> statements;

    Fixture() {
        database = korvala::CoreAppDatabase::open(QDir(dir.path()).filePath(QStringLiteral("korvala_core_v2.db")));
        sqlite3* db = database->targetDb()->handle();
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO sync_events (event_id, entity_type, entity_id, operation, payload_json, "
                                 "client_timestamp, sync_state, group_id, causal_sequence) VALUES (?, 'sale', ?, 'UPSERT', "
                                 "'{\"total\":12.5,\"items\":[{\"product_id\":\"p1\"}]}', ?, ?, ?, ?)",
                                 -1, &insert, nullptr),
              db);
        for (int row = 1; row <= kRows; ++row) {
            const std::string id = "ev-" + std::to_string(row);
            // Rows pair up in groups: 2 and 3 are both in op-1, with causal_sequence 0 and 1. The
            // first pending row, 49 901, follows 49 900 in op-24950, which is already synced.
            const std::string group = "op-" + std::to_string(row / 2);
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, 1'700'000'000'000 + row);
            sqlite3_bind_text(insert, 4, row > kRows - kPending ? "PENDING" : "SYNCED", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, group.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 6, row % 2);
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
            // Prepares the answer while the rows are written, one result per pending event with
            // its id and row number, so cycle() needs no server to reply.
            if (row > kRows - kPending) answer.results.push_back({QString::fromStdString(id), row});
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);

        client = std::make_unique<korvala::core_next::SyncV4HttpClient>(
            QStringLiteral("http://127.0.0.1:9/api/v4/sync"), QStringLiteral("bench"), nullptr,
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        processor = std::make_unique<korvala::core_next::SyncV4OutboxProcessor>(database, *client);
        // An untraced first cycle, so the captured one is not the processor's first. It leaves the
        // 100 rows synced, which is why they are requeued next, before the capture starts, to keep
        // that UPDATE out of the list.
        cycle();
        check(sqlite3_exec(db, kRequeue, nullptr, nullptr, nullptr), db);
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
        captured.clear();
        capturing = true;
        cycle();
        capturing = false;
        statements = captured;
        printPlan(db);
        printRatio(db);
    }

    // A plain side-by-side figure besides the library's own, requeueing outside the clock.
    void printRatio(sqlite3* db) {
        constexpr int kRounds = 60;
        qint64 wrapped = 0;
        qint64 raw = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Both the cycle and the replay use up the pending rows, so each needs its own
            // requeue. The captured text names fixed events, and the replay matches because the
            // same 100 rows come back each time.
            check(sqlite3_exec(db, kRequeue, nullptr, nullptr, nullptr), db);
            QElapsedTimer clock;
            clock.start();
            cycle();
            wrapped += clock.nsecsElapsed();
            check(sqlite3_exec(db, kRequeue, nullptr, nullptr, nullptr), db);
            clock.restart();
            replay(db, statements);
            raw += clock.nsecsElapsed();
        }
        // The clocks add up nanoseconds over 60 rounds: a total of 90 000 000 prints as 1.500 ms.
        std::printf("push cycle local work %.3f ms, raw sqlite3 %.3f ms, ratio %.2fx (goal <= 2x)\n",
                    static_cast<double>(wrapped) / kRounds / 1e6, static_cast<double>(raw) / kRounds / 1e6,
                    static_cast<double>(wrapped) / static_cast<double>(raw));
    }

    // The four steps of a push in their required order, each working on the rows the one before
    // left. It needs exactly kPending rows waiting, so it can't run twice without a requeue, and
    // it aborts if the batch or the synced count is off, so that a cycle with less work is never
    // timed.
    void cycle() {
        processor->heal();
        const auto batch = processor->selectBatch();
        if (batch.size() != static_cast<std::size_t>(kPending)) std::abort();
        processor->markInFlight(batch);
        if (processor->applyAnswer(batch, answer).syncedCount != kPending) std::abort();
    }

    void printPlan(sqlite3* db) const {
        for (const std::string& sql : statements) {
            // Finds the batch selection by its opening text. If the processor words that query
            // differently, no plan is printed, only the statement count.
            if (sql.rfind("SELECT e.*", 0) != 0) continue;
            std::printf("batch selection plan:\n");
            sqlite3_stmt* plan = nullptr;
            check(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan, nullptr), db);
            while (sqlite3_step(plan) == SQLITE_ROW) {
                // Column 3 of EXPLAIN QUERY PLAN holds the readable description of a step.
                std::printf("  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
            }
            sqlite3_finalize(plan);
        }
        std::printf("%zu statements per cycle\n", statements.size());
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Restores the pending rows with the timer paused. Each iteration of both push benchmarks must
// call it first.
void requeue(benchmark::State& state) {
    state.PauseTiming();
    sqlite3* db = fixture().database->targetDb()->handle();
    check(sqlite3_exec(db, kRequeue, nullptr, nullptr, nullptr), db);
    state.ResumeTiming();
}

void BM_PushCycleLocalWork(benchmark::State& state) {
    Fixture& bench = fixture();
    for (auto _ : state) {
        requeue(state);
        bench.cycle();
    }
}

void BM_PushCycleRawSqlite(benchmark::State& state) {
    Fixture& bench = fixture();
    sqlite3* db = bench.database->targetDb()->handle();
    for (auto _ : state) {
        requeue(state);
        // Runs on the processor's own connection, so file, settings and cache are the same as in
        // the wrapped benchmark.
        replay(db, bench.statements);
    }
}

// Pages of 200 pulled customer changes through the engine with an ingestor that only writes
// its entity's marker, beside the same outbox of 50 000 rows; goal 5 000 changes a second.
void BM_PullPageIngestion(benchmark::State& state) {
    Fixture& bench = fixture();
    korvala::core_next::PullIngestorTable ingestors;
    ingestors.set(QStringLiteral("customer"), [](korvala::SqliteConnection& connection,
                                                 const korvala::core_next::SyncPullChange& change,
                                                 const korvala::core_next::PullIngestFlags&) {
        // The replace matters because ids come round again: revision % 5000 repeats after 25 pages
        // of 200, and a plain insert would then meet an existing key.
        connection.executeCached(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES (?, ?, 0)"),
                                 {change.entityId, QString::number(change.revision)});
    });
    korvala::core_next::SyncV4PullIngestionService engine(bench.database, QStringLiteral("bench"), ingestors);
    // The file outlives each run the library makes of this function: a pull never goes back.
    std::int64_t revision = engine.getSavedCursor();
    for (auto _ : state) {
        // The page is built inside the timed loop, so making the 200 changes counts towards the
        // result.
        korvala::core_next::SyncPullResponseDto page;
        for (int index = 0; index < 200; ++index) {
            korvala::core_next::SyncPullChange change;
            change.revision = ++revision;
            change.deviceId = QStringLiteral("other");
            change.entityType = QStringLiteral("customer");
            change.entityId = QStringLiteral("c%1").arg(revision % 5000);
            change.payload = korvala::Json{{"name", "Ayşe"}, {"phone", "05551112233"}, {"balance", 12.5}};
            page.changes.push_back(std::move(change));
        }
        page.nextCursor = revision;
        engine.ingestPull(page);
    }
    // Gives the items per second to hold against the goal; the 200 must match the page loop above.
    state.SetItemsProcessed(state.iterations() * 200);
}

BENCHMARK(BM_PullPageIngestion)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PushCycleLocalWork)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PushCycleRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
